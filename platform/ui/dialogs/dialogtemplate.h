#pragma once
// Dialog templates: a header and one row per control in template order, coordinates in dialog
// units, as the resource files of the Windows program gave them. TemplateBuilder makes the Qt
// widgets of a template inside a window: object name = decimal control id, creation order = tab
// order, group boxes as siblings behind their controls, exclusive radio groups from the group
// flag, label mnemonics with the next tab-stop control as buddy, and notifications wired to the
// window's command map exactly when Windows sends them (EN_CHANGE also on programmatic text,
// BN_CLICKED, CBN_SELCHANGE and LBN_SELCHANGE only on user action). Custom controls come from
// ControlFactory, or stay placeholders that Subclass replaces with a member widget.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QString>
#include <functional>
#include <vector>

class QButtonGroup;
class QPushButton;
class QWidget;

// Window styles that templates use (Windows values).
constexpr UINT WS_TABSTOP = 0x00010000;
constexpr UINT WS_GROUP = 0x00020000;
constexpr UINT WS_BORDER = 0x00800000;
constexpr UINT WS_DISABLED = 0x08000000;
// Static styles (the low bits select one).
constexpr UINT SS_LEFT = 0x0;
constexpr UINT SS_CENTER = 0x1;
constexpr UINT SS_RIGHT = 0x2;
constexpr UINT SS_ICON = 0x3;
constexpr UINT SS_BLACKFRAME = 0x7;
constexpr UINT SS_LEFTNOWORDWRAP = 0xC;
constexpr UINT SS_BITMAP = 0xE;
constexpr UINT SS_ETCHEDFRAME = 0x12;
constexpr UINT SS_TYPEMASK = 0x1F;
constexpr UINT SS_NOPREFIX = 0x80;
// Edit styles
constexpr UINT ES_MULTILINE = 0x0004;
constexpr UINT ES_PASSWORD = 0x0020;
constexpr UINT ES_AUTOHSCROLL = 0x0080;
constexpr UINT ES_READONLY = 0x0800;
constexpr UINT ES_WANTRETURN = 0x1000;
constexpr UINT ES_NUMBER = 0x2000;
// List box: several items selectable.
constexpr UINT LBS_EXTENDEDSEL = 0x0800;
// Scroll bar: vertical.
constexpr UINT SBS_VERT = 0x0001;

namespace ui {

// A control the template leaves hidden (Windows rows say WS_VISIBLE for the others).
constexpr UINT TS_HIDDEN = 0x10000000;

enum class ControlKind {
    Static, // text (SS_LEFT/CENTER/RIGHT/LEFTNOWORDWRAP, SS_NOPREFIX), picture (SS_BITMAP, SS_ICON: text = resource id)
            // or frame
    Edit,   // ES_* styles
    PushButton,
    DefPushButton, // the template's default button
    CheckBox,
    ThreeState,
    Radio,
    GroupBox,
    ComboList, // drop-down list
    ComboEdit, // drop-down with an edit
    ListBox,
    ScrollBar,
    Custom, // className names a ControlFactory entry
};

struct ControlRow {
    UINT id;
    ControlKind kind;
    CString text;
    int x, y, cx, cy;              // dialog units
    UINT style = 0;                // WS_*, TS_HIDDEN and the kind's own styles
    CString className = CString(); // Custom only
};

struct DialogTemplate {
    UINT id = 0;
    CString caption;
    int cx = 0, cy = 0; // dialog units
    CString fontFace = CString("MS Shell Dlg 2");
    int fontPoints = 8;
    bool child = false; // a child window (page, panel, form) rather than a pop-up
    bool border = true;
    std::vector<ControlRow> controls;
};

// Makers of custom controls by class name (the window classes the program registers at start-up).
class ControlFactory {
public:
    using Maker = std::function<QWidget *(QWidget *parent)>;
    // Registers (or replaces) the maker of `className`, matched without regard to case; answers the
    // one it replaced (empty when none), so tests can put it back.
    static Maker Register(const CString &className, Maker maker);
    // A new control of `className`; null when nothing is registered.
    static QWidget *Make(const CString &className, QWidget *parent);
};

class TemplateBuilder {
public:
    // Makes the controls of `tpl` as children of `window`, sizes `window` to the template and sets
    // its caption and font. Notifications go to the command map of the ui window `window`, or of
    // the control's owner set with SetNotifyTarget.
    static void Build(const DialogTemplate &tpl, QWidget *window);
};

// The control with id `id` among the direct children of `window`; null when there is none.
QWidget *GetDlgItem(const QWidget *window, UINT id);
// A control's id (its object name as a number; a ui window's own id); 0 for none.
UINT GetDlgCtrlID(const QWidget *control);
// Gives `control` id `id` (object name and, for ui windows, the window id).
void SetDlgCtrlID(QWidget *control, UINT id);
// Puts `member` in the place of control `id` of `window`: geometry, id, tab position, visibility,
// enabled state and the label whose buddy it was; the old control is deleted and `member` gets the same notifications
// wiring as a control of its kind. False, nothing changed, when `window` has no control `id`.
bool Subclass(QWidget *window, UINT id, QWidget *member);
// The exclusive group of a template radio button; null for other controls.
QButtonGroup *RadioGroupOf(const QWidget *radio);
// The window's default push button (Qt would also make the first auto-default button the default
// of a dialog without one; Windows does not, so Enter goes by this mark).
void MarkDefaultButton(QPushButton *button);
bool IsDefaultButton(const QWidget *button);
// Wires a control's notifications (by its Qt type) to its parent's command map under `id`. The
// builder and Subclass call it; a dialog that adds a control of its own may too.
void WireNotifications(QWidget *control);

} // namespace ui
