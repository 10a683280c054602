/*
 * Keeps the spans of a text's labels sorted while labels are set and characters come and go.
 * Setting and removing build a new list and finish with join, so the queries can rely on equal
 * neighbours being one span. Inserting works in place, because it only shifts or lengthens spans
 * and cannot bring two together.
 */
#include "imaging/src/text/textlabels.h"

#include <algorithm>

namespace imaging {

namespace {

int32_t endOf(const LabelSpan &span)
{
    return span.start + span.length;
}

} // namespace

void TextLabels::set(int start, int end, const QString &name)
{
    if (end <= start)
        return;
    std::vector<LabelSpan> spans;
    for (const LabelSpan &span : m_spans) {
        if (endOf(span) <= start || span.start >= end) {
            spans.push_back(span);
            continue;
        }
        // What sticks out on either side of the new range keeps its old name. With A on [0, 10),
        // setting B on [3, 5) leaves A on [0, 3) and [5, 10).
        if (span.start < start)
            spans.push_back(LabelSpan{span.start, start - span.start, span.name});
        if (endOf(span) > end)
            spans.push_back(LabelSpan{end, endOf(span) - end, span.name});
    }
    if (!name.isEmpty())
        spans.push_back(LabelSpan{start, end - start, name});
    // The pieces were appended out of order, and join compares only neighbours.
    std::sort(spans.begin(), spans.end(), [](const LabelSpan &a, const LabelSpan &b) { return a.start < b.start; });
    m_spans = std::move(spans);
    join();
}

QString TextLabels::labelOf(int start, int end) const
{
    end = std::max(end, start + 1);
    for (const LabelSpan &span : m_spans) {
        // One span must hold the whole range. This suffices because join leaves no two touching
        // spans with one name.
        if (span.start <= start && end <= endOf(span))
            return span.name;
    }
    return {};
}

QStringList TextLabels::namesIn(int start, int end) const
{
    end = std::max(end, start + 1);
    QStringList names;
    for (const LabelSpan &span : m_spans) {
        if (span.start < end && start < endOf(span) && !names.contains(span.name))
            names << span.name;
    }
    return names;
}

std::vector<LabelSpan> TextLabels::rangesOf(const QString &name) const
{
    std::vector<LabelSpan> ranges;
    std::copy_if(m_spans.begin(), m_spans.end(), std::back_inserter(ranges),
                 [&](const LabelSpan &s) { return s.name == name; });
    return ranges;
}

void TextLabels::inserted(int at, int count)
{
    for (LabelSpan &span : m_spans) {
        if (span.start >= at)
            span.start += count;
        else if (at < endOf(span))
            span.length += count;
    }
}

void TextLabels::removed(int start, int end)
{
    if (m_spans.empty()) // most texts have no labels
        return;
    std::vector<LabelSpan> kept;
    for (LabelSpan span : m_spans) {
        const int32_t overlap = std::max(0, std::min(end, endOf(span)) - std::max(start, span.start));
        span.length -= overlap;
        // Removing [2, 6) from a span [4, 10) takes 2 characters off its length and moves its
        // start to 2, giving [2, 6).
        if (span.start >= end)
            span.start -= end - start;
        else if (span.start > start)
            span.start = start;
        if (span.length > 0)
            kept.push_back(span);
    }
    m_spans = std::move(kept);
    join();
}

void TextLabels::join()
{
    std::vector<LabelSpan> joined;
    for (const LabelSpan &span : m_spans) {
        if (!joined.empty() && endOf(joined.back()) == span.start && joined.back().name == span.name)
            joined.back().length += span.length;
        else
            joined.push_back(span);
    }
    m_spans = std::move(joined);
}

} // namespace imaging
