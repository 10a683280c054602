/*
 * Edits a job's aspect-ratio guides, its image trim and the program's guide-line style in one
 * dialog. OnInitDialog copies the job's values into members, the data exchange moves those to and
 * from the controls, and the guides go straight into grid rows. While the dialog is open the grid
 * holds the only edited copy of the guides; the lock is kept there too, as the read-only state of
 * the row's first cell. Each button, selection or edit handler ends in updateButtons, which works
 * out afresh what is allowed. OnOK reads the rows back and only then writes to the job and the
 * options.
 */
#include "app/aspectratiosdlg.h"

#include "controls/grid/gridlist.h"
#include "controls/options/options.h"
#include "foundation/text/localetext.h"
#include "foundation/text/texthelpers.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"

#include <QAbstractButton>

namespace {

// One text serves both as the grid control's caption in the template and as the source of the
// column headings, which setUpGrid splits at the bars. Its fields must follow the order of the
// Column enum.
const CString kGridHeadings("Description|Width|Height|Color|On");
// The number shared by the static texts, which are not looked up later.
constexpr UINT kLabel = UINT(-1);
constexpr COLORREF kSwatchOutline = 0xFFFFFF;
// In dialog units: the heading row's height, the number columns' width, the swatch's margin.
constexpr double kHeadingUnits = 9;
constexpr double kNumberColumnUnits = 20;
constexpr double kSwatchMarginUnits = 1.1;

// One dialog unit across and down, in pixels, from the system's dialog base units.
double horizontalUnit()
{
    // The low word holds the base width, which counts as 4 units. A base width of 8 gives 2 pixels
    // a unit, so a number column of 20 units becomes 40 pixels wide.
    return double(ui::GetDialogBaseUnits() & 0xFFFF) / 4;
}
double verticalUnit()
{
    // The high word holds the base height, which counts as 8 units. A base height of 16 gives 2
    // pixels a unit, so the heading row of 9 units becomes 18 pixels high.
    return double((ui::GetDialogBaseUnits() >> 16) & 0xFFFF) / 8;
}

// The cell's value as a 32-bit integer; none when it holds no whole number.
std::optional<LONG> wholeNumber(const Variant &value)
{
    // An empty value has to be turned away first, because the conversion would read it as 0 and a
    // blank cell would pass for a number.
    if (value.vt == VT_EMPTY)
        return std::nullopt;
    Variant converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4)))
        return std::nullopt;
    return converted.lVal;
}

} // namespace

const ui::DialogTemplate &CAspectRatiosDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // Built once and kept for the life of the program, since the constructor hands its address to
    // the base class.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Aspect Ratio Guides"),
        236,
        172,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_TRIM, K::CheckBox, CString("&Trim images to an aspect ratio of"), 7, 9, 126, 10, tab | WS_GROUP},
            {IDC_TRIM_X, K::Edit, CString(), 135, 7, 24, 14, tab | WS_BORDER | ES_NUMBER},
            {kLabel, K::Static, CString(":"), 162, 9, 6, 8, SS_CENTER},
            {IDC_TRIM_Y, K::Edit, CString(), 170, 7, 24, 14, tab | WS_BORDER | ES_NUMBER},
            {kLabel, K::Static, CString("Indicate the following guides:"), 7, 30, 110, 8, SS_LEFT},
            {IDC_DOTTED, K::Radio, CString("&dotted"), 120, 29, 40, 10, tab | WS_GROUP},
            {IDC_SOLID, K::Radio, CString("&solid"), 162, 29, 40, 10, 0},
            {IDC_GRID, K::Custom, kGridHeadings, 7, 42, 176, 103, tab | WS_BORDER | WS_GROUP, CString("jzbGridCtl")},
            {IDC_UP, K::PushButton, CString(), 187, 42, 20, 14, tab},
            {IDC_DOWN, K::PushButton, CString(), 209, 42, 20, 14, tab},
            {IDC_NEW, K::PushButton, CString("&New"), 187, 60, 42, 14, tab},
            {IDC_REMOVE, K::PushButton, CString("&Remove"), 187, 77, 42, 14, tab},
            {IDOK, K::DefPushButton, CString("OK"), 125, 151, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 179, 151, 50, 14, tab},
        }};
    return tpl;
}

CAspectRatiosDlg::CAspectRatiosDlg(CAspectRatios &ratios, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_ratios(ratios)
{
    OnBnClicked(IDC_TRIM, [this] { trimClicked(); });
    OnBnClicked(IDC_NEW, [this] { add(); });
    OnBnClicked(IDC_REMOVE, [this] { remove(); });
    OnBnClicked(IDC_UP, [this] { move(-1); });
    OnBnClicked(IDC_DOWN, [this] { move(1); });
    // The line style does not bear on any button; the handler merely refreshes their state.
    for (UINT id : {IDC_DOTTED, IDC_SOLID})
        OnBnClicked(id, [this] { updateButtons(); });
    for (UINT id : {IDC_TRIM_X, IDC_TRIM_Y})
        OnEnChange(id, [this] { updateButtons(); });
    OnNotifyCode(GVN_SELCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { updateButtons(); });
    OnNotifyCode(GVN_DRAWCELL, IDC_GRID, [this](NMHDR &record, LRESULT &) { drawSwatch(record); });
    // An edit that begins in the Color column opens the colour dialog; the other columns are left
    // to the grid's own editors.
    OnNotifyCode(GVN_BEGINLABELEDIT, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        if (cell.iColumn == ColColor)
            chooseColour(cell.iRow, cell.iColumn);
    });
}

bool CAspectRatiosDlg::OnInitDialog()
{
    // The members must be filled before the base call, which puts them into the controls through
    // DoDataExchange. That exchange also ties m_grid to its control, so the grid is set up only
    // afterwards.
    m_trim = m_ratios.ImageTrim.IsOn ? 1 : 0;
    m_trimX = m_ratios.ImageTrim.X;
    m_trimY = m_ratios.ImageTrim.Y;
    m_lines = GetOptions().record.SolidARLines ? 1 : 0;
    ui::Dialog::OnInitDialog();
    gridlist::SetArrowIcons(*this, IDC_UP, IDC_DOWN);
    setUpGrid();
    // The size boxes follow the trim box from the start, as trimClicked does later on each click.
    for (UINT id : {IDC_TRIM_X, IDC_TRIM_Y})
        GetDlgItem(id)->setEnabled(m_trim != 0);
    updateButtons();
    return true;
}

void CAspectRatiosDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_GRID, m_grid);
    ui::DDX_Check(dx, IDC_TRIM, m_trim);
    // An emptied size box is read as 0 instead of stopping the exchange; updateButtons keeps OK
    // disabled for a 0 while the trim is on.
    DDX_TextEmptyAsDefault(dx, IDC_TRIM_X, m_trimX, 0, true);
    DDX_TextEmptyAsDefault(dx, IDC_TRIM_Y, m_trimY, 0, true);
    ui::DDX_Radio(dx, IDC_DOTTED, m_lines);
}

void CAspectRatiosDlg::setUpGrid()
{
    gridlist::SetUp(m_grid, ColumnCount, ColDescription);
    // Row 0 is the heading, so guide rows start at 1. The other methods count on this when they
    // test for a row above 0.
    m_grid.SetFixedRowCount(1);
    m_grid.SetRowHeight(0, int(kHeadingUnits * verticalUnit()));
    for (int col = ColWidth; col < ColumnCount; ++col)
        m_grid.SetColumnWidth(col, int(kNumberColumnUnits * horizontalUnit()));

    CString headings = kGridHeadings;
    // NextCsvField takes one field off the front of the copy, so "Description" lands in column 1
    // and "On" in column 5. The loop also stops if the texts run out first.
    for (int col = ColDescription; col < ColumnCount && !headings.IsEmpty(); ++col)
        m_grid.SetItemText(0, col, NextCsvField(headings, u'|'));

    const struct {
        int col;
        int type;
    } types[] = {{ColWidth, GVT_INTEGER}, {ColHeight, GVT_INTEGER}, {ColColor, GVT_PARENTDRAWN}, {ColOn, GVT_CHECKBOX}};
    // The mask limits each default to the cell type. This comes before the rows are inserted so
    // that new cells start with the right type; the description column is not listed and keeps the
    // grid's default.
    for (const auto &t : types) {
        GRIDITEM defaults;
        defaults.mask = GVIF_TYPE;
        defaults.nType = t.type;
        m_grid.SetColumnDefaults(t.col, defaults);
    }

    // Drawing is held back while the rows go in, so the grid is painted once at the end and not
    // for every cell.
    m_grid.SetRedraw(false);
    for (const CAspectRatioGuide &guide : m_ratios.Guides)
        setRow(m_grid.InsertRow(u""), guide);
    m_grid.SetRedraw(true, true);
}

void CAspectRatiosDlg::setRow(int row, const CAspectRatioGuide &guide)
{
    m_grid.SetItemText(row, ColDescription, guide.Description);
    // The numbers are stored as 32-bit values, not as text, and readRows gets them back through
    // wholeNumber. The colour travels the same way: white, 0xFFFFFF, is stored as 16777215.
    m_grid.SetItemValue(row, ColWidth, Variant(int32_t(guide.X)));
    m_grid.SetItemValue(row, ColHeight, Variant(int32_t(guide.Y)));
    m_grid.SetItemValue(row, ColColor, Variant(int32_t(guide.Color)));
    m_grid.SetItemValue(row, ColOn, Variant(guide.IsOn));
    if (guide.Locked)
        for (int col = 0; col < ColOn; ++col)
            m_grid.SetItemReadOnly(row, col);
}

bool CAspectRatiosDlg::isLocked(int row) const
{
    return m_grid.IsItemReadOnly(row, 0) != FALSE;
}

void CAspectRatiosDlg::updateButtons()
{
    const int rows = m_grid.GetRowCount(false);
    // The heading row, no focus and a row past the end all become -1, so the tests below need only
    // compare with real guide rows.
    const int sel = m_grid.GetFocusRow() > 0 && m_grid.GetFocusRow() < rows ? m_grid.GetFocusRow() : -1;
    const bool locked = sel != -1 && isLocked(sel);
    GetDlgItem(IDC_REMOVE)->setEnabled(!locked && sel > 0);
    // Row 1 is the first guide, so moving up needs at least row 2. With a locked guide in row 1,
    // the guide in row 2 cannot go up, but one in row 3 can if row 2 is not locked.
    GetDlgItem(IDC_UP)->setEnabled(!locked && sel >= 2 && !isLocked(sel - 1));
    GetDlgItem(IDC_DOWN)->setEnabled(!locked && sel > 0 && sel + 1 < rows);

    const bool trim = GetDlgItem(IDC_TRIM) && qobject_cast<QAbstractButton *>(GetDlgItem(IDC_TRIM))->isChecked();
    bool sizesGood = true;
    for (UINT id : {IDC_TRIM_X, IDC_TRIM_Y}) {
        // As the edits are read: the leading digits, 0 for none.
        const QString text = GetDlgItemText(id).qstring().trimmed();
        int digits = 0;
        // "12ab" counts as 12, while "-3" and an empty box have no leading digits and count as 0.
        // A number too long for the conversion also gives 0, so it disables OK as well.
        while (digits < text.size() && text[digits].isDigit())
            ++digits;
        if (text.left(digits).toLongLong() <= 0)
            sizesGood = false;
    }
    // The sizes matter only while the trim is on; with it off, OK is available whatever the boxes
    // hold.
    GetDlgItem(IDOK)->setEnabled(!trim || sizesGood);
}

void CAspectRatiosDlg::trimClicked()
{
    // Brings the new check state into m_trim, which the lines below use to enable the boxes.
    UpdateData(true);
    for (UINT id : {IDC_TRIM_X, IDC_TRIM_Y})
        GetDlgItem(id)->setEnabled(m_trim != 0);
    updateButtons();
}

void CAspectRatiosDlg::add()
{
    // A new row starts from a default-constructed guide, written by the same setRow that loads the
    // job's guides.
    gridlist::AddRow(m_grid, ColDescription, [this](int row) { setRow(row, CAspectRatioGuide()); });
    updateButtons();
}

void CAspectRatiosDlg::remove()
{
    // The lock test goes along with the request, so the rule is not left to the disabled button
    // alone; move does the same.
    gridlist::RemoveFocusRow(m_grid, [this](int row) { return isLocked(row); });
    updateButtons();
}

void CAspectRatiosDlg::move(int by)
{
    gridlist::MoveFocusRow(m_grid, by, [this](int row) { return isLocked(row); });
    updateButtons();
}

void CAspectRatiosDlg::drawSwatch(const NMHDR &record)
{
    const auto &draw = reinterpret_cast<const NM_GRIDDRAW &>(record);
    CRect cell;
    // The notice comes for cells of other columns too, and a cell without a rectangle or a drawing
    // surface has nothing to paint.
    if (draw.iColumn != ColColor || !draw.pDC || !m_grid.GetCellRect(draw.iRow, draw.iColumn, cell))
        return;
    const std::optional<LONG> colour = wholeNumber(m_grid.GetItemValue(draw.iRow, draw.iColumn));
    const int dx = int(kSwatchMarginUnits * horizontalUnit());
    const int dy = int(kSwatchMarginUnits * verticalUnit());
    // The margin is cut to whole pixels: at 2 pixels a unit, 1.1 units make 2 pixels on each side.
    const CRect swatch(cell.left + dx, cell.top + dy, cell.right - dx, cell.bottom - dy);
    // A cell without a usable number is painted black, the same colour from which chooseColour
    // starts its dialog.
    draw.pDC->FillSolidRect(swatch, COLORREF(colour.value_or(0)));
    draw.pDC->Draw3dRect(swatch, kSwatchOutline, kSwatchOutline);
}

void CAspectRatiosDlg::chooseColour(int row, int col)
{
    COLORREF colour = COLORREF(wholeNumber(m_grid.GetItemValue(row, col)).value_or(0));
    if (ui::ChooseColour(this, colour)) {
        m_grid.SetItemValue(row, col, Variant(int32_t(colour)));
        // The value is set from code and not through a cell editor, so the cell is marked as
        // changed here and redrawn by hand.
        m_grid.SetModified(true, row, col);
        m_grid.RedrawCell(row, col);
    }
}

std::optional<std::vector<CAspectRatioGuide>> CAspectRatiosDlg::readRows()
{
    std::vector<CAspectRatioGuide> guides;
    for (int row = 1; row < m_grid.GetRowCount(false); ++row) {
        LONG numbers[3] = {};
        const int columns[3] = {ColWidth, ColHeight, ColColor};
        for (int i = 0; i < 3; ++i) {
            // Cells are checked row by row in the order width, height, colour, so the focus goes
            // to the first one at fault. Returning at once drops the guides gathered so far, and
            // the caller never sees half a list.
            const std::optional<LONG> number = wholeNumber(m_grid.GetItemValue(row, columns[i]));
            if (!number) {
                ui::MessageBeep();
                GotoDlgCtrl(&m_grid);
                m_grid.SetFocusCell(row, columns[i]);
                m_grid.EnsureVisible(row, columns[i]);
                return std::nullopt;
            }
            numbers[i] = *number;
        }
        CAspectRatioGuide guide;
        // The lock is read back from the row itself, so a locked guide stays locked after OK.
        guide.Locked = isLocked(row);
        guide.Description = m_grid.GetItemText(row, ColDescription);
        guide.X = numbers[0];
        guide.Y = numbers[1];
        guide.Color = COLORREF(numbers[2]);
        Variant on;
        const Variant value = m_grid.GetItemValue(row, ColOn);
        // A value that cannot be read as yes or no counts as off; unlike a bad number it does not
        // stop OK.
        guide.IsOn = SUCCEEDED(VariantChangeType(&on, &value, 0, VT_BOOL)) && on.boolVal != VARIANT_FALSE;
        guides.push_back(guide);
    }
    return guides;
}

void CAspectRatiosDlg::OnOK()
{
    // Closes a cell editor that is still open first, so that its text is in the cell when the rows
    // are read.
    m_grid.EndEditing();
    std::optional<std::vector<CAspectRatioGuide>> guides = readRows();
    // Both reads must succeed before the job is touched; if either fails, the dialog stays open
    // and the old guides are intact.
    if (!guides || !UpdateData(true))
        return;
    // The list is rebuilt from the rows, so removals and the new order take effect together.
    m_ratios.Guides.clear();
    for (const CAspectRatioGuide &guide : *guides)
        m_ratios.AddGuide(guide);
    m_ratios.ImageTrim.IsOn = m_trim != 0;
    m_ratios.ImageTrim.X = m_trimX;
    m_ratios.ImageTrim.Y = m_trimY;
    GetOptions().record.SolidARLines = m_lines == 1;
    EndDialog(IDOK);
}

bool CAspectRatiosDlg::Edit(CAspectRatios &ratios, QWidget *parent)
{
    CAspectRatiosDlg dialog(ratios, parent);
    return dialog.DoModal() == IDOK;
}
