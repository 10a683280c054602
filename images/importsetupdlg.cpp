/*
 * Shows the import setup dialogs and carries their values between a settings object and the
 * controls. The base class holds references into the settings; OnInitDialog copies them into plain
 * members, which DoDataExchange moves to and from the controls. OnOK reads the controls back,
 * writes through the references, lets the derived class add its own values in SaveOwn, and closes.
 * Until then the settings keep their values, except for the LUT list, which the LUT editor is
 * given directly.
 */
#include "images/importsetupdlg.h"

#include "controls/widgets/flatbutton.h"
#include "images/dialoglabel.h"
#include "images/lutsdlg.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

constexpr UINT IDB_LUT_EDIT = 132;
constexpr int kKernels[] = {3, 5, 7};
// Rotate counts quarter turns, so valid values are 0 to 3.
constexpr int kQuarterTurns = 4;
const CString kNoLut(u"[none]"); // the LUT list's first item

constexpr int kDialogWidth = 258;
// The lowest common row, the strength field, ends 93 units below the top, which leaves a gap of 7
// before whatever follows.
constexpr int kCommonHeight = 100; // of the rows both dialogs have, in dialog units
constexpr int kButtonsHeight = 24;

// Answers false for a null widget or one that is not a button, so callers need no check of their
// own.
bool isChecked(QWidget *control)
{
    auto *button = qobject_cast<QAbstractButton *>(control);
    return button && button->isChecked();
}

// OK and Cancel at the bottom right of a dialog `width` by `height`.
std::vector<ui::ControlRow> buttonRows(int width, int height)
{
    using K = ui::ControlKind;
    // The buttons are 14 high, so 21 up from the bottom leaves a margin of 7. In a dialog 258
    // wide, OK spans 143 to 193 and Cancel 201 to 251, again 7 from the edge.
    const int y = height - 21;
    return {
        {IDOK, K::DefPushButton, CString("OK"), width - 115, y, 50, 14, WS_TABSTOP | WS_GROUP},
        {IDCANCEL, K::PushButton, CString("Cancel"), width - 57, y, 50, 14, WS_TABSTOP},
    };
}

// The button rows go after the caller's rows and are placed from the bottom, so `height` must
// include kButtonsHeight for them.
ui::DialogTemplate makeTemplate(UINT id, const char16_t *caption, std::vector<ui::ControlRow> rows, int height)
{
    for (ui::ControlRow &row : buttonRows(kDialogWidth, height))
        rows.push_back(row);
    return ui::DialogTemplate{id,   CString(caption), kDialogWidth, height, CString("MS Shell Dlg"), 8, false,
                              true, std::move(rows)};
}

} // namespace

// ---- CImagesImportSetupDlg ----

CImagesImportSetupDlg::CImagesImportSetupDlg(const ui::DialogTemplate &tpl, const Values &values, QWidget *parent)
    : ui::Dialog(&tpl, parent), m_values(values)
{
    // The handlers capture this and read the controls only when clicked, so they can be registered
    // before the controls are set up.
    OnBnClicked(IDC_SHARPEN, [this] { enableSharpen(); });
    OnBnClicked(IDC_LUT_EDIT, [this] { editLuts(); });
}

std::vector<ui::ControlRow> CImagesImportSetupDlg::CommonRows(int top, int width)
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    const int inner = width - 14;
    // The radios must stand in the order 0, 90, 180, 270, because m_rotate is the position within
    // the group and is stored as the number of quarter turns. Their ids do not follow that order:
    // 180 has 1625 and 270 has 1624. WS_GROUP on the first radio opens the group, and the next
    // WS_GROUP, on the Vertical box, ends it.
    return {
        {kLabel, K::GroupBox, CString("Rotate"), 7, top, inner, 26, 0},
        {IDC_ROTATE_0, K::Radio, CString(u"&0\u00B0"), 16, top + 11, 36, 10, tab | WS_GROUP},
        {IDC_ROTATE_90, K::Radio, CString(u"&90\u00B0"), 60, top + 11, 36, 10, 0},
        {IDC_ROTATE_180, K::Radio, CString(u"&180\u00B0"), 104, top + 11, 40, 10, 0},
        {IDC_ROTATE_270, K::Radio, CString(u"2&70\u00B0"), 152, top + 11, 40, 10, 0},
        {kLabel, K::Static, CString("Mirror:"), 16, top + 33, 30, 8, SS_LEFT},
        {IDC_FLIP_VERTICAL, K::CheckBox, CString("&Vertical"), 60, top + 32, 50, 10, tab | WS_GROUP},
        {IDC_FLIP_HORIZONTAL, K::CheckBox, CString("&Horizontal"), 116, top + 32, 56, 10, tab},
        {kLabel, K::GroupBox, CString("Apply &LUT"), 7, top + 46, inner, 28, 0},
        {IDC_LUT, K::ComboList, CString(), 16, top + 57, inner - 40, 100, tab | WS_GROUP},
        {IDC_LUT_EDIT, K::PushButton, CString(), inner - 18, top + 56, 20, 14, tab},
        {IDC_SHARPEN, K::CheckBox, CString("&Sharpen"), 16, top + 82, 46, 10, tab | WS_GROUP},
        {kLabel, K::Static, CString("&Kernel"), 68, top + 83, 24, 8, SS_LEFT},
        {IDC_KERNEL, K::Custom, CString(), 94, top + 81, 26, 12, tab, CString("jzbMenuListCtl")},
        {kLabel, K::Static, CString("S&trength"), 132, top + 83, 32, 8, SS_LEFT},
        {IDC_STRENGTH, K::Edit, CString(), 166, top + 81, 30, 12, tab | WS_BORDER | ES_NUMBER},
    };
}

bool CImagesImportSetupDlg::OnInitDialog()
{
    // The members are filled before the base OnInitDialog runs, so that they hold the settings
    // when DoDataExchange carries them to the controls.
    m_rotate = m_values.Rotate;
    m_flipVertical = m_values.FlipVertical ? 1 : 0;
    m_flipHorizontal = m_values.FlipHorizontal ? 1 : 0;
    m_sharpen = m_values.Sharpen.On ? 1 : 0;
    m_kernel = m_values.Sharpen.Kernel;
    m_strength = m_values.Sharpen.Strength;
    {
        // The kernel list takes its place before it is filled.
        ui::DataExchange dx(this, false);
        ui::DDX_Control(dx, IDC_KERNEL, m_kernels);
    }
    // Each item carries the kernel size itself as its value, so m_kernel holds 3, 5 or 7 and not a
    // list index. The items have to exist before m_kernel can be selected among them.
    for (const int kernel : kKernels) {
        CString text;
        text.Format(u"%d", kernel);
        m_kernels.AddItem(MenuListInt(kernel), text);
    }
    if (auto *edit = qobject_cast<QAbstractButton *>(GetDlgItem(IDC_LUT_EDIT)))
        edit->setIcon(FlatButton::KeyedIcon(IDB_LUT_EDIT));
    fillLuts(m_values.LUT);
    const bool result = ui::Dialog::OnInitDialog();
    // Comes after the base call because it reads the check box, not m_sharpen.
    enableSharpen();
    return result;
}

void CImagesImportSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    // Only the first radio of the group is named; the exchanged value is the index of the checked
    // one.
    ui::DDX_Radio(dx, IDC_ROTATE_0, m_rotate);
    ui::DDX_Check(dx, IDC_FLIP_VERTICAL, m_flipVertical);
    ui::DDX_Check(dx, IDC_FLIP_HORIZONTAL, m_flipHorizontal);
    ui::DDX_Check(dx, IDC_SHARPEN, m_sharpen);
    DDX_MenuListSel(dx, IDC_KERNEL, m_kernel);
    ui::DDX_Text(dx, IDC_STRENGTH, m_strength);
}

void CImagesImportSetupDlg::OnOK()
{
    // When the exchange fails the dialog stays open and no setting has been written.
    if (!UpdateData(true))
        return;
    // An index outside 0 to 3, such as -1 for no checked radio, is stored as no turn.
    m_values.Rotate = m_rotate >= 0 && m_rotate < kQuarterTurns ? m_rotate : 0;
    m_values.FlipVertical = m_flipVertical != 0;
    m_values.FlipHorizontal = m_flipHorizontal != 0;
    m_values.LUT = selectedLut();
    m_values.Sharpen = {m_sharpen != 0, SHORT(m_kernel), SHORT(m_strength)};
    // Runs after UpdateData has succeeded, so the derived class finds its members already
    // refreshed from the controls.
    SaveOwn();
    EndDialog(IDOK);
}

void CImagesImportSetupDlg::fillLuts(const CString &id)
{
    auto *list = qobject_cast<QComboBox *>(GetDlgItem(IDC_LUT));
    if (!list)
        return;
    // Holds back repainting while the list is emptied and refilled.
    list->setUpdatesEnabled(false);
    list->clear();
    m_lutIds.clear();
    list->addItem(kNoLut.qstring());
    int selected = 0;
    for (const LUTEntry &entry : m_values.LutList.Entries()) {
        list->addItem(entry.Name.qstring());
        m_lutIds.push_back(entry.Id);
        // The id is pushed first, so the count of ids equals the entry's list index, "[none]"
        // being item 0: the second entry gives 2. The test for 0 makes the first match win; an
        // empty or unknown id leaves "[none]" selected.
        if (selected == 0 && !id.IsEmpty() && entry.Id == id)
            selected = int(m_lutIds.size());
    }
    list->setUpdatesEnabled(true);
    list->setCurrentIndex(selected);
}

CString CImagesImportSetupDlg::selectedLut() const
{
    const auto *list = qobject_cast<QComboBox *>(GetDlgItem(IDC_LUT));
    const int index = list ? list->currentIndex() : 0;
    // Reverses the numbering of fillLuts: list index 2 is m_lutIds[1]. Index 0 for "[none]" and -1
    // for no selection both give an empty id.
    return index > 0 && size_t(index) <= m_lutIds.size() ? m_lutIds[size_t(index - 1)] : CString();
}

void CImagesImportSetupDlg::editLuts()
{
    // The editor gets the settings' own list and the entry selected in the control now, which may
    // differ from the stored id.
    CLUTsDlg editor(m_values.LutList, false, selectedLut(), this);
    // The list is rebuilt from the edited entries with the editor's result selected. That id
    // reaches the settings only in OnOK, so cancelling this dialog keeps the old one.
    if (editor.DoModal() == IDOK)
        fillLuts(editor.GetResultId());
}

void CImagesImportSetupDlg::enableSharpen()
{
    // Reads the control because m_sharpen is not updated by a click, only by the next data
    // exchange.
    const bool on = isChecked(GetDlgItem(IDC_SHARPEN));
    for (UINT id : {IDC_KERNEL, IDC_STRENGTH})
        GetDlgItem(id)->setEnabled(on);
}

// ---- CImagesFromDiskSetupDlg ----

const ui::DialogTemplate &CImagesFromDiskSetupDlg::Template()
{
    using K = ui::ControlKind;
    // Built once and then shared; being static, it outlives each dialog that is given its address.
    static const ui::DialogTemplate tpl = [] {
        constexpr int top = 7 + kCommonHeight;
        std::vector<ui::ControlRow> rows = CommonRows(7, kDialogWidth);
        const std::vector<ui::ControlRow> own = {
            {IDC_REFERENCE, K::CheckBox,
             CString("Import preview only, when printing or exporting access &original file"), 16, top,
             kDialogWidth - 23, 10, WS_TABSTOP | WS_GROUP},
            {IDC_KEEP_PATH, K::Radio, CString("&Remember the actual path of each image"), 28, top + 14, 190, 10,
             WS_TABSTOP | WS_GROUP},
            {IDC_DISCARD_PATH, K::Radio, CString("&Discard the path and search for images when required"), 28, top + 26,
             196, 10, 0},
            {IDC_SEARCH_NOTE, K::Static, CString("(set the search path(s) for images in kqAdmin or Options)"), 40,
             top + 38, 186, 8, SS_LEFT},
        };
        rows.insert(rows.end(), own.begin(), own.end());
        // The dialog's own rows start at 107, and the height is 107 + 50 + 24 = 181. The buttons
        // then stand at 160, 7 below the search note, which ends at 153.
        return makeTemplate(IDD, u"Images From Disk Setup", std::move(rows), top + 50 + kButtonsHeight);
    }();
    return tpl;
}

// The braces bind references to the members of `settings`, which therefore must outlive the
// dialog.
CImagesFromDiskSetupDlg::CImagesFromDiskSetupDlg(ImagesFromDiskSettings &settings, bool databaseJob, QWidget *parent)
    : CImagesImportSetupDlg(Template(),
                            {settings.Rotate, settings.FlipVertical, settings.FlipHorizontal, settings.LUT,
                             settings.LutList, settings.Sharpen},
                            parent),
      m_settings(settings), m_databaseJob(databaseJob)
{
    OnBnClicked(IDC_REFERENCE, [this] { enablePaths(); });
}

bool CImagesFromDiskSetupDlg::OnInitDialog()
{
    // A database job shows the box checked whatever the setting says. Both members are set before
    // the base call, which starts the work on the controls.
    m_reference = m_databaseJob || m_settings.Reference ? 1 : 0;
    m_path = m_settings.KeepPath ? 0 : 1;
    const bool result = CImagesImportSetupDlg::OnInitDialog();
    // The box is locked for a database job, so its forced state cannot be changed by the user.
    GetDlgItem(IDC_REFERENCE)->setEnabled(!m_databaseJob);
    // Needs the check box in its final state, hence after the base call.
    enablePaths();
    return result;
}

void CImagesFromDiskSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    // The common values are exchanged first, then the two that only this dialog has.
    CImagesImportSetupDlg::DoDataExchange(dx);
    ui::DDX_Check(dx, IDC_REFERENCE, m_reference);
    ui::DDX_Radio(dx, IDC_KEEP_PATH, m_path);
}

void CImagesFromDiskSetupDlg::SaveOwn()
{
    // For a database job the check mark was forced, so the stored choice is left alone for other
    // jobs. KeepPath is saved either way.
    if (!m_databaseJob)
        m_settings.Reference = m_reference != 0;
    m_settings.KeepPath = m_path == 0;
}

void CImagesFromDiskSetupDlg::enablePaths()
{
    // The path choice has a meaning only when the original is referenced, so both radios and the
    // note follow the box. Disabling them does not change which radio is checked, and SaveOwn
    // still stores it.
    const bool reference = isChecked(GetDlgItem(IDC_REFERENCE));
    for (UINT id : {IDC_KEEP_PATH, IDC_DISCARD_PATH, IDC_SEARCH_NOTE})
        GetDlgItem(id)->setEnabled(reference);
}

// ---- CImagesFromHotSetupDlg ----

const ui::DialogTemplate &CImagesFromHotSetupDlg::Template()
{
    // Only the common rows are shown: 7 + 100 + 24 gives a height of 131, with the buttons at 110.
    static const ui::DialogTemplate tpl = makeTemplate(IDD, u"Images From Hot Source Setup",
                                                       CommonRows(7, kDialogWidth), 7 + kCommonHeight + kButtonsHeight);
    return tpl;
}

// SaveOwn is not overridden, so OK writes just the common values and leaves OnClipboard and
// OnVorrel as they are. `settings` must outlive the dialog here too.
CImagesFromHotSetupDlg::CImagesFromHotSetupDlg(ImagesFromHotSettings &settings, QWidget *parent)
    : CImagesImportSetupDlg(Template(),
                            {settings.Rotate, settings.FlipVertical, settings.FlipHorizontal, settings.LUT,
                             settings.LutList, settings.Sharpen},
                            parent)
{
}
