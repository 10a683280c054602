/*
 * Loads the bitmap output settings from the CPrint singleton into a dialog and stores them back on
 * OK. OnInitDialog has to fill the lists before the values are exchanged, because the format and
 * kernel are selected by item value and the look-up table by index. The table list is kept in step
 * with m_lutIds, which turns an index back into an id, and is rebuilt after the editor closes with
 * OK. The sharpening controls follow their check box as it is clicked.
 */
#include "print/dialogs/printbitmapsetupdlg.h"

#include "images/dialoglabel.h"
#include "images/lutsdlg.h"
#include "imaging/include/hvz/bitmap.h"
#include "platform/ui/strings.h"
#include "print/print.h"
#include "print/printstrings.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

// Suggestions only: the box is editable, and OnOK accepts other numbers as long as they are above
// 0.
const char *const kResolutions[] = {"75", "100", "150", "200", "300"};
// The code is both the item's value in the list and what CPrint::BitmapFormat stores; the name is
// only shown. The entries appear in this order.
const struct {
    LONG code;
    const char16_t *name;
} kFormats[] = {
    {BITMAP_FILE_JPEG, u"JPEG"},
    {BITMAP_FILE_TIFF, u"TIFF"},
    {BITMAP_FILE_TGA, u"TARGA"},
    {BITMAP_FILE_PNG, u"PNG"},
    {BITMAP_FILE_BMP, u"Windows bitmap (BMP)"},
};
// The size itself is the item's value, so the selection can be stored as the kernel without a
// translation.
const struct {
    int size;
    const char16_t *name;
} kKernels[] = {{3, u"3"}, {5, u"5"}, {7, u"7"}};

} // namespace

// The four rotation radios have consecutive ids, and only the first carries WS_GROUP, so they act
// as one set. A new radio must keep both rules, or the exchange by position breaks.
const ui::DialogTemplate &CPrintBitmapSetupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Print Bitmap Setup"),
        200,
        149,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("&DPI:"), 7, 9, 30, 8, SS_LEFT},
            {IDC_DPI, K::ComboEdit, CString(), 40, 7, 50, 100, group},
            {kLabel, K::Static, CString("&Format:"), 7, 27, 30, 8, SS_LEFT},
            {IDC_FORMAT, K::Custom, CString(), 40, 25, 100, 12, group | WS_BORDER, CString("jzbMenuListCtl")},
            {kLabel, K::GroupBox, CString("Rotate"), 7, 44, 186, 26},
            {IDC_ROTATE_0, K::Radio, CString("&0\u00b0"), 14, 55, 36, 10, group},
            {IDC_ROTATE_0 + 1, K::Radio, CString("&90\u00b0"), 56, 55, 36, 10, tab},
            {IDC_ROTATE_0 + 2, K::Radio, CString("&180\u00b0"), 98, 55, 40, 10, tab},
            {IDC_ROTATE_270, K::Radio, CString("&270\u00b0"), 144, 55, 40, 10, tab},
            {kLabel, K::GroupBox, CString("Apply &LUT"), 7, 74, 186, 28},
            {IDC_LUT, K::ComboList, CString(), 14, 85, 148, 100, group},
            {IDC_LUT_EDIT, K::PushButton, CString("..."), 166, 84, 20, 14, group},
            {IDC_SHARPEN, K::CheckBox, CString("&Sharpen"), 7, 109, 50, 10, group},
            {kLabel, K::Static, CString("&Kernel"), 62, 110, 26, 8, SS_LEFT},
            {IDC_KERNEL, K::Custom, CString(), 90, 108, 30, 12, group | WS_BORDER, CString("jzbMenuListCtl")},
            {kLabel, K::Static, CString("S&trength"), 128, 110, 32, 8, SS_LEFT},
            {IDC_STRENGTH, K::Edit, CString(), 162, 108, 31, 12, edit | ES_NUMBER | WS_GROUP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 89, 128, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 143, 128, 50, 14, tab},
        }};
    return tpl;
}

CPrintBitmapSetupDlg::CPrintBitmapSetupDlg(QWidget *parent) : ui::Dialog(&Template(), parent)
{
    // Done ahead of fillLuts, which loads IDS_LUT_NONE.
    RegisterPrintStrings();
    OnBnClicked(IDC_SHARPEN, [this] { enableSharpening(); });
    OnBnClicked(IDC_LUT_EDIT, [this] { onLutEditor(); });
}

bool CPrintBitmapSetupDlg::OnInitDialog()
{
    const CPrint &print = CPrint::GetInstance();
    // The controls are used below, before the base's OnInitDialog runs, so they must exist by now.
    EnsureBuilt();
    // An extra exchange in the loading direction, used only to attach the two menu lists early so
    // that they can take their items. DoDataExchange names the same controls again later.
    ui::DataExchange subclass(this, false);
    ui::DDX_Control(subclass, IDC_FORMAT, m_formats);
    ui::DDX_Control(subclass, IDC_KERNEL, m_kernels);
    for (const auto &format : kFormats)
        m_formats.AddItem(MenuListInt(int(format.code)), format.name);
    for (const auto &kernel : kKernels)
        m_kernels.AddItem(MenuListInt(kernel.size), kernel.name);
    auto *dpi = qobject_cast<QComboBox *>(GetDlgItem(IDC_DPI));
    for (const char *text : kResolutions)
        dpi->addItem(QString::fromLatin1(text));
    m_dpi = print.BitmapDPI;
    m_format = print.BitmapFormat;
    m_rotate = print.BitmapRotate;
    m_sharpen = print.Sharpen.On ? 1 : 0;
    m_kernel = print.Sharpen.Kernel;
    m_strength = print.Sharpen.Strength;
    // Also sets m_lut, which the exchange then selects, so it must run before the base call.
    fillLuts(print.LUT);
    const bool loaded = ui::Dialog::OnInitDialog();
    // Reads the check box, so it has to wait until m_sharpen has been loaded into it.
    enableSharpening();
    return loaded;
}

// The rotation is the position among the radios, so 0 to 3 stand for 0, 90, 180 and 270 degrees.
// Format and kernel travel as item values, the look-up table as a list index.
void CPrintBitmapSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_FORMAT, m_formats);
    ui::DDX_Control(dx, IDC_KERNEL, m_kernels);
    ui::DDX_Text(dx, IDC_DPI, m_dpi);
    DDX_MenuListSel(dx, IDC_FORMAT, m_format);
    ui::DDX_Radio(dx, IDC_ROTATE_0, m_rotate);
    ui::DDX_CBIndex(dx, IDC_LUT, m_lut);
    ui::DDX_Check(dx, IDC_SHARPEN, m_sharpen);
    DDX_MenuListSel(dx, IDC_KERNEL, m_kernel);
    ui::DDX_Text(dx, IDC_STRENGTH, m_strength);
}

// Items and m_lutIds grow together, with an empty id at index 0. For tables A, B and C and the id
// of B, m_lutIds holds "", A, B, C and m_lut becomes 2; an id that isn't found leaves 0.
void CPrintBitmapSetupDlg::fillLuts(const CString &id)
{
    auto *list = qobject_cast<QComboBox *>(GetDlgItem(IDC_LUT));
    list->clear();
    m_lutIds.assign(1, CString());
    list->addItem(ui::LoadString(IDS_LUT_NONE).qstring());
    const LUTList &luts = CPrint::GetInstance().LUTs;
    m_lut = 0;
    for (size_t i = 0; i < luts.GetCount(); ++i) {
        const LUTEntry entry = luts.GetAt(i);
        list->addItem(entry.Name.qstring());
        m_lutIds.push_back(entry.Id);
        if (entry.Id == id)
            m_lut = int(m_lutIds.size()) - 1;
    }
    list->setCurrentIndex(m_lut);
}

void CPrintBitmapSetupDlg::enableSharpening()
{
    // The box is asked directly, because m_sharpen changes only when values are exchanged.
    const bool on = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_SHARPEN))->isChecked();
    m_kernels.setEnabled(on);
    GetDlgItem(IDC_STRENGTH)->setEnabled(on);
}

void CPrintBitmapSetupDlg::onLutEditor()
{
    // The list's current index is used since m_lut may still hold the value from the last
    // exchange. Index 0 or no selection gives the editor an empty id.
    const int index = qobject_cast<QComboBox *>(GetDlgItem(IDC_LUT))->currentIndex();
    const CString selected = index > 0 && index < int(m_lutIds.size()) ? m_lutIds[std::size_t(index)] : CString();
    CLUTsDlg editor(CPrint::GetInstance().LUTs, true, selected, this);
    // The list is read again from CPrint and the editor's result selected; otherwise the old items
    // and selection stay.
    if (editor.DoModal() == IDOK)
        fillLuts(editor.GetResultId());
}

void CPrintBitmapSetupDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_dpi <= 0) {
        GotoDlgCtrl(GetDlgItem(IDC_DPI));
        ui::MessageBeep();
        return;
    }
    CPrint &print = CPrint::GetInstance();
    print.BitmapDPI = m_dpi;
    print.BitmapFormat = m_format;
    print.BitmapRotate = m_rotate;
    // "[none]" at index 0 is stored as an empty id, and so is an index outside m_lutIds, such as
    // -1 for no selection.
    print.LUT = m_lut > 0 && m_lut < int(m_lutIds.size()) ? m_lutIds[std::size_t(m_lut)] : CString();
    print.Sharpen.On = m_sharpen != 0;
    print.Sharpen.Kernel = SHORT(m_kernel);
    print.Sharpen.Strength = SHORT(m_strength);
    EndDialog(IDOK);
}
