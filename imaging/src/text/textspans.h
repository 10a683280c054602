#pragma once
// Spans of a text handed out as enumerators (IRichTextRunEnum, IEnumTextPositions): the runs of a
// format, the positions where formats change, the ranges of a label.
#include "imaging/include/hvz/textitem.h"
#include "imaging/src/text/textlabels.h"

#include <vector>

namespace imaging {

// An enumerator over the spans, asked for iid (IRichTextRunEnum: each span; IEnumTextPositions: each
// span's start).
HRESULT handOut(std::vector<TextRunSpan> spans, REFIID iid, void **out);

// The runs that start at each of starts (rising), each up to the next, the last up to end.
std::vector<TextRunSpan> runSpans(const std::vector<int> &starts, int end);

// The ranges under a label.
std::vector<TextRunSpan> labelSpans(const TextLabels &labels, const QString &label);

} // namespace imaging
