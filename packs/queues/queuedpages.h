#pragma once
// What the pages of a job's print queues use, each queued page built as a pack page one at a time
// (made, asked and dropped before the next): the job images they show and the pack-plate templates
// they draw. A page key listed more than once is taken once. Main thread only.
#include "model/objectid.h"
#include "render/pages/page.h"

#include <set>

class CTheDocument;

// The images the queued pages use; with `layOut` each page's display picture is built (and dropped)
// first. Pages of one identity are asked once.
ImageKeySet GetQueuedImages(CTheDocument &document, bool layOut);

// The pack-plate templates drawn by the queued pack pages of kind 1, of the first page of each
// identity only; with `prepare` each page's display picture is built (and dropped) first.
std::set<CString, IdLess> GetQueuedObjectKeys(CTheDocument &document, bool prepare);
