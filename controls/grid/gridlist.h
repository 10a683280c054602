#pragma once
// What the dialogs that edit a list in a grid beside Up, Down, New and Remove buttons share: the
// grid's set-up, the arrow pictures of Up and Down, and the row operations. Rows below the fixed
// ones are the list; `stays` (optional) names rows that are neither moved nor removed, and across
// which nothing moves.
#include "controls/grid/gridctrl.h"
#include "platform/ui/dialogs/dialog.h"

#include <functional>

namespace gridlist {

using RowTest = std::function<bool(int row)>;

// Editable, whole rows selected, no clicks on the fixed row; `columns` columns, the fixed column 0
// 6.5 dialog units wide (room for the focus arrow) and `stretch` taking the rest of the width.
void SetUp(CGridCtrl &grid, int columns, int stretch);
// The arrow pictures of the dialog's Up and Down buttons.
void SetArrowIcons(ui::Dialog &dialog, UINT up, UINT down);

// A new last row, given its cells by `fill`, with the focus on its cell in `col` and the editing of
// that cell started; -1, nothing added, when the grid takes no more rows.
int AddRow(CGridCtrl &grid, int col, const std::function<void(int row)> &fill);
// Swaps the focus row with the one `by` rows away and moves the focus with it; false, nothing
// changed, when either is not a list row or stays.
bool MoveFocusRow(CGridCtrl &grid, int by, const RowTest &stays = {});
// Deletes the focus row; false, nothing changed, when it is not a list row or stays.
bool RemoveFocusRow(CGridCtrl &grid, const RowTest &stays = {});

} // namespace gridlist
