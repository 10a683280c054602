#include "groups/names/groupnamesexport.h"

#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"
#include "foundation/errors/errorreport.h"
#include "foundation/files/savefile.h"
#include "foundation/settings/profiletable.h"
#include "groups/names/exportgroupnamesdlg.h"
#include "groups/names/groupplacename.h"
#include "groups/groupsstrings.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"
#include "render/infosources/folderinfosource.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_TEXT_FILES = 577;
constexpr UINT IDS_EXPORT_TITLE = 658;
constexpr UINT IDS_CUT_SHORT = 1378;

const CString kSection(u"Group Names Export");
// Missing values keep the held ones.
const profile::Field<GroupNamesExportSettings> kGroupNamesExportFields[] = {
    {u"Path", &GroupNamesExportSettings::Path},
    {u"Extra", &GroupNamesExportSettings::Extra},
};
constexpr const char *kLineEnd = "\r\n";
constexpr char16_t kFieldSeparator = u'\t';
constexpr const char *kNameSeparator = ", ";

// Writes the blocks of groups. The groups of one export share a namer per names format, made when a
// group first needs it (the job's fields do not change while it writes), and one line buffer.
class GroupBlockWriter {
public:
    GroupBlockWriter(CTheDocument &document, QTextStream &stream) : m_document(document), m_stream(stream) {}

    // The block of the folder's group `group`, as WriteGroupNamesText writes it.
    bool Write(const CString &folderId, const CString &group, const CString &extra)
    {
        m_stream << "[Group " << CStringToQString(m_document.GetGroupPageName(group)) << "]" << kLineEnd
                 << kLineEnd;
        bool whole = true;
        try {
            writeRows(group);
            writeExtra(folderId, extra);
        } catch (const std::exception &) {
            whole = false;
        }
        m_stream << kLineEnd << kLineEnd;
        return whole;
    }

private:
    const GroupPlaceNamer &namerFor(const CString &nameFormat)
    {
        std::unique_ptr<GroupPlaceNamer> &namer = m_namers[nameFormat];
        if (!namer)
            namer = std::make_unique<GroupPlaceNamer>(m_document, nameFormat);
        return *namer;
    }

    // The name rows of the group under the version's names format.
    void writeRows(const CString &group)
    {
        const GroupPlaceNamer &namer = namerFor(m_document.GetGroupPageVersion(group).GetVersionById(0).NameFormat);
        const CGroupNames rows = m_document.GetGroupPageNames(group);
        for (UINT row = 0; row < rows.GetRowCount(); ++row) {
            // Made whole before it is written: a failing name leaves no part of its line. Emptied,
            // not replaced, and written as a view the stream copies (a text it would share), so
            // that every line of the export grows the one buffer.
            m_line.resize(0);
            m_line += CStringToQString(rows.GetRow(row).Description);
            m_line += QChar(kFieldSeparator);
            namer.AppendNames(rows.GetRow(row).Positions, QLatin1String(kNameSeparator), m_line);
            m_line += QLatin1String(kLineEnd);
            m_stream << QStringView(m_line);
        }
    }

    // A line per extra item: the field name, a TAB and the folder's value as text.
    void writeExtra(const CString &folderId, const CString &extra)
    {
        CFolderInfoSource source(&m_document, folderId);
        CString rest = extra;
        while (!rest.IsEmpty()) {
            CString name = TakeDelimitedField(rest, kFieldSeparator);
            if (name.IsEmpty())
                continue;
            if (name[0] == u'@')
                name = name.Mid(1);
            Variant value;
            const bool known = source.GetValue(nullptr, name, 0, &value, 0);
            m_stream << CStringToQString(name) << QChar(kFieldSeparator)
                     << (known ? CStringToQString(value.toText()) : QString()) << kLineEnd;
        }
    }

    CTheDocument &m_document;
    QTextStream &m_stream;
    std::map<CString, std::unique_ptr<GroupPlaceNamer>> m_namers;
    QString m_line;
};

// The values a comparison without regard to case compares, unit by unit: each unit folded, except
// that the low half of a surrogate pair stands for its whole character folded. Names compare without
// case as these values compare.
std::u32string caseFoldedUnits(const QString &text)
{
    std::u32string folded(size_t(text.size()), U'\0');
    for (int i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        const bool pairEnd = unit.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate();
        folded[size_t(i)] =
            char32_t(QChar::toCaseFolded(pairEnd ? QChar::surrogateToUcs4(text[i - 1], unit) : uint(unit.unicode())));
    }
    return folded;
}

} // namespace

GroupNamesExportSettings &GetGroupNamesExportSettings()
{
    static GroupNamesExportSettings settings;
    return settings;
}

void LoadGroupNamesExportSettings()
{
    GroupNamesExportSettings &s = GetGroupNamesExportSettings();
    profile::LoadFields(kSection, kGroupNamesExportFields, s, s);
}

void SaveGroupNamesExportSettings()
{
    profile::SaveFields(kSection, kGroupNamesExportFields, GetGroupNamesExportSettings());
}

bool WriteGroupNamesText(CTheDocument &document, QTextStream &stream, const CString &folderId, const CString &extra)
{
    const CString group = document.GetFolderGroupPage(folderId);
    if (group.IsEmpty())
        return true;
    return GroupBlockWriter(document, stream).Write(folderId, group, extra);
}

IdList OrderGroupNamesFolders(CTheDocument &document, const IdList &folders)
{
    // Each name folded once: the sort then compares plain units.
    std::vector<std::pair<std::u32string, CString>> named;
    for (const CString &id : folders)
        named.emplace_back(caseFoldedUnits(CStringToQString(document.GetFolderName(id))), id);
    const IdLess idLess;
    std::sort(named.begin(), named.end(), [&idLess](const auto &a, const auto &b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : idLess(a.second, b.second);
    });
    IdList ordered;
    for (const auto &entry : named)
        ordered.push_back(entry.second);
    return ordered;
}

QStringList ExportGroupNamesFile(CTheDocument &document, const QString &path, const IdList &folders,
                                 const CString &extra)
{
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    stream.setGenerateByteOrderMark(true);
    QStringList cutShort;
    GroupBlockWriter writer(document, stream);
    for (const CString &folder : OrderGroupNamesFolders(document, folders)) {
        const CString group = document.GetFolderGroupPage(folder);
        if (!group.IsEmpty() && !writer.Write(folder, group, extra))
            cutShort.append(CStringToQString(document.GetGroupPageName(group)));
    }
    stream.flush();
    if (const int error = savefile::WriteFileWhole(CString(path), bytes))
        savefile::RaiseFileError(error);
    return cutShort;
}

void RunGroupNamesExport(QWidget *parent, CTheDocument &document)
{
    document.RaiseEvent(PrePrintEvent());
    GroupNamesExportSettings &settings = GetGroupNamesExportSettings();
    CExportGroupNamesDlg dialog(document, settings.Extra, parent);
    if (dialog.DoModal() != IDOK || dialog.GetTicked().empty())
        return;
    settings.Extra = dialog.GetExtra();
    const CString filter = GroupsString(IDS_TEXT_FILES) + CString(u" (*.txt)|*.txt|") + GroupsString(IDS_ALL_FILES) +
                           CString(u" (*.*)|*.*||");
    ui::FileDialog files(false, CString(u"txt"), CString(),
                         OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                             OFN_NOCHANGEDIR | OFN_ENABLESIZING,
                         filter, parent);
    files.SetTitle(GroupsString(IDS_EXPORT_TITLE));
    files.SetInitialFolder(settings.Path);
    if (files.DoModal() != IDOK)
        return;
    const QString path = files.GetPathName().qstring();
    settings.Path = CString(QFileInfo(path).absolutePath() + QDir::separator());
    QStringList cutShort;
    {
        ui::WaitCursor wait;
        const ui::WindowDisabler disabled(ui::AfxGetMainWnd());
        try {
            cutShort = ExportGroupNamesFile(
                document, path, IdList(dialog.GetTicked().begin(), dialog.GetTicked().end()), settings.Extra);
        } catch (...) {
            ReportCurrentExceptionForFile(path);
            return;
        }
    }
    if (!cutShort.isEmpty())
        ui::AfxMessageBox(GroupsString(IDS_CUT_SHORT) + CString(u"\n") + CString(cutShort.join('\n')),
                          MB_ICONEXCLAMATION);
}

void RegisterGroupNamesExport()
{
    CTheDocument::RegisterCommandBody(
        doccmd::kExportGroupNames, [](CTheDocument &document) { RunGroupNamesExport(ui::AfxGetMainWnd(), document); });
}
