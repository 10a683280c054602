#pragma once
// The content of a rich text: UTF-16 text ending with its final paragraph mark, the runs of character
// formats over it and one paragraph format per paragraph. Runs cover the text from position 0, each
// up to the next; neighbouring runs differ (edits merge them) and every run's format carries all
// fields (mask kCharFormatAll). Run starts are kept apart from their formats, so that typing, which
// moves every later start, walks a plain array of integers. Paragraphs start at 0 and after every carriage return.
// Ranges are half-open [start, end) with 0 <= start <= end <= length; callers clamp and check them first.
#include "imaging/include/hvz/textitem.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace imaging {

struct TextRun {
    int32_t position;
    CharFormat96 format;
};

struct TextParagraph {
    int32_t position;
    ParagraphFormat16 format;
};

constexpr char16_t kParagraphMark = 13;

// A format with all fields: the default face "Times New Roman", size 1, black, opaque.
CharFormat96 defaultCharFormat();
// Left aligned.
ParagraphFormat16 defaultParagraphFormat();
// Applies the fields `from` masks to `to` (a face clears charset and pitch).
void applyCharFormat(CharFormat96 &to, const CharFormat96 &from);
// The mask bits (of `mask`) whose fields differ between a and b.
uint32_t differingFields(const CharFormat96 &a, const CharFormat96 &b, uint32_t mask);
// Whether the two formats are the same in every field.
bool sameFormat(const CharFormat96 &a, const CharFormat96 &b);

class RichText {
public:
    // Only the final mark, in the default formats.
    RichText();
    // Takes content as it is; loadTextBody (textbody.h) checks it first.
    RichText(QString text, const std::vector<TextRun> &runs, std::vector<TextParagraph> paragraphs);

    const QString &text() const { return m_text; }
    int length() const { return m_text.size(); }
    size_t runCount() const { return m_starts.size(); }
    // The runs as their stored form lists them.
    std::vector<TextRun> runs() const;
    const std::vector<TextParagraph> &paragraphs() const { return m_paragraphs; }

    // Replaces the text (without the final mark, which is added) in one format and one paragraph format
    // (taken by value: callers pass the formats of this text).
    void setText(QStringView text, CharFormat96 format, ParagraphFormat16 paragraph);
    // Inserts at 0 <= at < length in the format; new paragraphs keep the format of the one split.
    void insert(int at, QStringView text, const CharFormat96 &format);
    // Removes [start, end), end < length (the final mark stays).
    void remove(int start, int end);

    // The format of the character at 0 <= position < length.
    const CharFormat96 &formatAt(int position) const;
    // The range's format as ITextItem::GetCharFormat reads it; an empty range reads the character at
    // start (start < length).
    CharFormat96 charFormat(int start, int end, uint32_t mask) const;
    // Applies the masked fields of format over the range.
    void setCharFormat(int start, int end, const CharFormat96 &format);
    // The first position of the range, then each later one in it where the fields of mask change.
    std::vector<int> formatChanges(int start, int end, uint32_t mask) const;

    // The format of the paragraphs the range touches (an empty range: the one at start).
    ParagraphFormat16 paragraphFormat(int start, int end, int32_t mask) const;
    void setParagraphFormat(int start, int end, const ParagraphFormat16 &format);

private:
    // The index of the run holding the position.
    size_t runAt(int position) const;
    size_t paragraphAt(int position) const;
    // The start of run i, with a pending move.
    int32_t runStart(size_t i) const { return m_starts[i] + (i >= m_shiftFrom ? m_shift : 0); }
    // Applies a pending move of run starts.
    void settle();
    // Makes a run start at the position (0 < position < length) and gives its index.
    size_t splitAt(int position);
    // Text of n characters joined run r: the runs after it move by n.
    void joinRun(size_t r, int n);
    // Joins equal neighbours among the runs from first to last (indexes, clamped).
    void mergeRuns(size_t first, size_t last);
    void insertRun(size_t index, int32_t start, const CharFormat96 &format);

    QString m_text;
    std::vector<int32_t> m_starts;       // of the runs, rising from 0
    std::vector<CharFormat96> m_formats; // of the runs
    // Runs from m_shiftFrom on start m_shift later than m_starts holds (see insert).
    size_t m_shiftFrom = SIZE_MAX;
    int32_t m_shift = 0;
    std::vector<TextParagraph> m_paragraphs;
};

} // namespace imaging
