/*
 * Lets the user adjust the crop, rotation and colour of the selected images through ten value
 * edits, and manage the view sets that crops belong to. A selection event sets the mode: one image
 * shows its own values, several show neutral values that act as changes to baselines kept in
 * m_originals. A changed edit reaches edited(), which re-reads its whole group and writes it to
 * the document. Two flags break the loops: m_filling keeps values set by code from being written,
 * and m_applying keeps the bar's own writes from refilling the edits.
 */
#include "images/imagecorrectdlg.h"

#include "controls/widgets/flatbutton.h"
#include "controls/widgets/menulist.h"
#include "controls/options/options.h"
#include "controls/widgets/sliderbutton.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "images/imagesstrings.h"
#include "images/percentsliderbutton.h"
#include "model/images/newimagesettings.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/prompter.h"
#include "platform/ui/dialogs/spinbutton.h"
#include "platform/ui/window/winapp.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

// Crop/scale limits, in percent of the picture.
constexpr int kSizeMin = 15;
constexpr int kSizeMax = 500;
constexpr int kSizeDefault = 100;
constexpr int kOffsetLimit = 150;
constexpr double kPercentPerUnit = 100.0;
// The document keeps crops as fractions while the edits show percent, so the same limits exist
// twice: 15 to 500 percent is 0.15 to 5.0, and an offset of 150 percent is 1.5.
constexpr double kScaleMin = kSizeMin / kPercentPerUnit;
constexpr double kScaleMax = kSizeMax / kPercentPerUnit;
constexpr double kOffsetMax = kOffsetLimit / kPercentPerUnit;
// The image's rotation is this many tenths of a degree per rotation step, the other way round.
constexpr int kTenthsPerStep = -5;
// 179 steps of 5 tenths are 895 tenths, so the edit reaches 89.5 degrees either way and stops
// short of a quarter turn.
constexpr int kRotationStepLimit = 179;
// Channel steps.
constexpr int kBalanceLimit = 40;
constexpr int kContrastLimit = 20;
constexpr int kSaturationMin = -20;
constexpr int kSaturationMax = 40;
// Request codes of ImageSetRequestEvent.
constexpr int kSetAll = 0;
constexpr int kSetRest = 1;
constexpr int kSetNext = 3;
// Bitmaps of the small buttons and their transparent colour.
constexpr int kMenuBitmap = 158;
constexpr int kResetBitmap = 159;
// Below this the fraction of a shown value counts as the noise of a binary fraction.
constexpr double kNoise = 1e-9;

// Hundredths, half away from zero.
double roundHundredths(double value)
{
    return std::round(value * kPercentPerUnit) / kPercentPerUnit;
}

// value x 100 truncated toward zero, ignoring the last bits of the binary fraction (0.29 shows 29).
int percentOf(double value)
{
    const double scaled = value * kPercentPerUnit;
    // The noise is added away from zero, so that both signs behave alike: 0.29 x 100 may come out
    // as 28.999999999999996 and still gives 29, and -0.29 gives -29. A real fraction is still cut
    // off, so 0.296 also gives 29.
    return int(std::trunc(scaled + (scaled < 0 ? -kNoise : kNoise)));
}

bool cropValid(const CImageCropScale &crop)
{
    // The limits themselves are allowed. The values are fractions in document units, not the
    // percents shown in the edits.
    return crop.scale >= kScaleMin && crop.scale <= kScaleMax && std::abs(crop.x) <= kOffsetMax &&
           std::abs(crop.y) <= kOffsetMax;
}

CImageCropScale plainCrop(double x, double y, double scale)
{
    // Takes fractions, with y in the document's direction. The aspect is switched off with a 1:1
    // ratio, so a crop written from this bar carries no aspect setting over from the image's
    // former crop.
    CImageCropScale crop;
    crop.x = x;
    crop.y = y;
    crop.scale = scale;
    crop.aspect = false;
    crop.aspectX = 1;
    crop.aspectY = 1;
    return crop;
}

// The letter keys that move the focus, with their edits.
UINT editOfKey(UINT vk)
{
    // Virtual key codes of letters equal their capital ASCII codes, which is why character
    // constants work here. Zero means that the key moves no focus, and PreTranslateMessage then
    // passes it on.
    switch (vk) {
    case 'B':
        return CImageCorrectDlg::IDC_BLUE;
    case 'C':
        return CImageCorrectDlg::IDC_CONTRAST;
    case 'G':
        return CImageCorrectDlg::IDC_GREEN;
    case 'I':
        return CImageCorrectDlg::IDC_INTENSITY;
    case 'Q':
        return CImageCorrectDlg::IDC_ROTATION;
    case 'R':
        return CImageCorrectDlg::IDC_RED;
    case 'S':
    case 'W':
        return CImageCorrectDlg::IDC_SIZE;
    case 'U':
        return CImageCorrectDlg::IDC_SATURATION;
    case 'X':
        return CImageCorrectDlg::IDC_X_OFFSET;
    case 'Y':
        return CImageCorrectDlg::IDC_Y_OFFSET;
    default:
        return 0;
    }
}

// The keypad's channels 1..6.
constexpr UINT kChannelEdits[] = {CImageCorrectDlg::IDC_RED,      CImageCorrectDlg::IDC_GREEN,
                                  CImageCorrectDlg::IDC_BLUE,     CImageCorrectDlg::IDC_INTENSITY,
                                  CImageCorrectDlg::IDC_CONTRAST, CImageCorrectDlg::IDC_SATURATION};

// The focus commands of the "Adjust" menu, in menu order, with their edits, texts and keys.
struct FocusCommand {
    UINT command;
    UINT edit;
    const char *text;
    int key;
};
// This one table feeds the command handlers, the popup and the accelerators, so a new row appears
// in all three. The shortcut after the tab is only text and has to be kept in step with the key
// beside it.
const FocusCommand kFocusCommands[] = {
    {32800, CImageCorrectDlg::IDC_SIZE, "&Size\tCtrl+W", Qt::CTRL + Qt::Key_W},
    {32801, CImageCorrectDlg::IDC_X_OFFSET, "&X Offset\tCtrl+X", Qt::CTRL + Qt::Key_X},
    {32802, CImageCorrectDlg::IDC_Y_OFFSET, "&Y Offset\tCtrl+Y", Qt::CTRL + Qt::Key_Y},
    {32817, CImageCorrectDlg::IDC_ROTATION, "R&otation\tCtrl+Q", Qt::CTRL + Qt::Key_Q},
    {32803, CImageCorrectDlg::IDC_INTENSITY, "&Intensity\tCtrl+I", Qt::CTRL + Qt::Key_I},
    {32804, CImageCorrectDlg::IDC_CONTRAST, "&Contrast\tCtrl+C", Qt::CTRL + Qt::Key_C},
    {32816, CImageCorrectDlg::IDC_SATURATION, "Sat&uration\tCtrl+U", Qt::CTRL + Qt::Key_U},
    {32805, CImageCorrectDlg::IDC_RED, "&Red/Cyan\tCtrl+R", Qt::CTRL + Qt::Key_R},
    {32807, CImageCorrectDlg::IDC_GREEN, "&Green/Magenta\tCtrl+G", Qt::CTRL + Qt::Key_G},
    {32806, CImageCorrectDlg::IDC_BLUE, "&Blue/Yellow\tCtrl+B", Qt::CTRL + Qt::Key_B},
};

// Disables the main window and gives the focus back afterwards, while a box of the bar is open.
class BoxScope {
public:
    BoxScope() : m_focus(QApplication::focusWidget()), m_disabler(ui::AfxGetMainWnd()) {}
    ~BoxScope()
    {
        if (m_focus)
            m_focus->setFocus();
    }

private:
    // Declared before m_disabler so that the focused widget is read before the main window is
    // disabled. QPointer becomes null if that widget is destroyed while the box is open.
    QPointer<QWidget> m_focus;
    ui::WindowDisabler m_disabler;
};

} // namespace

// One value edit: its id, spin button, range, group and whether it shows percent.
struct CImageCorrectDlg::EditSpec {
    UINT id;
    UINT spin;
    // Limits in the units the edit shows: whole percent for the crop edits, steps for rotation and
    // colour.
    int minimum;
    int maximum;
    Group group;
    bool percent;
};

// The constructor, OnInitDialog and resetValues all loop over this table. Its edit and spin ids
// must also exist in Template(), because OnInitDialog replaces the template's controls by id.
const std::array<CImageCorrectDlg::EditSpec, 10> &CImageCorrectDlg::Edits()
{
    static const std::array<EditSpec, 10> edits{{
        {IDC_SIZE, 1604, kSizeMin, kSizeMax, GroupCrop, true},
        {IDC_X_OFFSET, 1606, -kOffsetLimit, kOffsetLimit, GroupCrop, true},
        {IDC_Y_OFFSET, 1608, -kOffsetLimit, kOffsetLimit, GroupCrop, true},
        {IDC_ROTATION, 1631, -kRotationStepLimit, kRotationStepLimit, GroupRotation, false},
        {IDC_INTENSITY, 1610, -kBalanceLimit, kBalanceLimit, GroupColour, false},
        {IDC_CONTRAST, 1612, -kContrastLimit, kContrastLimit, GroupColour, false},
        {IDC_SATURATION, 1627, kSaturationMin, kSaturationMax, GroupColour, false},
        {IDC_RED, 1614, -kBalanceLimit, kBalanceLimit, GroupColour, false},
        {IDC_GREEN, 1616, -kBalanceLimit, kBalanceLimit, GroupColour, false},
        {IDC_BLUE, 1618, -kBalanceLimit, kBalanceLimit, GroupColour, false},
    }};
    return edits;
}

// Control ids must agree with Edits() and with the button ids used in OnInitDialog. The rotation
// group has a single row, so its reset and menu buttons are 7 units wide each and share the
// 14-unit column that the other groups use for stacked buttons.
const ui::DialogTemplate &CImageCorrectDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    const CString none;
    const CString spin("msctls_updown32");
    // Rows of the value edits: a picture label, the edit and its spin button.
    constexpr int kLabelX = 8, kEditX = 20, kEditW = 44, kSpinX = 64, kButtonX = 80;
    static const ui::DialogTemplate tpl{
        IDD,
        CString(),
        100,
        226,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {0xFFFF, K::Static, CString("View"), 4, 6, 18, 8, SS_LEFT},
            {IDC_VIEW_LIST, K::Custom, none, 24, 4, 54, 12, tab, CString("jzbMenuListCtl")},
            {IDC_VIEW_MENU, K::PushButton, none, kButtonX, 4, 14, 12, tab},
            {0xFFFF, K::GroupBox, CString("Crop/Scale"), 2, 20, 96, 58, 0},
            {0xFFFF, K::Static, CString("123"), kLabelX, 32, 10, 10, SS_BITMAP},
            {IDC_SIZE, K::Edit, none, kEditX, 31, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1604, K::Custom, none, kSpinX, 31, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("124"), kLabelX, 46, 10, 10, SS_BITMAP},
            {IDC_X_OFFSET, K::Edit, none, kEditX, 45, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1606, K::Custom, none, kSpinX, 45, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("125"), kLabelX, 60, 10, 10, SS_BITMAP},
            {IDC_Y_OFFSET, K::Edit, none, kEditX, 59, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1608, K::Custom, none, kSpinX, 59, 10, 12, 0, spin},
            {IDC_CROP_RESET, K::PushButton, none, kButtonX, 31, 14, 12, tab},
            {IDC_CROP_MENU, K::PushButton, none, kButtonX, 45, 14, 12, tab},
            {0xFFFF, K::GroupBox, CString("Rotation"), 2, 82, 96, 28, 0},
            {0xFFFF, K::Static, CString("170"), kLabelX, 94, 10, 10, SS_BITMAP},
            {IDC_ROTATION, K::Edit, none, kEditX, 93, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1631, K::Custom, none, kSpinX, 93, 10, 12, 0, spin},
            {IDC_ROTATION_RESET, K::PushButton, none, kButtonX, 93, 7, 12, tab},
            {IDC_ROTATION_MENU, K::PushButton, none, kButtonX + 7, 93, 7, 12, tab},
            {0xFFFF, K::GroupBox, CString("Color"), 2, 114, 96, 108, 0},
            {0xFFFF, K::Static, CString("127"), kLabelX, 126, 10, 10, SS_BITMAP},
            {IDC_INTENSITY, K::Edit, none, kEditX, 125, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1610, K::Custom, none, kSpinX, 125, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("128"), kLabelX, 142, 10, 10, SS_BITMAP},
            {IDC_CONTRAST, K::Edit, none, kEditX, 141, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1612, K::Custom, none, kSpinX, 141, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("139"), kLabelX, 158, 10, 10, SS_BITMAP},
            {IDC_SATURATION, K::Edit, none, kEditX, 157, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1627, K::Custom, none, kSpinX, 157, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("129"), kLabelX, 174, 10, 10, SS_BITMAP},
            {IDC_RED, K::Edit, none, kEditX, 173, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1614, K::Custom, none, kSpinX, 173, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("130"), kLabelX, 190, 10, 10, SS_BITMAP},
            {IDC_GREEN, K::Edit, none, kEditX, 189, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1616, K::Custom, none, kSpinX, 189, 10, 12, 0, spin},
            {0xFFFF, K::Static, CString("131"), kLabelX, 206, 10, 10, SS_BITMAP},
            {IDC_BLUE, K::Edit, none, kEditX, 205, kEditW, 12, tab | ES_AUTOHSCROLL},
            {1618, K::Custom, none, kSpinX, 205, 10, 12, 0, spin},
            {IDC_COLOUR_RESET, K::PushButton, none, kButtonX, 125, 14, 12, tab},
            {IDC_COLOUR_MENU, K::PushButton, none, kButtonX, 141, 14, 12, tab},
        }};
    return tpl;
}

// Handlers are tied to control and command ids here, before OnInitDialog fills m_edits and
// m_buttons. An edit reports only its group, so a change to one value re-applies the whole group.
CImageCorrectDlg::CImageCorrectDlg(CTheDocument *document) : ui::DialogBar(Template()), m_document(document)
{
    for (const EditSpec &spec : Edits()) {
        const Group group = spec.group;
        OnEnChange(spec.id, [this, group] { edited(group); });
    }
    OnBnClicked(IDC_CROP_RESET, [this] { reset(GroupCrop); });
    OnBnClicked(IDC_ROTATION_RESET, [this] { reset(GroupRotation); });
    OnBnClicked(IDC_COLOUR_RESET, [this] { reset(GroupColour); });
    // These commands are the ids stored in the button menus that OnInitDialog builds. Rotation has
    // no "new" command, in line with applyToNew, which stores only crop and colour.
    OnCommand(ID_CROP_NEXT, [this] { applyToSet(GroupCrop, kSetNext); });
    OnCommand(ID_CROP_REST, [this] { applyToSet(GroupCrop, kSetRest); });
    OnCommand(ID_CROP_ALL, [this] { applyToSet(GroupCrop, kSetAll); });
    OnCommand(ID_CROP_NEW, [this] { applyToNew(GroupCrop); });
    OnCommand(ID_ROTATION_NEXT, [this] { applyToSet(GroupRotation, kSetNext); });
    OnCommand(ID_ROTATION_REST, [this] { applyToSet(GroupRotation, kSetRest); });
    OnCommand(ID_ROTATION_ALL, [this] { applyToSet(GroupRotation, kSetAll); });
    OnCommand(ID_COLOUR_NEXT, [this] { applyToSet(GroupColour, kSetNext); });
    OnCommand(ID_COLOUR_REST, [this] { applyToSet(GroupColour, kSetRest); });
    OnCommand(ID_COLOUR_ALL, [this] { applyToSet(GroupColour, kSetAll); });
    OnCommand(ID_COLOUR_NEW, [this] { applyToNew(GroupColour); });
    OnCommand(ID_VIEW_ADD, [this] { addViewSet(); });
    OnCommand(ID_VIEW_REMOVE, [this] { removeViewSet(); });
    OnCommand(ID_VIEW_RENAME, [this] { renameViewSet(); });
    for (const FocusCommand &focus : kFocusCommands) {
        const UINT target = focus.edit;
        OnCommand(focus.command, [this, target] { focusEdit(target); });
    }
    OnNotifyCode(MLN_SELCHANGE, IDC_VIEW_LIST, [this](NMHDR &, LRESULT &) { viewSetChanged(); });
}

CImageCorrectDlg::~CImageCorrectDlg() = default;

ui::MenuItems CImageCorrectDlg::AdjustPopup()
{
    ui::MenuItems items;
    for (const FocusCommand &focus : kFocusCommands)
        items.push_back(ui::Item(focus.command, CString(focus.text)));
    return items;
}

// Uses the same command ids as AdjustPopup, so a key and its menu item end in the same focusEdit
// call.
ui::AcceleratorTable CImageCorrectDlg::AdjustAccelerators()
{
    ui::AcceleratorTable keys;
    for (const FocusCommand &focus : kFocusCommands)
        keys.push_back({QKeySequence(focus.key), focus.command});
    return keys;
}

// Puts the working controls in place of the template's, then attaches to the document, then shows
// the state of no open job. The first two steps must keep this order, because OnEvent uses the
// list, the edits and the buttons.
bool CImageCorrectDlg::OnInitDialog()
{
    RegisterImagesStrings();
    m_viewList = new CMenuList;
    ui::Subclass(this, IDC_VIEW_LIST, m_viewList);

    // Read once, when the bar is made, so a change of the option does not alter a bar that already
    // exists.
    const bool spins = GetOptions().record.ImagesCorrectSpins;
    for (const EditSpec &spec : Edits()) {
        wcSliderButton *edit = spec.percent ? new PercentSliderButton : new wcSliderButton;
        ui::Subclass(this, spec.id, edit);
        edit->SetRange(spec.minimum, spec.maximum, true);
        // GetEdit looks edits up in this map, so it must be complete before showNothing calls
        // resetValues below.
        m_edits[spec.id] = edit;
        auto *spinButton = new ui::SpinButton;
        ui::Subclass(this, spec.spin, spinButton);
        // The spin button gets the same range as its edit. With the option off it is still
        // created, since the template holds the control, but it is hidden and left without a
        // buddy.
        if (spins) {
            spinButton->SetBuddy(edit);
            spinButton->SetRange(spec.minimum, spec.maximum);
        } else
            spinButton->hide();
    }

    // The small picture buttons, with their menus.
    using Entries = std::vector<std::pair<UINT, const char *>>;
    const auto button = [this](UINT id, int bitmap, const CString &title, const Entries &entries) {
        auto *flat = new FlatButton;
        ui::Subclass(this, id, flat);
        flat->SetBitmaps(bitmap);
        // An empty list makes a plain push button, as for the reset buttons, whose clicks the
        // constructor handles.
        if (!entries.empty()) {
            auto *menu = new QMenu(title.qstring());
            for (const auto &[command, text] : entries)
                menu->addAction(QString::fromUtf8(text))->setData(command);
            flat->SetMenu(menu);
        }
        // Kept so that setEnabled can switch the buttons together with the edits.
        m_buttons.push_back(flat);
    };
    button(IDC_VIEW_MENU, kMenuBitmap, CString("Image Views"),
           {{ID_VIEW_ADD, "&Add new ..."}, {ID_VIEW_REMOVE, "&Remove"}, {ID_VIEW_RENAME, "Re&name"}});
    button(IDC_CROP_RESET, kResetBitmap, CString(), {});
    button(IDC_CROP_MENU, kMenuBitmap, CString("Crop/Scale"),
           {{ID_CROP_NEXT, "Apply to &next"},
            {ID_CROP_REST, "Apply to &rest"},
            {ID_CROP_ALL, "Apply to &all"},
            {ID_CROP_NEW, "Apply to ne&w"}});
    button(IDC_ROTATION_RESET, kResetBitmap, CString(), {});
    button(IDC_ROTATION_MENU, kMenuBitmap, CString("Rotate"),
           {{ID_ROTATION_NEXT, "Apply to &next"},
            {ID_ROTATION_REST, "Apply to &rest"},
            {ID_ROTATION_ALL, "Apply to &all"}});
    button(IDC_COLOUR_RESET, kResetBitmap, CString(), {});
    button(IDC_COLOUR_MENU, kMenuBitmap, CString("Color Correct"),
           {{ID_COLOUR_NEXT, "Apply to &next"},
            {ID_COLOUR_REST, "Apply to &rest"},
            {ID_COLOUR_ALL, "Apply to &all"},
            {ID_COLOUR_NEW, "Apply to ne&w"}});

    if (m_document)
        m_document->Attach(this);
    // The list and its menu stay disabled until a FileNewEvent or FileOpenEvent fills and enables
    // them.
    m_viewSetId.Empty();
    m_viewList->RemoveAllItems();
    m_viewList->EnableWindow(false);
    m_viewMenuEnabled = false;
    GetDlgItem(IDC_VIEW_MENU)->setEnabled(false);
    showNothing();
    return true;
}

// Ends the attachment made in OnInitDialog, so that the document does not go on sending events to
// a destroyed bar.
void CImageCorrectDlg::OnDestroy()
{
    if (m_document)
        m_document->Detach(this);
}

const CImageCorrectDlg::ORIGINAL *CImageCorrectDlg::GetOriginal(const CString &imageId) const
{
    // Baselines are recorded when several images are selected and are not removed when the
    // selection changes, so an entry may come from an earlier selection. An image that was never
    // part of a multiple selection gives null.
    const auto found = m_originals.find(imageId);
    return found == m_originals.end() ? nullptr : &found->second;
}

wcSliderButton &CImageCorrectDlg::GetEdit(UINT id) const
{
    // The lookup with at() throws for an id that is not a value edit, and for any id before
    // OnInitDialog has filled the map.
    return *m_edits.at(id);
}

// ---- Events ----

int CImageCorrectDlg::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        m_viewMenuEnabled = true;
        GetDlgItem(IDC_VIEW_MENU)->setEnabled(true);
        // Looks the current set up again in the new job, by id and then by name. After a
        // FileCloseEvent both are empty and the default set is chosen. showNothing comes second
        // because fillViewList may show the selection through viewSetChanged.
        fillViewList(m_viewSetId);
        showNothing();
    } else if (EventAs<FileCloseEvent>(event)) {
        m_viewMenuEnabled = false;
        // Both the id and the name are cleared; a leftover name would make fillViewList pick a set
        // of the same name in the next job.
        m_viewSetId.Empty();
        m_viewSetName.Empty();
        m_viewList->RemoveAllItems();
        m_viewList->EnableWindow(false);
        GetDlgItem(IDC_VIEW_MENU)->setEnabled(false);
        showNothing();
    } else if (EventAs<ImageSelectionChangeEvent>(event)) {
        showSelection();
    } else if (auto *crop = EventAs<ImageCropScaleChangeEvent>(event)) {
        // The values are shown again only when something else changed the one image on display.
        // During the bar's own write a refill would overwrite the text being typed, and with
        // several images the edits hold changes, not the values of an image.
        if (!m_applying && m_selectionMode == 1 && crop->id == m_currentImage)
            showGroup(GroupCrop, m_currentImage);
    } else if (auto *rotation = EventAs<ImageRotationChangeEvent>(event)) {
        if (!m_applying && m_selectionMode == 1 && rotation->id == m_currentImage)
            showGroup(GroupRotation, m_currentImage);
    } else if (auto *colour = EventAs<ImageColorCorrectChangeEvent>(event)) {
        if (!m_applying && m_selectionMode == 1 && colour->id == m_currentImage)
            showGroup(GroupColour, m_currentImage);
    } else if (auto *keys = EventAs<ImageDoColorCorrectEvent>(event)) {
        keypad(keys->correction, keys->amount);
    } else if (auto *request = EventAs<ImageViewRequestEvent>(event)) {
        request->viewSetId = m_viewSetId;
    }
    return 0;
}

bool CImageCorrectDlg::PreTranslateMessage(const ui::Msg &msg)
{
    if (msg.message != WM_KEYDOWN)
        return ui::DialogBar::PreTranslateMessage(msg);
    // Listeners of the document get the key first, and one that handles it ends the matter. The
    // code relies on RaiseEvent working on this very object despite std::move, because the handled
    // flag is read back from it.
    MessageEvent offered(&msg);
    if (m_document)
        m_document->RaiseEvent(std::move(offered));
    if (offered.handled)
        return true;
    // Only the plain letters: with Ctrl they are the program's keys (Ctrl+S saves).
    const bool plain = ui::GetKeyState(VK_CONTROL) >= 0 && ui::GetKeyState(VK_MENU) >= 0;
    // This applies inside the value edits too: a listed letter jumps to its edit instead of being
    // typed. Digits and the minus sign give 0 and go on to the base class.
    if (const UINT edit = plain ? editOfKey(UINT(msg.wParam)) : 0) {
        focusEdit(edit);
        return true;
    }
    return ui::DialogBar::PreTranslateMessage(msg);
}

// ---- Selection ----

void CImageCorrectDlg::showSelection()
{
    // The answer is a kind, not a count: 1 puts one id in request.id, 2 puts several in
    // request.ids, and anything else is treated as no selection.
    ImageSelectionRequestEvent request;
    m_document->RaiseEvent(std::move(request));
    if (request.answer == 1)
        showOne(request.id);
    else if (request.answer == 2)
        showSeveral(request.ids);
    else
        showNothing();
}

void CImageCorrectDlg::showOne(const CString &imageId)
{
    // A missing picture cannot be adjusted, so the bar goes grey as if nothing were selected.
    if (m_document->IsImageMissing(imageId)) {
        showNothing();
        return;
    }
    m_selectionMode = 1;
    m_currentImage = imageId;
    m_selectedImages.clear();
    showGroup(GroupCrop, imageId);
    showGroup(GroupRotation, imageId);
    showGroup(GroupColour, imageId);
    setEnabled(true);
}

void CImageCorrectDlg::showSeveral(const std::vector<CString> &imageIds)
{
    m_selectionMode = 2;
    m_currentImage.Empty();
    m_selectedImages = imageIds;
    // Neutral values, 100 percent and zeros, mean "no change" here. They are set with m_filling
    // on, so this step writes nothing to the images.
    resetValues();
    for (const CString &id : imageIds) {
        // Later edits are computed from this snapshot and not from the current values. The crop
        // depends on the view set, so viewSetChanged calls showSelection to take the snapshot
        // again for the new set.
        ORIGINAL &original = m_originals[id];
        original.crop = m_document->GetImageViewCrop(id, m_viewSetId);
        original.correction = m_document->GetImageColourCorrection(id);
        original.rotation = m_document->GetImageRotation(id);
    }
    setEnabled(true);
}

void CImageCorrectDlg::showNothing()
{
    m_selectionMode = 0;
    m_currentImage.Empty();
    m_selectedImages.clear();
    resetValues();
    setEnabled(false);
}

void CImageCorrectDlg::showGroup(Group group, const CString &imageId)
{
    switch (group) {
    case GroupCrop: {
        const CImageCropScale crop = m_document->GetImageViewCrop(imageId, m_viewSetId);
        setValue(IDC_SIZE, percentOf(crop.scale));
        setValue(IDC_X_OFFSET, percentOf(crop.x));
        // The shown y offset has the opposite sign to the document's: a crop.y of 0.10 shows as
        // -10. readCrop turns it back.
        setValue(IDC_Y_OFFSET, percentOf(-crop.y));
        break;
    }
    case GroupRotation:
        // -50 tenths shows as 10. A rotation between two steps is cut toward zero, so -52 also
        // shows as 10, and the document keeps -52 until a rotation is written.
        setValue(IDC_ROTATION, m_document->GetImageRotation(imageId) / kTenthsPerStep);
        break;
    case GroupColour: {
        const ColourCorrection steps = m_document->GetImageColourCorrection(imageId);
        setValue(IDC_RED, steps.Red);
        setValue(IDC_GREEN, steps.Green);
        setValue(IDC_BLUE, steps.Blue);
        setValue(IDC_INTENSITY, steps.Intensity);
        setValue(IDC_CONTRAST, steps.Contrast);
        setValue(IDC_SATURATION, steps.Saturation);
        break;
    }
    }
}

void CImageCorrectDlg::resetValues()
{
    // Size is the one value whose neutral state is not zero, because it multiplies where the
    // others add.
    for (const EditSpec &spec : Edits())
        setValue(spec.id, spec.id == IDC_SIZE ? kSizeDefault : 0);
}

void CImageCorrectDlg::setEnabled(bool enabled)
{
    m_enabled = enabled;
    for (const auto &entry : m_edits)
        entry.second->EnableWindow(enabled);
    for (FlatButton *button : m_buttons)
        if (button->GetDlgCtrlID() != IDC_VIEW_MENU)
            button->EnableWindow(enabled);
}

// ---- Values ----

int CImageCorrectDlg::value(UINT id) const
{
    const wcSliderButton &edit = GetEdit(id);
    // Parses the text as it stands, so a number that is only half typed is what the apply methods
    // see.
    return edit.ParseValue(edit.GetWindowText());
}

void CImageCorrectDlg::setValue(UINT id, int shown)
{
    // The earlier flag is restored, not simply cleared, so a nested call cannot end the protection
    // of an outer one. While it is set, edited() ignores the change notice.
    const bool filling = m_filling;
    m_filling = true;
    GetEdit(id).SetValue(shown, true);
    m_filling = filling;
}

bool CImageCorrectDlg::readCorrection(ColourCorrection &steps) const
{
    // Passes on the verdict of SetValues; on false the callers leave the images or settings as
    // they were.
    return steps.SetValues(value(IDC_RED), value(IDC_GREEN), value(IDC_BLUE), value(IDC_INTENSITY), value(IDC_CONTRAST),
                           value(IDC_SATURATION));
}

bool CImageCorrectDlg::readCrop(CImageCropScale &crop) const
{
    const int size = value(IDC_SIZE);
    const int x = value(IDC_X_OFFSET);
    const int y = value(IDC_Y_OFFSET);
    // Rejects half-typed numbers and leaves crop untouched. Typing 150 for the size first reads 1,
    // which is below 15 and writes nothing, then 15, which is applied as 0.15, and then 150,
    // applied as 1.5.
    if (size < kSizeMin || size > kSizeMax || std::abs(x) > kOffsetLimit || std::abs(y) > kOffsetLimit)
        return false;
    crop = plainCrop(x / kPercentPerUnit, -y / kPercentPerUnit, size / kPercentPerUnit);
    return true;
}

int CImageCorrectDlg::targetRotation() const
{
    // The inverse of the display in showGroup: 10 steps give -50 tenths. With one image this is
    // the rotation wanted, with several it is the change to each baseline.
    return kTenthsPerStep * value(IDC_ROTATION);
}

// ---- Writing ----

void CImageCorrectDlg::edited(Group group)
{
    // Values set by code must not be written back, and without a selection there is no image to
    // write to.
    if (m_filling || m_selectionMode == 0)
        return;
    switch (group) {
    case GroupCrop:
        applyCrop();
        break;
    case GroupRotation:
        applyRotation();
        break;
    case GroupColour:
        applyCorrection();
        break;
    }
}

void CImageCorrectDlg::applyCorrection()
{
    ColourCorrection steps;
    if (!readCorrection(steps))
        return;
    // The document's change events arrive in OnEvent while this is set and are ignored there. The
    // rollback restores the flag on the early return as well.
    const QScopedValueRollback<bool> applying(m_applying, true);
    if (m_selectionMode == 1) {
        if (!m_document->IsImageMissing(m_currentImage))
            m_document->SetImageColourCorrection(m_currentImage, steps);
        return;
    }
    // The steps are added to the baseline, not to the current value, so successive edits do not
    // pile up. From a baseline of red 5, typing 1 and then 12 asks for 6 and then 17.
    for (const CString &id : m_selectedImages)
        if (!m_document->IsImageMissing(id))
            m_document->SetImageColourCorrection(id, ColourCorrection::AddClamped(m_originals[id].correction, steps));
}

void CImageCorrectDlg::applyCrop()
{
    CImageCropScale crop;
    if (!readCrop(crop))
        return;
    const QScopedValueRollback<bool> applying(m_applying, true);
    if (m_selectionMode == 1) {
        if (!m_document->IsImageMissing(m_currentImage))
            m_document->SetImageViewCrop(m_currentImage, m_viewSetId, crop);
        return;
    }
    for (const CString &id : m_selectedImages) {
        if (m_document->IsImageMissing(id))
            continue;
        // Offsets add and scales multiply: a baseline scale of 1.2 with 150 in the edit gives 1.8,
        // and an x of 0.10 with 5 in the edit gives 0.15. readCrop has already turned y into the
        // document's direction.
        const CImageCropScale &from = m_originals[id].crop;
        const double x = from.x + crop.x;
        const double y = from.y + crop.y;
        const double scale = from.scale * crop.scale;
        // Rounding keeps the result on whole percents and removes binary noise, such as 1.1 x 1.1
        // giving slightly more than 1.21. If a rounded value is outside the limits, the sums are
        // clamped instead: 4.0 x 2.0 is stored as 5.0.
        CImageCropScale result = plainCrop(roundHundredths(x), roundHundredths(y), roundHundredths(scale));
        if (!cropValid(result))
            result = plainCrop(std::clamp(x, -kOffsetMax, kOffsetMax), std::clamp(y, -kOffsetMax, kOffsetMax),
                               std::clamp(scale, kScaleMin, kScaleMax));
        m_document->SetImageViewCrop(id, m_viewSetId, result);
    }
}

void CImageCorrectDlg::applyRotation()
{
    const QScopedValueRollback<bool> applying(m_applying, true);
    const int target = targetRotation();
    if (m_selectionMode == 1) {
        // SetImageRotation takes a change and not an angle, so the current rotation is subtracted:
        // for a target of -50 with the image at -20, the call passes -30.
        if (!m_document->IsImageMissing(m_currentImage))
            m_document->SetImageRotation(m_currentImage, target - m_document->GetImageRotation(m_currentImage));
        return;
    }
    // The wanted angle is baseline plus target. With a baseline of -20, a target of -50 and a
    // current -45, the wanted -70 needs a change of -25.
    for (const CString &id : m_selectedImages)
        if (!m_document->IsImageMissing(id))
            m_document->SetImageRotation(id, m_originals[id].rotation + target - m_document->GetImageRotation(id));
}

void CImageCorrectDlg::reset(Group group)
{
    // Indexed by Group, so the order must follow that enum. The question is asked only for several
    // images; a single one is reset at once.
    static const UINT questions[] = {kResetCropQuestion, kResetRotationQuestion, kResetColourQuestion};
    if (m_selectionMode == 2 && ui::AfxMessageBox(ImagesString(questions[group]), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // setValue suppresses edited(), so this part changes only the display; the loop below writes
    // to the images.
    switch (group) {
    case GroupCrop:
        setValue(IDC_SIZE, kSizeDefault);
        setValue(IDC_X_OFFSET, 0);
        setValue(IDC_Y_OFFSET, 0);
        break;
    case GroupRotation:
        setValue(IDC_ROTATION, 0);
        break;
    case GroupColour:
        for (const UINT id : kChannelEdits)
            setValue(id, 0);
        break;
    }
    // With nothing selected only the shown numbers go back to their defaults.
    if (m_selectionMode == 0)
        return;
    // In mode 2 the defaults also become the starting values of each image.
    const std::vector<CString> targets = m_selectionMode == 1 ? std::vector<CString>{m_currentImage} : m_selectedImages;
    const QScopedValueRollback<bool> applying(m_applying, true);
    for (const CString &id : targets) {
        if (m_document->IsImageMissing(id))
            continue;
        // Without a new baseline the next edit would bring the old value back: with red at 8, a
        // reset and then 3 in the edit must give 3, not 11.
        ORIGINAL *original = m_selectionMode == 2 ? &m_originals[id] : nullptr;
        if (group == GroupCrop) {
            const CImageCropScale crop = plainCrop(0, 0, 1);
            if (original)
                original->crop = crop;
            m_document->SetImageViewCrop(id, m_viewSetId, crop);
        } else if (group == GroupRotation) {
            if (original)
                original->rotation = 0;
            // Turning by the negative of the current rotation leaves zero.
            m_document->SetImageRotation(id, -m_document->GetImageRotation(id));
        } else {
            if (original)
                original->correction = ColourCorrection();
            m_document->SetImageColourCorrection(id, ColourCorrection());
        }
    }
}

void CImageCorrectDlg::applyToSet(Group group, int kind)
{
    // Asks listeners which images the kind stands for; if none answers, nothing is written.
    ImageSetRequestEvent request(kind);
    m_document->RaiseEvent(std::move(request));
    if (!request.answered)
        return;
    ColourCorrection steps;
    CImageCropScale crop;
    // Only the group being applied has to be readable, so a half-typed size does not stop colours
    // from being applied.
    if ((group == GroupColour && !readCorrection(steps)) || (group == GroupCrop && !readCrop(crop)))
        return;
    const int rotation = targetRotation();
    const QScopedValueRollback<bool> applying(m_applying, true);
    // The shown numbers are written as absolute values, without the baselines. A crop goes into
    // the current view set only.
    for (const CString &id : request.ids) {
        if (m_document->IsImageMissing(id))
            continue;
        if (group == GroupColour)
            m_document->SetImageColourCorrection(id, steps);
        else if (group == GroupCrop)
            m_document->SetImageViewCrop(id, m_viewSetId, crop);
        else
            m_document->SetImageRotation(id, rotation - m_document->GetImageRotation(id));
    }
}

void CImageCorrectDlg::applyToNew(Group group)
{
    // Changes the stored defaults and no image. Unreadable values leave the earlier default in
    // place, and a rotation group would be ignored.
    NewImageSettings &settings = GetNewImageSettings();
    if (group == GroupColour) {
        ColourCorrection steps;
        if (readCorrection(steps))
            settings.Correction = steps;
    } else if (group == GroupCrop) {
        CImageCropScale crop;
        if (readCrop(crop))
            settings.CropScale = crop;
    }
}

void CImageCorrectDlg::keypad(int channel, int amount)
{
    // Channels count from 1 in the order of kChannelEdits, so 1 is red and 6 is saturation; other
    // numbers are ignored.
    if (channel < 1 || channel > int(std::size(kChannelEdits)))
        return;
    const UINT id = kChannelEdits[channel - 1];
    // An amount of zero is a request to go to the edit, not to change it.
    if (amount == 0) {
        focusEdit(id);
        return;
    }
    const wcSliderButton &edit = GetEdit(id);
    const int old = value(id);
    // The sum stops at the limit of the edit: intensity 38 plus 5 gives 40. Once there, a further
    // press changes nothing and the write is skipped.
    const int changed = std::clamp(old + amount, edit.GetMinimum(), edit.GetMaximum());
    if (changed == old)
        return;
    setValue(id, changed);
    // Needed because setValue keeps edited() from acting. Without a selection the number changes
    // in the bar alone.
    if (m_selectionMode != 0)
        applyCorrection();
}

void CImageCorrectDlg::focusEdit(UINT id)
{
    wcSliderButton &edit = GetEdit(id);
    edit.setFocus();
    // With the text selected, the next digit typed replaces the old number.
    edit.selectAll();
}

// ---- View sets ----

void CImageCorrectDlg::fillViewList(const CString &wantedId)
{
    // Remembered so that viewSetChanged runs at the end only if the choice differs; m_viewSetId
    // itself is not changed in this method.
    const CString before = m_viewSetId;
    const ImageViewSets sets = m_document->GetImageViewSets();
    m_viewList->RemoveAllItems();
    for (const auto &[name, id] : sets)
        m_viewList->AddItem(Variant(id), name);
    m_viewList->SortItems();
    // Inserted after the sort so that the default set stays on top whatever its name. Its empty id
    // is what marks it as the default elsewhere in this class.
    m_viewList->InsertItem(0, Variant(CString()), ImagesString(kDefaultViewSet));

    CString chosen;
    bool found = false;
    for (const auto &[name, id] : sets)
        if (id == wantedId && !wantedId.IsEmpty()) {
            chosen = id;
            found = true;
        }
    // An id that is not found falls back to the last used name, ignoring case; if several sets
    // match, the last one wins. With no match chosen stays empty, which selects the default set.
    if (!found)
        for (const auto &[name, id] : sets)
            if (!m_viewSetName.IsEmpty() && name.CompareNoCase(m_viewSetName) == 0)
                chosen = id;
    m_viewList->SelectValue(Variant(chosen));
    m_viewList->EnableWindow(!sets.empty());
    // Refreshes the shown crop and tells listeners. A rename keeps the id and so does not get
    // here.
    if (chosen != before)
        viewSetChanged();
}

void CImageCorrectDlg::viewSetChanged()
{
    const Variant selected = m_viewList->GetSelectedValue();
    // A selection that holds no string counts as the default set, with an empty id and name.
    m_viewSetId = selected.vt == VT_BSTR ? CString(selected.bstrVal) : CString();
    m_viewSetName = m_viewSetId.IsEmpty() ? CString() : m_viewList->GetItemText(selected);
    // Crops belong to a view set, so the edits and baselines are read again. This has to follow
    // the new id, which showGroup and showSeveral use.
    showSelection();
    m_document->RaiseEvent(ImageViewSelectEvent(m_viewSetId));
}

void CImageCorrectDlg::addViewSet()
{
    CString name;
    bool ok;
    {
        // The inner block ends the scope before the document is changed, so the main window is not
        // kept disabled during the update.
        BoxScope scope;
        ok = ui::GetPrompter().InputText(this, CString("Image View"), CString("Add new"), name);
    }
    if (!ok || name.IsEmpty())
        return;
    // The new set's id is passed on, so the list is rebuilt with that set selected.
    fillViewList(m_document->AddImageViewSet(name));
}

void CImageCorrectDlg::removeViewSet()
{
    // The default set has an empty id and can be neither removed nor renamed.
    if (m_viewSetId.IsEmpty())
        return;
    int answer;
    {
        BoxScope scope;
        CString text;
        text.Format(CString("Do you want to remove '%s'?"), m_viewSetName);
        answer = ui::MessageBox(this, text, CString("ImageView"), MB_YESNO | MB_ICONQUESTION);
    }
    if (answer != IDYES)
        return;
    m_document->DeleteImageViewSet(m_viewSetId);
    // m_viewSetId still holds the deleted id here, so falling back to the default set counts as a
    // change and viewSetChanged replaces it.
    fillViewList(CString());
}

void CImageCorrectDlg::renameViewSet()
{
    if (m_viewSetId.IsEmpty())
        return;
    CString name = m_viewSetName;
    CString label;
    label.Format(CString("Rename '%s' to"), m_viewSetName);
    bool ok;
    {
        BoxScope scope;
        ok = ui::GetPrompter().InputText(this, CString("Image View"), label, name);
    }
    if (!ok || name.IsEmpty())
        return;
    m_document->RenameImageViewSet(m_viewSetId, name);
    // Set by hand because the unchanged id keeps fillViewList from calling viewSetChanged, which
    // would otherwise update the name.
    m_viewSetName = name;
    fillViewList(m_viewSetId);
}
