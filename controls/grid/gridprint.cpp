// CGridCtrl, part 9: printing. The grid's pixels are scaled to the paper width (MM_ANISOTROPIC,
// a logical page as wide as the grid plus eight average characters); each page has a header with
// the application title and the window caption, the column headings, the rows that fit the page
// body, and a footer with "Page n of m" and the date.
#include "controls/grid/gridctrl.h"

#include "platform/ui/strings.h"

#include <ctime>

namespace {

// The negative height asks for nine logical units of character height rather than of line cell.
// The face is copied together with its terminating zero, which std::end takes in.
LOGFONT printFont(bool bold)
{
    LOGFONT font;
    font.lfHeight = -9;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    const char16_t face[] = u"Times New Roman";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

// Works out a * b / c in 64 bits, so the product can't overflow, and adds half the divisor to
// round non-negative values to nearest: 7 * 3 / 2 becomes (21 + 1) / 2 = 11. A zero divisor gives
// -1.
int mulDiv(int a, int b, int c)
{
    return c == 0 ? -1 : int((int64_t(a) * b + (c / 2)) / c);
}

void line(CDC *dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The bold print font and transparent text, selected into a context while it lives.
class BoldPrintText {
public:
    explicit BoldPrintText(CDC *dc) : m_dc(dc)
    {
        const LOGFONT font = printFont(true);
        m_bold.CreateFontIndirect(&font);
        m_old = dc->SelectObject(&m_bold);
        m_oldMode = dc->SetBkMode(TRANSPARENT);
    }
    // The body runs before the members are destroyed, so the old font is back in the context by
    // the time m_bold is deleted. The context must outlive this object.
    ~BoldPrintText()
    {
        m_dc->SetBkMode(m_oldMode);
        m_dc->SelectObject(m_old);
    }
    BoldPrintText(const BoldPrintText &) = delete;
    BoldPrintText &operator=(const BoldPrintText &) = delete;

private:
    CDC *m_dc;
    CFont m_bold;
    CFont *m_old = nullptr;
    int m_oldMode = 0;
};

} // namespace

// Fills pages greedily: the row that takes the running height past m_printBodyHeight opens the
// next page and its height starts the new sum. With one fixed row, a body of 100 and three rows of
// 40, the sums are 40, 80 and 120, so the starts are {1, 3}. There is one entry at the least, and
// the result is right only once OnBeginPrinting has set the body height.
std::vector<int> CGridCtrl::printPageStarts() const
{
    std::vector<int> starts{m_nFixedRows};
    int sum = 0;
    for (int row = m_nFixedRows; row < GetRowCount(); ++row) {
        const int height = GetRowHeight(row);
        sum += height;
        if (sum > m_printBodyHeight) {
            starts.push_back(row);
            sum = height;
        }
    }
    return starts;
}

void CGridCtrl::OnBeginPrinting(CDC *dc, CPrintInfo *info)
{
    // With no rows below the headings m_printFont isn't created here, and OnPrint returns at once
    // without it.
    if (GetRowCount() <= m_nFixedRows)
        return;
    m_printFont = std::make_unique<CFont>();
    const LOGFONT font = printFont(false);
    m_printFont->CreateFontIndirect(&font);
    CFont *old = dc->SelectObject(m_printFont.get());
    const CSize sample = dc->GetTextExtent(CString("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ"));
    m_printCharHeight = sample.cy;
    m_printCharWidth = sample.cx / 52;
    m_printPaper = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    // The eight extra characters become a margin of four on either side, which OnPrint makes by
    // moving the window origin.
    m_printPageWidth = GetTotalWidth() + 8 * m_printCharWidth;
    // Keeps the paper's proportions, so that the scale is the same both ways: a page 1000 wide on
    // paper of 2400 by 3300 is 3301200 / 2400 = 1375 high.
    m_printPageHeight = mulDiv(m_printPageWidth, m_printPaper.cy, m_printPaper.cx);
    // Three of the six character heights lie above the column headings, where the header goes; the
    // rest is for the footer. A page 1375 high with characters of 15 and headings of 20 leaves
    // 1375 - 90 - 20 = 1265 for rows.
    m_printBodyHeight = m_printPageHeight - 6 * m_printCharHeight - GetFixedRowsHeight();
    // Has to come after the body height is set, as printPageStarts divides the rows by it.
    info->SetMaxPage(UINT(printPageStarts().size()));
    info->m_nCurPage = 1;
    dc->SelectObject(old);
}

void CGridCtrl::OnPrint(CDC *dc, CPrintInfo *info)
{
    if (!m_printFont)
        return;
    CFont *old = dc->SelectObject(m_printFont.get());
    const int cw = m_printCharWidth, ch = m_printCharHeight;
    // The mode comes before the extents because the fixed-scale modes ignore calls that set them.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(m_printPageWidth, m_printPageHeight);
    dc->SetViewportExt(m_printPaper.cx, m_printPaper.cy);
    // A negative origin shifts the drawing right and down: logical x 0 now lands four characters
    // in from the left edge. Each later SetWindowOrg moves y in the same way, so that every part
    // of the page can draw from y 0.
    dc->SetWindowOrg(-4 * cw, 0);

    info->m_rectDraw = CRect(0, 0, m_printPageWidth - 8 * cw, 2 * ch);
    PrintHeader(dc, info);
    dc->SetWindowOrg(-4 * cw, -3 * ch);
    info->m_rectDraw.bottom = GetFixedRowsHeight();
    PrintColumnHeadings(dc, info);
    dc->SetWindowOrg(-4 * cw, -3 * ch - GetFixedRowsHeight());

    // Worked out afresh for each page, by the same heights that gave the page count. A page number
    // outside the list gets the header and headings but no rows and no footer.
    const std::vector<int> starts = printPageStarts();
    const size_t page = info->m_nCurPage;
    if (page >= 1 && page <= starts.size()) {
        const int first = starts[page - 1];
        int last = first, height = 0;
        // Stops before the row that would pass the body height, as printPageStarts does: with a
        // body of 100 and rows of 40 two rows fit, and the third is the next page's start.
        while (last < GetRowCount() && height + GetRowHeight(last) <= m_printBodyHeight)
            height += GetRowHeight(last++);
        printCells(dc, first, last, false);

        info->m_rectDraw.bottom = 2 * ch;
        // Puts logical y 0 two character heights above the bottom of the page, whatever height the
        // rows took up.
        dc->SetWindowOrg(-4 * cw, 2 * ch - m_printPageHeight);
        PrintFooter(dc, info);
    }
    dc->SetWindowOrg(0, 0);
    dc->SelectObject(old);
}

// Draws rows firstRow to lastRow - 1 downwards from y 0, so the caller has to set the window
// origin first. The value 1 of m_nGridLines gives horizontal lines, 2 vertical ones and 3 both.
void CGridCtrl::printCells(CDC *dc, int firstRow, int lastRow, bool fixed)
{
    const bool vertical = m_nGridLines >= 2;
    const bool horizontal = m_nGridLines == 1 || m_nGridLines == 3;
    // A width of 0 gives a line one device pixel wide at any scale.
    CPen pen(PS_SOLID, 0, m_crGridColour);
    CPen *oldPen = dc->SelectObject(&pen);
    int y = 0;
    for (int row = firstRow; row < lastRow; ++row) {
        const int height = GetRowHeight(row);
        int x = 0;
        for (int col = 0; col < GetColumnCount(); ++col) {
            const int width = GetColumnWidth(col);
            // The last unit on the right and at the bottom is left for the grid lines; without a
            // line the cell takes it back. A cell at x 0 with width 50 has its right edge at 49
            // and the line at 49, or its right edge at 50 and no line.
            CRect rect(x, y, x + width - 1, y + height - 1);
            if (!vertical)
                rect.right += 1;
            if (!horizontal)
                rect.bottom += 1;
            if (fixed)
                DrawFixedCell(dc, row, col, rect, false);
            else
                DrawCell(dc, row, col, rect, false);
            if (horizontal) {
                line(dc, x, y + height - 1, x + width, y + height - 1);
                // A line belongs to the bottom of its row, so only row 0 draws one along its top
                // too; column 0 does the same on its left.
                if (row == 0)
                    line(dc, x, y, x + width, y);
            }
            if (vertical) {
                line(dc, x + width - 1, y, x + width - 1, y + height);
                if (col == 0)
                    line(dc, x, y, x, y + height);
            }
            x += width;
        }
        y += height;
    }
    dc->SelectObject(oldPen);
}

void CGridCtrl::PrintColumnHeadings(CDC *dc, CPrintInfo *)
{
    CFont *old = dc->SelectObject(m_printFont.get());
    printCells(dc, 0, m_nFixedRows, true);
    dc->SelectObject(old);
}

void CGridCtrl::PrintHeader(CDC *dc, CPrintInfo *info)
{
    const BoldPrintText bold(dc);
    CRect rect = info->m_rectDraw;
    dc->DrawText(ui::LoadString(57344), rect, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The caption of the nearest window above the grid that has one.
    CString caption;
    for (QWidget *w = parentWidget(); w && caption.IsEmpty(); w = w->parentWidget())
        caption = CString(w->windowTitle());
    rect = info->m_rectDraw;
    dc->DrawText(caption, rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    CGdiObject *oldPen = dc->SelectStockObject(BLACK_PEN);
    line(dc, info->m_rectDraw.left, info->m_rectDraw.bottom, info->m_rectDraw.right, info->m_rectDraw.bottom);
    dc->SelectObject(static_cast<CPen *>(oldPen));
}

void CGridCtrl::PrintFooter(CDC *dc, CPrintInfo *info)
{
    line(dc, info->m_rectDraw.left, info->m_rectDraw.top, info->m_rectDraw.right, info->m_rectDraw.top);
    const BoldPrintText bold(dc);
    CRect rect = info->m_rectDraw;
    // Both edges move by the same amount, which keeps the height and sets the text lower under the
    // rule. With characters of 16 the rectangle 0 to 32 becomes 8 to 40, and DT_NOCLIP keeps the
    // text from being cut at its edges.
    rect.top += m_printCharHeight / 2;
    rect.bottom += m_printCharHeight / 2;
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX;
    CString page;
    page.Format(u"Page %d of %d", int(info->m_nCurPage), int(info->GetMaxPage()));
    CRect left = rect;
    dc->DrawText(page, left, DT_LEFT | flags);
    char date[128];
    const std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    // strftime returns 0 when the text doesn't fit, and the buffer's contents are then undefined;
    // the length of 0 keeps them from being read, and the date is left blank.
    const size_t length = local ? std::strftime(date, sizeof date, "%c", local) : 0;
    CRect right = rect;
    dc->DrawText(CString(QString::fromLocal8Bit(date, int(length))), right, DT_RIGHT | flags);
}

void CGridCtrl::OnEndPrinting(CDC *, CPrintInfo *)
{
    // Without the font OnPrint does nothing until OnBeginPrinting makes a new one.
    m_printFont.reset();
}
