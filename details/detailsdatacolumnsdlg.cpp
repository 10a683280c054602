/*
 * Lets the user choose which columns the details data grid shows and in what order. The
 * constructor turns the options' column list into checkable items that carry the column kind as
 * their item type, so row order and check marks hold the whole edit. The arrow buttons shift the
 * selected rows through moveSelection(), and reset() enables them only where a move is possible.
 * The options change in accept() alone, so a cancelled dialog leaves them as they were.
 */
#include "details/detailsdatacolumnsdlg.h"

#include "app/controls/options.h"
#include "app/controls/qtimagehelpers.h"
#include "platform/ui/dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int kBoldWeight = 75;

QPushButton *makeArrow(const char *png, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    const QPixmap pixmap = LoadPngResourcePixmap(CString(png));
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
    // The size hint depends on the icon, so the icon and its size have to be set first.
    button->setFixedSize(button->sizeHint());
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    return button;
}

// Qt promises no order for selectedItems(), so the items are sorted by present row: rows 4, 1 and
// 2 come back as 1, 2, 4 ascending or 4, 2, 1 descending. The comparator asks the list for each
// row, so the items must still be in it.
std::vector<QListWidgetItem *> selectedByRow(QListWidget *list, bool ascending)
{
    std::vector<QListWidgetItem *> items;
    for (QListWidgetItem *item : list->selectedItems())
        items.push_back(item);
    std::sort(items.begin(), items.end(), [list, ascending](QListWidgetItem *a, QListWidgetItem *b) {
        return ascending ? list->row(a) < list->row(b) : list->row(a) > list->row(b);
    });
    return items;
}

} // namespace

// The kind numbers are the keys by which the options store columns, so renumbering an entry would
// change the meaning of a stored list. The order written here has no effect; the dialog's rows
// follow the options.
const std::map<int, DetailsDataColumnsDlg::Column> &DetailsDataColumnsDlg::Catalogue()
{
    static const std::map<int, Column> catalogue{
        {1, {"Folder", "Forlder name", true, false}},
        {2, {"Image", "Matched primary image name; matched indicator", true, false}},
        {3, {"Key", "The key", true, false}},
        {20, {"Tags", "Tags (folders/family only)", true, false}},
        {4, {"Unique field", "The unique field", true, false}},
        {5, {"First name field", "The first name field", true, false}},
        {6, {"Last name field", "The last name field", true, false}},
        {7, {"Middle name field*", "The middle name field (if defined)", false, false}},
        {8, {"E-mail field*", "The e-mail field (if defined)", false, false}},
        {19, {"Sort field*", "The sort field (if defined)", false, false}},
        {9, {"Height field*", "The height field (if defined)", false, false}},
        {10, {"Common fields", "The remaining common (global) fields (if any)", false, true}},
        {11, {"Job-specific fields", "The remaining job-specific fields (if any)", false, true}},
        {12, {"Label", "The label", true, false}},
        {13, {"Family sort order", "The family subject sort order", true, false}},
        {14, {"Paper orders", "The paper orders", true, false}},
        {15, {"Paper paid", "The paper order paid", true, false}},
        {16, {"Paper comment", "The paper order comment", true, false}},
        {17, {"Downloaded pre-orders", "The VZF downloaded pre-orders", true, false}},
        {18, {"Downloaded Dravik orders", "The VZF downloaded Dravik orders", true, false}},
    };
    return catalogue;
}

DetailsDataColumnsDlg::DetailsDataColumnsDlg(QWidget *parent)
    : QDialog(parent), m_list(new QListWidget(this)), m_up(makeArrow("ArrowUp", this)),
      m_down(makeArrow("ArrowDown", this))
{
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const auto &[kind, shown] : GetOptions().DetailsColumns) {
        // An unknown kind keeps its place with empty texts in the plain font.
        auto *item = new QListWidgetItem(nullptr, kind);
        const auto known = Catalogue().find(kind);
        if (known != Catalogue().end()) {
            item->setText(known->second.name);
            item->setToolTip(known->second.description);
            QFont font = item->font();
            if (known->second.bold)
                font.setWeight(kBoldWeight);
            font.setItalic(known->second.italic);
            item->setFont(font);
        }
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        m_list->addItem(item);
    }

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    auto *row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(arrows);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("* special field, if defined"), this));
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &DetailsDataColumnsDlg::reset);
    connect(m_up, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveUp);
    connect(m_down, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveDown);
    connect(buttons, &QDialogButtonBox::accepted, this, &DetailsDataColumnsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DetailsDataColumnsDlg::reject);
    reset();
}

bool DetailsDataColumnsDlg::Run()
{
    ui::WindowDisabler disabler(parentWidget());
    if (QWidget *parent = parentWidget()) {
        // The size is fitted first because the centring needs it: 400 by 300 around (900, 500)
        // puts the corner at (700, 350).
        adjustSize();
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
    const bool accepted = exec() == QDialog::Accepted;
    hide();
    return accepted;
}

void DetailsDataColumnsDlg::reset()
{
    // With no selection these start values survive, and largest = -1 marks that case. In a list of
    // five with rows 0 and 2 selected, Up is off because smallest is 0 and Down is on because 2 +
    // 1 is below 5.
    int smallest = m_list->count();
    int largest = -1;
    for (QListWidgetItem *item : m_list->selectedItems()) {
        smallest = std::min(smallest, m_list->row(item));
        largest = std::max(largest, m_list->row(item));
    }
    const bool any = largest >= 0;
    m_up->setEnabled(any && smallest > 0);
    m_down->setEnabled(any && largest + 1 < m_list->count());
}

void DetailsDataColumnsDlg::moveUp()
{
    const std::vector<QListWidgetItem *> items = selectedByRow(m_list, true);
    if (items.empty() || m_list->row(items.front()) == 0)
        return;
    // The topmost item goes up one row and the others are packed right below it, so a gap closes:
    // rows 2 and 4 become 1 and 2.
    moveSelection(true, m_list->row(items.front()) - 1, 1);
}

void DetailsDataColumnsDlg::moveDown()
{
    const std::vector<QListWidgetItem *> items = selectedByRow(m_list, false);
    if (items.empty() || m_list->row(items.front()) + 1 >= m_list->count())
        return;
    // Worked from the bottom: of rows 1 and 3 in a list of six, the lower item goes to 4, then the
    // upper one to 3.
    moveSelection(false, m_list->row(items.front()) + 1, -1);
}

void DetailsDataColumnsDlg::moveSelection(bool ascending, int firstRow, int step)
{
    QListWidgetItem *current = m_list->currentItem();
    const std::vector<QListWidgetItem *> items = selectedByRow(m_list, ascending);
    // Taking items out would fire itemSelectionChanged and run reset() on a half-moved list. The
    // signals stay blocked to the end, hence the direct reset() below.
    const QSignalBlocker blocker(m_list);
    int row = firstRow;
    for (QListWidgetItem *item : items) {
        // takeItem() passes the item to this code and drops its selection; insertItem() gives it
        // back to the list.
        m_list->takeItem(m_list->row(item));
        m_list->insertItem(row, item);
        row += step;
    }
    // NoUpdate restores the current item without changing the selection, which is rebuilt from the
    // saved items next.
    if (current)
        m_list->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    m_list->clearSelection();
    for (QListWidgetItem *item : items)
        item->setSelected(true);
    reset();
}

void DetailsDataColumnsDlg::accept()
{
    std::vector<std::pair<int, bool>> columns;
    // Unchecked columns are stored as well, with false, so that they keep their place for the next
    // time.
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        columns.emplace_back(item->type(), item->checkState() == Qt::Checked);
    }
    GetOptions().DetailsColumns = std::move(columns);
    QDialog::accept();
}
