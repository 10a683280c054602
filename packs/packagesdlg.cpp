/*
 * Copies an offer into two grids when the dialog opens and builds a new offer from them on OK.
 * Between those two moments the grids alone hold the edits: m_packages refers to the caller's
 * offer, which fill() reads and OnOK() replaces. The button handlers change a grid and then call
 * updateButtons(), so that the enabled buttons follow the focus row and the row count. Row 0 of
 * both grids holds the headings, so data starts at row 1 and the checks can return 0 for "no such
 * row".
 */
#include "packs/packagesdlg.h"

#include "controls/grid/gridlist.h"
#include "foundation/text/texthelpers.h"
#include "packs/packsstrings.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"

#include <set>

namespace {

// Used twice: as the text of both grid controls in the template, and as the headings that
// setUpGrid() splits at the bars. The order must match the Column enum.
const CString kGridHeadings("Code|Description|Price");
constexpr UINT kLabel = UINT(-1);
constexpr COLORREF kReadOnlyBackground = RGB(224, 224, 224);
constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kPriceFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
// In dialog units: the heading row's height, the code and price columns' widths.
constexpr double kHeadingUnits = 9;
constexpr double kCodeUnits = 20;
constexpr double kPriceUnits = 40;
constexpr double kUnitsPerBaseX = 4;
constexpr double kUnitsPerBaseY = 8;

// The low word holds the horizontal base unit and the high word the vertical one. Four horizontal
// dialog units make one base unit, so with a base of 8 pixels the code column is 8 * 20 / 4 = 40
// pixels wide.
double baseX()
{
    return double(ui::GetDialogBaseUnits() & 0xFFFF);
}
double baseY()
{
    return double((ui::GetDialogBaseUnits() >> 16) & 0xFFFF);
}

void setGrey(CGridCtrl &grid, int row, int col)
{
    grid.SetItemReadOnly(row, col);
    grid.SetItemBkColour(row, col, kReadOnlyBackground);
}

// A price that is not valid leaves the cell empty, and cellPrice() reads an empty cell back as
// null, so an offer without a price keeps it unset after OK.
void setPrice(CGridCtrl &grid, int row, const COleCurrency &price)
{
    if (price.IsValid())
        grid.SetItemValue(row, CPackagesDlg::ColPrice, price.ToVariant());
}

// An empty cell is a null price.
COleCurrency cellPrice(const CGridCtrl &grid, int row)
{
    const Variant value = grid.GetItemValue(row, CPackagesDlg::ColPrice);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return COleCurrency::Null();
    // Other content is converted by COleCurrency and may come out invalid; negativePrice() refuses
    // such a row before the offer is filled.
    return COleCurrency(value);
}

} // namespace

const ui::DialogTemplate &CPackagesDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    const CString grid("jzbGridCtl");
    // Static, because the constructor hands the template's address to the base class and it has to
    // outlive this call.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Packages"),
        222,
        246,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("&Bundled"), 7, 7, 26, 8, SS_LEFT},
            {IDC_PACKAGES, K::Custom, kGridHeadings, 7, 18, 190, 60, tab | WS_BORDER, grid},
            {IDC_PACKAGE_UP, K::PushButton, CString(), 201, 45, 14, 14, tab},
            {IDC_PACKAGE_DOWN, K::PushButton, CString(), 201, 61, 14, 14, tab},
            {IDC_PACKAGE_NEW, K::PushButton, CString("&New"), 8, 83, 45, 14, tab},
            {IDC_PACKAGE_REMOVE, K::PushButton, CString("&Remove"), 58, 83, 45, 14, tab},
            {kLabel, K::Static, CString("&Loose/extra composite, group && portrait pack components"), 7, 105, 187, 8,
             SS_LEFT},
            {IDC_COMPONENTS, K::Custom, kGridHeadings, 7, 116, 190, 77, tab | WS_BORDER, grid},
            {IDC_COMPONENT_NEW, K::PushButton, CString("N&ew"), 9, 199, 45, 14, tab},
            {IDC_COMPONENT_REMOVE, K::PushButton, CString("Remo&ve"), 59, 199, 45, 14, tab},
            {IDC_COMPONENT_UP, K::PushButton, CString(), 201, 162, 14, 14, tab},
            {IDC_COMPONENT_DOWN, K::PushButton, CString(), 201, 178, 14, 14, tab},
            {IDOK, K::DefPushButton, CString("OK"), 111, 225, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 165, 225, 50, 14, tab},
        }};
    return tpl;
}

CPackagesDlg::CPackagesDlg(CPackages &packages, QWidget *parent) : ui::Dialog(&Template(), parent), m_packages(packages)
{
    // True for rows 0 to 2, the headings and the two group prices. The package grid has no group
    // rows, so its handlers pass no such test.
    const auto groupRow = [](int row) { return row < RowFirstProduct; };
    OnBnClicked(IDC_PACKAGE_NEW, [this] {
        gridlist::AddRow(m_packageGrid, ColCode, {});
        updateButtons();
    });
    OnBnClicked(IDC_PACKAGE_REMOVE, [this] {
        gridlist::RemoveFocusRow(m_packageGrid);
        updateButtons();
    });
    OnBnClicked(IDC_PACKAGE_UP, [this] {
        gridlist::MoveFocusRow(m_packageGrid, -1);
        updateButtons();
    });
    OnBnClicked(IDC_PACKAGE_DOWN, [this] {
        gridlist::MoveFocusRow(m_packageGrid, 1);
        updateButtons();
    });
    OnBnClicked(IDC_COMPONENT_NEW, [this] { addComponent(); });
    OnBnClicked(IDC_COMPONENT_REMOVE, [this, groupRow] {
        gridlist::RemoveFocusRow(m_componentGrid, groupRow);
        updateButtons();
    });
    OnBnClicked(IDC_COMPONENT_UP, [this, groupRow] {
        gridlist::MoveFocusRow(m_componentGrid, -1, groupRow);
        updateButtons();
    });
    OnBnClicked(IDC_COMPONENT_DOWN, [this, groupRow] {
        gridlist::MoveFocusRow(m_componentGrid, 1, groupRow);
        updateButtons();
    });
    // Choosing another row changes what can be moved or removed without any button being pressed,
    // so both grids report it.
    for (UINT id : {IDC_PACKAGES, IDC_COMPONENTS})
        OnNotifyCode(GVN_SELCHANGED, id, [this](NMHDR &, LRESULT &) { updateButtons(); });
}

bool CPackagesDlg::OnInitDialog()
{
    // Comes before any use of the grids, which DoDataExchange() must first tie to their controls.
    ui::Dialog::OnInitDialog();
    setUpGrid(m_packageGrid);
    setUpGrid(m_componentGrid);
    fill();
    gridlist::SetArrowIcons(*this, IDC_PACKAGE_UP, IDC_PACKAGE_DOWN);
    gridlist::SetArrowIcons(*this, IDC_COMPONENT_UP, IDC_COMPONENT_DOWN);
    // Sets the first button states, which otherwise would wait for a selection change or a button
    // press.
    updateButtons();
    return true;
}

void CPackagesDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_PACKAGES, m_packageGrid);
    DDX_GridControl(dx, IDC_COMPONENTS, m_componentGrid);
}

void CPackagesDlg::setUpGrid(CGridCtrl &grid)
{
    gridlist::SetUp(grid, ColumnCount, ColDescription);
    grid.SetFixedRowCount(1);
    // The same conversion downwards, with eight dialog units to a base unit: a base of 16 pixels
    // gives 16 * 9 / 8 = 18.
    grid.SetRowHeight(0, int(baseY() * kHeadingUnits / kUnitsPerBaseY));
    // A copy, because NextCsvField() takes each heading off the front of the text. The loop fills
    // columns 1 to 3 and stops early if the headings run out.
    CString headings = kGridHeadings;
    for (int col = ColCode; col < ColumnCount && !headings.IsEmpty(); ++col) {
        grid.SetItemText(0, col, NextCsvField(headings, u'|'));
        grid.SetItemFormat(0, col, col == ColPrice ? kPriceFormat : kTextFormat);
    }
    grid.SetColumnWidth(ColCode, int(baseX() * kCodeUnits / kUnitsPerBaseX));
    grid.SetColumnWidth(ColPrice, int(baseX() * kPriceUnits / kUnitsPerBaseX));
    // The mask names the two members set here. As a column default they also serve rows added
    // later with the New buttons, not just those from fill().
    GRIDITEM price;
    price.mask = GVIF_TYPE | GVIF_FORMAT;
    price.nType = GVT_CURRENCY;
    price.nFormat = kPriceFormat;
    grid.SetColumnDefaults(ColPrice, price);
}

void CPackagesDlg::fill()
{
    // Redrawing is off while the rows go in, so the grid is painted once at the end and not for
    // each cell.
    m_packageGrid.SetRedraw(false);
    for (const CPackages::PACKAGE &package : m_packages.Packages()) {
        const int row = m_packageGrid.InsertRow(u"");
        m_packageGrid.SetItemText(row, ColCode, package.code);
        m_packageGrid.SetItemText(row, ColDescription, m_packages.GetPackageDescription(package.code));
        setPrice(m_packageGrid, row, m_packages.GetPackagePrice(package.code));
    }
    m_packageGrid.SetRedraw(true, true);

    m_componentGrid.SetRedraw(false);
    // The order must follow ComponentRow: the rows are added right below the headings and become
    // rows 1 and 2, which filledOffer() later reads by those numbers.
    const struct {
        UINT description;
        COleCurrency price;
    } groups[] = {{IDS_COMPOSITE_GROUP, m_packages.GetDefaultPrice()},
                  {IDS_TRADITIONAL_GROUP, m_packages.GetDefaultProductPrice()}};
    for (const auto &group : groups) {
        const int row = m_componentGrid.InsertRow(u"");
        m_componentGrid.SetItemText(row, ColDescription, PacksString(group.description));
        setPrice(m_componentGrid, row, group.price);
        // In a group row only the price can be edited.
        setGrey(m_componentGrid, row, ColCode);
        setGrey(m_componentGrid, row, ColDescription);
    }
    for (const CPackages::PRODUCT &product : m_packages.Products()) {
        const int row = m_componentGrid.InsertRow(u"");
        m_componentGrid.SetItemText(row, ColCode, product.code);
        setPrice(m_componentGrid, row, m_packages.GetProductPrice(product.code));
        // A product is stored with a code and a price only, so a description typed here would have
        // nowhere to go.
        setGrey(m_componentGrid, row, ColDescription);
    }
    m_componentGrid.SetRedraw(true, true);
}

// Row counts include the heading row. With two packages the count is 3: in row 1 Up is off and
// Down is on (2 < 3), in row 2 Up is on and Down is off (3 < 3 fails). With the focus on the
// headings, Remove, Up and Down are all off.
void CPackagesDlg::updateButtons()
{
    const int packageRow = m_packageGrid.GetFocusRow();
    const int packageRows = m_packageGrid.GetRowCount(false);
    const int componentRow = m_componentGrid.GetFocusRow();
    const int componentRows = m_componentGrid.GetRowCount(false);
    const struct {
        UINT id;
        bool enabled;
    } states[] = {
        {IDC_PACKAGE_NEW, true},
        {IDC_COMPONENT_NEW, true},
        {IDC_PACKAGE_REMOVE, packageRow > 0},
        {IDC_PACKAGE_UP, packageRow > 1},
        {IDC_PACKAGE_DOWN, packageRow > 0 && packageRow + 1 < packageRows},
        {IDC_COMPONENT_REMOVE, componentRow >= RowFirstProduct},
        {IDC_COMPONENT_UP, componentRow > RowFirstProduct},
        {IDC_COMPONENT_DOWN, componentRow >= RowFirstProduct && componentRow + 1 < componentRows},
    };
    for (const auto &state : states)
        GetDlgItem(state.id)->setEnabled(state.enabled);
}

void CPackagesDlg::addComponent()
{
    // The new row gets the same locked description cell that fill() gives to products.
    gridlist::AddRow(m_componentGrid, ColCode, [this](int row) { setGrey(m_componentGrid, row, ColDescription); });
    updateButtons();
}

// Returns the later row of a clashing pair, so with "a1" in row 1 and "A1" in row 3 the answer is
// 3. Empty texts count as codes too: two blank ones clash.
int CPackagesDlg::repeatedCode(const CGridCtrl &grid, int first) const
{
    // The offer's own comparison of codes, so that whatever passes here it takes.
    std::set<CString, NoCaseLess> codes;
    for (int row = first; row < grid.GetRowCount(false); ++row)
        if (!codes.insert(grid.GetItemText(row, ColCode)).second)
            return row;
    return 0;
}

// A price of zero passes, and so does an empty cell. The null test has to come first, because a
// null price is not valid either and would otherwise be refused; content that is no price at all
// is refused along with negative amounts.
int CPackagesDlg::negativePrice(const CGridCtrl &grid, int first) const
{
    const COleCurrency zero;
    for (int row = first; row < grid.GetRowCount(false); ++row) {
        const COleCurrency price = cellPrice(grid, row);
        if (price.GetStatus() != COleCurrency::null && (!price.IsValid() || price < zero))
            return row;
    }
    return 0;
}

// The message comes last, so the cell at fault is already in view and focused when the user reads
// it.
void CPackagesDlg::refuse(CGridCtrl &grid, int row, int col, UINT message)
{
    grid.SetFocusRow(row);
    grid.SetFocusCell(row, col);
    grid.EnsureVisible(row, col);
    GotoDlgCtrl(&grid);
    ui::AfxMessageBox(PacksString(message), MB_OK);
}

// Checks nothing itself and relies on OnOK() having passed the codes and prices. Empty price cells
// go into the offer as null prices.
CPackages CPackagesDlg::filledOffer() const
{
    CPackages offer;
    for (int row = 1; row < m_packageGrid.GetRowCount(false); ++row)
        offer.AddPackage(m_packageGrid.GetItemText(row, ColCode), m_packageGrid.GetItemText(row, ColDescription),
                         cellPrice(m_packageGrid, row));
    offer.SetDefaultPrice(cellPrice(m_componentGrid, RowCompositeGroup));
    offer.SetDefaultProductPrice(cellPrice(m_componentGrid, RowTraditionalGroup));
    for (int row = RowFirstProduct; row < m_componentGrid.GetRowCount(false); ++row)
        offer.AddProduct(m_componentGrid.GetItemText(row, ColCode), cellPrice(m_componentGrid, row));
    return offer;
}

void CPackagesDlg::OnOK()
{
    // Text still in an open cell editor has to reach the grids before the checks and filledOffer()
    // read them.
    m_packageGrid.EndEditing();
    m_componentGrid.EndEditing();
    // A refusal returns before EndDialog(), so the dialog stays open with the edits in place and
    // shows one message at a time.
    if (const int row = repeatedCode(m_packageGrid, 1))
        return refuse(m_packageGrid, row, ColCode, IDS_DUPLICATE_CODES);
    if (const int row = repeatedCode(m_componentGrid, RowFirstProduct))
        return refuse(m_componentGrid, row, ColCode, IDS_DUPLICATE_CODES);
    if (const int row = negativePrice(m_packageGrid, 1))
        return refuse(m_packageGrid, row, ColPrice, IDS_ILLEGAL_COST);
    // Starts at the group rows, which have prices to check but no codes.
    if (const int row = negativePrice(m_componentGrid, RowCompositeGroup))
        return refuse(m_componentGrid, row, ColPrice, IDS_ILLEGAL_COST);
    // The offer changes only once the copy is complete; the description stays the offer's.
    m_packages = filledOffer();
    EndDialog(IDOK);
}

bool EditPackagesInDialog(QWidget *parent, CPackages &packages)
{
    // The dialog works on a reference, so on IDOK `packages` already holds the new offer when
    // DoModal() returns.
    CPackagesDlg dialog(packages, parent);
    return dialog.DoModal() == IDOK;
}
