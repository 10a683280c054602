/*
 * Lets the user edit the grid rules through a modal sheet with one page. The page holds a working
 * copy of eight settings: OnInitDialog loads it and pushes it into the controls, DoDataExchange
 * moves values between controls and members, and OnOK writes the members back. Nothing reaches the
 * shared settings record before OnOK, so leaving the sheet in another way needs no undo.
 * ShowDesignOptions builds the sheet, runs it and reports whether the caller has something to
 * apply.
 */
#include "designer/designoptionsdlg.h"

#include "designer/designersettings.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/strings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QString>

namespace {

constexpr UINT IDS_OPTIONS = 1394;
// Shared by the labels and group boxes, which this code does not look up by id.
constexpr UINT IDC_STATIC = UINT(-1);
// A float shows the digits it holds (FLT_DIG), not those of its double widening.
constexpr int kFloatDigits = 6;

// The constructor hands the base class a pointer to this template, so it is a function-local
// static: built at the first call and kept for the rest of the run.
const ui::DialogTemplate &gridTemplate()
{
    using K = ui::ControlKind;
    using P = CDesignOptionsGridPpg;
    // Each entry gives id, kind, text, x, y, width, height and, where needed, a style. The lower
    // group repeats the upper one 56 units down (its check box at 71 instead of 15), so move both
    // together.
    static const ui::DialogTemplate tpl{
        P::IDD,
        CString("Grid"),
        211,
        116,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {IDC_STATIC, K::GroupBox, CString("Layouts"), 7, 4, 197, 54},
            {P::IDC_ABSOLUTE_AUTO, K::CheckBox, CString("Automatic spacing"), 14, 15, 90, 10, WS_TABSTOP},
            {IDC_STATIC, K::Static, CString("Gridline every:"), 14, 31, 56, 8},
            {P::IDC_ABSOLUTE_SPACING, K::Edit, CString(), 72, 29, 36, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {P::IDC_ABSOLUTE_UNITS, K::ComboList, CString(), 112, 29, 50, 60, WS_TABSTOP},
            {IDC_STATIC, K::Static, CString("Subdivisions:"), 14, 45, 56, 8},
            {P::IDC_ABSOLUTE_SUBDIVISIONS, K::Edit, CString(), 72, 43, 36, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_STATIC, K::GroupBox, CString("Designs/Items"), 7, 60, 197, 54},
            {P::IDC_ABSTRACT_AUTO, K::CheckBox, CString("Automatic spacing"), 14, 71, 90, 10, WS_TABSTOP},
            {IDC_STATIC, K::Static, CString("Gridline every:"), 14, 87, 56, 8},
            {P::IDC_ABSTRACT_SPACING, K::Edit, CString(), 72, 85, 36, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {P::IDC_ABSTRACT_UNITS, K::ComboList, CString(), 112, 85, 50, 60, WS_TABSTOP},
            {IDC_STATIC, K::Static, CString("Subdivisions:"), 14, 101, 56, 8},
            {P::IDC_ABSTRACT_SUBDIVISIONS, K::Edit, CString(), 72, 99, 36, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        }};
    return tpl;
}

void exchangeFloat(ui::DataExchange &dx, UINT id, float &value)
{
    // Widening the float 0.1 directly would show 0.10000000149; going through six-digit text gives
    // the double 0.1.
    double wide = QString::number(double(value), 'g', kFloatDigits).toDouble();
    ui::DDX_Text(dx, id, wide);
    // Runs in both directions, so showing a value also rounds the member to six digits: 1234.567
    // becomes 1234.57.
    value = float(wide);
}

void fillList(QWidget *control, const QStringList &items)
{
    // A missing control, or one that is not a combo box, casts to null and is skipped.
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        list->clear();
        list->addItems(items);
    }
}

} // namespace

CDesignOptionsGridPpg::CDesignOptionsGridPpg() : ui::PropertyPage(&gridTemplate())
{
    OnBnClicked(IDC_ABSOLUTE_AUTO, [this] { updateEnabling(); });
    OnBnClicked(IDC_ABSTRACT_AUTO, [this] { updateEnabling(); });
}

bool CDesignOptionsGridPpg::OnInitDialog()
{
    // The lists are filled before the data exchange, which selects entries by index. Their order
    // must match the kAbsoluteGrid and kAbstractGrid constants, as the index is stored as the
    // unit.
    fillList(GetDlgItem(IDC_ABSOLUTE_UNITS),
             {QStringLiteral("Inche(s)"), QStringLiteral("Cm"), QStringLiteral("Percent")});
    fillList(GetDlgItem(IDC_ABSTRACT_UNITS), {QStringLiteral("Units"), QStringLiteral("Percent")});
    ui::PropertyPage::OnInitDialog();
    const DesignerSettings &s = GetDesignerSettings();
    m_absoluteAuto = s.GridAbsoluteAuto ? 1 : 0;
    m_absoluteSpacing = s.GridAbsoluteSpacing;
    m_absoluteUnits = s.GridAbsoluteUnits;
    m_absoluteSubdivisions = s.GridAbsoluteSubdivisions;
    m_abstractAuto = s.GridAbstractAuto ? 1 : 0;
    m_abstractSpacing = s.GridAbstractSpacing;
    m_abstractUnits = s.GridAbstractUnits;
    m_abstractSubdivisions = s.GridAbstractSubdivisions;
    UpdateData(false);
    // Comes after UpdateData because it reads the check boxes, not the members.
    updateEnabling();
    return true;
}

// Greyed fields are exchanged too, so a spacing typed earlier survives while automatic spacing is
// on.
void CDesignOptionsGridPpg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Check(dx, IDC_ABSOLUTE_AUTO, m_absoluteAuto);
    exchangeFloat(dx, IDC_ABSOLUTE_SPACING, m_absoluteSpacing);
    ui::DDX_CBIndex(dx, IDC_ABSOLUTE_UNITS, m_absoluteUnits);
    ui::DDX_Text(dx, IDC_ABSOLUTE_SUBDIVISIONS, m_absoluteSubdivisions);
    ui::DDX_Check(dx, IDC_ABSTRACT_AUTO, m_abstractAuto);
    exchangeFloat(dx, IDC_ABSTRACT_SPACING, m_abstractSpacing);
    ui::DDX_CBIndex(dx, IDC_ABSTRACT_UNITS, m_abstractUnits);
    ui::DDX_Text(dx, IDC_ABSTRACT_SUBDIVISIONS, m_abstractSubdivisions);
}

// Reads only the members, so the controls must have been exchanged into them before this runs.
void CDesignOptionsGridPpg::OnOK()
{
    DesignerSettings &s = GetDesignerSettings();
    s.GridAbsoluteAuto = m_absoluteAuto != 0;
    s.GridAbsoluteSpacing = m_absoluteSpacing;
    s.GridAbsoluteUnits = m_absoluteUnits;
    s.GridAbsoluteSubdivisions = m_absoluteSubdivisions;
    s.GridAbstractAuto = m_abstractAuto != 0;
    s.GridAbstractSpacing = m_abstractSpacing;
    s.GridAbstractUnits = m_abstractUnits;
    s.GridAbstractSubdivisions = m_abstractSubdivisions;
}

void CDesignOptionsGridPpg::updateEnabling()
{
    const auto apply = [this](UINT autoId, std::initializer_list<UINT> fields) {
        const auto *box = qobject_cast<const QAbstractButton *>(GetDlgItem(autoId));
        // Without a check box the group counts as manual and its fields stay enabled.
        const bool automatic = box && box->isChecked();
        for (const UINT id : fields)
            if (QWidget *control = GetDlgItem(id))
                control->setEnabled(!automatic);
    };
    apply(IDC_ABSOLUTE_AUTO, {IDC_ABSOLUTE_SPACING, IDC_ABSOLUTE_UNITS, IDC_ABSOLUTE_SUBDIVISIONS});
    apply(IDC_ABSTRACT_AUTO, {IDC_ABSTRACT_SPACING, IDC_ABSTRACT_UNITS, IDC_ABSTRACT_SUBDIVISIONS});
}

CDesignOptionsDlg::CDesignOptionsDlg(QWidget *parent) : ui::PropertySheet(ui::LoadString(IDS_OPTIONS), parent)
{
    // The sheet owns the page as a member and passes its address, so both live equally long.
    AddPage(&m_grid);
}

bool ShowDesignOptions(QWidget *frame)
{
    CDesignOptionsDlg sheet(frame);
    // By the time this returns true, the page's OnOK has to have updated the settings; any other
    // result gives false.
    return sheet.DoModal() == IDOK;
}
