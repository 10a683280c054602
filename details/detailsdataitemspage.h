#pragma once
// CDetailsDataItemsPage: the subjects page of the details data view. Beyond the common page it
// shows how each subject relates to the folder shown (home folder, member, related only) in the
// folder and label cells, keeps the "Sort/family" column open only while a family is shown (with
// the width the user last gave it), keeps a shown family's rows in step with its members and
// answers the other windows' requests for the selected subjects.
#include "details/detailsdatapage.h"

struct ItemSelectionRequestEvent;

class CDetailsDataItemsPage : public CDetailsDataPage {
public:
    // How a subject relates to the shown folder.
    enum Relation { RelationNone = 0, RelationHome = 1, RelationMember = 2, RelationRelated = 3 };

    explicit CDetailsDataItemsPage(CTheDocument *document);

    IdList GetSourceObjects() override;
    void FillRow(int row) override;
    void UpdateFolderCell(int row) override;
    void UpdateLabelCell(int row) override;
    void UpdateSortOrderCell(int row);
    // UpdateSortOrderCell of every data row.
    void UpdateResponsibleCells();
    // While a family is listed and exactly one subject selected (else nothing): that subject becomes
    // the family's responsible member, its sort-order text kept; the diamond moves to its row.
    void OnSetResponsible();

    int GetFolderRelation(int row) const;
    // Deletes the rows of subjects no longer in the shown family and appends its new members.
    void SyncFamilyRows();
    void AnswerSelectionRequest(ItemSelectionRequestEvent &request) const;

    // Double entry: while it is on, a subject's field cells show only the fields entered for it.
    void SetDoubleEntry(bool on) { m_doubleEntry = on; }
    bool IsDoubleEntry() const { return m_doubleEntry; }
    std::set<CString, IdLess> &EnteredFieldsOf(const CString &subjectId) { return m_entered[subjectId]; }

protected:
    bool GetSpecialColumn(int kind, Special &special) const override;
    bool BelongsToSource(const CString &subjectId) override;
    void BeforeReload() override;
    bool OnPageKindEvent(Event &event) override;
    bool OnLaterPageEvent(Event &event) override;
    void OnJobClosing() override;
    const std::set<CString, IdLess> *EnteredFields(const CString &subjectId) const override;
    CString CreateObject(const CString &name) override;
    bool StorePageCell(int row, const CString &key, const CString &id) override;
    bool GetDeletion(Deletion &deletion) override;
    CString DuplicateObject(const CString &id) override;

private:
    int m_savedSortWidth = 0;
    bool m_doubleEntry = false;
    std::map<CString, std::set<CString, IdLess>, IdLess> m_entered;
};
