/*
 * Shows the arranged name rows in a one-column table and passes edited names on to the model. The
 * page arranges nothing itself: its buttons fire its arrange and reset signals, and the table is
 * refilled when the model emits facesArranged. The names live in the model; the table holds a copy
 * of them.
 */
#include "faces/arrange/groupnamesfacesarrangepage.h"

#include "faces/groupnamesfacesmodel.h"
#include "groups/names/groupnamesrownames.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

GroupNamesFacesArrangePage::GroupNamesFacesArrangePage(GroupNamesFacesModel *model, QWidget *parent)
    : QWizardPage(parent), m_model(model), m_lines(new QTableWidget(0, 1, this))
{
    setTitle(QStringLiteral("Arrange faces into rows"));
    auto *arrangeButton = new QPushButton(QStringLiteral("&Arrange"), this);
    arrangeButton->setToolTip(QStringLiteral("Automatically arrange faces into rows"));
    auto *resetButton = new QPushButton(QStringLiteral("&Reset"), this);
    resetButton->setToolTip(QStringLiteral("Reset faces row arrangement"));
    // Neither a click nor Tab moves the keyboard focus to these buttons.
    for (QPushButton *button : {arrangeButton, resetButton})
        button->setFocusPolicy(Qt::NoFocus);
    connect(arrangeButton, &QPushButton::clicked, this, &GroupNamesFacesArrangePage::arrange);
    connect(resetButton, &QPushButton::clicked, this, &GroupNamesFacesArrangePage::reset);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(arrangeButton);
    buttons->addWidget(resetButton);
    buttons->addStretch();

    m_lines->setHorizontalHeaderLabels({QStringLiteral("Name")});
    m_lines->setSortingEnabled(false);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->setWordWrap(true);
    m_lines->horizontalHeader()->setHighlightSections(false);
    m_lines->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(m_lines, &QTableWidget::cellChanged, this, &GroupNamesFacesArrangePage::linesChanged);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_lines);
    connect(m_model, &GroupNamesFacesModel::facesArranged, this, &GroupNamesFacesArrangePage::facesArranged);
}

void GroupNamesFacesArrangePage::makeRowNames()
{
    const int count = m_model->arrangedRowCount();
    // With no rows in use, as after an empty arrangement, the names the model has stay in it.
    if (count == 0)
        return;
    const QStringList names = GroupNamesRowNames().MakeRowNames(count);
    for (int row = 0; row < count; ++row)
        m_model->setRowName(row, names.value(row));
}

void GroupNamesFacesArrangePage::facesArranged()
{
    m_lines->clearContents();
    // The names must be in the model first, since the cells below are filled from there.
    makeRowNames();
    const int count = m_model->arrangedRowCount();
    m_lines->setRowCount(count);
    // setItem makes the table fire cellChanged, which would send each name straight back to the
    // model through linesChanged.
    const QSignalBlocker quiet(m_lines);
    for (int row = 0; row < count; ++row)
        m_lines->setItem(row, 0, new QTableWidgetItem(m_model->rowName(row)));
}

void GroupNamesFacesArrangePage::linesChanged(int row, int column)
{
    if (column != 0)
        return;
    // QTableWidgetItem keeps its edit and display values as one, so the display text is what was
    // typed.
    if (const QTableWidgetItem *item = m_lines->item(row, column))
        m_model->setRowName(row, item->data(Qt::DisplayRole).toString());
}
