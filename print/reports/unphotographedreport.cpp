#include "print/reports/unphotographedreport.h"

#include "document/document.h"
#include "model/objectid.h"
#include "platform/printing/devmode.h"
#include "print/reports/reportcommand.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportsettings.h"

#include <algorithm>
#include <map>

namespace {

constexpr char kReportTitle[] = "Unphotographed Report";
// The columns, left to right.
enum : size_t { kNameColumn = 0, kCommentsColumn = 1, kCheckedColumn = 2 };
constexpr int kNameWeight = 4;
constexpr int kCommentsWeight = 8;
constexpr int kCheckedWeight = 1;

// The job's subjects without a photograph, grouped by home folder, one row each: the name, an empty
// comments cell (kCommentsColumn is left empty) and an empty check box.
class CReport : public CReportGenerator {
public:
    CReport(CTheDocument &document, const CString &folderField);

protected:
    bool NextGroup() override { return m_nextGroup < m_groups.size(); }
    bool GetGroupTitle(CString &title) override;
    bool NextRow() override { return m_rows && m_row < m_rows->size(); }
    bool GetRow(std::vector<Variant> &values) override;

private:
    struct Group {
        CString text;
        CString folderId;
    };
    struct Subject {
        CString sortKey;
        CString id;
    };

    CTheDocument &m_document;
    std::map<CString, std::vector<Subject>, IdLess> m_subjects;
    std::vector<Group> m_groups;
    size_t m_nextGroup = 0;
    const std::vector<Subject> *m_rows = nullptr;
    size_t m_row = 0;
};

CReport::CReport(CTheDocument &document, const CString &folderField)
    : CReportGenerator(true, false, false, false), m_document(document)
{
    for (const CString &subject : document.GetItems())
        if (!document.IsItemPhotographed(subject))
            m_subjects[document.GetItemHomeFolder(subject)].push_back({document.GetItemNameKey(subject), subject});
    for (auto &[folder, subjects] : m_subjects)
        std::stable_sort(subjects.begin(), subjects.end(),
                         [](const Subject &a, const Subject &b) { return a.sortKey.CompareNoCase(b.sortKey) < 0; });

    if (m_subjects.count(CString()))
        m_groups.push_back({CString(), CString()});
    for (const CString &folder : document.GetFolders()) {
        if (folder.IsEmpty() || !m_subjects.count(folder))
            continue;
        m_groups.push_back(
            {folderField.IsEmpty() ? document.GetFolderName(folder) : GetFolderFieldText(document, folderField, folder),
             folder});
    }
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const Group &a, const Group &b) { return a.text < b.text; });
    // With everyone photographed the report still prints its title and headers, which tells that
    // nobody is missing: one empty group without a title starts the page.
    if (m_groups.empty())
        m_groups.push_back({CString(), CString()});

    SetTitle(document.GetJobName() + " - " + kReportTitle);
    AddColumn(CString("Name"), kNameWeight, VT_BSTR);
    AddColumn(CString("Comments"), kCommentsWeight, VT_BSTR);
    AddColumn(CString("Checked"), kCheckedWeight, VT_BOOL);
}

// The groups are ordered by the chosen field's text but titled with the folders' names.
bool CReport::GetGroupTitle(CString &title)
{
    const Group &group = m_groups[m_nextGroup++];
    m_rows = &m_subjects[group.folderId];
    m_row = 0;
    title = group.folderId.IsEmpty() ? CString() : m_document.GetFolderName(group.folderId);
    return true;
}

bool CReport::GetRow(std::vector<Variant> &values)
{
    const CString &subject = (*m_rows)[m_row++].id;
    values[kNameColumn] = Variant(m_document.GetItemLastName(subject) + ", " + m_document.GetItemFirstName(subject));
    values[kCheckedColumn] = Variant(false);
    return true;
}

} // namespace

void RunUnphotographedReport(CTheDocument &document)
{
    RunReportCommand(document, kReportUnphotographed, 0, DMORIENT_PORTRAIT, CString(kReportTitle),
                     [&document](const CString &folderField) -> std::unique_ptr<CReportGenerator> {
                         return std::make_unique<CReport>(document, folderField);
                     });
}
