#include "foundation/text/textfileencoding.h"

#include <QIODevice>
#include <QTextCodec>

#include <cstdint>

namespace {

constexpr qint64 kScanBytes = 64 * 1024;
// Long enough for the longest byte-order mark (UTF-32).
constexpr qint64 kMarkLength = 4;
// UTF-16 text has a NUL high byte in at least one unit of so many: its line ends, separators and
// digits at the least. Fewer NUL bytes are strays in text of another form.
constexpr qint64 kUnitsPerNulHighByte = 8;

// Whether bytes fed in order are well-formed UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF), by the table of valid byte sequences of the Unicode standard.
class Utf8Check {
public:
    void Feed(uint8_t byte)
    {
        if (m_needed == 0) {
            start(byte);
            return;
        }
        if (byte < m_low || byte > m_high)
            m_valid = false;
        m_low = 0x80;
        m_high = 0xBF;
        --m_needed;
    }
    bool Valid() const { return m_valid && m_needed == 0; }

private:
    void start(uint8_t byte)
    {
        m_low = 0x80;
        m_high = 0xBF;
        if (byte < 0x80)
            return;
        if (byte >= 0xC2 && byte <= 0xDF) {
            m_needed = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            m_needed = 2;
            if (byte == 0xE0)
                m_low = 0xA0; // no overlong form
            else if (byte == 0xED)
                m_high = 0x9F; // no surrogate
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            m_needed = 3;
            if (byte == 0xF0)
                m_low = 0x90; // no overlong form
            else if (byte == 0xF4)
                m_high = 0x8F; // nothing beyond U+10FFFF
        } else {
            m_valid = false;
        }
    }

    bool m_valid = true;
    int m_needed = 0; // continuation bytes still due
    uint8_t m_low = 0x80, m_high = 0xBF;
};

// Whether 16-bit units fed in order are text: no NUL character, every surrogate paired.
class Utf16Check {
public:
    void Feed(uint16_t unit)
    {
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (unit == 0 || low != m_lowDue)
            m_valid = false;
        m_lowDue = high;
    }
    bool Valid() const { return m_valid && !m_lowDue; }

private:
    bool m_valid = true;
    bool m_lowDue = false;
};

QTextCodec *ansiCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    return codec ? codec : QTextCodec::codecForName("ISO-8859-1");
}

QTextCodec *markedCodec(QIODevice &device)
{
    return QTextCodec::codecForUtfText(device.peek(kMarkLength), nullptr);
}

} // namespace

QTextCodec *MarkedOrAnsiTextCodec(QIODevice &device)
{
    QTextCodec *marked = markedCodec(device);
    return marked ? marked : ansiCodec();
}

QTextCodec *DetectTextCodec(QIODevice &device)
{
    if (QTextCodec *marked = markedCodec(device))
        return marked;
    const qint64 start = device.pos();
    Utf8Check utf8;
    Utf16Check littleEndian, bigEndian;
    qint64 zerosAtEven = 0, zerosAtOdd = 0; // NUL bytes by the parity of their offset
    qint64 offset = 0;
    uint8_t previous = 0;
    for (QByteArray block; !(block = device.read(kScanBytes)).isEmpty();)
        for (const char c : block) {
            const auto byte = uint8_t(c);
            utf8.Feed(byte);
            if (byte == 0)
                ++(offset % 2 ? zerosAtOdd : zerosAtEven);
            if (offset % 2) {
                littleEndian.Feed(uint16_t(previous | byte << 8));
                bigEndian.Feed(uint16_t(previous << 8 | byte));
            }
            previous = byte;
            ++offset;
        }
    device.seek(start);
    if (zerosAtEven + zerosAtOdd == 0)
        return utf8.Valid() ? QTextCodec::codecForName("UTF-8") : ansiCodec();
    if (offset % 2)
        return nullptr;
    // Latin text in UTF-16 has its NUL bytes in the high byte of each unit.
    const bool little = zerosAtOdd >= zerosAtEven;
    const qint64 nulHighBytes = little ? zerosAtOdd : zerosAtEven;
    if (nulHighBytes * kUnitsPerNulHighByte < offset / 2 || !(little ? littleEndian : bigEndian).Valid())
        return nullptr;
    return QTextCodec::codecForName(little ? "UTF-16LE" : "UTF-16BE");
}
