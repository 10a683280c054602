/*
 * Declares what the shared details page needs in order to work on families: the base drives the
 * calls, and these overrides answer from the document.
 */
#pragma once
// CDetailsDataFamiliesPage: the families page of the details data view; a shown family is listed
// alone, without the new-entry row.
#include "details/data/detailsdatapage.h"

class CDetailsDataFamiliesPage : public CDetailsDataPage {
public:
    explicit CDetailsDataFamiliesPage(CTheDocument *document);

    IdList GetSourceObjects() override;
    void FillRow(int row) override;
    void UpdateFolderCell(int row) override;
    void UpdateNameCell(int row) override;
    void UpdateLabelCell(int row) override;
    void UpdateTagsCell(int row) override;

protected:
    bool GetSpecialColumn(int kind, Special &special) const override;
    bool BelongsToSource(const CString &familyId) override;
    // Where the new-entry row is shown, typing into it leads to CreateObject.
    bool ShowsNewRow() const override { return m_source != SourceFamily; }
    bool OnPageKindEvent(Event &event) override;
    CString CreateObject(const CString &name) override;
    bool StorePageCell(int row, const CString &key, const CString &id) override;
    // On false the source allows no deletion and `deletion` is left unfilled.
    bool GetDeletion(Deletion &deletion) override;
    CString DuplicateObject(const CString &id) override;
};
