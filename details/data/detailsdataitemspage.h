#pragma once
// CDetailsDataItemsPage: the subjects page of the details data view. Beyond the common page it
// shows how each subject relates to the folder shown (home folder, member, related only) in the
// folder and label cells, keeps the "Sort/family" column open only while a family is shown (with
// the width the user last gave it), keeps a shown family's rows in step with its members and
// answers the other windows' requests for the selected subjects. Its own commands populate a field
// of many subjects and switch double entry, in which every detail value is typed a second time and
// a difference from the stored value is confirmed.
#include "details/data/detailsdatapage.h"
#include "model/objectssort.h"

#include <functional>

struct ItemSelectionRequestEvent;

class CDetailsDataItemsPage : public CDetailsDataPage {
public:
    // How a subject relates to the shown folder.
    enum Relation { RelationNone = 0, RelationHome = 1, RelationMember = 2, RelationRelated = 3 };
    enum : UINT { ID_POPULATE_FIELD = 35304, ID_DOUBLE_ENTRY = 35286 };

    // Runs the populate field dialog over `parent` for the page's folder: true after OK, with the
    // folder the dialog ended on in `chosenFolder`; the dialog leaves its settings and scope in the
    // process's populate settings. Tests put a double in; answers the runner it replaces.
    using PopulateDialogRunner =
        std::function<bool(CTheDocument &document, const CString &folderId, QWidget *parent, CString &chosenFolder)>;
    static PopulateDialogRunner SetPopulateDialogRunner(PopulateDialogRunner runner);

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

    // After the populate dialog's OK, has the document fill the chosen field of the subjects the
    // remembered scope names (the selected ones, those of the dialog's folder, or all of the job) in
    // the order of GetPopulateSort. Cancel changes nothing; a document error stops it, the subjects
    // filled before keeping their values.
    void OnPopulateField();
    // The grid's first four sort columns as subject sort keys, each with its column's direction:
    // "\tfolder" by folder, "\timage" and "\tlabel" by their pseudo-fields, a field column by the
    // field's name (empty when the field is no longer defined); other columns give no key.
    CItemsSort GetPopulateSort() const;

    // Double entry on or off. On: no new-entry row, no sorting by a heading click, the rows sorted by
    // the "\timage" column when it is shown (else the present sort stays); off brings both back. An
    // open edit is stored under the new setting and every row's detail cells are filled again. The
    // confirmations gathered so far are kept.
    void OnDoubleEntry();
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
    bool ShowsNewRow() const override { return !m_doubleEntry; }
    // Double entry: a value that differs from the stored one is stored only after the user's Yes;
    // No shows the stored value again, Cancel empties the cell and leaves the field unconfirmed.
    bool StoreEnteredValue(int row, int col, const CString &subjectId, const CString &fieldId,
                           const Variant &value) override;
    CString CreateObject(const CString &name) override;
    bool StorePageCell(int row, const CString &key, const CString &id) override;
    bool GetDeletion(Deletion &deletion) override;
    CString DuplicateObject(const CString &id) override;

private:
    void registerCommands();

    int m_savedSortWidth = 0;
    bool m_doubleEntry = false;
    std::map<CString, std::set<CString, IdLess>, IdLess> m_entered;
};
