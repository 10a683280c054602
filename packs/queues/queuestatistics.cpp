/*
 * Counts how many units the queued pages will produce per group, and writes such a table as
 * comma-separated text. Each page is turned into group counts once per layout, then multiplied by
 * its copies and added to the total, held and unprinted columns.
 */
#include "packs/queues/queuestatistics.h"

#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "foundation/text/texthelpers.h"
#include "model/units.h"
#include "packs/packpages/packpage.h"
#include "packs/layout/pagecodes.h"
#include "platform/com/comerror.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr INT32 kOutputMode = 1;
constexpr int kGeneralPrecision = 6; // as "%g" writes numbers
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

using GroupCounts = std::map<CString, long>;

// Without an output picture the result is empty, and the page adds nothing to the table. Cells of
// equal size share one entry: a page of 8 x 10 inches cut into four equal quarters gives "4x5"
// with 4.
GroupCounts unitGroups(CPackPage &page, bool metric)
{
    GroupCounts groups;
    const ComPtr<IImage> picture = page.GetComposition(kOutputMode);
    if (!picture)
        return groups;
    PageSize size;
    ComCheck(picture->GetSize(&size));
    const int unit = metric ? UnitMillimetres : UnitInches;
    const double width = ConvertUnits(size.width, size.units, unit);
    const double height = ConvertUnits(size.height, size.units, unit);
    std::vector<CutCell> cells = page.GetCutMarks().GetCells(unit, float(width), float(height));
    // A page that its marks do not cut is one unit of its own size.
    if (cells.empty())
        cells.push_back({width, height});
    for (const CutCell &cell : cells)
        ++groups[UnitSizeText(cell.Width, cell.Height, metric)];
    return groups;
}

GroupCounts pageGroups(CPackPage &page, int groupBy, bool metric)
{
    switch (groupBy) {
    case GroupByPriceCode:
        return {{page.GetPackTextB(), 1}};
    case GroupBySizeCode:
        return {{page.GetPackTextA(), 1}};
    case GroupByUnit:
        return unitGroups(page, metric);
    default:
        return {{page.GetDesignName(), 1}};
    }
}

} // namespace

QueueStatistics CountQueuePages(CTheDocument &document, const CString &queueKey, bool allQueues, int groupBy,
                                bool metric)
{
    IdList pageKeys;
    if (allQueues) {
        for (const CString &key : document.GetQueueKeys())
            pageKeys += document.FindQueuePages(key);
    } else {
        pageKeys = document.FindQueuePages(queueKey);
    }

    QueueStatistics table;
    // Groups are kept per layout, so the output picture is made for the first page of a layout
    // only. The cache lasts for one call because its contents depend on groupBy and metric.
    std::map<CString, GroupCounts, IdLess> cache;
    for (const CString &pageKey : pageKeys) {
        const CQueueEntry entry = document.GetQueueEntry(pageKey);
        if (entry.copies == 0)
            continue;
        CPackPage page(&document, pageKey, kMainVariant);
        if (!page.IsValid())
            continue;
        const CString layout = page.GetDesignKey();
        // With 3 repeats on the page and 5 copies in the entry the multiplier is 15, so a group
        // counted twice on the page adds 30 units.
        const long multiplier = long(page.GetRepeatCount()) * entry.copies;
        auto cached = cache.find(layout);
        if (cached == cache.end())
            cached = cache.emplace(layout, pageGroups(page, groupBy, metric)).first;
        const bool held = document.IsQueuePageHeld(pageKey);
        const bool printed = document.IsQueuePagePrinted(pageKey);
        for (const auto &[group, count] : cached->second) {
            QueueCounts &counts = table[group];
            const long units = count * multiplier;
            counts.Total += units;
            // Held and unprinted are independent: a held page that is not printed yet counts in
            // both columns.
            if (held)
                counts.Held += units;
            if (!printed)
                counts.Unprinted += units;
        }
    }
    return table;
}

CString UnitSizeText(double width, double height, bool metric)
{
    // Ordering the sides puts 6 x 4 and 4 x 6 in one group. Metric sides are rounded, so 101.6 by
    // 152.4 gives "102x152"; inches keep six significant digits, so 3.5 by 5 gives "3.5x5".
    const double smaller = std::min(width, height);
    const double larger = std::max(width, height);
    if (metric)
        return CString(QStringLiteral("%1x%2").arg(std::lround(smaller)).arg(std::lround(larger)));
    return CString(QString::number(smaller, 'g', kGeneralPrecision) + QLatin1Char('x') +
                   QString::number(larger, 'g', kGeneralPrecision));
}

void ExportQueueStatistics(const QString &path, const QueueStatistics &table)
{
    // The mark opens the output even for an empty table, which then gives a file holding nothing
    // else.
    QByteArray out = kByteOrderMark;
    for (const auto &[group, counts] : table)
        out += QuotedField(group).qstring().toUtf8() + ',' + QByteArray::number(qlonglong(counts.Total)) + ',' +
               QByteArray::number(qlonglong(counts.Unprinted)) + ',' + QByteArray::number(qlonglong(counts.Held)) +
               "\r\n";
    // A non-zero result is an errno value; it is turned into an HRESULT for the exception and into
    // text for its message.
    if (const int error = savefile::WriteFileWhole(CString(path), out))
        throw CMyException(savefile::HResultFromErrno(error),
                           QStringLiteral("%1: %2").arg(path, savefile::ErrnoText(error).qstring()));
}
