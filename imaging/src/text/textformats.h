#pragma once
// The character formats of a text in Qt's form (TextFormats): fonts found by face through fontconfig
// (platform's ResolveFontFace), unhinted, with an em of size x unit length x scale design units, and
// the colour with its opacity; and the device of 72 dots per inch they are measured on, where a point
// is one design unit.
#include "imaging/src/text/richtext.h"

#include <QTextLayout>

#include <utility>
#include <vector>

class QPaintDevice;

namespace imaging {

// The paint device text is laid out for.
QPaintDevice *designDevice();

// The formats of one layout, each made into Qt's form once.
class TextFormats {
public:
    // emPerSize: the em of size 1 in design units.
    explicit TextFormats(double emPerSize) : m_emPerSize(emPerSize) {}

    const QTextCharFormat &of(const CharFormat96 &format);
    QFont font(const CharFormat96 &format) const;

private:
    double m_emPerSize;
    std::vector<std::pair<CharFormat96, QTextCharFormat>> m_made;
};

// The format ranges of the text [start, mark), relative to its start, from the runs: the search
// begins at the index `run`, which is left at the run the next piece of text begins in.
QVector<QTextLayout::FormatRange> rangesOf(const std::vector<TextRun> &runs, size_t &run, int start, int mark,
                                           TextFormats &formats);

} // namespace imaging
