/*
 * Keeps one set of report settings for the process and moves it between memory and the profile.
 * LoadReportSettings and SaveReportSettings build the same value names through key(), so what one
 * writes the other finds. The getters look a kind up without adding it to the maps.
 */
#include "print/reports/reportsettings.h"

#include "platform/settings/profile.h"

#include <array>

namespace {

constexpr char16_t kPrinterSection[] = u"Report\\Printer";
constexpr char16_t kSection[] = u"Report";
// The stored value that means "no page-break entry".
constexpr int kNoPageBreak = -1;

// Indexed by ReportKind, so the order must match the enum. The names are part of the stored value
// names: changing one cuts off the values saved under it.
const std::array<const char16_t *, kReportKindCount> kKindNames = {
    u"OrderStatistics", u"Orders",          u"OrdersPackage",    u"Comments",     u"GroupCount",
    u"GroupNames",      u"GroupNamesCheck", u"CheckedDelivered", u"FolderOrders", u"Unphotographed"};

CString valueOf(const std::map<int, CString> &map, int kind)
{
    const auto found = map.find(kind);
    return found == map.end() ? CString() : found->second;
}

CString key(int kind, const char16_t *suffix)
{
    // Kind 1 with "Extra" gives "OrdersExtra".
    return ReportKindName(kind) + suffix;
}

// Writes `text`, or deletes the value when it is empty.
void writeText(int kind, const char16_t *suffix, const CString &text)
{
    // A null text makes WriteProfileString delete the value.
    WriteProfileString(kSection, key(kind, suffix).GetString(), text.IsEmpty() ? nullptr : text.GetString());
}

} // namespace

CString ReportKindName(int kind)
{
    return kind >= 0 && kind < kReportKindCount ? CString(kKindNames[size_t(kind)]) : CString();
}

CString CReportSettings::GetExtraText(int kind) const
{
    return valueOf(extraTexts, kind);
}

CString CReportSettings::GetFolderField(int kind) const
{
    return valueOf(folderFields, kind);
}

bool CReportSettings::GetPageBreak(int kind) const
{
    const auto found = pageBreaks.find(kind);
    return found != pageBreaks.end() && found->second;
}

CReportSettings &GetReportSettings()
{
    static CReportSettings settings;
    return settings;
}

void LoadReportSettings()
{
    CReportSettings &settings = GetReportSettings();
    settings.printer.Load(CString(kPrinterSection), CString());
    // The texts are assigned for every kind below, but a page break only when one is stored, so
    // entries from an earlier load must go first.
    settings.pageBreaks.clear();
    for (int kind = 0; kind < kReportKindCount; ++kind) {
        settings.extraTexts[kind] = GetProfileString(kSection, key(kind, u"Extra").GetString(), u"");
        settings.folderFields[kind] = GetProfileString(kSection, key(kind, u"FolderField").GetString(), u"");
        // A stored 1 gives true and a stored 0 gives false; -1, the default for a missing value,
        // makes no entry.
        const int pageBreak = int(GetProfileInt(kSection, key(kind, u"PageBreak").GetString(), kNoPageBreak));
        if (pageBreak != kNoPageBreak)
            settings.pageBreaks[kind] = pageBreak == 1;
    }
    // emplace adds the entry only when the loop made none, so a stored 0 keeps this kind's page
    // break off.
    settings.pageBreaks.emplace(kReportCheckedDelivered, true);
}

void SaveReportSettings()
{
    const CReportSettings &settings = GetReportSettings();
    settings.printer.Save(CString(kPrinterSection), CString());
    for (int kind = 0; kind < kReportKindCount; ++kind) {
        writeText(kind, u"Extra", settings.GetExtraText(kind));
        writeText(kind, u"FolderField", settings.GetFolderField(kind));
        const auto pageBreak = settings.pageBreaks.find(kind);
        // Without an entry nothing is written, and a value already in the profile stays there.
        if (pageBreak != settings.pageBreaks.end())
            WriteProfileInt(kSection, key(kind, u"PageBreak").GetString(), pageBreak->second ? 1 : 0);
    }
}
