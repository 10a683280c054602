#pragma once
// CDetailsDataFoldersPage: the folders page of the details data view. A shown folder lists its
// descendants (its children first, then each child's subtree), not itself; the "Parent" column marks
// the rows whose parent is the shown folder. It ignores a shown family.
#include "details/data/detailsdatapage.h"

class CDetailsDataFoldersPage : public CDetailsDataPage {
public:
    explicit CDetailsDataFoldersPage(CTheDocument *document);

    void ShowFamily(const CString &) override {}
    IdList GetSourceObjects() override;
    void FillRow(int row) override;
    void UpdateFolderCell(int row) override;
    void UpdateNameCell(int row) override;
    void UpdateTagsCell(int row) override;

protected:
    bool GetSpecialColumn(int kind, Special &special) const override;
    bool BelongsToSource(const CString &folderId) override;
    bool OnPageKindEvent(Event &event) override;
    CString CreateObject(const CString &name) override;
    bool StorePageCell(int row, const CString &key, const CString &id) override;
    bool GetDeletion(Deletion &deletion) override;
    CString DuplicateObject(const CString &id) override;

private:
    void addDescendants(const CString &folderId, IdList &list);
};
