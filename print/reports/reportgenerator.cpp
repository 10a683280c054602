/*
 * Prints a table by pulling groups and rows from the derived report and drawing them at a cursor,
 * y, that moves down the page. DATA::print opens the printer, measures the fonts, lays out the
 * columns and then runs printGroups or printRows; whatever needs more room than is left calls
 * newPage, which draws the title, header text and column headers and resets y. Sums collect in
 * groupSums and grandSums on the way. Once the device context exists, a failure goes through fail,
 * which shows its box, and callers only hand the false upward, so the user sees one message.
 */
#include "print/reports/reportgenerator.h"

#include "composite/lengthunits.h"
#include "foundation/errors/errortexts.h"
#include "foundation/text/localetext.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"
#include "platform/graphics/dc.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "platform/text/olecurrency.h"
#include "platform/ui/messagebox.h"
#include "print/printerchoice.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

constexpr int kPointsPerInch = 72;
constexpr int kMarginMillimetres = 15;
constexpr int kColumnGapMillimetres = 5;

constexpr int kTitlePoints = 13;
constexpr int kGroupPoints = 11;
constexpr int kTextPoints = 10;
// Cell text is tried from the largest size down in half points to the smallest.
constexpr double kLargestCellPoints = 10.0;
// Text still too wide at this size is drawn all the same and runs over the cell's edge.
constexpr double kSmallestCellPoints = 6.0;
constexpr double kCellPointsStep = 0.5;

// Advances and room, in line units (L) or group-title heights (G).
constexpr double kRowAdvance = 1.2;
constexpr double kGroupTitleAdvance = 1.5;
constexpr double kHalfLine = 0.5;
// The room values are not distances moved: they are what must be left below y, or a new page
// starts first. With L = 100 and H = 6000, a row at y = 5799 stays on the page and one at 5800
// goes to the next.
constexpr int kGroupRoom = 3;
constexpr int kRowRoom = 2;
constexpr int kGroupTotalsRoom = 3;
constexpr int kGrandTotalsRoom = 4;
// The check box's side in line units, and its tick in sides from the box's top left corner.
constexpr double kBoxSide = 0.8;
// With a side of 80 the tick runs from (16, 40) down to (32, 64) and up to (88, -8), so it ends
// outside the box, above its top right corner.
constexpr std::array<std::array<double, 2>, 3> kTick = {{{0.2, 0.5}, {0.4, 0.8}, {1.1, -0.1}}};
constexpr int kRulePoints = 1;
constexpr int kTickPoints = 2;

constexpr char16_t kFaceName[] = u"ARIAL";
constexpr BYTE kDefaultCharset = 1;
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The font caches: column headers, data rows, totals rows.
enum CellStyle { kHeaderStyle = 0, kRowStyle = 1, kTotalsStyle = 2, kCellStyles = 3 };

struct CellText {
    CString text;
    UINT align = DT_LEFT;
};

// A value as its column's type shows it; empty, left-aligned, when it is empty or cannot be
// converted.
CellText formatValue(const Variant &value, VARTYPE type)
{
    // An empty variant converts to 0 without an error, so an absent number would otherwise print
    // as 0.
    if (value.isEmpty())
        return {};
    Variant converted;
    switch (type) {
    case VT_I4:
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_I4)))
            return {CString(QString::number(converted.lVal)), DT_RIGHT};
        break;
    case VT_CY: {
        const COleCurrency amount(value);
        if (amount.IsValid())
            return {FormatCurrencyText(amount), DT_RIGHT};
        break;
    }
    case VT_DATE:
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_DATE)))
            return {FormatShortDateText(converted.date), DT_LEFT};
        break;
    case VT_BSTR:
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)))
            return {converted.toText(), DT_LEFT};
        break;
    // Yes/no columns do not come here: printRow draws them as check boxes.
    default:
        break;
    }
    return {};
}

// Matches the alignment formatValue gives the values, so a header stands over its figures; yes/no
// headers are centred like their boxes.
UINT headerAlignment(VARTYPE type)
{
    return type == VT_I4 || type == VT_CY ? DT_RIGHT : type == VT_BOOL ? DT_CENTER : DT_LEFT;
}

// Adds a row into totals: integer columns as 32-bit integers (wrapping as they do), currency columns
// as currency; other columns, and values that cannot be converted, are left out.
void accumulateTotals(const std::vector<CReportGenerator::Column> &columns, std::vector<Variant> &totals,
                      const std::vector<Variant> &values)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (values[i].isEmpty())
            continue;
        if (columns[i].type == VT_I4) {
            Variant value;
            if (FAILED(VariantChangeType(&value, &values[i], 0, VT_I4)))
                continue;
            // Added as unsigned numbers, because overflow of signed ones is undefined in C++:
            // 2147483647 plus 1 becomes -2147483648.
            const uint32_t total = totals[i].isEmpty() ? 0u : uint32_t(totals[i].lVal);
            totals[i] = Variant(int32_t(total + uint32_t(value.lVal)));
        } else if (columns[i].type == VT_CY) {
            const COleCurrency amount(values[i]);
            if (!amount.IsValid())
                continue;
            // A total stays empty until its first usable value arrives, so a column with nothing
            // to add prints a blank cell, not a zero.
            const COleCurrency total = totals[i].isEmpty() ? COleCurrency() : COleCurrency(totals[i]);
            totals[i] = (total + amount).ToVariant();
        }
    }
}

void clearAll(std::vector<Variant> &values)
{
    for (Variant &value : values)
        value.clear();
}

} // namespace

class CReportGenerator::DATA {
public:
    DATA(CReportGenerator &owner, bool grouped, bool pageBreak, bool groupTotals, bool grandTotals)
        : owner(owner), grouped(grouped), pageBreak(pageBreak), groupTotals(groupTotals), grandTotals(grandTotals)
    {
    }

    bool print(const PrinterChoice &printer, const CString &documentName);
    void closePrinter() { dc.reset(); }

    CReportGenerator &owner;
    const bool grouped;
    const bool pageBreak;
    const bool groupTotals;
    const bool grandTotals;
    CString title;
    CString headerText;
    std::vector<Column> columns;
    // Counts calls of makeFont, including the title, group and text fonts that each print makes
    // anew.
    int fontsMade = 0;
    // Fonts by character height in device units, per cell style.
    std::array<std::map<int, std::unique_ptr<CFont>>, kCellStyles> caches;

private:
    bool open(const PrinterChoice &printer, const CString &documentName);
    void layOutColumns();
    // Reports the failure that stops the print, drops the document and answers false.
    bool fail();
    bool printGroups();
    bool printRows();
    bool newPage();
    void printHeaders();
    void printGroupTitle(bool continued);
    void printRow(const std::vector<Variant> &values, CellStyle style);
    void drawCheckBox(const Column &column, bool checked);
    void rule();

    // Points to device units at the vertical resolution, rounded to the nearest: 10 points at 600
    // dpi are 83.3, hence 83.
    int pointsToHeight(int points) const { return int(std::lround(double(points) * dpiY / kPointsPerInch)); }
    std::unique_ptr<CFont> makeFont(int points, LONG weight, bool italic);
    CFont &cachedFont(CellStyle style, double points);
    int textHeight(CFont &font);
    // Selects the font unless it is the one selected: a selection sets the painter's whole state.
    void selectFont(CFont *font)
    {
        if (font != selectedFont)
            dc->SelectObject(font);
        selectedFont = font;
    }
    void drawText(const CString &text, int left, int top, int right, int bottom, UINT align);
    void fitText(const CString &text, CellStyle style, const Column &column, UINT align);
    // The new y after moving down by `units` lines, cut to a whole device unit; it only computes,
    // so callers must assign it. With L = 93 and y = 1000, 1.2 lines give 1111.
    int advance(double units) const { return int(y + units * L); }

    std::unique_ptr<CDC> dc;
    int dpiX = 0;
    int dpiY = 0;
    // W and H are the paper's size less both margins, in device units; drawing coordinates start
    // at the top left margin corner.
    int W = 0;
    int H = 0;
    CPoint origin;
    CFont *selectedFont = nullptr;
    std::unique_ptr<CFont> titleFont;
    std::unique_ptr<CFont> groupFont;
    std::unique_ptr<CFont> textFont;
    // Measured text heights in device units: T for the title, G for group titles, E for header
    // text lines and L for the cell line.
    int T = 0;
    int G = 0;
    int E = 0;
    int L = 0;
    bool pageOpen = false;
    // Top of the next thing to be drawn on the page, growing downward; a value of H means no room
    // is left.
    int y = 0;
    std::vector<Variant> groupSums;
    std::vector<Variant> grandSums;
    CString groupTitle;
};

CReportGenerator::CReportGenerator(bool grouped, bool pageBreakPerGroup, bool groupTotals, bool grandTotals)
    : d(std::make_unique<DATA>(*this, grouped, pageBreakPerGroup, groupTotals, grandTotals))
{
}

CReportGenerator::~CReportGenerator() = default;

void CReportGenerator::AddColumn(const CString &title, int weight, VARTYPE type)
{
    // Weights of at least 1 keep the divisor in layOutColumns above zero.
    if (weight < 1)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    d->columns.push_back({title, weight, type, 0, 0});
}

void CReportGenerator::SetTitle(const CString &title)
{
    d->title = title;
}

void CReportGenerator::SetHeaderText(const CString &text)
{
    d->headerText = text;
}

bool CReportGenerator::Print(const PrinterChoice &printer, const CString &documentName)
{
    const bool printed = d->print(printer, documentName);
    // The context is released after failed prints too; columns, texts and cached fonts stay for a
    // further Print.
    d->closePrinter();
    return printed;
}

const std::vector<CReportGenerator::Column> &CReportGenerator::GetColumns() const
{
    return d->columns;
}

int CReportGenerator::GetFontsMade() const
{
    return d->fontsMade;
}

bool CReportGenerator::NextGroup()
{
    return false;
}

bool CReportGenerator::GetGroupTitle(CString &)
{
    return false;
}

std::unique_ptr<CFont> CReportGenerator::DATA::makeFont(int points, LONG weight, bool italic)
{
    LOGFONTW log;
    // A negative height asks for the character height; a positive one would mean the whole cell,
    // with its internal leading, and give smaller letters.
    log.lfHeight = -pointsToHeight(points);
    log.lfWeight = weight;
    log.lfItalic = italic ? 1 : 0;
    log.lfCharSet = kDefaultCharset;
    for (size_t i = 0; kFaceName[i]; ++i)
        log.lfFaceName[i] = kFaceName[i];
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(&log);
    ++fontsMade;
    return font;
}

CFont &CReportGenerator::DATA::cachedFont(CellStyle style, double points)
{
    // Sizes are cut to whole points, so 9.5 and 9.0 share one font.
    const int whole = int(points);
    // The key is the height in device units, not the point size, so fonts kept from an earlier
    // print stay right when the next printer has another resolution.
    std::unique_ptr<CFont> &font = caches[style][pointsToHeight(whole)];
    if (!font)
        font = makeFont(whole, style == kRowStyle ? FW_NORMAL : FW_BOLD, style == kHeaderStyle);
    return *font;
}

int CReportGenerator::DATA::textHeight(CFont &font)
{
    // The metrics are those of the font selected in the context, so this needs an open printer and
    // leaves `font` selected.
    selectFont(&font);
    TEXTMETRICW metrics;
    dc->GetTextMetrics(&metrics);
    return metrics.tmHeight;
}

bool CReportGenerator::DATA::open(const PrinterChoice &printer, const CString &documentName)
{
    dc = std::make_unique<CDC>();
    // The new context has none of our fonts selected; a pointer left from an earlier print could
    // make selectFont skip a selection it needs.
    selectedFont = nullptr;
    if (!dc->CreateDC(printer.GetName(), printer.GetDevMode())) {
        // There is no document to abort yet, so this failure has its own message and does not use
        // fail.
        ui::AfxMessageBox(CString("Cannot open printer"), MB_OK);
        return false;
    }
    // What went wrong before has nothing to say about this print.
    SetLastError(ERROR_SUCCESS);
    if (dc->StartDoc(documentName) <= 0)
        return fail();
    dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    if (dpiX == 0 || dpiY == 0)
        return fail();
    const int marginX = int(dpiX * kMarginMillimetres / kMillimetresPerInch);
    const int marginY = int(dpiY * kMarginMillimetres / kMillimetresPerInch);
    W = dc->GetDeviceCaps(PHYSICALWIDTH) - 2 * marginX;
    H = dc->GetDeviceCaps(PHYSICALHEIGHT) - 2 * marginY;
    // Device coordinates start at the printable area's corner, not the paper's. With an offset of
    // 100 and a margin of 354 the origin is -254, so logical 0 lands on device 254, which is 354
    // from the paper's edge.
    origin = CPoint(dc->GetDeviceCaps(PHYSICALOFFSETX) - marginX, dc->GetDeviceCaps(PHYSICALOFFSETY) - marginY);
    dc->SetWindowOrg(origin.x, origin.y);
    dc->SetBkMode(TRANSPARENT);
    return true;
}

// Each column takes its share of the room and weight still left, so rounding losses pass to the
// columns after it and the last one gets exactly the remainder. Three columns of weight 1 in a
// room of 100 get 33, 33 and 34.
void CReportGenerator::DATA::layOutColumns()
{
    long long weights = 0;
    for (const Column &column : columns)
        weights += column.weight;
    const int gap = int(dpiX * kColumnGapMillimetres / kMillimetresPerInch);
    long long room = W - (static_cast<long long>(columns.size()) - 1) * gap;
    int x = 0;
    for (Column &column : columns) {
        column.left = x;
        column.width = int(column.weight * room / weights);
        room -= column.width;
        weights -= column.weight;
        x += column.width + gap;
    }
}

bool CReportGenerator::DATA::fail()
{
    // Read before anything else, since AbortDoc and the calls after it may change the thread's
    // last error.
    const DWORD code = GetLastError();
    // StartDoc itself may be what failed, and then there is no document to abort.
    if (dc->IsPrinting())
        dc->AbortDoc();
    CString text("Print Error");
    CString system;
    if (code != ERROR_SUCCESS && FormatWin32ErrorTextW(system, code))
        text += CString(": ") + system;
    ui::AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
}

bool CReportGenerator::DATA::print(const PrinterChoice &printer, const CString &documentName)
{
    if (!open(printer, documentName))
        return false;
    titleFont = makeFont(kTitlePoints, FW_BOLD, false);
    groupFont = makeFont(kGroupPoints, FW_BOLD, false);
    textFont = makeFont(kTextPoints, FW_NORMAL, true);
    // Heights can be measured only after open has made the context, and they must be known before
    // the first page is started.
    T = textHeight(*titleFont);
    G = textHeight(*groupFont);
    E = textHeight(*textFont);
    // Cells are tried from this size downward, so the line height serves the smaller sizes too,
    // which are centred in it.
    L = textHeight(cachedFont(kHeaderStyle, kTextPoints));
    layOutColumns();
    // Starting at the bottom makes the first thing printed open the first page, so no page is
    // started for a report that prints nothing.
    y = H;
    pageOpen = false;
    grandSums.assign(columns.size(), Variant());
    groupSums.assign(columns.size(), Variant());

    if (!(grouped ? printGroups() : printRows()))
        return false;
    if (grandTotals) {
        // With no rows y is still H, so this opens a page and the report consists of the headers
        // and a blank totals row.
        if (y + kGrandTotalsRoom * L >= H && !newPage())
            return false;
        y = advance(kHalfLine);
        printRow(grandSums, kTotalsStyle);
        rule();
    }
    if (pageOpen && dc->EndPage() <= 0)
        return fail();
    // A document the printer could not take is no printed report.
    return dc->EndDoc() > 0 || fail();
}

bool CReportGenerator::DATA::printGroups()
{
    while (owner.NextGroup()) {
        // The title is fetched before any page break, because the group title is drawn right after
        // it and again by printRows on continuation pages.
        if (!owner.GetGroupTitle(groupTitle))
            return fail();
        if ((pageBreak || y + kGroupRoom * G >= H) && !newPage())
            return false;
        printGroupTitle(false);
        // Cleared for each group; otherwise a group's totals would include those of the groups
        // before it.
        clearAll(groupSums);
        if (!printRows())
            return false;
        if (groupTotals) {
            // Half a line goes before the room check and half after it, so totals that move to a
            // new page still stand half a line below the headers.
            y = advance(kHalfLine);
            if (y + kGroupTotalsRoom * L >= H && !newPage())
                return false;
            y = advance(kHalfLine);
            printRow(groupSums, kTotalsStyle);
            // The grand sums are fed from the finished group sums here, since printRows leaves
            // them alone when group totals are on; adding in both places would count each row
            // twice.
            accumulateTotals(columns, grandSums, groupSums);
        }
        y += L;
    }
    return true;
}

bool CReportGenerator::DATA::printRows()
{
    std::vector<Variant> values(columns.size());
    while (owner.NextRow()) {
        clearAll(values);
        if (!owner.GetRow(values))
            return fail();
        // GetRow may change the vector's length, while printRow and accumulateTotals index it by
        // column.
        values.resize(columns.size());
        // Checked after the row was fetched, so no page is started for a row that does not exist;
        // the values are kept and printed on the new page.
        if (y + kRowRoom * L >= H) {
            if (!newPage())
                return false;
            if (grouped)
                printGroupTitle(true);
        }
        printRow(values, kRowStyle);
        if (groupTotals)
            accumulateTotals(columns, groupSums, values);
        else if (grandTotals)
            accumulateTotals(columns, grandSums, values);
    }
    return true;
}

bool CReportGenerator::DATA::newPage()
{
    if (pageOpen) {
        // Cleared before EndPage, so the flag does not claim an open page if ending it or starting
        // the next one fails.
        pageOpen = false;
        if (dc->EndPage() <= 0)
            return fail();
    }
    if (dc->StartPage() <= 0)
        return fail();
    pageOpen = true;
    // Origin and background mode are set again for each page, so drawing does not depend on the
    // context keeping them across StartPage.
    dc->SetWindowOrg(origin.x, origin.y);
    dc->SetBkMode(TRANSPARENT);
    y = 0;

    selectFont(titleFont.get());
    drawText(title, 0, y, W, y + T, DT_LEFT);
    // The title takes two title heights even when it is empty; header text adds one line per field
    // and one blank line.
    y += 2 * T;
    if (!headerText.IsEmpty()) {
        selectFont(textFont.get());
        CString rest = headerText;
        while (!rest.IsEmpty()) {
            drawText(TakeDelimitedField(rest, u'\t'), 0, y, W, y + E, DT_LEFT);
            y += E;
        }
        y += E;
    }
    printHeaders();
    return true;
}

void CReportGenerator::DATA::printHeaders()
{
    // fitText leaves y alone, so the headers share one line; the rule goes 1.2 lines below its
    // top.
    for (const Column &column : columns)
        fitText(column.title, kHeaderStyle, column, headerAlignment(column.type));
    y = advance(kRowAdvance);
    rule();
    if (grouped)
        y += G;
    else
        y = advance(kRowAdvance);
}

void CReportGenerator::DATA::printGroupTitle(bool continued)
{
    selectFont(groupFont.get());
    drawText(continued ? groupTitle + " (Continued)" : groupTitle, 0, y, W, y + G, DT_LEFT);
    y = int(y + kGroupTitleAdvance * G);
}

void CReportGenerator::DATA::printRow(const std::vector<Variant> &values, CellStyle style)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &column = columns[i];
        if (column.type != VT_BOOL) {
            const CellText cell = formatValue(values[i], column.type);
            fitText(cell.text, style, column, cell.align);
            continue;
        }
        // False draws an empty box, while an empty or unconvertible value draws none; this also
        // keeps boxes out of totals rows, as yes/no columns are never summed.
        Variant checked;
        if (!values[i].isEmpty() && SUCCEEDED(VariantChangeType(&checked, &values[i], 0, VT_BOOL)))
            drawCheckBox(column, checked.boolVal != 0);
    }
    y = advance(kRowAdvance);
}

void CReportGenerator::DATA::drawCheckBox(const Column &column, bool checked)
{
    const int side = int(kBoxSide * L);
    const int left = column.left + column.width / 2 - side / 2;
    const int top = y + L / 2 - side / 2;
    const int saved = dc->SaveDC();
    // Width 0 is the thinnest line, one device pixel at any resolution.
    CPen outline(PS_SOLID, 0, kBlack);
    dc->SelectObject(&outline);
    // Without this the rectangle would be filled with the current brush.
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(left, top, left + side, top + side);
    if (checked) {
        CPen tick(PS_SOLID, kTickPoints * dpiY / kPointsPerInch, kBlack);
        dc->SelectObject(&tick);
        dc->MoveTo(left + int(kTick[0][0] * side), top + int(kTick[0][1] * side));
        for (size_t i = 1; i < kTick.size(); ++i)
            dc->LineTo(left + int(kTick[i][0] * side), top + int(kTick[i][1] * side));
    }
    dc->RestoreDC(saved);
}

void CReportGenerator::DATA::rule()
{
    // Restoring puts the former pen back before the local one is destroyed; the font is not
    // touched in between, so selectedFont stays true.
    const int saved = dc->SaveDC();
    CPen pen(PS_SOLID, kRulePoints * dpiY / kPointsPerInch, kBlack);
    dc->SelectObject(&pen);
    dc->MoveTo(0, y);
    dc->LineTo(W, y);
    dc->RestoreDC(saved);
}

// Every text is one line, centred in its band, "&" as itself and not clipped: what the context's
// DrawText draws with DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP, here through its
// painter, because DrawText also measures the text's box for its answer, which the report never
// reads and which would lay out every cell a second time.
void CReportGenerator::DATA::drawText(const CString &text, int left, int top, int right, int bottom, UINT align)
{
    QPainter *painter = GetDCPainter(dc->GetSafeHdc());
    // Without a painter the text is left out silently; no failure is raised.
    if (text.IsEmpty() || !painter)
        return;
    const Qt::Alignment horizontal = align == DT_RIGHT    ? Qt::AlignRight
                                     : align == DT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    painter->drawText(QRect(left, top, right - left, bottom - top),
                      int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, text.qstring());
}

void CReportGenerator::DATA::fitText(const CString &text, CellStyle style, const Column &column, UINT align)
{
    // Stops at the first size whose text fits the column. Empty text stops at once at 10 points,
    // and at 6 points the loop ends without measuring, which is what bounds it.
    for (double points = kLargestCellPoints;; points -= kCellPointsStep) {
        selectFont(&cachedFont(style, points));
        if (text.IsEmpty() || points - kCellPointsStep < kSmallestCellPoints ||
            dc->GetTextExtent(text).cx <= column.width)
            break;
    }
    drawText(text, column.left, y, column.left + column.width, y + L, align);
}
