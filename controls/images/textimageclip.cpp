/*
 * Converts copied rich text to and from one flat byte block. Writing appends the text, then the
 * runs, then the paragraphs; reading walks the same order with a cursor that moves forward only.
 * The reading side checks the remaining size before it takes anything, and one broken record
 * rejects the whole block.
 */
#include "controls/images/textimageclip.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int kRunBytes = 4 + int(sizeof(CharFormat96));
constexpr int kParagraphBytes = 4 + int(sizeof(ParagraphFormat16));
static_assert(kRunBytes == 100 && kParagraphBytes == 20, "the clipboard layout's record sizes");

// Records are copied byte for byte: the program runs little-endian, as the layout is.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "records are stored in the machine's order");

// The format goes out as its memory image, so changing a field of a record type changes the
// clipboard layout too.
template <class Record> void appendRecord(QByteArray &out, int32_t position, const Record &record)
{
    char bytes[4];
    qToLittleEndian<int32_t>(position, bytes);
    out.append(bytes, 4);
    out.append(reinterpret_cast<const char *>(&record), int(sizeof(Record)));
}

void appendCount(QByteArray &out, size_t count)
{
    char bytes[4];
    qToLittleEndian<int32_t>(int32_t(count), bytes);
    out.append(bytes, 4);
}

// Cursor over a block it only refers to, so the block must outlive it. The reading methods check
// nothing themselves: callers ask has() first.
class Reader {
public:
    explicit Reader(const QByteArray &block) : m_block(block) {}

    // The sum is formed in 64 bits, so a huge count times the record size cannot wrap round and
    // seem to fit.
    bool has(qint64 bytes) const { return bytes >= 0 && m_at + bytes <= m_block.size(); }
    int32_t int32()
    {
        const int32_t value = qFromLittleEndian<int32_t>(m_block.constData() + m_at);
        m_at += 4;
        return value;
    }
    template <class Record> Record record()
    {
        Record value;
        std::memcpy(&value, m_block.constData() + m_at, sizeof(Record));
        m_at += sizeof(Record);
        return value;
    }
    int at() const { return m_at; }
    void skip(int bytes) { m_at += bytes; }

private:
    const QByteArray &m_block;
    int m_at = 0;
};

// Reads `count` records of `recordBytes` each, with positions rising inside [0, length).
template <class Item, class Record>
bool readRecords(Reader &in, int32_t length, std::vector<Item> &items, int recordBytes)
{
    if (!in.has(4))
        return false;
    const int32_t count = in.int32();
    // Checked before reserve, so a wrong count cannot ask for a huge allocation. A count of 3 runs
    // needs 300 more bytes.
    if (count < 0 || !in.has(qint64(count) * recordBytes))
        return false;
    items.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        Item item;
        item.position = in.int32();
        item.format = in.record<Record>();
        // Strictly rising, so duplicates fail too. With length 5, positions 0 and 3 pass, while 0
        // and 0, or a 5, reject the block. An empty text admits no records.
        const bool rising = items.empty() || item.position > items.back().position;
        if (item.position < 0 || item.position >= length || !rising || item.format.size != int32_t(sizeof(Record)))
            return false;
        items.push_back(item);
    }
    return true;
}

} // namespace

QByteArray WriteTextImageClip(const TextImageClip &clip)
{
    QByteArray out;
    // The 10 is the terminating 0 (2 bytes) and two counts (4 each): 5 characters, one run and one
    // paragraph take 10 + 10 + 100 + 20 = 140 bytes.
    out.reserve(
        int(2 * clip.text.size() + 10 + kRunBytes * clip.runs.size() + kParagraphBytes * clip.paragraphs.size()));
    // Reading stops at the first 0 unit, so the text must not contain one.
    for (const char16_t unit : clip.text) {
        char bytes[2];
        qToLittleEndian<uint16_t>(unit, bytes);
        out.append(bytes, 2);
    }
    out.append(2, '\0');
    appendCount(out, clip.runs.size());
    for (const TextImageClip::Run &run : clip.runs)
        appendRecord(out, run.position, run.format);
    appendCount(out, clip.paragraphs.size());
    for (const TextImageClip::Paragraph &paragraph : clip.paragraphs)
        appendRecord(out, paragraph.position, paragraph.format);
    return out;
}

std::optional<TextImageClip> ReadTextImageClip(const QByteArray &block)
{
    TextImageClip clip;
    Reader in(block);
    for (;;) {
        if (!in.has(2))
            return std::nullopt;
        const char16_t unit = qFromLittleEndian<uint16_t>(block.constData() + in.at());
        in.skip(2);
        if (unit == 0)
            break;
        clip.text.push_back(unit);
    }
    const auto length = int32_t(clip.text.size());
    if (!readRecords<TextImageClip::Run, CharFormat96>(in, length, clip.runs, kRunBytes) ||
        !readRecords<TextImageClip::Paragraph, ParagraphFormat16>(in, length, clip.paragraphs, kParagraphBytes))
        return std::nullopt;
    return clip;
}
