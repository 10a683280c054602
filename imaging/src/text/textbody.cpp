/*
 * Turns a text body into tagged chunks on a stream and back. Saving builds one byte array per
 * chunk from the body and hands the stream over last, at finish. Loading collects the payloads by
 * tag, then decodes the text first, because run starts, paragraph starts, caret, selection and
 * labels are all checked against it. RichText takes its content unchecked, so the readers here
 * must establish its rules beforehand. The put and get sequences, the byte constants and
 * savedTextBodySize describe the same layout and have to change together.
 */
#include "imaging/src/text/textbody.h"

#include "imaging/src/core/chunks.h"
#include "imaging/src/core/failure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

const QString kTextWhat = QStringLiteral("text item");
constexpr uint16_t kVersion = 1;
constexpr uint8_t kFlagFit = 1, kFlagFixed = 2;
// Sizes of the stored fields, not of whole chunks: a run is 4 + 96 = 100 bytes, a paragraph 4 + 16
// = 20, the layout 33. Entry counts and the size forecast rest on them, so a field added to a
// chunk must be added here too.
constexpr quint64 kHeadBytes = 6, kChunkHead = 8, kRunBytes = 4 + sizeof(CharFormat96),
                  kParagraphBytes = 4 + sizeof(ParagraphFormat16), kEditBytes = 12 + sizeof(CharFormat96),
                  kLayoutBytes = 1 + 4 + 8 + 8 + 4 + 4 + 4, kFitBytes = 4 + 8, kLabelHead = 4 + 4;

// The bit pattern is stored, so a value comes back exactly. That matters for font sizes, which
// differingFields and sameFormat compare as bytes.
void putDouble(ByteWriter &out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    out.put<quint64>(bits);
}

double getDouble(ByteReader &in)
{
    const quint64 bits = in.get<quint64>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writes field by field in the order getFormat reads; the 32 bytes before the face and its 32
// units of two bytes add up to the 96 that kRunBytes and kEditBytes count.
void putFormat(ByteWriter &out, const CharFormat96 &f)
{
    out.put<int32_t>(f.size);
    out.put<uint32_t>(f.mask);
    putDouble(out, f.fontSize);
    out.put<uint32_t>(f.effects);
    out.put<uint32_t>(f.colour);
    out.put<uint16_t>(f.codePage);
    out.put<uint8_t>(f.charset);
    out.put<uint8_t>(f.pitch);
    out.put<uint16_t>(f.formatFlags);
    out.put<uint16_t>(f.opacity);
    for (const WCHAR c : f.face)
        out.put<uint16_t>(c);
}

[[noreturn]] void damaged()
{
    fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored %1 is damaged.").arg(kTextWhat));
}

// A failed check does not return, so code after a call may rely on the condition, as the indexing
// and subtractions below do.
void require(bool ok)
{
    if (!ok)
        damaged();
}

// A run's format: all fields, the face zero after its terminator (as the item keeps it).
CharFormat96 getFormat(ByteReader &in)
{
    CharFormat96 f;
    f.size = in.get<int32_t>();
    f.mask = in.get<uint32_t>();
    f.fontSize = getDouble(in);
    f.effects = in.get<uint32_t>();
    f.colour = in.get<uint32_t>();
    f.codePage = in.get<uint16_t>();
    f.charset = in.get<uint8_t>();
    f.pitch = in.get<uint8_t>();
    f.formatFlags = in.get<uint16_t>();
    f.opacity = in.get<uint16_t>();
    bool ended = false;
    for (WCHAR &c : f.face) {
        c = in.get<uint16_t>();
        // Once a zero unit was read, the rest must be zero: "A", 0, 0 passes and "A", 0, "B"
        // fails. sameFormat compares whole formats as bytes, so leftovers would make equal faces
        // differ.
        require(!ended || c == 0);
        ended = ended || c == 0;
    }
    // A face without a zero among its 32 units is refused, which leaves at most 31 for the name.
    // The full mask is required because a RichText run carries all fields.
    require(ended && f.size == int32_t(sizeof(CharFormat96)) && f.mask == kCharFormatAll);
    return f;
}

QByteArray textChunk(const QString &text)
{
    ByteWriter out;
    out.putText(text);
    return out.bytes();
}

QByteArray runsChunk(const std::vector<TextRun> &runs)
{
    ByteWriter out;
    out.put<uint32_t>(uint32_t(runs.size()));
    for (const TextRun &run : runs) {
        out.put<int32_t>(run.position);
        putFormat(out, run.format);
    }
    return out.bytes();
}

QByteArray paragraphsChunk(const std::vector<TextParagraph> &paragraphs)
{
    ByteWriter out;
    out.put<uint32_t>(uint32_t(paragraphs.size()));
    for (const TextParagraph &p : paragraphs) {
        out.put<int32_t>(p.position);
        out.put<int32_t>(p.format.size);
        out.put<int32_t>(p.format.mask);
        out.put<int32_t>(p.format.alignment);
        out.put<int32_t>(p.format.componentValue);
    }
    return out.bytes();
}

QByteArray editChunk(const TextBody &body)
{
    ByteWriter out;
    out.put<int32_t>(body.caret);
    out.put<int32_t>(body.selStart);
    out.put<int32_t>(body.selEnd);
    putFormat(out, body.insertion);
    return out.bytes();
}

// The two switches share one byte: fit alone gives 1, fixed alone 2, both 3. The fit mode and
// minimum scale are left to fitChunk.
QByteArray layoutChunk(const TextLayoutSettings &l)
{
    ByteWriter out;
    out.put<uint8_t>((l.fitToFrame ? kFlagFit : 0) | (l.layoutFixed ? kFlagFixed : 0));
    out.put<int32_t>(l.sizeReference.unit);
    putDouble(out, l.sizeReference.value);
    putDouble(out, l.scale);
    out.put<int32_t>(l.verticalAlignment);
    out.put<int32_t>(l.wrapMode);
    out.put<int32_t>(l.multipleSource);
    return out.bytes();
}

// Written only when they differ from the defaults, so that a text without them keeps its bytes.
bool hasFitSettings(const TextLayoutSettings &l)
{
    return l.fitMode != 0 || l.minimumScale != 0;
}

QByteArray fitChunk(const TextLayoutSettings &l)
{
    ByteWriter out;
    out.put<int32_t>(l.fitMode);
    putDouble(out, l.minimumScale);
    return out.bytes();
}

QByteArray labelsChunk(const TextLabels &labels)
{
    ByteWriter out;
    out.put<uint32_t>(uint32_t(labels.spans().size()));
    for (const LabelSpan &span : labels.spans()) {
        out.put<int32_t>(span.start);
        out.put<int32_t>(span.length);
        out.putText(span.name);
    }
    return out.bytes();
}

// The count of a list of fixed-size entries, checked against the bytes that hold them.
uint32_t entryCount(ByteReader &in, quint64 entryBytes)
{
    const uint32_t n = in.get<uint32_t>();
    // The product is taken in 64 bits so that a huge count cannot wrap round to a match. Three
    // runs need exactly 300 bytes after the count, so the callers' reserve never exceeds what the
    // payload holds.
    require(quint64(n) * entryBytes == quint64(in.left()));
    return n;
}

std::vector<TextRun> readRuns(ByteReader in, int length)
{
    const uint32_t n = entryCount(in, kRunBytes);
    require(n >= 1);
    std::vector<TextRun> runs;
    runs.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t position = in.get<int32_t>();
        // Starts rise strictly from 0 and stay inside the text, as the search in runAt needs. With
        // length 6, starts 0, 3 pass; 0, 3, 3 and 0, 6 fail.
        require(i == 0 ? position == 0 : position > runs.back().position && position < length);
        runs.push_back(TextRun{position, getFormat(in)});
    }
    return runs;
}

std::vector<TextParagraph> readParagraphs(ByteReader in, const QString &text)
{
    const uint32_t n = entryCount(in, kParagraphBytes);
    std::vector<TextParagraph> paragraphs;
    paragraphs.reserve(n);
    int expected = 0; // the next paragraph start
    for (uint32_t i = 0; i < n; ++i) {
        require(expected >= 0);
        TextParagraph p{in.get<int32_t>(), {}};
        p.format.size = in.get<int32_t>();
        p.format.mask = in.get<int32_t>();
        p.format.alignment = in.get<int32_t>();
        p.format.componentValue = in.get<int32_t>();
        require(p.position == expected && p.format.size == int32_t(sizeof(ParagraphFormat16)) &&
                p.format.mask == ParagraphFormat16::MaskAlignment && p.format.alignment >= 0 &&
                p.format.alignment <= 2 && p.format.componentValue == 0);
        paragraphs.push_back(p);
        const int mark = text.indexOf(QChar(kParagraphMark), p.position);
        // For "ab", mark, "cd", mark (6 units) expected goes 0, 3, then -1, as nothing follows the
        // final mark. The caller has checked that the text ends with a mark, so the search finds
        // one.
        expected = mark + 1 < text.size() ? mark + 1 : -1;
    }
    // Too few entries leave expected at a start still to come; too many fail at the top of the
    // loop.
    require(n >= 1 && expected == -1);
    return paragraphs;
}

void readEdit(ByteReader in, TextBody &body)
{
    // The index of the final mark: positions may stand before it, not after it.
    const int last = body.text.length() - 1;
    body.caret = in.get<int32_t>();
    body.selStart = in.get<int32_t>();
    body.selEnd = in.get<int32_t>();
    for (const int32_t p : {body.caret, body.selStart, body.selEnd})
        require(p >= 0 && p <= last);
    body.insertion = getFormat(in);
    require(in.left() == 0);
}

TextLayoutSettings readLayout(ByteReader in)
{
    TextLayoutSettings l;
    const uint8_t flags = in.get<uint8_t>();
    l.fitToFrame = flags & kFlagFit;
    l.layoutFixed = flags & kFlagFixed;
    l.sizeReference.unit = in.get<int32_t>();
    l.sizeReference.value = getDouble(in);
    l.scale = getDouble(in);
    l.verticalAlignment = in.get<int32_t>();
    l.wrapMode = in.get<int32_t>();
    l.multipleSource = in.get<int32_t>();
    // Unknown flag bits are refused, so a flags byte of 4 fails. The finite test on the scale is
    // needed because infinity would pass the comparison with 0.
    require((flags & ~(kFlagFit | kFlagFixed)) == 0 && in.left() == 0 && isValidSizeReference(l.sizeReference) &&
            std::isfinite(l.scale) && l.scale > 0 && l.verticalAlignment >= 0 && l.verticalAlignment <= 2 &&
            (l.wrapMode == TEXT_WRAP_ON || l.wrapMode == TEXT_WRAP_OFF) &&
            (l.multipleSource == 0 || l.multipleSource == 1));
    return l;
}

void readFit(ByteReader in, TextLayoutSettings &l)
{
    l.fitMode = in.get<int32_t>();
    l.minimumScale = getDouble(in);
    require(in.left() == 0 && (l.fitMode == 0 || l.fitMode == 1) && isValidMinimumScale(l.minimumScale));
}

TextLabels readLabels(ByteReader in, int length)
{
    const uint32_t n = in.get<uint32_t>();
    // Names vary in length, so the count is only bounded here: each label takes at least its 8
    // head bytes. This keeps reserve within the payload's scale.
    require(quint64(n) * kLabelHead <= quint64(in.left()));
    std::vector<LabelSpan> spans;
    spans.reserve(n);
    int32_t free = 0; // the first position after the ranges so far
    for (uint32_t i = 0; i < n; ++i) {
        LabelSpan span;
        span.start = in.get<int32_t>();
        span.length = in.get<int32_t>();
        span.name = in.text();
        // The end is tested by subtraction, since start + length could overflow: in a text of 6,
        // start 4 allows a length up to 2. It also makes the sum stored in free safe to compute.
        require(span.start >= free && span.length > 0 && span.length <= length - span.start && !span.name.isEmpty());
        // Touching ranges must differ in name: after a label over 0 to 3, one starting at 3 needs
        // another name, while one starting at 4 may repeat it.
        require(spans.empty() || spans.back().start + spans.back().length < span.start ||
                spans.back().name != span.name);
        free = span.start + span.length;
        spans.push_back(std::move(span));
    }
    require(in.left() == 0);
    return TextLabels(std::move(spans));
}

} // namespace

bool isValidMinimumScale(double scale)
{
    // Both ends are valid; NaN fails both comparisons.
    return scale >= 0 && scale <= 1;
}

bool isValidSizeReference(const SizeMeasure &reference)
{
    // Unit 1 is refused as well as anything outside 0 to 5; the value may have either sign.
    const int32_t u = reference.unit;
    return (u == 0 || (u >= 2 && u <= 5)) && std::isfinite(reference.value);
}

// Computes the size without building the chunks. A body with just the final mark, one run, one
// paragraph and no optional chunks gives 6 + 48 + 6 + 104 + 24 + 108 + 33 = 329 bytes. The
// conditions for the optional chunks must match those in saveTextBody.
quint64 savedTextBodySize(const TextBody &body)
{
    const RichText &t = body.text;
    quint64 size = kHeadBytes + 6 * kChunkHead + 4 + 2 * quint64(t.length()) + 4 + kRunBytes * t.runCount() + 4 +
                   kParagraphBytes * t.paragraphs().size() + kEditBytes + kLayoutBytes;
    if (hasFitSettings(body.layout))
        size += kChunkHead + kFitBytes;
    if (!body.labels.empty()) {
        size += kChunkHead + 4;
        for (const LabelSpan &span : body.labels.spans())
            size += kLabelHead + 4 + 2 * quint64(span.name.size());
    }
    return size;
}

void saveTextBody(IStream *stream, const TextBody &body)
{
    ChunkWriter out("HVZT", kVersion);
    out.chunk("TEXT", textChunk(body.text.text()));
    out.chunk("RUNS", runsChunk(body.text.runs()));
    out.chunk("PARA", paragraphsChunk(body.text.paragraphs()));
    out.chunk("EDIT", editChunk(body));
    out.chunk("LAYT", layoutChunk(body.layout));
    if (hasFitSettings(body.layout))
        out.chunk("FIT ", fitChunk(body.layout));
    if (!body.labels.empty())
        out.chunk("LABL", labelsChunk(body.labels));
    out.finish(stream, kTextWhat);
}

TextBody loadTextBody(IStream *stream)
{
    // The first five are required, the others optional.
    constexpr int kTags = 7, kRequired = 5;
    ChunkReader in(stream, "HVZT", kVersion, kTextWhat, {"TEXT", "RUNS", "PARA", "EDIT", "LAYT", "FIT ", "LABL"});
    QByteArray chunks[kTags];
    const QByteArray tags[kTags] = {"TEXT", "RUNS", "PARA", "EDIT", "LAYT", "FIT ", "LABL"};
    bool seen[kTags] = {};
    QByteArray tag, payload;
    while (in.next(tag, payload)) {
        // The index ties a tag to its slot in chunks and seen, so the order of tags matters below.
        // The list given to the reader must name the same tags: one absent here would give 7, past
        // the end of seen.
        const int i = int(std::find(std::begin(tags), std::end(tags), tag) - std::begin(tags));
        require(!seen[i]);
        seen[i] = true;
        chunks[i] = payload;
    }
    require(std::all_of(seen, seen + kRequired, [](bool s) { return s; }));

    ByteReader textIn(chunks[0], kTextWhat);
    const QString text = textIn.text();
    require(textIn.left() == 0 && !text.isEmpty() && text.back().unicode() == kParagraphMark);
    TextBody body;
    // Each list has its own reader, so the order in which the two arguments are evaluated does not
    // matter.
    body.text = RichText(text, readRuns(ByteReader(chunks[1], kTextWhat), text.size()),
                         readParagraphs(ByteReader(chunks[2], kTextWhat), text));
    // Needs body.text in place: against the default text of length 1, any position but 0 would be
    // refused.
    readEdit(ByteReader(chunks[3], kTextWhat), body);
    body.layout = readLayout(ByteReader(chunks[4], kTextWhat));
    // Comes after readLayout, whose result replaces the whole layout. Without this chunk the fit
    // settings keep their defaults.
    if (seen[5])
        readFit(ByteReader(chunks[5], kTextWhat), body.layout);
    if (seen[6])
        body.labels = readLabels(ByteReader(chunks[6], kTextWhat), text.size());
    return body;
}

} // namespace imaging
