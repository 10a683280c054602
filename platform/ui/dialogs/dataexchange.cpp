/*
 * Moves values between controls and members, one field at a time, in the direction
 * m_bSaveAndValidate gives, and checks what was saved. A DDX_ function gets its control through
 * PrepareCtrl, which notes it for Fail; a DDV_ check is given only the value, so its call has to
 * follow the DDX_ call of the same field or the focus goes to the wrong control. A refused value
 * leaves by exception, so the fields after it in DoDataExchange are not read. A wrong id or
 * control type throws std::invalid_argument instead, which UpdateData lets through.
 */
#include "platform/ui/dialogs/dataexchange.h"

#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <stdexcept>

namespace ui {
namespace {

// Picks the text by widget type; a widget of none of these types is read by its window title, the
// counterpart of what setTextOf writes.
QString textOf(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        return text->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    return control->windowTitle();
}

// Programmatic text: an edit's EN_CHANGE fires, as Windows sends it on WM_SETTEXT.
void setTextOf(QWidget *control, const QString &value)
{
    // setEditText acts only on an editable combo; a plain drop-down list keeps its selection here,
    // and DDX_CBString is the way to choose one of its items.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        text->setPlainText(value);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setEditText(value);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(value);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(value);
    else
        control->setWindowTitle(value);
}

// The number of arguments is told by null strings, not empty ones. Both are filled in by one arg
// call, so a "%2" inside the first would not be replaced in turn.
CString message(UINT id, const QString &a = QString(), const QString &b = QString())
{
    QString text = LoadString(id).qstring();
    if (!b.isNull())
        text = text.arg(a, b);
    else if (!a.isNull())
        text = text.arg(a);
    return CString(text);
}

// Reads a whole number; spaces around it are allowed, anything else fails with `failure`.
template <class T, class Parse> void exchangeNumber(DataExchange &dx, UINT id, T &value, UINT failure, Parse parse)
{
    QWidget *control = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        setTextOf(control, QString::number(value));
        return;
    }
    bool ok = false;
    // " 42 " gives 42; an empty field, "4 2" or a number too large for the type leaves `ok` false.
    const T parsed = parse(textOf(control).trimmed(), &ok);
    if (!ok)
        dx.Fail(LoadString(failure));
    // Reached only after a good parse, since Fail throws: a field that cannot be read leaves the
    // member as it was.
    value = parsed;
}

QButtonGroup *groupAt(DataExchange &dx, UINT id)
{
    // Build stores the group on each radio button it makes; a radio made by other code has none
    // and counts as a template fault.
    QButtonGroup *group = RadioGroupOf(dx.PrepareCtrl(id));
    if (!group)
        throw std::invalid_argument("control " + std::to_string(id) + " is not a template radio button");
    return group;
}

} // namespace

QWidget *DataExchange::PrepareCtrl(UINT id)
{
    QWidget *control = GetDlgItem(m_pDlgWnd, id);
    if (!control)
        throw std::invalid_argument("the window has no control " + std::to_string(id));
    // Noted only once found, so a missing id leaves the previous control noted.
    m_lastControl = control;
    return control;
}

void DataExchange::Fail(const CString &text)
{
    // The box comes before the focus change: it is modal and holds the focus while open, so the
    // control is focused once the user has closed it.
    if (!text.IsEmpty())
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    if (QWidget *control = m_lastControl) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->selectAll();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
            text->selectAll();
        else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
    }
    throw DataExchangeFailure();
}

void DDX_Text(DataExchange &dx, UINT id, CString &value)
{
    QWidget *control = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate)
        value = textOf(control);
    else
        setTextOf(control, value.qstring());
}

void DDX_Text(DataExchange &dx, UINT id, int &value)
{
    exchangeNumber(dx, id, value, IDS_PARSE_INT, [](const QString &s, bool *ok) { return s.toInt(ok); });
}

void DDX_Text(DataExchange &dx, UINT id, UINT &value)
{
    // A minus sign fails here: "-1" is refused by toUInt and not wrapped to a large number.
    exchangeNumber(dx, id, value, IDS_PARSE_UINT, [](const QString &s, bool *ok) { return s.toUInt(ok); });
}

void DDX_Text(DataExchange &dx, UINT id, long &value)
{
    exchangeNumber(dx, id, value, IDS_PARSE_INT, [](const QString &s, bool *ok) { return s.toLong(ok); });
}

void DDX_Text(DataExchange &dx, UINT id, double &value)
{
    QWidget *control = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3. Loading and
        // saving again then stores 0.3, so a member with more digits does not come back bit for
        // bit.
        setTextOf(control, QString::number(value, 'g', 15));
        return;
    }
    bool ok = false;
    const double parsed = textOf(control).trimmed().toDouble(&ok); // QString parses in the C locale
    if (!ok)
        dx.Fail(LoadString(IDS_PARSE_REAL));
    value = parsed;
}

void DDX_Check(DataExchange &dx, UINT id, int &value)
{
    auto *button = qobject_cast<QAbstractButton *>(dx.PrepareCtrl(id));
    if (!button)
        throw std::invalid_argument("control " + std::to_string(id) + " is not a button");
    auto *box = qobject_cast<QCheckBox *>(button);
    if (dx.m_bSaveAndValidate) {
        // The indeterminate state is asked for first, because Qt counts such a box as checked too
        // and isChecked alone would turn 2 into 1. Other checkable buttons know only 0 and 1.
        value = box ? int(box->checkState() == Qt::PartiallyChecked ? 2
                          : box->isChecked()                        ? 1
                                                                    : 0)
                    : button->isChecked();
        return;
    }
    if (!box) {
        button->setChecked(value != 0);
        return;
    }
    // A check box given its own state still repaints; loading unchanged members would redraw them all.
    const Qt::CheckState state = value == 2 ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked;
    if (box->checkState() != state)
        box->setCheckState(state);
}

void DDX_Radio(DataExchange &dx, UINT id, int &value)
{
    QButtonGroup *group = groupAt(dx, id);
    const QList<QAbstractButton *> buttons = group->buttons();
    if (dx.m_bSaveAndValidate) {
        // The buttons are in the order Build added them, which is template order. With none
        // checked, checkedButton is null and indexOf answers -1.
        value = buttons.indexOf(group->checkedButton());
        return;
    }
    // An exclusive group cannot be cleared by unchecking its button.
    group->setExclusive(false);
    // With three buttons, value 1 sets off, on, off; -1 or a number past the end matches no button
    // and clears them all. setChecked emits no clicked signal, so no BN_CLICKED goes out.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == value);
    // Without this, later clicks could leave several buttons checked.
    group->setExclusive(true);
}

void DDX_CBIndex(DataExchange &dx, UINT id, int &value)
{
    auto *combo = qobject_cast<QComboBox *>(dx.PrepareCtrl(id));
    if (!combo)
        throw std::invalid_argument("control " + std::to_string(id) + " is not a combo box");
    if (dx.m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}

void DDX_CBString(DataExchange &dx, UINT id, CString &value)
{
    auto *combo = qobject_cast<QComboBox *>(dx.PrepareCtrl(id));
    if (!combo)
        throw std::invalid_argument("control " + std::to_string(id) + " is not a combo box");
    if (dx.m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    // Without Qt::MatchCaseSensitive the search ignores case. With items "Arial" and "Arial
    // Black", "arial" selects the first and "arial b" the second. When nothing matches, a combo
    // that is not editable keeps its selection.
    const int index = combo->findText(value.qstring(), Qt::MatchStartsWith);
    if (index >= 0)
        combo->setCurrentIndex(index);
    if (combo->isEditable())
        combo->setEditText(index >= 0 ? combo->itemText(index) : value.qstring());
}

void DDX_LBIndex(DataExchange &dx, UINT id, int &value)
{
    auto *list = qobject_cast<QListWidget *>(dx.PrepareCtrl(id));
    if (!list)
        throw std::invalid_argument("control " + std::to_string(id) + " is not a list box");
    if (dx.m_bSaveAndValidate) {
        value = list->currentRow();
        return;
    }
    // LBN_SELCHANGE is wired to itemSelectionChanged, which also fires for changes made by the
    // program, so the list's signals are held back while the row is set.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(value);
    list->viewport()->update();
}

void DDX_Control(DataExchange &dx, UINT id, QWidget &member)
{
    // DoDataExchange runs at every UpdateData; after the first time the member already is the
    // control and must not be put in again.
    if (GetDlgItem(dx.m_pDlgWnd, id) == &member)
        return;
    // Subclass merely answers false for a missing control; asking here first makes that case
    // throw, as in the other DDX_ functions.
    dx.PrepareCtrl(id);
    Subclass(dx.m_pDlgWnd, id, &member);
}

namespace {

template <class T>
void checkRange(DataExchange &dx, T value, T min, T max, UINT id, const QString &low, const QString &high)
{
    // Both bounds belong to the range: for 1 to 10, the value 10 passes and 11 fails. The check
    // sees a copy of the value, so a failure does not undo what the DDX_ call has stored in the
    // member.
    if (dx.m_bSaveAndValidate && (value < min || value > max))
        dx.Fail(message(id, low, high));
}

} // namespace

void DDV_MinMaxInt(DataExchange &dx, int value, int min, int max)
{
    checkRange(dx, value, min, max, IDS_PARSE_INT_RANGE, QString::number(min), QString::number(max));
}

void DDV_MinMaxUInt(DataExchange &dx, UINT value, UINT min, UINT max)
{
    checkRange(dx, value, min, max, IDS_PARSE_INT_RANGE, QString::number(min), QString::number(max));
}

void DDV_MinMaxLong(DataExchange &dx, long value, long min, long max)
{
    checkRange(dx, value, min, max, IDS_PARSE_INT_RANGE, QString::number(min), QString::number(max));
}

void DDV_MinMaxDouble(DataExchange &dx, double value, double min, double max)
{
    // The bounds are written in the same format as DDX_Text gives the value, so message and field
    // agree.
    checkRange(dx, value, min, max, IDS_PARSE_REAL_RANGE, QString::number(min, 'g', 15), QString::number(max, 'g', 15));
}

void DDV_MaxChars(DataExchange &dx, const CString &value, int count)
{
    // `count` itself is allowed: with 8, a text of length 8 passes and one of 9 fails.
    if (dx.m_bSaveAndValidate && value.GetLength() > count)
        dx.Fail(message(IDS_PARSE_STRING_SIZE, QString::number(count)));
}

} // namespace ui
