#pragma once
// The labels of a text (TextLabels): named ranges of its characters, each character under one label
// at most. Ranges follow the text's edits: text typed inside a labelled range joins it, text typed at
// its edge does not, and deleted characters leave their ranges.
#include <QString>
#include <QStringList>

#include <vector>

namespace imaging {

struct LabelSpan {
    int32_t start;
    int32_t length;
    QString name;
};

class TextLabels {
public:
    // The ranges in rising position, apart, none empty; neighbours with one name are joined.
    const std::vector<LabelSpan> &spans() const { return m_spans; }
    bool empty() const { return m_spans.empty(); }

    // Puts [start, end) under the name; an empty name takes its label away.
    void set(int start, int end, const QString &name);
    // The label every character of [start, end) has; empty when they differ or have none. An empty
    // range reads the character at start.
    QString labelOf(int start, int end) const;
    // The labels of the characters of [start, end), in the order they first come.
    QStringList namesIn(int start, int end) const;
    // The ranges under the name.
    std::vector<LabelSpan> rangesOf(const QString &name) const;

    void inserted(int at, int count);
    void removed(int start, int end);
    void clear() { m_spans.clear(); }

    // Takes stored ranges, which must be apart, in rising position and not empty (the caller checks).
    explicit TextLabels(std::vector<LabelSpan> spans = {}) : m_spans(std::move(spans)) {}

private:
    void join();
    std::vector<LabelSpan> m_spans;
};

} // namespace imaging
