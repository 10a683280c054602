/*
 * Keeps the program options: loads and saves them through the profile and the password store, and
 * runs the sheet that edits them. One function names the stored keys, and the Pass handed to it
 * decides whether each call reads or writes, so both directions share keys, order and rules.
 * Loading takes the members' current values as defaults, and saving writes whatever they hold, so
 * Load has to come before Save or stored settings are replaced by defaults. The sheet works on a
 * copy of the record, and what depends on the options is told only after the copy is taken over.
 */
#include "controls/options/options.h"

#include "controls/appchannel.h"
#include "foundation/files/editimage.h"
#include "foundation/events/events.h"
#include "foundation/text/texthelpers.h"
#include "platform/settings/profile.h"
#include "platform/settings/secretstore.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"

#include <QtDebug>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <locale>
#include <sstream>

namespace {

constexpr const char16_t *kSettings = u"Settings";
constexpr const char16_t *kQueueStatistics = u"Queue Statistics";
constexpr const char16_t *kSqlPassword = u"SQL\\Password";
constexpr const char16_t *kPortalPassword = u"SQL\\PortalPassword";
constexpr int kDraftSizeGroup = -2;
constexpr int kDraftSizeIndividual = -1;
constexpr UINT IDS_RESTART_TO_APPLY = 1283;

// The order is that of the ImagesCorrect array: entry 10 is "Divide", so the key
// "ImagesCorrectDivide" holds ImagesCorrect[10]. Moving a name would attach stored actions to
// other keys.
const char16_t *const kKeypadNames[COptions::KeypadKeys] = {
    u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"Divide", u"Multiply", u"Minus", u"Plus", u"Dot"};

const ui::StringRow kStrings[] = {
#include "controls/strings.inc"
};

// Built on the first call, so hooks can be registered at any point of start-up, even from another
// file's static initialisers.
OptionsDialogHooks &hooks()
{
    static OptionsDialogHooks installed;
    return installed;
}

// How a key is saved: always, never (read only), or only when not 0 / not empty (removed otherwise).
enum class Write { Always, Never, UnlessEmpty };

// One pass over the keys, loading or saving each as it is named; Exchange below names them once, in
// the order of loading and saving.
class Pass {
public:
    explicit Pass(bool saving) : m_saving(saving) {}
    bool saving() const { return m_saving; }

    // The member's present value serves as the default, so a missing key leaves it as it is. Any
    // stored number but 0 reads as true.
    void flag(const char16_t *section, const char16_t *key, bool &value, Write write = Write::Always)
    {
        if (!m_saving)
            value = GetProfileInt(section, key, value) != 0;
        else if (write != Write::Never)
            WriteProfileInt(section, key, value ? 1 : 0);
    }

    // A value above `last`, or negative (a large unsigned number as stored), becomes `replacement`.
    void number(const char16_t *section, const char16_t *key, int &value, Write write = Write::Always, int last = -1,
                int replacement = 0)
    {
        // The comparison is unsigned, so one test catches both ends: with last 4, a stored 5 gives
        // the replacement, and so does a stored -1, which arrives as 4294967295. A negative last
        // switches the check off.
        if (!m_saving) {
            const UINT stored = GetProfileInt(section, key, value);
            value = last >= 0 && stored > UINT(last) ? replacement : int(stored);
        } else if (write == Write::UnlessEmpty && value == 0) {
            // A null string deletes the key rather than storing a 0.
            WriteProfileString(section, key, nullptr);
        } else if (write != Write::Never) {
            WriteProfileInt(section, key, value);
        }
    }

    // Passes through number() without a limit, so no colour is replaced: 0x7F7F7F is stored as
    // 8355711 and comes back with the same bits.
    void colour(const char16_t *section, const char16_t *key, COLORREF &value)
    {
        int number = int(value);
        this->number(section, key, number);
        value = COLORREF(number);
    }

    void text(const char16_t *section, const char16_t *key, CString &value, Write write = Write::Always)
    {
        if (!m_saving)
            value = GetProfileString(section, key, value);
        else if (write == Write::UnlessEmpty && value.IsEmpty())
            WriteProfileString(section, key, nullptr);
        else if (write != Write::Never)
            WriteProfileString(section, key, value);
    }

    // The first character of the stored text (character 0 for an empty text); never written.
    void character(const char16_t *section, const char16_t *key, char16_t &value)
    {
        // A saving pass does nothing here, which leaves a character set by hand in the profile
        // untouched.
        if (!m_saving) {
            const CString text = GetProfileString(section, key, CString(value));
            value = text.IsEmpty() ? u'\0' : text[0];
        }
    }

    // Inches as text with one decimal and a point in any locale; 0 or less reads as 11.
    void viewSize(const char16_t *key, double &value)
    {
        if (m_saving) {
            // "%.1f" as the C locale writes it, ties to even included; to_chars ignores the locale.
            char text[64];
            // One byte is held back because to_chars writes no terminator. A value of 8.25 is
            // written as "8.2".
            const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 1).ptr;
            *end = '\0';
            WriteProfileString(kSettings, key, CString(text));
            return;
        }
        // The leading decimal number of the text, read in the C locale; none reads as 0.
        std::istringstream text(GetProfileString(kSettings, key, u"11").toUtf8());
        // Only a point counts as the decimal sign: "8.5" reads as 8.5, but "8,5" stops at the
        // comma and reads as 8.
        text.imbue(std::locale::classic());
        double stored = 0;
        text >> stored;
        // Text without a number leaves 0 and a negative size stays negative; both become 11, which
        // keeps the view sizes above 0.
        value = stored > 0 ? stored : 11.0;
    }

    // Names joined by TABs; a name that holds a TAB or starts with a double quote is quoted so that
    // it is read back whole. An empty list removes the value.
    void groupRows(std::vector<CString> &rows)
    {
        if (m_saving) {
            if (rows.empty()) {
                WriteProfileString(kSettings, u"GroupRows", nullptr);
                return;
            }
            CString text;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (i)
                    text += u'\t';
                text += QuoteDelimitedField(rows[i], u'\t');
            }
            WriteProfileString(kSettings, u"GroupRows", text);
            return;
        }
        // Cleared before reading, so unlike most options a missing value gives an empty list
        // instead of keeping the present one.
        rows.clear();
        CString text = GetProfileString(kSettings, u"GroupRows");
        // Each call takes one field off the front of the text, and the loop ends when nothing is
        // left.
        while (!text.IsEmpty())
            rows.push_back(TakeDelimitedField(text, u'\t'));
    }

    // "column,visible" pairs joined by ";". Loading keeps the first entry of each column 1 to 20
    // in the stored order, then every other column of the current list in its order.
    void detailsColumns(std::vector<std::pair<int, bool>> &columns)
    {
        // Columns 1 (shown) and 4 (hidden) are stored as "1,1;4,0", so the text carries display
        // order as well as visibility.
        if (m_saving) {
            QStringList parts;
            for (const auto &column : columns)
                parts << QStringLiteral("%1,%2").arg(column.first).arg(column.second ? 1 : 0);
            WriteProfileString(kSettings, u"DetailsColumns", CString(parts.join(u';')));
            return;
        }
        const QString text = GetProfileString(kSettings, u"DetailsColumns").qstring();
        // Without a stored value the current list stays, order and visibility included.
        if (text.isEmpty())
            return;
        std::vector<std::pair<int, bool>> merged;
        const auto taken = [&merged](int column) {
            return std::any_of(merged.begin(), merged.end(), [column](const auto &c) { return c.first == column; });
        };
        for (const QString &part : text.split(u';')) {
            const QStringList pieces = part.split(u',');
            if (pieces.size() < 2)
                continue;
            const int column = pieces[0].toInt(); // 0 when it is not a number
            // Keeps the list free of foreign numbers and repeats. From "3,0;3,1;25,1" only the
            // first entry survives: column 3, hidden, in first place.
            if (column < 1 || column > 20 || taken(column))
                continue;
            merged.emplace_back(column, pieces[1].toInt() != 0);
        }
        // Adds the columns the stored text did not name, so a list that held all 20 before still
        // does. In the example above, column 3 is followed by 1, 2, 4 and so on, with their
        // present visibility.
        for (const auto &column : columns)
            if (!taken(column.first))
                merged.push_back(column);
        columns = std::move(merged);
    }

    // A password kept in the password store under its profile key. A value still in the profile
    // (written by an older version) is moved there at load; saving removes any profile value.
    void password(const char16_t *key, CString &value, bool keep)
    {
        if (m_saving) {
            // When the password is not to be kept, an empty one is written over whatever was
            // stored under the key before.
            Secrets().Write(key, keep ? value : CString());
            WriteProfileString(kSettings, key, nullptr);
            return;
        }
        const CString old = GetProfileString(kSettings, key);
        // The store is written before the profile value is removed, so an interruption between the
        // two leaves the password in the profile for the next load to move.
        if (!old.IsEmpty()) {
            Secrets().Write(key, old);
            WriteProfileString(kSettings, key, nullptr);
        }
        value = old.IsEmpty() ? Secrets().Read(key) : old;
    }

private:
    bool m_saving;
};

// The one place that ties members to profile keys; a new option needs its line here to survive the
// run. Key names are the stored format: renaming one makes existing settings look missing. Members
// without a line, such as InsertOnMatch and OrdersFilterSet, last for the run only.
void exchange(COptions &o, Pass &p)
{
    COptions::Record &r = o.record;
    p.flag(kSettings, u"UseMetricUnits", r.UseMetricUnits);
    p.viewSize(u"ViewSizeWidth", r.ViewSizeWidth);
    p.viewSize(u"ViewSizeHeight", r.ViewSizeHeight);
    p.text(kSettings, u"EditImageEXE", r.EditImageEXE);
    p.flag(kSettings, u"ViewImageTags", r.ViewImageTags);
    p.flag(kSettings, u"ViewImageTagExt", r.ViewImageTagExt);
    p.flag(kSettings, u"ViewImageTagged", r.ViewImageTagged);
    p.flag(kSettings, u"SolidARLines", r.SolidARLines);
    p.groupRows(r.GroupRows);
    p.flag(kSettings, u"GroupAutoReference", r.GroupAutoReference);
    p.flag(kSettings, u"ImagesCorrectSpins", r.ImagesCorrectSpins);
    p.flag(kSettings, u"ImagesCorrectDirectionKeys", r.ImagesCorrectDirectionKeys);
    p.flag(kSettings, u"ImagesCorrectUseKbd", r.ImagesCorrectUseKbd);
    for (int i = 0; i < COptions::KeypadKeys; ++i) {
        const CString key = CString(u"ImagesCorrect") + kKeypadNames[i];
        // A stored action code above 12 is read as 0, so the key does nothing.
        p.number(kSettings, key, r.ImagesCorrect[i], Write::Always, COptions::LastCorrectAction, 0);
    }
    p.flag(kSettings, u"ImagesCorrectUseDevice", r.ImagesCorrectUseDevice);
    p.flag(kSettings, u"ImagesCorrectUseFaceDetect", r.ImagesCorrectUseFaceDetect);

    p.text(kSettings, u"FilesPath", o.FilesPath);
    p.number(kQueueStatistics, u"GroupBy", o.GroupBy);
    p.flag(kQueueStatistics, u"All", o.All);
    p.text(kQueueStatistics, u"ExportPath", o.ExportPath);
    p.number(kSettings, u"DefaultDraftSize", o.DefaultDraftSize);
    p.flag(kSettings, u"ResizeDraftOnly", o.ResizeDraftOnly);
    for (const auto &[draftKey, name] : {std::pair{kDraftSizeGroup, u"ImagePreviewSizeGroup"},
                                         std::pair{kDraftSizeIndividual, u"ImagePreviewSizeIndividual"}}) {
        // These sizes live in a map, not in members, so they pass through a local. Saving deletes
        // the key of a size that is 0.
        int size = o.GetImageDraftSize(draftKey);
        p.number(kSettings, name, size, Write::UnlessEmpty);
        if (!p.saving())
            o.SetImageDraftSize(draftKey, size);
    }
    p.number(kSettings, u"OrdersFilter", o.OrdersFilter, Write::Always, 4, 0);
    p.number(kSettings, u"OrdersSort", o.OrdersSort, Write::Always, 2, 0);
    p.flag(kSettings, u"OrdersSortDescending", o.OrdersSortDescending);
    p.flag(kSettings, u"OrdersShowCompleted", o.OrdersShowCompleted);
    p.flag(kSettings, u"OrdersOrdersOpenCustomerEdit", o.OrdersOrdersOpenCustomerEdit);
    p.flag(kSettings, u"CheckPreOrders", o.CheckPreOrders);
    p.flag(kSettings, u"FileOnNew", o.FileOnNew, Write::Never);
    p.character(kSettings, u"PrintSectionChar", o.PrintSectionChar);
    p.character(kSettings, u"PrintIndexChar", o.PrintIndexChar);
    p.flag(kSettings, u"FilterTemplates", o.FilterTemplates);
    p.colour(kSettings, u"Keyer\\SpillSuppressColor", o.KeyerSpillSuppressColor);
    p.flag(kSettings, u"MonitorTemplatePaths", o.MonitorTemplatePaths, Write::Never);
    p.text(kSettings, u"SQL\\Host", o.SQLHost, Write::UnlessEmpty);
    p.text(kSettings, u"SQL\\Username", o.SQLUsername, Write::UnlessEmpty);
    // On saving, RememberSQLPassword decides whether the password is kept; on loading, the
    // argument has no effect. The portal password below is always kept.
    p.password(kSqlPassword, o.SQLPassword, o.RememberSQLPassword);
    p.text(kSettings, u"SQL\\DbName", o.SQLDbName, Write::UnlessEmpty);
    p.text(kSettings, u"SQL\\PortalHost", o.SQLPortalHost, Write::UnlessEmpty);
    p.text(kSettings, u"SQL\\PortalAccount", o.SQLPortalAccount, Write::UnlessEmpty);
    p.text(kSettings, u"SQL\\PortalUsername", o.SQLPortalUsername, Write::UnlessEmpty);
    p.password(kPortalPassword, o.SQLPortalPassword, true);
    // Has to follow the password line, since the flag is derived from the password just read.
    // Doing this in a saving pass as well would overwrite the choice made in the connect dialog.
    if (!p.saving()) {
        o.OrderingServiceKind = 1;
        o.RememberSQLPassword = !o.SQLPassword.IsEmpty();
    }
    p.number(kSettings, u"SQL\\LastOpenSeason", o.SQLLastOpenSeason, Write::UnlessEmpty);
    p.number(kSettings, u"SQL\\LastOpenWorkspace", o.SQLLastOpenWorkspace, Write::UnlessEmpty);
    p.number(kSettings, u"SQL\\LastOpenAccount", o.SQLLastOpenAccount, Write::UnlessEmpty);
    // Out-of-range values fall back to 1, the member's own default, not to 0 as with the filters
    // above.
    p.number(kSettings, u"JobTypes", o.JobTypes, Write::Always, 3, 1);
    p.flag(kSettings, u"JobIndependentFromFrom", o.JobIndependentFromFrom);
    p.flag(kSettings, u"JobSentToSQL", o.JobSentToSQL);
    p.flag(kSettings, u"ExportToGQVIncludeImages", o.ExportToGQVIncludeImages);
    p.flag(kSettings, u"ExportToGQVIncludeOrders", o.ExportToGQVIncludeOrders);
    p.flag(kSettings, u"ExportToGQVIncludeOffer", o.ExportToGQVIncludeOffer);
    p.flag(kSettings, u"CorrectTemplateHolePlacement", o.CorrectTemplateHolePlacement);
    p.text(kSettings, u"DesignsReportPath", o.DesignsReportPath);
    p.detailsColumns(o.DetailsColumns);
}

} // namespace

// The position in the list is the display order, so columns 20 and 19 stand between 8 and 9. Each
// number from 1 to 20 must appear once, because loading fills gaps from this list.
std::vector<std::pair<int, bool>> COptions::DefaultDetailsColumns()
{
    return {{1, true},  {2, true},   {3, true},   {4, false}, {5, false}, {6, false}, {7, false},
            {8, false}, {20, false}, {19, false}, {9, false}, {10, true}, {11, true}, {12, true},
            {13, true}, {14, true},  {15, true},  {16, true}, {17, true}, {18, true}};
}

void COptions::Load()
{
    Pass pass(false);
    exchange(*this, pass);
    // The editor's path is held by CEditImage too and must be passed on whenever the record
    // changes; the options dialog does the same after OK.
    CEditImage::SetEditorProgram(record.EditImageEXE);
}

// Not const because exchange takes the object by plain reference. A saving pass changes no value;
// the colour is merely written back as it was.
void COptions::Save()
{
    Pass pass(true);
    exchange(*this, pass);
}

bool COptions::ShowOptionsDialog(QWidget *parent, UINT page)
{
    const OptionsDialogHooks &installed = hooks();
    if (!installed.runSheet) {
        qWarning("No options sheet is registered");
        return false;
    }
    // Taken before the sheet runs, to be compared afterwards. JobTypes and the template folders
    // are not part of the record, so the sheet changes them directly and the working copy does not
    // cover them.
    const bool spins = record.ImagesCorrectSpins;
    const int jobTypes = JobTypes;
    const FolderList templateFolders = TemplateFilePaths[0];

    // Cancel drops this copy, and the record stays as it was.
    Record working = record;
    if (!installed.runSheet(parent, page, working))
        return false;
    record = working;
    CEditImage::SetEditorProgram(record.EditImageEXE);
    // Compares with case, so changing only the case of a folder name reloads too. The reload hook
    // is optional.
    if (!PathListsEqual(templateFolders, TemplateFilePaths[0]) && installed.reloadFolderDesigns)
        installed.reloadFolderDesigns();
    if (record.ImagesCorrectSpins != spins || JobTypes != jobTypes) {
        // On first use, not at start-up: tests and helper processes ask for these texts with no main.
        static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
        (void)registered;
        ui::AfxMessageBox(IDS_RESTART_TO_APPLY, MB_OK);
    }
    // Sent last, so that receivers find the new record in place, and after every OK, even when
    // nothing was changed.
    AppChannel().Broadcast(OptionsChange());
    return true;
}

int COptions::GetImageDraftSize(int key) const
{
    // Uses find, because operator[] would add an entry for each key merely asked about.
    const auto found = m_draftSizes.find(key);
    return found == m_draftSizes.end() ? 0 : found->second;
}

void COptions::SetImageDraftSize(int key, int size)
{
    m_draftSizes[key] = size;
}

// The first call builds the object with its defaults; nothing is read from the profile until Load
// is called.
COptions &GetOptions()
{
    static COptions options;
    return options;
}

OptionsDialogHooks RegisterOptionsDialogHooks(OptionsDialogHooks installed)
{
    // After the swap the parameter holds the former hooks, so a caller can put them back later.
    // Passing empty hooks takes the sheet away.
    std::swap(hooks(), installed);
    return installed;
}
