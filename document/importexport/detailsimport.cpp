// The subject details import from a text file. Each line is a subject (made or updated), or a
// board, family, miscellaneous or group line; folders and families are made by name when missing,
// and the group pages of the folders get the names and group photographs the lines give.
#include "document/importexport/detailsimport.h"

#include "document/document.h"

#include "controls/busy/busyindicator.h"
#include "document/dialogs/fileimportopendlg.h"
#include "document/dialogs/orderssetdlg.h"
#include "document/dialogs/itemsdetailsimportsetupdlg.h"
#include "document/documentstrings.h"
#include "document/importexport/detailsimportrow.h"
#include "document/importexport/importprogress.h"
#include "document/importexport/importtextfile.h"
#include "document/merge/detailsmerge.h"
#include "document/orders/preordertexts.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/text/localetext.h"
#include "foundation/text/pathtexts.h"
#include "foundation/text/textfileencoding.h"
#include "foundation/text/textlinereader.h"
#include "model/details/detailsnames.h"
#include "model/details/detailvalue.h"
#include "model/joblist.h"
#include "platform/com/comerror.h"
#include "platform/text/datetime.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr UINT IDS_IMPORT_DETAILS_TITLE = 657;
constexpr UINT IDS_CANNOT_FIND_BITMAP = 912;
constexpr UINT IDS_CANNOT_OPEN_BITMAP = 913;
constexpr UINT IDS_NO_ROW = 1584;

constexpr int kBusyDelaySeconds = 1;
// Characters read of one line: a field of any length a studio's lists hold imports whole.
constexpr int kMaxLineLength = 1 << 24;
// The placeholders are, in order, the character limit, the number of lines left out and the number
// of the first of them, counted from 1. ImportDetailsFile fills them in by plain text replacement.
const CString kLinesTooLong(u"Lines not imported because they are longer than %1!d! characters: %2!d! (the first "
                            u"is line %3!d!).");
// Any other FileType value makes ImportLine read the line with the fixed reader.
constexpr int kDelimitedFile = 1;
// As the unique field setting, this text matches lines by the subject's key instead of by a detail
// field.
const char16_t kMatchByKey[] = u"{key}";
const char16_t kImagesFolderMark[] = u"#images/";
const char16_t *const kImageExtensions[] = {u".JPG", u".JPEG", u".PNG", u".TIF"};

// Group photographs: kind and place of InsertImage, the stored flag, the load option.
constexpr int kGroupImageKind = -1;
constexpr int kAppendImage = -1;
constexpr UINT32 kGroupImageFlags = 1;
constexpr int kLoadOption = 24;

// The places a name may take in a group page.
constexpr int kMaxGroupRow = 99;
constexpr int kMaxGroupPosition = 9999;

// The "Different" rules that move a subject to the line's folder and add it to the line's families.
bool movesAndAddsFamilies(int rule)
{
    // Rule 2, kFillBlanks, is kept apart: it never moves a subject, and adds it only to families
    // that had no members when the import began.
    return rule == 1 || rule == 3;
}
constexpr int kFillBlanks = 2;

enum class LineKind { Subject, Board, Family, Miscellaneous, Group };

// The kind a line's last name followed by its first name gives.
LineKind kindOfLine(const CString &name)
{
    // The whole joined text must equal an entry, letter case aside. Last name "Group" with no
    // first name is a group line, but "Group" with first name "Ann" joins to "GroupAnn" and stays
    // a subject.
    static const std::pair<const char16_t *, LineKind> kinds[] = {
        {u"[board]", LineKind::Board},
        {u"folder", LineKind::Board},
        {u"slate", LineKind::Board},
        {u"99", LineKind::Board},
        {u"[family]", LineKind::Family},
        {u"family", LineKind::Family},
        {u"[miscellaneous]", LineKind::Miscellaneous},
        {u"blink", LineKind::Miscellaneous},
        {u"[group]", LineKind::Group},
        {u"group", LineKind::Group},
    };
    for (const auto &[text, kind] : kinds)
        if (name.CompareNoCase(CString(text)) == 0)
            return kind;
    return LineKind::Subject;
}

// Ids by name, ordered without regard to case, several ids per name in the order they came.
class NameIndex {
public:
    void Add(const CString &name, const CString &id) { m_entries.emplace(name, id); }
    // The ids of the names equal to `name` in letter case too. Entries in another letter case are
    // passed over rather than ending the run, so that a name first met in a new letter case finds
    // the object made for it ("Abc" after an existing "ABC").
    IdList Run(const CString &name) const
    {
        // With "ABC" added for id 1, "abc" for 2 and "ABC" for 3, Run("ABC") gives 1 and 3 while
        // Count("ABC") gives 3. Equal keys keep their insertion order in a multimap, so the ids
        // come in the order they were added.
        IdList ids;
        const auto [first, last] = m_entries.equal_range(name);
        for (auto it = first; it != last; ++it)
            if (it->first == name)
                ids.append(it->second);
        return ids;
    }
    // Every id of a name equal to `name` without regard to case.
    size_t Count(const CString &name) const { return m_entries.count(name); }
    // The first of those ids; empty when there is none.
    CString First(const CString &name) const
    {
        const auto found = m_entries.find(name);
        return found == m_entries.end() ? CString() : found->second;
    }

private:
    std::multimap<CString, CString, NoCaseLess> m_entries;
};

// One subject's place in a group, with row and position as the line gave them, counted from 1.
// They are not checked until groupNames lays out the page.
struct GroupName {
    int row;
    int position;
    CString subjectId;
};

// What the lines gather for one group name until FormGroupPages uses it. The row names are keyed
// by the line's row number, not by the index of the row on the page.
struct GroupEntry {
    IdList images;
    std::vector<GroupName> names;
    std::map<int, CString> rowNames;
};

// What LoadGroupImageFile answers.
enum class GroupImageResult { Picture = 1, Skip = 2, Stop = 3, SkipAndAskNoMore = 5 };

CString rowText(int number)
{
    CString text = ui::LoadString(IDS_ROW_NUMBER);
    text.Replace(CString(u"%1!d!"), CString(QString::number(number)));
    return text;
}

CGroupNames::POSITION subjectPlace(const CString &subjectId)
{
    CGroupNames::POSITION place;
    place.Type = CGroupNames::POSITION::TypeSubject;
    place.SubjectKey = subjectId;
    return place;
}

bool fileExists(const CString &path)
{
    return QFileInfo::exists(path.qstring());
}

// One run of the import over an open file.
class DetailsImport {
public:
    // The settings are held by reference and the detail fields are copied. GetItemDetailFields is
    // dereferenced at once, so it must not give null here.
    DetailsImport(CTheDocument &document, const CString &textFolder, const CString &orderSetId)
        : m_doc(document), m_settings(GetDetailsImportSettings()), m_fields(*document.GetItemDetailFields()),
          m_textFolder(textFolder), m_orderSetId(orderSetId)
    {
    }

    // Call this once, before the first ImportLine: the lines are matched against these indexes,
    // and without them existing subjects, folders and families would be made again.
    void BuildIndexes();
    // Reads the lines; false when the user stopped at a group photograph.
    bool ImportLine(const CString &line);
    // Call this after the last line, since a group's page is laid out from all the names gathered
    // for it.
    void FormGroupPages();

    // Set by the caller once the file is open. loadGroupImage clears it before it asks a question,
    // so it may be empty at any later point.
    std::optional<CBusyIndicator> busy;

private:
    CString folderFor(const CString &name);
    void importSubject(const DetailsImportRow &row, const CString &folderId, const CString &extraFolderId,
                       const CString &groupName, bool namedGroup);
    CString newSubject(const DetailsImportRow &row);
    void updateSubject(const DetailsImportRow &row, const CString &subjectId, const CString &folderId);
    bool importGroupImage(const DetailsImportRow &row, const CString &groupName);
    GroupImageResult loadGroupImage(const CString &name, IBitmapPtr &picture);
    bool findImageFile(const CString &name, CString &path);
    CGroupNames groupNames(const GroupEntry &entry, const CString &folderId);

    CTheDocument &m_doc;
    const DetailsImportSettings &m_settings;
    const CDetailsFields m_fields;
    const CString m_textFolder;
    const CString m_orderSetId;
    CString m_matchFieldId;
    bool m_matchByKey = false;
    // Once the user has asked for no more questions, this stays set for the rest of the run. Later
    // pictures are still looked for and loaded; only the message box is left out.
    bool m_reportNothing = false;
    NameIndex m_subjects, m_folders, m_families;
    // Member counts as they stood before the first line. They are not updated during the import,
    // and a family made by a line has no entry.
    std::map<CString, size_t, IdLess> m_familySizes;
    // Each name used as a key here has a folder in m_folders, because ImportLine sees to the
    // folder before it lets a group entry be made.
    std::map<CString, GroupEntry, NoCaseLess> m_groups;
};

void DetailsImport::BuildIndexes()
{
    // When the setting is empty or names no existing field, m_subjects stays empty, and each
    // subject line then makes a new subject.
    const CString unique = m_settings.ItemUniqueField;
    m_matchByKey = unique == CString(kMatchByKey);
    if (!m_matchByKey && !unique.IsEmpty())
        for (int i = 0; i < m_fields.GetCount(); ++i)
            if (m_fields.GetAt(i).name.CompareNoCase(unique) == 0) {
                m_matchFieldId = m_fields.GetAt(i).id;
                break;
            }
    if (m_matchByKey || !m_matchFieldId.IsEmpty())
        for (const CString &subject : m_doc.GetItems()) {
            const CString text = m_matchByKey ? m_doc.GetItemKey(subject)
                                              : DetailValueToText(m_doc.GetItemDetailValue(subject, m_matchFieldId));
            // Subjects without a value are left out of the index, so a blank can never match one
            // of them.
            if (!text.IsEmpty())
                m_subjects.Add(text, subject);
        }
    for (const CString &folder : m_doc.GetFolders()) {
        const CString name = m_doc.GetFolderName(folder);
        if (!name.IsEmpty())
            m_folders.Add(name, folder);
    }
    for (const CString &family : m_doc.GetFamiliesInSet(CString())) {
        const CString name = m_doc.GetFamilyName(family);
        if (!name.IsEmpty())
            m_families.Add(name, family);
        m_familySizes[family] = size_t(m_doc.GetFamilyMembers(family).size());
    }
}

// The folder of the name: its only folder, none when several have it, a new one when none does.
CString DetailsImport::folderFor(const CString &name)
{
    // The count ignores letter case: "Blue" and "BLUE" are two folders of one name, and the answer
    // is empty because neither can be preferred. Callers take an empty id as no folder to move to.
    switch (m_folders.Count(name)) {
    case 0: {
        const CString folder = m_doc.AddFolder(CString(), name, CDetailsValues());
        // The new folder is indexed at once, so the next line with this name finds it instead of
        // making a second one.
        m_folders.Add(name, folder);
        return folder;
    }
    case 1:
        return m_folders.First(name);
    default:
        return CString();
    }
}

bool DetailsImport::ImportLine(const CString &line)
{
    const DetailsImportRow row = m_settings.FileType == kDelimitedFile
                                     ? ReadDelimitedImportRow(m_settings, m_fields, line)
                                     : ReadFixedImportRow(m_settings, m_fields, line);
    const LineKind kind = kindOfLine(GetLastName(m_fields, row.Values) + GetFirstName(m_fields, row.Values));
    if (kind == LineKind::Miscellaneous)
        return true;
    const bool namedGroup = m_settings.FormGroupNamed && !row.GroupFolderName.IsEmpty();
    // The group goes by its own name when the settings allow it and the line gives one, otherwise
    // by the line's folder.
    const CString groupName = namedGroup ? row.GroupFolderName : row.Folder;

    CString folderId, extraFolderId;
    // Family lines make no folder. The extra folder is considered only when the line has no main
    // folder.
    if (kind != LineKind::Family) {
        if (!row.Folder.IsEmpty())
            folderId = folderFor(row.Folder);
        else if (!row.ExtraFolder.IsEmpty())
            extraFolderId = folderFor(row.ExtraFolder);
        // A named group's folder replaces the line's folder in folderId. First is used instead of
        // folderFor's answer, because several folders of that name would give an empty id there.
        if (namedGroup) {
            if (m_folders.Count(groupName) == 0)
                folderFor(groupName);
            folderId = m_folders.First(groupName);
        }
    }
    if ((kind == LineKind::Family || kind == LineKind::Subject) && !row.Family.IsEmpty() &&
        m_families.Count(row.Family) == 0)
        m_families.Add(row.Family, m_doc.AddFamily(CString(), CString(), row.Family, CDetailsValues()));

    // Board and family lines are finished by now, as their folder or family exists. A group line
    // without a group name or an image text does nothing more. Only importGroupImage can answer
    // false and so end the reading.
    if (kind == LineKind::Subject)
        importSubject(row, folderId, extraFolderId, groupName, namedGroup);
    else if (kind == LineKind::Group && !groupName.IsEmpty() && !row.ImageText.IsEmpty())
        return importGroupImage(row, groupName);
    return true;
}

void DetailsImport::importSubject(const DetailsImportRow &row, const CString &folderId, const CString &extraFolderId,
                                  const CString &groupName, bool namedGroup)
{
    // A blank match value finds nobody, so such a line makes a new subject.
    const IdList run = row.MatchValue.IsEmpty() ? IdList() : m_subjects.Run(row.MatchValue);
    CString subject;
    if (run.isEmpty()) {
        subject = newSubject(row);
    } else {
        subject = run.first();
        // On a line with a named group the existing subjects are not updated; the line only places
        // the subject in the group and, where they apply, handles the extra folder and the order
        // text.
        if (!namedGroup)
            for (const CString &existing : run)
                updateSubject(row, existing, folderId);
        // When several subjects share the match value all are updated, but none can be singled out
        // for the group place, the extra folder or the order text, so those steps are skipped.
        if (run.size() > 1)
            return;
    }

    if (m_settings.FormGroup != 0 && !groupName.IsEmpty()) {
        GroupEntry &entry = m_groups[groupName];
        entry.names.push_back({row.GroupRow, row.GroupPosition, subject});
        // If two lines name the same row of a group, the later name replaces the earlier one.
        if (m_settings.FormGroupRowNames && !row.GroupRowName.IsEmpty())
            entry.rowNames[row.GroupRow] = row.GroupRowName;
    }
    if (!extraFolderId.IsEmpty())
        m_doc.AddItemToFolder(subject, extraFolderId);
    // A line without order text clears the subject's orders in the chosen set; it does not leave
    // them as they were.
    if (m_settings.ImportOrder == 1) {
        if (!row.OrderText.IsEmpty())
            SetItemPreOrderText(m_doc, subject, row.OrderText, m_orderSetId);
        else
            DeleteItemPreOrders(m_doc, subject, m_orderSetId);
    }
}

CString DetailsImport::newSubject(const DetailsImportRow &row)
{
    // The subject gets a home folder only when the name is unique. With two folders called "5B"
    // the home is empty, and the loop below adds the subject to both.
    const CString home =
        !row.Folder.IsEmpty() && m_folders.Count(row.Folder) == 1 ? m_folders.First(row.Folder) : CString();
    const CString subject = m_doc.AddItem(home, row.Label, row.Values);
    if (!row.Folder.IsEmpty())
        for (const CString &folder : m_folders.Run(row.Folder))
            if (folder != home)
                m_doc.AddItemToFolder(subject, folder);
    if (!row.Family.IsEmpty())
        for (const CString &family : m_families.Run(row.Family))
            m_doc.AddFamilyMember(family, subject);
    // Indexing the new subject lets a later line with the same value update it. When matching by
    // key nothing is added, so a second line with the same unknown key makes another subject.
    if (!m_matchByKey && !m_matchFieldId.IsEmpty() && !row.MatchValue.IsEmpty())
        m_subjects.Add(row.MatchValue, subject);
    return subject;
}

void DetailsImport::updateSubject(const DetailsImportRow &row, const CString &subject, const CString &folderId)
{
    const int rule = m_settings.Different;
    // Only the home folder is exchanged; membership of other folders stays. An empty folderId, as
    // when several folders share the name, means no move.
    if (!folderId.IsEmpty() && movesAndAddsFamilies(rule)) {
        const CString home = m_doc.GetItemHomeFolder(subject);
        if (folderId != home) {
            if (!home.IsEmpty())
                m_doc.RemoveItemFromFolder(subject, home);
            m_doc.AddItemToFolder(subject, folderId);
            m_doc.SetItemHomeFolder(subject, folderId);
        }
    }
    CDetailsValues details = m_doc.GetItemDetails(subject);
    // MergeDetailValues changes the local copy by the rule, and the document is written only when
    // it answers true.
    if (MergeDetailValues(rule, m_fields, details, row.Values))
        m_doc.SetItemDetails(subject, details);
    if (!row.Family.IsEmpty())
        for (const CString &family : m_families.Run(row.Family)) {
            // A family missing from the counts was made during this import and counts as empty. As
            // the counts stay fixed, under kFillBlanks a family that began empty takes the
            // subjects of several lines, not just the first.
            const auto size = m_familySizes.find(family);
            const bool wasEmpty = size == m_familySizes.end() || size->second == 0;
            if (movesAndAddsFamilies(rule) || (rule == kFillBlanks && wasEmpty))
                m_doc.AddFamilyMember(family, subject);
        }
    // Without a mapped label field the line says nothing about labels, so the stored one is kept.
    if (m_settings.FieldLabel.IsMapped()) {
        CString label = m_doc.GetItemLabel(subject);
        if (MergeDetailText(rule, label, row.Label))
            m_doc.SetItemLabel(subject, label);
    }
}

bool DetailsImport::importGroupImage(const DetailsImportRow &row, const CString &groupName)
{
    // One stored image of that name is used as it is, and none sends the search to the disk. With
    // two or more the choice is unclear: the image stays empty and the line adds nothing to the
    // group.
    const IdList found = m_doc.FindImageByFilename(row.ImageText, kGroupImageKind);
    CString image;
    if (found.size() == 1) {
        image = found.first();
    } else if (found.isEmpty()) {
        IBitmapPtr picture;
        switch (loadGroupImage(row.ImageText, picture)) {
        case GroupImageResult::Stop:
            return false;
        case GroupImageResult::SkipAndAskNoMore:
            // This picture is skipped as with Skip, but the flag also silences the questions for
            // later ones.
            m_reportNothing = true;
            break;
        case GroupImageResult::Picture:
            image = m_doc.InsertImage(kGroupImageKind, kAppendImage, ImageSource(picture.get()), kGroupImageFlags,
                                      ImageAdjustments());
            break;
        case GroupImageResult::Skip:
            break;
        }
    }
    if (!image.IsEmpty())
        m_groups[groupName].images.append(image);
    return true;
}

bool DetailsImport::findImageFile(const CString &name, CString &path)
{
    // The order decides which of several files with the same name wins: first beside the text
    // file, then in the job's folder, then in its images folder, and last whatever LocateImageFile
    // finds. An untitled document has no job path, so the two middle places are left out.
    std::vector<CString> candidates{m_textFolder + name};
    if (!m_doc.IsUntitled()) {
        const CString jobPath = m_doc.GetJobPath();
        const CString jobFolder = AddTrailingBackslash(GetDirectory(jobPath));
        candidates.push_back(jobFolder + name);
        candidates.push_back(jobFolder + GetFileTitle(jobPath) + CString(kImagesFolderMark) + name);
    }
    for (const CString &candidate : candidates)
        if (fileExists(candidate)) {
            path = candidate;
            return true;
        }
    path = m_doc.LocateImageFile(name);
    if (!path.IsEmpty())
        return true;
    path = name;
    return false;
}

// A picture that fails to be found or to load is never handed back: in the report-nothing mode the
// image is skipped without a question.
GroupImageResult DetailsImport::loadGroupImage(const CString &name, IBitmapPtr &picture)
{
    // Only Retry comes round again. Each round makes a new bitmap object and repeats the search,
    // so a file put in place while the box was open is found.
    for (;;) {
        const IBitmapPtr candidate = CreateBitmapObject();
        if (!candidate)
            return GroupImageResult::Stop;
        CString path;
        UINT message = IDS_CANNOT_FIND_BITMAP;
        if (findImageFile(name, path)) {
            // Only S_OK counts as loaded; any other code, even a success code, leads to the
            // question below.
            if (candidate->LoadFile(path.GetString(), kLoadOption) == S_OK) {
                picture = candidate;
                return GroupImageResult::Picture;
            }
            message = IDS_CANNOT_OPEN_BITMAP;
        }
        if (m_reportNothing)
            return GroupImageResult::Skip;
        // The busy indicator is taken down before the message box opens, and it is not put back
        // for the rest of the import.
        busy.reset();
        CString text = ui::LoadString(message);
        text.Replace(CString(u"%1!s!"), message == IDS_CANNOT_FIND_BITMAP ? name : path);
        switch (ui::AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING)) {
        case IDABORT:
            return GroupImageResult::Stop;
        case IDRETRY:
            continue;
        default:
            // The sign of GetKeyState tells whether Shift is down, so holding it while choosing
            // Ignore also stops further questions.
            return ui::GetKeyState(VK_SHIFT) < 0 ? GroupImageResult::SkipAndAskNoMore : GroupImageResult::Skip;
        }
    }
}

// The name rows of a group page from the names of the lines: row 1 is the last row, rows are added
// at the front as the names need them, names without a row or place go to "No Row" at the end. Row
// names of rows the names did not reach are left out.
CGroupNames DetailsImport::groupNames(const GroupEntry &entry, const CString &folderId)
{
    CGroupNames names;
    names.Clear();
    for (const GroupName &name : entry.names) {
        // Names outside the limits get no numbered place. Those with a 0 for row or position are
        // picked up by the second loop.
        if (name.row < 1 || name.row > kMaxGroupRow || name.position < 1 || name.position > kMaxGroupPosition)
            continue;
        // Rows go in at the front, so row n sits at index count minus n. A first name in row 2
        // adds row 1 and then row 2 in front of it: row 2 has index 0 and row 1 has index 1.
        while (names.GetRowCount() < UINT(name.row))
            names.InsertRow(0, rowText(int(names.GetRowCount()) + 1), 0);
        const UINT row = names.GetRowCount() - UINT(name.row);
        // The row is only ever widened, so a name at position 3 after one at position 8 does not
        // cut the row short.
        if (names.GetPositionCount(row) < UINT(name.position))
            names.SetPositionCount(row, UINT(name.position));
        names.SetPosition(row, UINT(name.position - 1), subjectPlace(name.subjectId));
        if (m_doc.GetItemHomeFolder(name.subjectId) != folderId && !m_doc.GetItemFolders(name.subjectId, folderId))
            m_doc.AddItemToFolder(name.subjectId, folderId);
    }
    // Taken before "No Row" is added at the end, so the index sums for the row names still hold.
    // With 3 numbered rows, row 1 is index 2 even when "No Row" follows at index 3. With no
    // numbered rows, "No Row" is not made either.
    const UINT numberedRows = names.GetRowCount();
    if (numberedRows > 0) {
        std::optional<UINT> noRow;
        for (const GroupName &name : entry.names)
            if (name.row == 0 || name.position == 0) {
                if (!noRow)
                    noRow = names.AddRow(ui::LoadString(IDS_NO_ROW), 0);
                names.AddPosition(*noRow, subjectPlace(name.subjectId));
            }
    }
    for (const auto &[row, text] : entry.rowNames)
        if (row >= 1 && row <= kMaxGroupRow && UINT(row) <= numberedRows)
            names.SetRowName(numberedRows - UINT(row), text);
    return names;
}

void DetailsImport::FormGroupPages()
{
    for (const auto &[name, entry] : m_groups) {
        if (entry.images.isEmpty() && entry.names.empty() && entry.rowNames.empty())
            continue;
        // The folder is there already, since ImportLine found or made one for each name that
        // became a key.
        const CString folder = m_folders.First(name);
        const CString page =
            m_doc.FolderHasGroupPage(folder)
                ? m_doc.GetFolderGroupPage(folder)
                : m_doc.CreateGroupPage(folder, DescriptionPair(), CGroupVersions(), CGroupCopies(), CGroupImages());
        // A page that already has images keeps them. Otherwise the group's images are inserted at
        // the end one by one, in the order of their lines.
        if (!entry.images.isEmpty() && !m_doc.GetGroupPageImages(page).HasImages()) {
            CGroupImages images;
            for (const CString &image : entry.images)
                images.Insert(images.GetCount(), {image, CString(), CString()});
            m_doc.SetGroupPageImage(page, images);
        }
        // With group forming off, a group line can still give its folder a page and images, but
        // the page's rows are not touched.
        if (m_settings.FormGroup != 0)
            m_doc.SetGroupPageRow(page, groupNames(entry, folder));
    }
}

// Raises the folder and subject multiple-change events around the import, the end events on every
// way out.
class ImportBracket {
public:
    explicit ImportBracket(CTheDocument &document) : m_doc(document)
    {
        m_doc.RaiseEvent(FolderMultipleBeginEvent());
        m_doc.RaiseEvent(ItemMultipleBeginEvent());
    }
    // Being a destructor, this also runs when an import step throws, so listeners are not left
    // inside an open multiple change.
    ~ImportBracket()
    {
        m_doc.RaiseEvent(FolderMultipleEndEvent());
        m_doc.RaiseEvent(ItemMultipleEndEvent());
    }
    // A copy would raise the end events a second time.
    ImportBracket(const ImportBracket &) = delete;
    ImportBracket &operator=(const ImportBracket &) = delete;

private:
    CTheDocument &m_doc;
};

// The import's file dialog, whose "&Setup" edits the import settings.
class DetailsImportOpenDlg : public CFileImportOpenDlg {
public:
    DetailsImportOpenDlg(CTheDocument &document, QWidget *parent)
        : CFileImportOpenDlg(ui::LoadString(IDS_IMPORT_DETAILS_TITLE), GetDetailsImportSettings().Path, parent),
          m_doc(document)
    {
    }
    void OnSetup() override
    {
        CItemsDetailsImportSetupDlg setup(m_doc, ui::AfxGetMainWnd());
        setup.DoModal();
    }

private:
    CTheDocument &m_doc;
};

} // namespace

// Cancelling either dialog ends here, before the file is opened. The file comes first, then the
// order set, then the import itself.
void OnDetailsItemsImport(CTheDocument &document)
{
    DetailsImportOpenDlg dialog(document, ui::AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    CString orderSetId;
    if (!ChooseImportOrderSet(document, orderSetId))
        return;
    ImportDetailsFile(document, dialog.GetPathName(), orderSetId);
}

bool ChooseImportOrderSet(CTheDocument &document, CString &orderSetId)
{
    orderSetId.Empty();
    // With no orders to import, or a document that has none, the answer is true with an empty id;
    // false is kept for a cancelled dialog.
    if (GetDetailsImportSettings().ImportOrder == 0 || !document.SupportsPreOrders())
        return true;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE today = 0;
    SystemTimeToVariantTime(&now, &today);
    COrdersSetDlg sets(&document, FormatShortDateText(today), ui::AfxGetMainWnd());
    if (sets.DoModal() != IDOK)
        return false;
    // A new set is added to the document here, before the file is read, because the import needs
    // its id.
    if (sets.GetChoice() == COrdersSetDlg::NewSet)
        orderSetId = document.AddPreOrderSet(sets.GetName());
    else if (sets.GetChoice() == COrdersSetDlg::ExistingSet)
        orderSetId = sets.GetSetId();
    return true;
}

void ImportDetailsFile(CTheDocument &document, const CString &path, const CString &orderSetId)
{
    if (QWidget *frame = ui::AfxGetMainWnd())
        frame->repaint();
    const CString textFolder = AddTrailingBackslash(GetDirectory(path));
    // The folder is remembered even if the file cannot be opened; the import dialog is given it
    // the next time.
    GetDetailsImportSettings().Path = textFolder;

    ui::WaitCursor cursor;
    DetailsImport import(document, textFolder, orderSetId);
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A missing codec, like a file that does not open, ends the import without a message and
    // before the document is changed.
    QTextCodec *const codec = ImportTextCodec(file, path);
    if (!codec)
        return;
    import.busy.emplace(IDS_IMPORTING, kBusyDelaySeconds);
    TextLineReader reader(file, codec, kMaxLineLength);
    // Lines cut at the limit are left out whole and told of at the end.
    int longLines = 0, firstLongLine = 0;
    {
        // Objects in this block are destroyed in reverse order: the bracket raises its end events
        // first, then the main window is enabled again. The block closes before the closing
        // message is shown.
        const ui::WindowDisabler frame(ui::AfxGetMainWnd());
        import.BuildIndexes();
        const ImportBracket bracket(document);

        const bool skipFirst = GetDetailsImportSettings().SkipFirstLine;
        CString line;
        for (int number = 0; reader.ReadLine(line); ++number) {
            if (number == 0 && skipFirst)
                continue;
            // A cut line is not imported in part, since its last field could be incomplete. A
            // skipped first line does not reach this test and is not counted.
            if (reader.LineWasCut()) {
                if (longLines++ == 0)
                    firstLongLine = number + 1;
                continue;
            }
            // Only the end is trimmed, because leading blanks can matter to a line read by column.
            // A line of blanks becomes empty and makes no subject.
            line.TrimRight();
            if (line.IsEmpty())
                continue;
            // Stopping ends the reading but undoes nothing: the lines already imported stay, and
            // their group pages are still formed below.
            if (!import.ImportLine(line))
                break;
            LetWindowsThrough(cursor);
        }
        import.FormGroupPages();
    }
    if (longLines > 0) {
        import.busy.reset();
        CString text = kLinesTooLong;
        text.Replace(u"%1!d!", CString(QString::number(kMaxLineLength)));
        text.Replace(u"%2!d!", CString(QString::number(longLines)));
        text.Replace(u"%3!d!", CString(QString::number(firstLongLine)));
        ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
}
