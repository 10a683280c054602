/*
 * Edits the order and visibility of the details columns in a checkable list, working on list items
 * alone until OK. The constructor makes one item per stored pair, with the column kind as the
 * item's type and the shown flag as its tick. The arrows move the selected items through
 * moveSelection, and reset keeps the arrows' enabled state in step with the selection. accept
 * reads the items from top to bottom and replaces the options' list with them.
 */
#include "details/dialogs/detailsdatacolumnsdlg.h"

#include "controls/options/options.h"
#include "controls/images/qtimagehelpers.h"
#include "foundation/constants.h"
#include "platform/ui/dialogs/dialog.h"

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

// The button takes no focus, so the keyboard stays with the list, and it repeats while held, so a
// block can travel several rows on one press.
QPushButton *makeArrow(const char *png, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    const QPixmap pixmap = LoadPngResourcePixmap(CString(png));
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
    button->setFixedSize(button->sizeHint());
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    return button;
}

// Qt promises no order for selectedItems, while the moves depend on one: top first when going up,
// bottom first when going down.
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

DetailsDataColumnsDlg::DetailsDataColumnsDlg(QWidget *parent)
    : QDialog(parent), m_list(new QListWidget(this)), m_up(makeArrow("ArrowUp", this)),
      m_down(makeArrow("ArrowDown", this))
{
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The kind goes in as the item's type because accept reads it back from there; the texts are
    // for display only.
    for (const auto &[kind, shown] : GetOptions().DetailsColumns) {
        // An unknown kind keeps its place with empty texts in the plain font.
        auto *item = new QListWidgetItem(nullptr, kind);
        const auto known = kDetailsColumns.find(kind);
        if (known != kDetailsColumns.end()) {
            item->setText(known->second.title.qstring());
            item->setToolTip(known->second.description.qstring());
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
    layout->addWidget(new QLabel(kDetailsSpecialFieldNote.qstring(), this));
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &DetailsDataColumnsDlg::reset);
    connect(m_up, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveUp);
    connect(m_down, &QPushButton::clicked, this, &DetailsDataColumnsDlg::moveDown);
    connect(buttons, &QDialogButtonBox::accepted, this, &DetailsDataColumnsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DetailsDataColumnsDlg::reject);
    // Nothing is selected yet, so this first call greys both arrows.
    reset();
}

bool DetailsDataColumnsDlg::Run()
{
    ui::WindowDisabler disabler(parentWidget());
    if (QWidget *parent = parentWidget()) {
        // The size is settled before the move, since half of it is subtracted from the parent's
        // centre.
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
    // These start values lie outside the rows, so an empty selection leaves largest at -1 and both
    // arrows off. With rows 1 and 4 of 5 selected, up is enabled (1 > 0) and down is not (4 + 1 =
    // 5).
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
    // Rows 2 and 4 end up at 1 and 2: the first item goes to row 1, the next directly below it.
    // Gaps in the selection close.
    moveSelection(true, m_list->row(items.front()) - 1, 1);
}

void DetailsDataColumnsDlg::moveDown()
{
    const std::vector<QListWidgetItem *> items = selectedByRow(m_list, false);
    if (items.empty() || m_list->row(items.front()) + 1 >= m_list->count())
        return;
    // With rows 1 and 3 of 6 selected, the item from row 3 goes to row 4. Taking out the item from
    // row 1 then shifts it up to 3, and inserting that one at row 3 pushes it back to 4, so the
    // block ends at rows 3 and 4.
    moveSelection(false, m_list->row(items.front()) + 1, -1);
}

void DetailsDataColumnsDlg::moveSelection(bool ascending, int firstRow, int step)
{
    // Remembered because taking items out can make another one current.
    QListWidgetItem *current = m_list->currentItem();
    const std::vector<QListWidgetItem *> items = selectedByRow(m_list, ascending);
    // Selection changes caused by the removals would otherwise call reset on a half-moved list.
    // The blocker lasts to the end of the method, which is why reset is called by hand there.
    const QSignalBlocker blocker(m_list);
    int row = firstRow;
    for (QListWidgetItem *item : items) {
        m_list->takeItem(m_list->row(item));
        m_list->insertItem(row, item);
        row += step;
    }
    // NoUpdate moves the current item without touching the selection, which is rebuilt next.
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
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        // Unticked kinds are stored too, with false, so they keep their place in the order.
        columns.emplace_back(item->type(), item->checkState() == Qt::Checked);
    }
    GetOptions().DetailsColumns = std::move(columns);
    QDialog::accept();
}
