/*
 * Turns the rows of a dialog template into Qt widgets that act like Windows controls. Build goes
 * through the rows in order, and that order decides the tab sequence, the radio groups and which
 * control a label's mnemonic reaches. A control's id is kept as its object name, by which
 * GetDlgItem finds it, and WireNotifications turns its Qt signals into commands for the parent
 * window. Subclass swaps a finished control for the caller's widget and has to hand over place,
 * focus order, label and id, then wire the newcomer.
 */
#include "platform/ui/dialogs/dialogtemplate.h"

#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/resources.h"
#include "platform/ui/window/wnd.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <map>

namespace ui {
namespace {

// Dynamic properties on the widgets themselves; RadioGroupOf and IsDefaultButton read them back.
const char *const kRadioGroup = "ui_radioGroup";
const char *const kDefaultButton = "ui_defaultButton";

std::map<QString, ControlFactory::Maker> &makers()
{
    // A local static is built on first use, so a class registered during static initialisation of
    // another source file finds the table ready.
    static std::map<QString, ControlFactory::Maker> table;
    return table;
}

// WM_COMMAND from `control` with `code` into its parent's command map.
void sendCommand(QWidget *control, int code)
{
    // The parent and the id are looked up when the signal comes, so an id changed after wiring is
    // the one reported. With a parent that is no WndCore window the notification is dropped.
    WndCore *window = WndCore::FromWidget(control->parentWidget());
    if (!window)
        return;
    const UINT id = GetDlgCtrlID(control);
    // An exception from a handler must not travel through Qt's signal and event code, so it is
    // caught here.
    Guard([&] { window->OnCmdMsg(id, code); });
}

// EN_SETFOCUS and EN_KILLFOCUS come from focus events.
class FocusNotifier : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            QWidget *control = static_cast<QWidget *>(watched);
            // The edit of an editable combo speaks for the combo.
            if (qobject_cast<QComboBox *>(control->parentWidget()))
                control = control->parentWidget();
            sendCommand(control, event->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS);
        }
        // The event is only observed; true would keep it from the control, which would then not
        // get its caret or focus frame.
        return false;
    }
};

FocusNotifier &focusNotifier()
{
    // One object serves all controls, as it holds no state. It is not deleted, so it outlasts
    // every control that has it as a filter.
    static FocusNotifier *notifier = new FocusNotifier;
    return *notifier;
}

// Windows hides a mnemonic "&" even where no control takes it; "&&" shows one "&".
QString withoutMnemonic(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // The mark is skipped and the character after it copied, whatever it is: "&Name" gives
        // "Name" and "R&&D" gives "R&D". A mark at the very end is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

QWidget *makeStatic(const ControlRow &row, QWidget *window)
{
    // The kind of static is a number in the low style bits, not a flag, so it is masked out and
    // compared whole.
    const UINT type = row.style & SS_TYPEMASK;
    if (type == SS_BLACKFRAME || type == SS_ETCHEDFRAME) {
        auto *frame = new QFrame(window);
        frame->setFrameStyle(type == SS_BLACKFRAME ? QFrame::Box | QFrame::Plain : QFrame::Box | QFrame::Sunken);
        return frame;
    }
    auto *label = new QLabel(window);
    if (type == SS_BITMAP || type == SS_ICON) {
        // For pictures the row's text is the resource number in decimal. The label itself gets no
        // text, so Build's label pass leaves it alone.
        const UINT resource = row.text.qstring().toUInt();
        label->setPixmap(type == SS_BITMAP ? Resources::Bitmap(resource) : Resources::Icon(resource).pixmap(32, 32));
        return label;
    }
    label->setText(row.text.qstring());
    label->setWordWrap(type != SS_LEFTNOWORDWRAP);
    label->setAlignment((type == SS_CENTER  ? Qt::AlignHCenter
                         : type == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    return label;
}

// Keys of a dialog's multi-line edit as in a Windows dialog: Tab and Shift+Tab move the focus
// (tabChangesFocus), Ctrl+Tab types a tab.
class CtrlTabTypesTab : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be Ctrl alone; Ctrl+Shift+Tab goes on to the edit.
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
            return false;
        auto *edit = static_cast<QPlainTextEdit *>(watched);
        if (!edit->isReadOnly())
            edit->insertPlainText(QStringLiteral("\t"));
        // The key is taken even in a read-only edit, where it types nothing.
        return true;
    }
};

QWidget *makeEdit(const ControlRow &row, QWidget *window)
{
    if (row.style & ES_MULTILINE) {
        auto *edit = new QPlainTextEdit(window);
        edit->setPlainText(row.text.qstring());
        edit->setReadOnly(row.style & ES_READONLY);
        edit->setTabChangesFocus(true);
        edit->installEventFilter(new CtrlTabTypesTab(edit));
        return edit;
    }
    auto *edit = new QLineEdit(window);
    edit->setText(row.text.qstring());
    edit->setFrame(row.style & WS_BORDER);
    edit->setReadOnly(row.style & ES_READONLY);
    if (row.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    // The pattern matches an empty text as well, so the field can be cleared while typing.
    if (row.style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget *makeControl(const ControlRow &row, QWidget *window)
{
    switch (row.kind) {
    case ControlKind::Static:
        return makeStatic(row, window);
    case ControlKind::Edit:
        return makeEdit(row, window);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto *button = new QPushButton(row.text.qstring(), window);
        if (row.kind == ControlKind::DefPushButton)
            MarkDefaultButton(button);
        return button;
    }
    case ControlKind::CheckBox:
    case ControlKind::ThreeState: {
        auto *box = new QCheckBox(row.text.qstring(), window);
        box->setTristate(row.kind == ControlKind::ThreeState);
        return box;
    }
    case ControlKind::Radio: {
        auto *radio = new QRadioButton(row.text.qstring(), window);
        // Qt would otherwise treat all radio buttons of one parent as a single group; Build groups
        // them by the template's WS_GROUP flags instead.
        radio->setAutoExclusive(false);
        return radio;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(row.text.qstring(), window);
    case ControlKind::ComboList:
    case ControlKind::ComboEdit: {
        auto *combo = new QComboBox(window);
        combo->setEditable(row.kind == ControlKind::ComboEdit);
        return combo;
    }
    case ControlKind::ListBox: {
        auto *list = new QListWidget(window);
        list->setSelectionMode(row.style & LBS_EXTENDEDSEL ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
        return list;
    }
    case ControlKind::ScrollBar:
        return new QScrollBar(row.style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, window);
    case ControlKind::Custom:
        // An unregistered class and a maker that answers null end the same way, with a plain
        // widget that holds the place and the id.
        if (QWidget *custom = ControlFactory::Make(row.className, window))
            return custom;
        return new QWidget(window); // a placeholder for Subclass
    }
    return new QWidget(window);
}

bool takesFocus(ControlKind kind)
{
    return kind != ControlKind::Static && kind != ControlKind::GroupBox;
}

} // namespace

ControlFactory::Maker ControlFactory::Register(const CString &className, Maker maker)
{
    // The index operator makes an empty slot for a new class, so the first registration returns an
    // empty maker. A caller can hand the returned one back to restore it; Make treats an empty
    // maker as none.
    Maker &slot = makers()[className.qstring().toLower()];
    Maker previous = std::move(slot);
    slot = std::move(maker);
    return previous;
}

QWidget *ControlFactory::Make(const CString &className, QWidget *parent)
{
    auto it = makers().find(className.qstring().toLower());
    return it != makers().end() && it->second ? it->second(parent) : nullptr;
}

void TemplateBuilder::Build(const DialogTemplate &tpl, QWidget *window)
{
    const DialogUnits &units = DialogUnits::For(tpl.fontFace, tpl.fontPoints);
    // Set before any control is made: children take the font from the window, and the size hint of
    // a combo below depends on it.
    window->setFont(DialogFont(tpl.fontFace, tpl.fontPoints, LogicalDpi()));
    window->setWindowTitle(tpl.caption.qstring());
    window->resize(units.X(tpl.cx), units.Y(tpl.cy));

    std::vector<QWidget *> made;
    QButtonGroup *radios = nullptr;
    QWidget *lastTabStop = nullptr;
    for (const ControlRow &row : tpl.controls) {
        QWidget *control = makeControl(row, window);
        made.push_back(control);
        SetDlgCtrlID(control, row.id);
        CRect rect = units.Map(row.x, row.y, row.cx, row.cy);
        // A combo's template height includes its drop-down list.
        if (qobject_cast<QComboBox *>(control))
            rect.bottom = rect.top + control->sizeHint().height();
        control->setGeometry(rect.toQRect());
        control->setEnabled(!(row.style & WS_DISABLED));
        control->setVisible(!(row.style & TS_HIDDEN));
        if (row.kind == ControlKind::GroupBox)
            control->lower(); // behind the controls it frames

        // A group flag ends the open radio group; a radio opens one when none is open.
        if (row.kind == ControlKind::Radio) {
            // For the rows radio with WS_GROUP, radio, radio, edit with WS_GROUP, radio, the first
            // three form one group and the last opens a second. A control without the flag between
            // two radios does not part them.
            if (!radios || (row.style & WS_GROUP)) {
                radios = new QButtonGroup(window);
                radios->setExclusive(true);
            }
            radios->addButton(static_cast<QAbstractButton *>(control));
            // Stored as a QObject pointer, the type RadioGroupOf asks the property for.
            control->setProperty(kRadioGroup, QVariant::fromValue<QObject *>(radios));
        } else if (row.style & WS_GROUP) {
            radios = nullptr;
        }

        // Statics and group boxes take no focus even when their row carries WS_TABSTOP. Other
        // controls without that flag can be clicked into but are left out of the Tab order.
        if (!takesFocus(row.kind)) {
            control->setFocusPolicy(Qt::NoFocus);
        } else if (row.style & WS_TABSTOP) {
            control->setFocusPolicy(Qt::StrongFocus);
            // Chaining each tab stop to the one before makes Tab follow the template, whatever the
            // positions on screen.
            if (lastTabStop)
                QWidget::setTabOrder(lastTabStop, control);
            lastTabStop = control;
        } else {
            control->setFocusPolicy(Qt::ClickFocus);
        }
        // Wired last, so the initial text that makeEdit sets sends no EN_CHANGE.
        WireNotifications(control);
    }

    // Labels: the mnemonic belongs to the next tab-stop control in template order.
    for (std::size_t i = 0; i < made.size(); ++i) {
        // made[i] belongs to tpl.controls[i] because the loop above adds exactly one widget per
        // row. This is a second pass since the control a label points to comes after it.
        const ControlRow &row = tpl.controls[i];
        auto *label = qobject_cast<QLabel *>(made[i]);
        if (!label || row.kind != ControlKind::Static || label->text().isEmpty())
            continue;
        QWidget *buddy = nullptr;
        // For the rows label, group box, edit, where only the edit has WS_TABSTOP, the edit
        // becomes the buddy.
        if (!(row.style & SS_NOPREFIX))
            for (std::size_t j = i + 1; j < made.size() && !buddy; ++j)
                if (tpl.controls[j].style & WS_TABSTOP)
                    buddy = made[j];
        if (buddy)
            label->setBuddy(buddy);
        else if (!(row.style & SS_NOPREFIX))
            label->setText(withoutMnemonic(label->text()));
    }
}

void MarkDefaultButton(QPushButton *button)
{
    button->setDefault(true);
    // Qt's own default flag moves to an auto-default button that gets the focus, so the template's
    // choice is kept separately for Enter.
    button->setProperty(kDefaultButton, true);
}

bool IsDefaultButton(const QWidget *button)
{
    return button && button->property(kDefaultButton).toBool();
}

QWidget *GetDlgItem(const QWidget *window, UINT id)
{
    if (!window)
        return nullptr;
    // Only direct children are searched, so a form nested in the window may use the same ids.
    // Where two children share an id, one of them is found and the other is out of reach.
    return window->findChild<QWidget *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

UINT GetDlgCtrlID(const QWidget *control)
{
    if (!control)
        return 0;
    if (const WndCore *window = WndCore::FromWidget(const_cast<QWidget *>(control)))
        return window->GetDlgCtrlID();
    // A name that is not a number gives 0, which callers take as no id.
    return control->objectName().toUInt();
}

void SetDlgCtrlID(QWidget *control, UINT id)
{
    // Both places must agree: GetDlgItem searches by name, while GetDlgCtrlID asks a WndCore
    // window first.
    control->setObjectName(QString::number(id));
    if (WndCore *window = WndCore::FromWidget(control))
        window->SetDlgCtrlID(id);
}

// Only place, enabled and visible state, focus policy and id pass to the member. Text, items and
// check state go with the old control, so the member must be filled afterwards, and pointers to
// the old control are dead.
bool Subclass(QWidget *window, UINT id, QWidget *member)
{
    QWidget *old = GetDlgItem(window, id);
    if (!old || old == member)
        return old == member && old;
    member->setParent(window);
    member->setGeometry(old->geometry());
    member->setEnabled(old->isEnabled());
    // isHidden, not isVisible: before the window is shown every child counts as not visible.
    // setParent has hidden the member, so this must come after it.
    member->setVisible(!old->isHidden());
    member->setFocusPolicy(old->focusPolicy());
    member->stackUnder(old);
    // Take the old control's place in the focus chain before it leaves it.
    QWidget::setTabOrder(old->previousInFocusChain(), member);
    // The chain now reads previous, member, old; when the old control is deleted its successor
    // follows the member.
    QWidget::setTabOrder(member, old);
    // A label's mnemonic goes on to the member.
    for (QLabel *label : window->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (label->buddy() == old)
            label->setBuddy(member);
    // The labels were moved first because the comparison needs the old pointer. Deleting at once,
    // not later, leaves the member the only child with this id.
    delete old;
    SetDlgCtrlID(member, id);
    WireNotifications(member);
    return true;
}

QButtonGroup *RadioGroupOf(const QWidget *radio)
{
    return radio ? qobject_cast<QButtonGroup *>(radio->property(kRadioGroup).value<QObject *>()) : nullptr;
}

void WireNotifications(QWidget *control)
{
    // A second set of connections would send each notification twice, so the mark makes repeated
    // calls harmless.
    if (control->property("ui_wired").toBool())
        return;
    control->setProperty("ui_wired", true);
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        // clicked comes from the user or from click(), not from setChecked, so loading data sends
        // no command.
        QObject::connect(button, &QAbstractButton::clicked, control, [control] { sendCommand(control, BN_CLICKED); });
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QObject::connect(edit, &QLineEdit::textChanged, control, [control] { sendCommand(control, EN_CHANGE); });
        edit->installEventFilter(&focusNotifier());
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, control, [control] { sendCommand(control, EN_CHANGE); });
        text->installEventFilter(&focusNotifier());
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // activated is emitted for a choice by the user only, which is why DDX_CBIndex can set the
        // index without blocking signals.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), control,
                         [control] { sendCommand(control, CBN_SELCHANGE); });
        // The line edit exists only once the combo is editable; makeControl sets that before Build
        // wires the control.
        if (QLineEdit *line = combo->lineEdit())
            QObject::connect(line, &QLineEdit::textEdited, control,
                             [control] { sendCommand(control, CBN_EDITCHANGE); });
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        // This signal also fires when the program changes the selection; code that must stay quiet
        // has to block it, as DDX_LBIndex does.
        QObject::connect(list, &QListWidget::itemSelectionChanged, control,
                         [control] { sendCommand(control, LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, control,
                         [control] { sendCommand(control, LBN_DBLCLK); });
    }
}

} // namespace ui
