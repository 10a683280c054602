/*
 * Builds a modal dialog in its constructor and moves a copy of the row-naming rules into its
 * widgets and back. Run calls fill before the dialog is shown and readBack only after OK, so a
 * cancelled run leaves the copy as it was. The ids of the radio buttons are the indexes of the
 * text tables below and also the stored Naming and Order values. The flags hide widgets rather
 * than leave them out, so fill can set every widget whatever the flags are.
 */
#include "groups/names/rownamesdlg.h"

#include "platform/ui/dialogs/dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

struct Choice {
    const char *text;
    const char *example; // rich text
};
// The index is both the button id and the stored Naming value, so entries must keep their places:
// 2 is "Ordinal numbers".
const Choice kNamings[] = {
    {"Cardinal &numbers", "<i>e.g.</i> Row <b>2</b>"},
    {"Cardinal &word", "<i>e.g.</i> Row <b>Two</b>"},
    {"&Ordinal numbers", "<i>e.g.</i> <b>2nd</b> Row"},
    {"O&rdinal word", "<i>e.g.</i> <b>Second</b> Row"},
};
// Indexed by the stored Order value: 0 counts from the back row, 1 from the front.
const char *const kOrders[] = {"From the back row forward (top/&down)", "From the front row back (bottom/&up)"};

// The caption is made here rather than by the form, so that it can hold rich text and be hidden
// together with its field.
QLineEdit *addRow(QFormLayout *form, const char *label, bool shown = true)
{
    auto *edit = new QLineEdit;
    auto *caption = new QLabel(QString::fromUtf8(label));
    caption->setTextFormat(Qt::RichText);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    // Comes after addRow, which gives both widgets a parent: showing a widget without one opens it
    // as a window of its own.
    caption->setVisible(shown);
    edit->setVisible(shown);
    return edit;
}

QCheckBox *addCheck(QGridLayout *grid, const char *text, QLineEdit **edit)
{
    // Read once, before the first widget is added, so that both land in one row. Qt counts one row
    // in an empty grid, so the first pair goes to row 1 and the second to row 2.
    const int row = grid->rowCount();
    auto *check = new QCheckBox(QString::fromUtf8(text));
    *edit = new QLineEdit;
    grid->addWidget(check, row, 0);
    grid->addWidget(*edit, row, 1);
    return check;
}

// The id of the checked button of the group, 0 when none is.
int checkedId(const QButtonGroup &group)
{
    // Qt answers -1 when nothing is checked. The 0 given instead is also the id of the first
    // button, so a stored value without a button, such as 7, becomes 0 on OK.
    return group.checkedButton() ? group.checkedId() : 0;
}

void check(QButtonGroup &group, int id)
{
    if (QAbstractButton *button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // No button of the value: none is checked.
    group.setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // around this loop.
    for (QAbstractButton *button : group.buttons())
        button->setChecked(false);
    group.setExclusive(true);
}

} // namespace

RowNamesDlg::RowNamesDlg(QWidget *parent, const RowNamesSettings &settings, int flags)
    : QDialog(parent), m_settings(settings), m_flags(flags)
{
    setWindowTitle(tr("Row Names Setup"));
    auto *layout = new QVBoxLayout(this);

    m_on = new QCheckBox(tr("&On"));
    m_on->setVisible(flags & ShowOn);
    layout->addWidget(m_on);

    auto *naming = new QGroupBox(tr("Row naming"));
    auto *namingGrid = new QGridLayout(naming);
    for (int i = 0; i < int(std::size(kNamings)); ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(kNamings[i].text));
        auto *example = new QLabel(QString::fromUtf8(kNamings[i].example));
        example->setTextFormat(Qt::RichText);
        // The id is given explicitly: Qt would otherwise hand out negative ones, which match no
        // stored value.
        m_naming.addButton(radio, i);
        namingGrid->addWidget(radio, i, 0);
        namingGrid->addWidget(example, i, 1);
    }
    layout->addWidget(naming);

    auto *order = new QGroupBox(tr("Row numbering order"));
    auto *orderLayout = new QVBoxLayout(order);
    for (int i = 0; i < int(std::size(kOrders)); ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(kOrders[i]));
        m_order.addButton(radio, i);
        orderLayout->addWidget(radio);
    }
    layout->addWidget(order);

    auto *names = new QGroupBox(tr("Back/front row names"));
    auto *namesGrid = new QGridLayout(names);
    m_backNameOn = addCheck(namesGrid, "&Back row name", &m_backName);
    m_frontNameOn = addCheck(namesGrid, "&Front row name", &m_frontName);
    layout->addWidget(names);

    auto *overrides = new QGroupBox(tr("Override names"));
    auto *overridesForm = new QFormLayout(overrides);
    m_override1On = new QCheckBox(tr("If &1 row:"));
    overridesForm->addRow(m_override1On);
    m_override1Single = addRow(overridesForm, "Single row name");
    m_override3On = new QCheckBox(tr("If &3 rows:"));
    overridesForm->addRow(m_override3On);
    m_override3Middle = addRow(overridesForm, "Middle row name");
    layout->addWidget(overrides);

    auto *texts = new QGroupBox(tr("Text options"));
    auto *textsForm = new QFormLayout(texts);
    m_replaceRow = addRow(textsForm, "Replace word <b>Row</b> with");
    m_delimiter = addRow(textsForm, "Label/names delimiter", flags & ShowDelimiter);
    m_prepend = addRow(textsForm, "Prepend each name with", flags & ShowPrependAppend);
    m_append = addRow(textsForm, "Append each name with", flags & ShowPrependAppend);
    layout->addWidget(texts);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Runs at each Run, so edits dropped by Cancel do not reappear and a second run starts from the
// rules last accepted.
void RowNamesDlg::fill()
{
    m_on->setChecked(m_settings.On);
    check(m_naming, m_settings.Naming);
    check(m_order, m_settings.Order);
    m_backNameOn->setChecked(m_settings.BackNameOn);
    m_backName->setText(m_settings.BackName);
    m_frontNameOn->setChecked(m_settings.FrontNameOn);
    m_frontName->setText(m_settings.FrontName);
    m_override1On->setChecked(m_settings.Override1On);
    m_override1Single->setText(m_settings.Override1Single);
    m_override3On->setChecked(m_settings.Override3On);
    m_override3Middle->setText(m_settings.Override3Middle);
    m_replaceRow->setText(m_settings.ReplaceRow);
    m_delimiter->setText(m_settings.Delimiter);
    m_prepend->setText(m_settings.Prepend);
    m_append->setText(m_settings.Append);
}

// Names are stored even when their check box is off, so a typed name outlives switching its rule
// off. Values of rows the flags hide are left untouched.
void RowNamesDlg::readBack()
{
    if (m_flags & ShowOn)
        m_settings.On = m_on->isChecked();
    m_settings.Naming = checkedId(m_naming);
    m_settings.Order = checkedId(m_order);
    m_settings.BackNameOn = m_backNameOn->isChecked();
    m_settings.BackName = m_backName->text();
    m_settings.FrontNameOn = m_frontNameOn->isChecked();
    m_settings.FrontName = m_frontName->text();
    m_settings.Override1On = m_override1On->isChecked();
    m_settings.Override1Single = m_override1Single->text();
    m_settings.Override3On = m_override3On->isChecked();
    m_settings.Override3Middle = m_override3Middle->text();
    m_settings.ReplaceRow = m_replaceRow->text();
    if (m_flags & ShowDelimiter)
        m_settings.Delimiter = m_delimiter->text();
    if (m_flags & ShowPrependAppend) {
        m_settings.Prepend = m_prepend->text();
        m_settings.Append = m_append->text();
    }
}

bool RowNamesDlg::Run()
{
    QWidget *owner = parentWidget();
    // A named object, so that it lasts until Run returns; a temporary would end on this line,
    // before exec.
    const ui::WindowDisabler disabler(owner);
    if (owner) {
        // The size must be settled before the centre is taken from it. With the owner's centre at
        // 800,500 and a dialog of 400 by 300, whose own centre is 199,149, the dialog moves to
        // 601,351.
        adjustSize();
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
    fill();
    // Escape and the window's close button end here as well as Cancel, with the settings unread.
    if (exec() != QDialog::Accepted)
        return false;
    readBack();
    return true;
}
