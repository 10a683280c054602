#pragma once
// CMySplitterWnd: a static splitter over QSplitter that keeps its pane sizes in the profile and
// tells its parent when its layout changes (WM_NOTIFY code 1, on a drag and on a resize). Panes lie
// in one row or one column; an owner that needs both nests a second splitter in a pane. Each row
// and column has an ideal size (the size it is given) and a minimum (the pane's minimum size).
// Profile entries, in a section the owner names: "Row%d Size", "Row%d Minumum", "Col%d Size",
// "Col%d Minumum" (the misspelt names are the stored ones).
#include "platform/text/cstring.h"
#include "platform/ui/window/wnd.h"

#include <QSplitter>
#include <vector>

class CMySplitterWnd : public ui::WndT<QSplitter> {
public:
    // The layout notification's code.
    static constexpr int kLayoutChanged = 1;

    CMySplitterWnd();

    // Makes the grid of `rows` x `columns` empty panes as a child of `parent` with control id `id`.
    // False, nothing made, unless one of the counts is 1 and both are at least 1.
    bool CreateStatic(QWidget *parent, int rows, int columns, UINT id);
    int GetRowCount() const { return m_rows.size(); }
    int GetColumnCount() const { return m_columns.size(); }
    // Puts `pane` (which the splitter then owns) in the cell; the old pane is deleted. A cell
    // outside the grid changes nothing (the caller keeps `pane`).
    void SetPane(int row, int column, QWidget *pane);
    QWidget *GetPane(int row, int column) const;

    // Ideal and minimum size of a row (height) or column (width). Out-of-range indexes do nothing.
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int column, int ideal, int minimum);
    // The current size (the splitter's extent in the direction it does not split) and the minimum.
    void GetRowInfo(int row, int &current, int &minimum) const;
    void GetColumnInfo(int column, int &current, int &minimum) const;

    // Applies the stored sizes of every row, then every column; false as soon as a value of one is
    // missing (rows set before keep their new sizes; the caller then sets its defaults).
    bool LoadPositions(const CString &section);
    // Stores the current size and the minimum of every row, then of every column. A splitter never
    // shown has laid nothing out (its sizes are 0) and stores nothing: the stored layout stays.
    void SavePositions(const CString &section) const;

    // Lays the panes out from the ideal sizes, then sends the parent the layout notification.
    void RecalcLayout();

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Info {
        int ideal = 0;
        int minimum = 0;
    };
    bool splitsRows() const { return m_rows.size() > 1; }
    void apply();
    void notifyLayout();
    void getInfo(const std::vector<Info> &infos, bool split, int index, int &current, int &minimum) const;

    std::vector<Info> m_rows;
    std::vector<Info> m_columns;
    bool m_shown = false;
};
