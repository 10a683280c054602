/*
 * Cuts decoded text into lines block by block, so memory depends on the block size and the line
 * limit, not on the file. ReadLine moves text from the buffer into m_line through append and calls
 * fill once the buffer is used up, so a line may span several blocks. One decoder serves all
 * blocks, which keeps a character whole when its bytes fall across two reads.
 */
#include "foundation/text/textlinereader.h"

#include "foundation/text/textfileencoding.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

namespace {

constexpr qint64 kReadBytes = 64 * 1024;

} // namespace

TextLineReader::TextLineReader(QIODevice &device, QTextCodec *codec, int maxLineLength)
    : m_device(device), m_maxLineLength(maxLineLength)
{
    // The decoder of a Unicode form passes over its byte-order mark.
    if (!codec)
        codec = MarkedOrAnsiTextCodec(device);
    m_decoder = std::make_unique<QTextDecoder>(codec);
}

TextLineReader::~TextLineReader() = default;

bool TextLineReader::fill()
{
    const QByteArray bytes = m_device.read(kReadBytes);
    if (bytes.isEmpty())
        return false;
    m_buffer = m_decoder->toUnicode(bytes);
    m_position = 0;
    return true;
}

void TextLineReader::append(const QStringRef &part)
{
    // One more than the limit: the carriage return that may end the line is not counted.
    const int room = m_maxLineLength + 1 - m_line.size();
    if (part.size() > room)
        m_lineCut = true;
    m_line += part.left(room);
}

bool TextLineReader::ReadLine(CString &line)
{
    m_lineCut = false;
    for (;;) {
        const int feed = m_buffer.indexOf(u'\n', m_position);
        if (feed >= 0) {
            append(m_buffer.midRef(m_position, feed - m_position));
            m_position = feed + 1;
            break;
        }
        if (m_position < m_buffer.size()) {
            append(m_buffer.midRef(m_position));
            // Lets the end of the device tell an unfinished last line, which is still returned,
            // from no line at all.
            m_inLine = true;
        }
        m_buffer.clear();
        m_position = 0;
        if (!fill()) {
            if (!m_inLine)
                return false;
            break;
        }
    }
    // With a limit of 3, abc and a carriage return fill the 4 places and give abc uncut, while
    // abcd is over the limit and is cut to abc.
    if (m_line.endsWith(u'\r'))
        m_line.chop(1);
    if (m_line.size() > m_maxLineLength) {
        m_line.truncate(m_maxLineLength);
        m_lineCut = true;
    }
    line = CString(m_line);
    m_line.clear();
    m_inLine = false;
    return true;
}
