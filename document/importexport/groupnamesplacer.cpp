/*
 * Resolves each line by lookup in indexes that the constructor builds from the document, then
 * edits a held copy of the page's rows and stores it. Folders and group pages that are lacking are
 * made on the way, and new folders join the index.
 */
#include "document/importexport/groupnamesplacer.h"

#include "document/document.h"
#include "document/documentstrings.h"
#include "model/details/detailvalue.h"
#include "platform/ui/strings.h"

namespace {

constexpr int kMaxRow = 99;
constexpr int kMaxPosition = 9999;

CString rowText(UINT number)
{
    CString text = ui::LoadString(IDS_ROW_NUMBER);
    // The number replaces the literal placeholder, so a text without it comes back unchanged.
    text.Replace(CString(u"%1!d!"), CString(QString::number(number)));
    return text;
}

} // namespace

GroupNamesPlacer::GroupNamesPlacer(CTheDocument &document, const Options &options) : m_doc(document), m_options(options)
{
    CString fieldId;
    const CDetailsFields &fields = *m_doc.GetItemDetailFields();
    if (!options.UniqueField.IsEmpty())
        for (int i = 0; i < fields.GetCount() && fieldId.IsEmpty(); ++i)
            if (fields.GetAt(i).name.CompareNoCase(options.UniqueField) == 0)
                fieldId = fields.GetAt(i).id;
    // A field name that matched nothing leaves fieldId empty as well, and subjects are then found
    // by their key.
    for (const CString &subject : m_doc.GetItems()) {
        const CString text = fieldId.IsEmpty() ? m_doc.GetItemKey(subject)
                                               : DetailValueToText(m_doc.GetItemDetailValue(subject, fieldId));
        if (!text.IsEmpty())
            m_subjects.emplace(text, subject);
    }
    if (options.HaveNamed)
        for (const CString &folder : m_doc.GetFolders()) {
            const CString name = m_doc.GetFolderName(folder);
            if (!name.IsEmpty())
                m_folders.emplace(name, folder);
        }
}

CString GroupNamesPlacer::folderOf(const GroupNameLine &line, const CString &subject)
{
    if (!m_options.HaveNamed || line.FolderName.IsEmpty())
        return m_doc.GetItemHomeFolder(subject);
    const auto found = m_folders.find(line.FolderName);
    if (found != m_folders.end())
        return found->second;
    // Indexed at once, so that later lines with this name reuse the folder instead of adding
    // another.
    const CString folder = m_doc.AddFolder(CString(), line.FolderName, CDetailsValues());
    m_folders.emplace(line.FolderName, folder);
    return folder;
}

bool GroupNamesPlacer::Place(const GroupNameLine &line)
{
    // Checked before all else: the casts and subtractions below rely on both numbers being at
    // least 1.
    if (line.Row < 1 || line.Row > kMaxRow || line.Position < 1 || line.Position > kMaxPosition)
        return false;
    const auto subject = line.SubjectText.IsEmpty() ? m_subjects.end() : m_subjects.find(line.SubjectText);
    // Leaving before folderOf means that an unknown subject adds no folder and no page.
    if (subject == m_subjects.end())
        return true;
    const CString folder = folderOf(line, subject->second);
    if (folder.IsEmpty())
        return false;
    if (!m_doc.FolderHasGroupPage(folder))
        m_doc.CreateGroupPage(folder, DescriptionPair(), CGroupVersions(), m_options.NewPageCopies, CGroupImages());
    const CString page = m_doc.GetFolderGroupPage(folder);
    auto held = m_pages.find(page);
    if (held == m_pages.end())
        held = m_pages.emplace(page, m_doc.GetGroupPageNames(page)).first;
    CGroupNames &names = held->second;

    // With 2 rows held and a line for row 4, two rows go in at index 0, numbered 3 and 4. Row 4 is
    // then index 4 - 4 = 0, and row 1 is index 3.
    while (names.GetRowCount() < UINT(line.Row))
        names.InsertRow(0, rowText(names.GetRowCount() + 1), 0);
    const UINT row = names.GetRowCount() - UINT(line.Row);
    // Positions are only added: a row that already has more keeps them.
    if (names.GetPositionCount(row) < UINT(line.Position))
        names.SetPositionCount(row, UINT(line.Position));
    CGroupNames::POSITION place;
    place.Type = CGroupNames::POSITION::TypeSubject;
    place.SubjectKey = subject->second;
    // The file counts positions from 1, the row from 0.
    names.SetPosition(row, UINT(line.Position - 1), place);
    if (m_options.HaveRowNames && !line.RowName.IsEmpty())
        names.SetRowName(row, line.RowName);
    // Only this page's rows changed: storing the others again would change nothing.
    m_doc.SetGroupPageRow(page, names);
    return true;
}
