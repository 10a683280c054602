#pragma once
// What the print queues will produce, counted per group: for each group of the queued pages how many
// units are queued in total, how many of them are not printed yet and how many are held. The queue
// statistics dialog shows and exports these tables. Main thread only.
#include "platform/text/cstring.h"

#include <QString>

#include <map>

class CTheDocument;

// How queued pages are grouped: by the layout's description, price code or size code, or by the
// size of each unit the page is cut into.
enum QueueGroupBy : int { GroupByDescription, GroupByPriceCode, GroupBySizeCode, GroupByUnit };

struct QueueCounts {
    long Total = 0;
    long Unprinted = 0;
    long Held = 0;
};

// Group text -> counts, in case-sensitive text order.
using QueueStatistics = std::map<CString, QueueCounts>;

// Counts the pages of the queue `queueKey`, or of every queue in turn with `allQueues`. Entries
// without copies and pages that cannot be produced count nothing; a page counts its own copies times
// its entry's. Pages of one layout share their groups. By unit, a page's output picture is cut by its
// cut marks (a page without marks is one unit) and each unit counts under its size, in millimetres
// with `metric`, else in inches. The document's and the pages' errors pass on.
QueueStatistics CountQueuePages(CTheDocument &document, const CString &queueKey, bool allQueues, int groupBy,
                                bool metric);

// The group text of a unit of width × height: the smaller side first, "%dx%d" of whole millimetres
// with `metric`, else "%gx%g" of inches; numbers are written the same in every locale.
CString UnitSizeText(double width, double height, bool metric);

// Writes the table to `path` as UTF-8 text with a byte-order mark, one line per group: the group
// text quoted (its own double quotes doubled), total, unprinted and held, each line ended by CR LF.
// The file is written beside `path` and put in its place whole; a file that cannot be written raises
// CMyException with the path and the system's reason, leaving what was at `path` as it was.
void ExportQueueStatistics(const QString &path, const QueueStatistics &table);
