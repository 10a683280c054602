/*
 * Edits the images export's settings through a modal dialog. Opening it copies the shared settings
 * object into member variables, fills the kernel, type and LUT lists and lets the data exchange
 * carry the members to the controls. While it is open, handlers answer typing and clicks by
 * rebuilding the example file name and enabling what the current radios and check boxes call for;
 * they read the controls, not the members. OK runs the exchange the other way and, if it succeeds,
 * writes everything back. The type and LUT combos stay outside the exchange and are read directly.
 */
#include "images/export/imagesexportsetupdlg.h"

#include "controls/widgets/flatbutton.h"
#include "images/dialoglabel.h"
#include "images/lutsdlg.h"
#include "images/imagesstrings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr UINT IDB_LUT_EDIT = 132;
constexpr int kKernels[] = {3, 5, 7};
constexpr int kMinWidth = 1;
constexpr int kMaxWidth = 9;
// A single digit, so that the zeros added by the width show in the example: width 3 gives 003.
constexpr int kExampleNumber = 3;
// Positions of the name radios in their group, not FileNameChoice values: position 0 stands for
// OriginalName, which is 1, and position 1 for Numbered, which is 0.
constexpr int kOriginalRadio = 0;
constexpr int kFormatRadio = 1;
constexpr int kTextRadio = 2;
constexpr int kColourBits = 24;
constexpr int kGreyBits = 8;
// The settings keep file-name values per object type; this dialog reads and writes those of an
// image only.
constexpr int kImageType = ImagesExportSettings::ImageType;

// qobject_cast gives null for a null pointer and for a widget that is not a button, so both count
// as not checked.
bool isChecked(QWidget *control)
{
    auto *button = qobject_cast<QAbstractButton *>(control);
    return button && button->isChecked();
}

// Keeps the digit count within 1 to 9: 0 becomes 1 and 12 becomes 9. UpdateExample and OnOK both
// use it, so the example shows the width that gets stored.
int limitedWidth(int width)
{
    return std::clamp(width, kMinWidth, kMaxWidth);
}

} // namespace

const ui::DialogTemplate &CImagesExportSetupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    constexpr UINT edit = tab | WS_BORDER | ES_AUTOHSCROLL;
    // The order of the rows matters. WS_GROUP opens a group that lasts until the next WS_GROUP, so
    // the three name radios form one group, closed by the prefix edit, in the order of
    // kOriginalRadio, kFormatRadio and kTextRadio; reordering them would change what m_nameRadio
    // means. SS_NOPREFIX lets an & typed into a name show in the example instead of marking a
    // shortcut letter.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Images Export Setup"),
        260,
        232,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("Filename"), 7, 4, 246, 86, 0},
            {IDC_ORIGINAL, K::Radio, CString("origi&nal"), 14, 16, 44, 10, tab | WS_GROUP},
            {IDC_FORMAT, K::Radio, CString("form&at"), 14, 30, 36, 10, 0},
            {IDC_TEXT, K::Radio, CString("te&xt"), 14, 74, 34, 10, 0},
            {kLabel, K::Static, CString("&pre"), 52, 31, 14, 8, SS_LEFT},
            {IDC_PREFIX, K::Edit, CString(), 67, 29, 42, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("+ &no-width"), 112, 31, 38, 8, SS_LEFT},
            {IDC_WIDTH, K::Edit, CString(), 151, 29, 16, 12, edit | ES_NUMBER},
            {kLabel, K::Static, CString("+ p&ost"), 170, 31, 24, 8, SS_LEFT},
            {IDC_SUFFIX, K::Edit, CString(), 195, 29, 50, 12, edit},
            {kLabel, K::Static, CString("+ e&xt"), 112, 46, 24, 8, SS_LEFT},
            {kLabel, K::Static, CString("."), 138, 46, 6, 8, SS_LEFT},
            {IDC_EXTENSION, K::Edit, CString(), 145, 44, 40, 12, edit},
            {kLabel, K::Static, CString("eg."), 52, 60, 14, 8, SS_LEFT},
            {IDC_EXAMPLE, K::Static, CString("filename"), 67, 60, 178, 8, SS_LEFT | SS_NOPREFIX},
            {IDC_TEMPLATE, K::Edit, CString(), 52, 73, 193, 12, edit},
            {kLabel, K::Static, CString("T&ype:"), 7, 98, 24, 8, SS_LEFT},
            {IDC_TYPE, K::ComboList, CString(), 34, 96, 100, 100, tab | WS_GROUP},
            {kLabel, K::Static, CString("Color:"), 142, 98, 24, 8, SS_LEFT},
            {IDC_BITS_24, K::Radio, CString("&24-bit"), 168, 97, 38, 10, tab | WS_GROUP},
            {IDC_BITS_8, K::Radio, CString("&8-bit"), 210, 97, 38, 10, 0},
            {kLabel, K::Static, CString("Size:"), 7, 114, 24, 8, SS_LEFT},
            {IDC_SAME_SIZE, K::Radio, CString("&Same size"), 34, 113, 60, 10, tab | WS_GROUP},
            {IDC_TO_SIZE, K::Radio, CString("&To Size (width x height):"), 34, 127, 96, 10, 0},
            {IDC_SIZE_X, K::Edit, CString(), 134, 126, 30, 12, edit | ES_NUMBER | WS_GROUP},
            {kLabel, K::Static, CString("x"), 167, 128, 6, 8, SS_LEFT},
            {IDC_SIZE_Y, K::Edit, CString(), 175, 126, 30, 12, edit | ES_NUMBER},
            {kLabel, K::Static, CString("pixels"), 209, 128, 30, 8, SS_LEFT},
            {kLabel, K::Static, CString("&DPI:"), 7, 146, 24, 8, SS_LEFT},
            {IDC_DPI, K::Edit, CString(), 34, 144, 30, 12, edit},
            {IDC_TRANSPARENCY, K::CheckBox, CString("Color t&ransparency"), 90, 145, 80, 10, tab},
            {IDC_TRANSPARENCY_COLOUR, K::PushButton, CString(), 174, 143, 30, 14, tab},
            {kLabel, K::GroupBox, CString("Apply &LUT"), 7, 160, 246, 28, 0},
            {IDC_LUT, K::ComboList, CString(), 14, 171, 204, 100, tab | WS_GROUP},
            {IDC_LUTS, K::PushButton, CString(), 224, 170, 20, 14, tab},
            {IDC_SHARPEN, K::CheckBox, CString("S&harpen"), 7, 195, 46, 10, tab | WS_GROUP},
            {kLabel, K::Static, CString("&Kernel"), 58, 196, 24, 8, SS_LEFT},
            {IDC_KERNEL, K::Custom, CString(), 84, 194, 26, 12, tab, CString("jzbMenuListCtl")},
            {kLabel, K::Static, CString("Stren&gth"), 118, 196, 32, 8, SS_LEFT},
            {IDC_STRENGTH, K::Edit, CString(), 152, 194, 30, 12, edit | ES_NUMBER},
            {IDOK, K::DefPushButton, CString("OK"), 146, 212, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 203, 212, 50, 14, tab},
        }};
    return tpl;
}

// Only binds the settings and connects the handlers; the values are read in OnInitDialog.
// m_settings refers to the process-wide object, so a write through it is seen by its other users
// at once.
CImagesExportSetupDlg::CImagesExportSetupDlg(CTheDocument *, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_settings(ImagesExportSettings::Get())
{
    for (const UINT id : {IDC_PREFIX, IDC_TEMPLATE, IDC_WIDTH, IDC_SUFFIX, IDC_EXTENSION})
        OnEnChange(id, [this] { UpdateExample(); });
    for (const UINT id : {IDC_ORIGINAL, IDC_FORMAT, IDC_TEXT})
        OnBnClicked(id, [this] { OnNameChoice(); });
    // One handler serves all four because EnableOptions works out every dependent state anew. Both
    // size radios are connected, since a click on either changes whether the size edits apply.
    for (const UINT id : {IDC_SAME_SIZE, IDC_TO_SIZE, IDC_SHARPEN, IDC_TRANSPARENCY})
        OnBnClicked(id, [this] { EnableOptions(); });
    OnBnClicked(IDC_LUTS, [this] { OnLuts(); });
}

// A stored choice that is neither TextTemplate nor Numbered shows as the original name.
int CImagesExportSetupDlg::radioOfChoice(int choice)
{
    switch (choice) {
    case ImagesExportSettings::TextTemplate:
        return kTextRadio;
    case ImagesExportSettings::Numbered:
        return kFormatRadio;
    default:
        return kOriginalRadio;
    }
}

// Undoes radioOfChoice for positions 0 to 2: Numbered (0) becomes radio 1 and comes back as 0. Any
// other position gives Numbered.
int CImagesExportSetupDlg::choiceOfRadio(int radio)
{
    switch (radio) {
    case kTextRadio:
        return ImagesExportSettings::TextTemplate;
    case kOriginalRadio:
        return ImagesExportSettings::OriginalName;
    default:
        return ImagesExportSettings::Numbered;
    }
}

// The order is fixed: members first, then the base class call, then the enabling and the example.
// The last steps read radios, check boxes and edits, so before the base call they would work from
// controls that do not yet show the settings.
bool CImagesExportSetupDlg::OnInitDialog()
{
    {
        // The kernel list takes its place before it is filled.
        ui::DataExchange dx(this, false);
        ui::DDX_Control(dx, IDC_KERNEL, m_kernels);
    }
    for (const int kernel : kKernels) {
        CString text;
        text.Format(u"%d", kernel);
        // The item carries the kernel size itself, so m_kernel holds 5 for the middle entry, not
        // its index.
        m_kernels.AddItem(MenuListInt(kernel), text);
    }
    m_width = m_settings.FilenameWidth;
    m_nameRadio = radioOfChoice(m_settings.GetFileNameChoice(kImageType));
    m_prefix = m_settings.GetFilenamePre(kImageType);
    m_suffix = m_settings.GetFilenamePost(kImageType);
    m_template = m_settings.GetFilenameText(kImageType);
    m_extension = m_settings.FilenameExt;

    auto *types = qobject_cast<QComboBox *>(GetDlgItem(IDC_TYPE));
    int selected = 0;
    for (int i = 0; i < ImagesExportSettings::FileTypeCount; ++i) {
        const ExportFileType &row = ImagesExportSettings::GetFileType(i);
        // The type code travels as item data and OnOK reads it back, so the settings do not depend
        // on the order of the rows.
        types->addItem(QString::fromUtf16(row.Name), row.Type);
        // A type of 3 selects row 2, TIFF. Without a match the selection stays on row 0.
        if (row.Type == m_settings.Type && selected == 0)
            selected = i;
    }
    types->setCurrentIndex(selected);

    // Anything other than 24 shows as 8-bit.
    m_bitsRadio = m_settings.Bits != kColourBits ? 1 : 0;
    m_sizeRadio = m_settings.SameSize ? 0 : 1;
    m_sizeX = m_settings.SizeX;
    m_sizeY = m_settings.SizeY;
    m_dpi = m_settings.DPI;
    m_sharpen = m_settings.Sharpen.On ? 1 : 0;
    m_kernel = m_settings.Sharpen.Kernel;
    m_strength = m_settings.Sharpen.Strength;
    m_transparency = m_settings.TransparencyUse ? 1 : 0;
    m_transparencyColour = COLORREF(m_settings.TransparencyColor);

    // Prefix, suffix and extension are lower case as they are typed.
    for (const UINT id : {IDC_PREFIX, IDC_SUFFIX, IDC_EXTENSION}) {
        auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(id));
        // textEdited is sent for the user's edits and not for setText, so the correction below
        // does not start this handler again. It also means that a loaded value keeps its case
        // until it is edited.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const QString lower = text.toLower();
            if (lower != text) {
                // setText moves the cursor to the end, which would disturb typing in the middle of
                // a word, so the position is saved and put back.
                const int cursor = edit->cursorPosition();
                edit->setText(lower);
                edit->setCursorPosition(cursor);
            }
        });
    }
    if (auto *luts = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_LUTS)))
        luts->setIcon(FlatButton::KeyedIcon(IDB_LUT_EDIT));
    FillLutCombo(m_settings.LUT);
    const bool result = ui::Dialog::OnInitDialog();
    EnableNameControls();
    UpdateExample();
    EnableOptions();
    return result;
}

// Runs in both directions, as dx says: members to controls when the dialog is filled, controls to
// members under UpdateData(true) in OnOK.
void CImagesExportSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_ORIGINAL, m_nameRadio);
    ui::DDX_Text(dx, IDC_TEMPLATE, m_template);
    ui::DDX_Text(dx, IDC_PREFIX, m_prefix);
    ui::DDX_Text(dx, IDC_SUFFIX, m_suffix);
    ui::DDX_Text(dx, IDC_EXTENSION, m_extension);
    ui::DDX_Radio(dx, IDC_BITS_24, m_bitsRadio);
    ui::DDX_Radio(dx, IDC_SAME_SIZE, m_sizeRadio);
    ui::DDX_Text(dx, IDC_SIZE_X, m_sizeX);
    ui::DDX_Text(dx, IDC_SIZE_Y, m_sizeY);
    ui::DDX_Text(dx, IDC_DPI, m_dpi);
    DDX_MenuListSel(dx, IDC_KERNEL, m_kernel);
    ui::DDX_Check(dx, IDC_SHARPEN, m_sharpen);
    ui::DDX_Text(dx, IDC_STRENGTH, m_strength);
    ui::DDX_Check(dx, IDC_TRANSPARENCY, m_transparency);
    ui::DDX_Text(dx, IDC_WIDTH, m_width);
    ui::DDX_Text(dx, IDC_EXAMPLE, m_example);
    DDX_ColourPicker(dx, IDC_TRANSPARENCY_COLOUR, m_colourPicker, m_transparencyColour);
}

// Rebuilds the combo and m_lutIds together, because selectedLut relies on combo item n, from 1 up,
// being m_lutIds[n - 1]. Item 0 stands for no LUT and has no id. An empty or unknown id leaves
// item 0 selected.
void CImagesExportSetupDlg::FillLutCombo(const CString &id)
{
    auto *list = qobject_cast<QComboBox *>(GetDlgItem(IDC_LUT));
    list->setUpdatesEnabled(false);
    list->clear();
    m_lutIds.clear();
    list->addItem(ImagesString(kNoneText).qstring());
    int selected = 0;
    for (const LUTEntry &entry : m_settings.LutList.Entries()) {
        list->addItem(entry.Name.qstring());
        m_lutIds.push_back(entry.Id);
        // The id has just been added, so the size of m_lutIds is this entry's combo index: 2 for
        // the second LUT. Testing for 0 lets the first of several equal ids win.
        if (selected == 0 && !id.IsEmpty() && entry.Id == id)
            selected = int(m_lutIds.size());
    }
    list->setCurrentIndex(selected);
    list->setUpdatesEnabled(true);
}

// Item 0, and the index -1 of a combo without a selection, both give an empty id, which the
// settings take as no LUT.
CString CImagesExportSetupDlg::selectedLut() const
{
    const auto *list = qobject_cast<QComboBox *>(GetDlgItem(IDC_LUT));
    const int index = list->currentIndex();
    return index > 0 && size_t(index) <= m_lutIds.size() ? m_lutIds[size_t(index - 1)] : CString();
}

// Asks the radios themselves, because m_nameRadio changes only in a data exchange and is out of
// date after a click. The extension edit is left alone, since the extension applies to each
// choice.
void CImagesExportSetupDlg::EnableNameControls()
{
    const int radio = isChecked(GetDlgItem(IDC_TEXT))     ? kTextRadio
                      : isChecked(GetDlgItem(IDC_FORMAT)) ? kFormatRadio
                                                          : kOriginalRadio;
    for (const UINT id : {IDC_PREFIX, IDC_SUFFIX, IDC_WIDTH})
        GetDlgItem(id)->setEnabled(radio == kFormatRadio);
    GetDlgItem(IDC_TEMPLATE)->setEnabled(radio == kTextRadio);
    GetDlgItem(IDC_EXAMPLE)->setEnabled(radio != kOriginalRadio);
}

// Joins prefix, number or template, suffix, a dot and extension. With prefix "img", width 3,
// suffix "_a" and extension "jpg" the result is "img003_a.jpg". For the original name the numbered
// form is still built, but EnableNameControls shows it disabled.
void CImagesExportSetupDlg::UpdateExample()
{
    // The edits as they stand, without the integer check (which would speak at every keystroke).
    const auto text = [this](UINT id) { return GetDlgItemText(id); };
    CString example = text(IDC_PREFIX);
    if (isChecked(GetDlgItem(IDC_TEXT))) {
        example += text(IDC_TEMPLATE);
    } else {
        // toInt gives 0 for an empty edit, which limitedWidth raises to 1, so there is an example
        // even while the width is being retyped.
        const int width = limitedWidth(text(IDC_WIDTH).qstring().toInt());
        example += CString(QString::asprintf("%.*d", width, kExampleNumber));
    }
    example += text(IDC_SUFFIX) + u"." + text(IDC_EXTENSION);
    // The member is kept in step because DoDataExchange transfers it too; a stale one would
    // replace the example at the next exchange towards the controls.
    m_example = example;
    SetDlgItemText(IDC_EXAMPLE, m_example);
}

// Disabling leaves a field's content in place, so a size or strength survives switching its option
// off and on, and OnOK stores it either way.
void CImagesExportSetupDlg::EnableOptions()
{
    const bool toSize = isChecked(GetDlgItem(IDC_TO_SIZE));
    const bool sharpen = isChecked(GetDlgItem(IDC_SHARPEN));
    GetDlgItem(IDC_SIZE_X)->setEnabled(toSize);
    GetDlgItem(IDC_SIZE_Y)->setEnabled(toSize);
    GetDlgItem(IDC_KERNEL)->setEnabled(sharpen);
    GetDlgItem(IDC_STRENGTH)->setEnabled(sharpen);
    GetDlgItem(IDC_TRANSPARENCY_COLOUR)->setEnabled(isChecked(GetDlgItem(IDC_TRANSPARENCY)));
}

void CImagesExportSetupDlg::OnNameChoice()
{
    EnableNameControls();
    UpdateExample();
}

// After OK the combo is refilled, as its names and m_lutIds are copies of the list the editor
// worked on. The new choice stays in the combo until OnOK writes it to the settings.
void CImagesExportSetupDlg::OnLuts()
{
    CLUTsDlg editor(m_settings.LutList, true, selectedLut(), this);
    if (editor.DoModal() == IDOK)
        FillLutCombo(editor.GetResultId());
}

void CImagesExportSetupDlg::OnOK()
{
    // Every field is checked before anything is written: a failing one leaves the settings as they
    // were and the dialog open.
    if (!UpdateData(true))
        return;
    // A typed 12 passes the exchange and is stored as 9.
    m_settings.FilenameWidth = limitedWidth(m_width);
    m_settings.SetFileNameChoice(kImageType, choiceOfRadio(m_nameRadio));
    m_settings.SetFilenamePre(kImageType, m_prefix);
    m_settings.SetFilenamePost(kImageType, m_suffix);
    m_settings.SetFilenameText(kImageType, m_template);
    m_settings.FilenameExt = m_extension;
    const auto *types = qobject_cast<QComboBox *>(GetDlgItem(IDC_TYPE));
    m_settings.Type = types->currentData().toInt();
    m_settings.Bits = m_bitsRadio == 1 ? kGreyBits : kColourBits;
    m_settings.SameSize = m_sizeRadio == 0;
    m_settings.SizeX = m_sizeX;
    m_settings.SizeY = m_sizeY;
    m_settings.DPI = m_dpi;
    m_settings.LUT = selectedLut();
    m_settings.Sharpen = {m_sharpen != 0, SHORT(m_kernel), SHORT(m_strength)};
    m_settings.TransparencyUse = m_transparency != 0;
    m_settings.TransparencyColor = int(m_transparencyColour);
    EndDialog(IDOK);
}
