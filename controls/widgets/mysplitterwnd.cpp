/*
 * Lays panes out along one axis from stored ideal and minimum sizes. The Info entries drive the
 * layout: SetPane, SetRowInfo and SetColumnInfo end in apply(), which pushes them into QSplitter,
 * and a dragged bar writes the sizes it left back as ideals. CreateStatic has to come first, since
 * it fills the two vectors that the index checks and apply() depend on. Loading and saving
 * positions go through the same setters and getters that owners use.
 */
#include "controls/widgets/mysplitterwnd.h"

#include "platform/settings/profile.h"

namespace {

CString entryName(const char *kind, int index, const char *what)
{
    return CString(QStringLiteral("%1%2 %3").arg(QLatin1String(kind)).arg(index).arg(QLatin1String(what)));
}

// Reads the size and minimum of entry `index`; false when either is missing.
bool readInfo(const CString &section, const char *kind, int index, int &size, int &minimum)
{
    size = int(GetProfileInt(section, entryName(kind, index, "Size"), -1));
    minimum = int(GetProfileInt(section, entryName(kind, index, "Minumum"), -1));
    // -1 stands for a missing entry, so a stored -1 counts as missing too.
    return size != -1 && minimum != -1;
}

} // namespace

CMySplitterWnd::CMySplitterWnd()
{
    // Otherwise a drag could collapse a pane to 0 in spite of its minimum.
    setChildrenCollapsible(false);
    // Without this write-back the next apply() would move the bar back to where it was before the
    // drag.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        // A dragged bar makes the sizes it left the new ideal ones.
        const QList<int> current = sizes();
        std::vector<Info> &infos = splitsRows() ? m_rows : m_columns;
        for (int i = 0; i < current.size() && i < int(infos.size()); ++i)
            infos[size_t(i)].ideal = current[i];
        notifyLayout();
    });
}

bool CMySplitterWnd::CreateStatic(QWidget *parent, int rows, int columns, UINT id)
{
    // Once panes exist a second call is refused as well.
    if (rows < 1 || columns < 1 || (rows > 1 && columns > 1) || count() > 0)
        return false;
    m_rows.assign(size_t(rows), Info());
    m_columns.assign(size_t(columns), Info());
    // A 1 x 1 grid counts as split into columns both here and in splitsRows(), so the orientation
    // agrees with the vector that apply() takes the sizes from.
    setOrientation(rows > 1 ? Qt::Vertical : Qt::Horizontal);
    const int panes = rows * columns;
    for (int i = 0; i < panes; ++i)
        addWidget(new QWidget);
    // As on Windows, the last pane takes what the others leave.
    setStretchFactor(panes - 1, 1);
    return Create(parent, CRect(), id);
}

void CMySplitterWnd::SetPane(int row, int column, QWidget *pane)
{
    const int index = splitsRows() ? row : column;
    if (row < 0 || column < 0 || row >= GetRowCount() || column >= GetColumnCount() || !pane)
        return;
    // replaceWidget() leaves the old pane without a parent, so it has to be deleted here. For a
    // pane that is already in the splitter it returns null, and the delete does nothing.
    delete replaceWidget(index, pane);
    // QSplitter hides a new pane when the old one had never been shown yet.
    pane->show();
    // QSplitter keeps the stretch factor in the pane's own size policy, so the new pane needs it
    // set again.
    setStretchFactor(index, index == count() - 1 ? 1 : 0);
    apply();
}

QWidget *CMySplitterWnd::GetPane(int row, int column) const
{
    if (row < 0 || column < 0 || row >= GetRowCount() || column >= GetColumnCount())
        return nullptr;
    return widget(splitsRows() ? row : column);
}

void CMySplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[size_t(row)] = {ideal, minimum};
    apply();
}

void CMySplitterWnd::SetColumnInfo(int column, int ideal, int minimum)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    m_columns[size_t(column)] = {ideal, minimum};
    apply();
}

void CMySplitterWnd::getInfo(const std::vector<Info> &infos, bool split, int index, int &current, int &minimum) const
{
    current = minimum = 0;
    if (index < 0 || index >= int(infos.size()))
        return;
    minimum = infos[size_t(index)].minimum;
    // Along the split QSplitter knows each pane's size; across it the single entry spans the whole
    // splitter. With three columns in a splitter 300 wide and 100 high, row 0 reports the height,
    // 100.
    if (split)
        current = sizes().value(index);
    else
        current = orientation() == Qt::Vertical ? width() : height();
}

void CMySplitterWnd::GetRowInfo(int row, int &current, int &minimum) const
{
    getInfo(m_rows, splitsRows(), row, current, minimum);
}

void CMySplitterWnd::GetColumnInfo(int column, int &current, int &minimum) const
{
    getInfo(m_columns, !splitsRows(), column, current, minimum);
}

void CMySplitterWnd::apply()
{
    const bool rows = splitsRows();
    const std::vector<Info> &split = rows ? m_rows : m_columns;
    // CreateStatic refuses a grid split both ways, so this direction has exactly one entry. Its
    // minimum goes to each pane; its ideal plays no part in the layout.
    const Info &across = (rows ? m_columns : m_rows).front();
    QList<int> ideal;
    for (int i = 0; i < count() && i < int(split.size()); ++i) {
        QWidget *pane = widget(i);
        if (rows) {
            pane->setMinimumHeight(qMax(0, split[size_t(i)].minimum));
            pane->setMinimumWidth(qMax(0, across.minimum));
        } else {
            pane->setMinimumWidth(qMax(0, split[size_t(i)].minimum));
            pane->setMinimumHeight(qMax(0, across.minimum));
        }
        ideal << qMax(0, split[size_t(i)].ideal);
    }
    // The minimums are set before this call because setSizes() respects them. It also spreads
    // surplus or missing room over the panes, so the sizes reached can differ from the ideals.
    setSizes(ideal);
}

// The size SavePositions stored as the current one comes back here as the ideal.
bool CMySplitterWnd::LoadPositions(const CString &section)
{
    int size = 0, minimum = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
        if (!readInfo(section, "Row", row, size, minimum))
            return false;
        SetRowInfo(row, size, minimum);
    }
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (!readInfo(section, "Col", column, size, minimum))
            return false;
        SetColumnInfo(column, size, minimum);
    }
    return true;
}

void CMySplitterWnd::SavePositions(const CString &section) const
{
    if (!m_shown)
        return;
    int current = 0, minimum = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
        GetRowInfo(row, current, minimum);
        WriteProfileInt(section, entryName("Row", row, "Size"), current);
        WriteProfileInt(section, entryName("Row", row, "Minumum"), minimum);
    }
    for (int column = 0; column < GetColumnCount(); ++column) {
        GetColumnInfo(column, current, minimum);
        WriteProfileInt(section, entryName("Col", column, "Size"), current);
        WriteProfileInt(section, entryName("Col", column, "Minumum"), minimum);
    }
}

void CMySplitterWnd::RecalcLayout()
{
    apply();
    notifyLayout();
}

void CMySplitterWnd::OnSize(UINT, int, int)
{
    // The panes get their new sizes before the parent is told, so a parent that asks for them in
    // its handler reads the new layout. The ideals stay as they are on a resize.
    Default();
    notifyLayout();
}

void CMySplitterWnd::showEvent(QShowEvent *event)
{
    m_shown = true;
    ui::WndT<QSplitter>::showEvent(event);
}

void CMySplitterWnd::notifyLayout()
{
    if (parentWidget())
        NotifyParent(kLayoutChanged);
}
