#include "foundation/text/textlinereader.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

namespace {

constexpr qint64 kReadBytes = 64 * 1024;
// Long enough for the longest byte-order mark (UTF-32).
constexpr qint64 kMarkBytes = 4;

QTextCodec *ansiCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    return codec ? codec : QTextCodec::codecForName("ISO-8859-1");
}

} // namespace

TextLineReader::TextLineReader(QIODevice &device) : m_device(device)
{
    // A byte-order mark chooses a Unicode form; the decoder of that form passes over the mark.
    QTextCodec *codec = QTextCodec::codecForUtfText(device.peek(kMarkBytes), ansiCodec());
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
    const int room = kMaxLineLength - m_line.size();
    m_line += part.left(room);
}

bool TextLineReader::ReadLine(CString &line)
{
    for (;;) {
        const int feed = m_buffer.indexOf(u'\n', m_position);
        if (feed >= 0) {
            append(m_buffer.midRef(m_position, feed - m_position));
            m_position = feed + 1;
            break;
        }
        if (m_position < m_buffer.size()) {
            append(m_buffer.midRef(m_position));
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
    if (m_line.endsWith(u'\r'))
        m_line.chop(1);
    line = CString(m_line);
    m_line.clear();
    m_inLine = false;
    return true;
}
