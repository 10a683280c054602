#pragma once
// Reads a text file of outside origin line by line in bounded memory: the text is decoded by the
// codec given, else from the platform's ANSI code page (Windows-1252) unless a byte-order mark at
// its start says UTF-8, UTF-16 or UTF-32; a line ends at a line feed, with or without a carriage
// return before it. Bytes that do not decode become replacement characters.
#include "platform/text/cstring.h"

#include <QString>
#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;

class TextLineReader {
public:
    // Characters kept of one line unless the reader is given another limit; the rest of a longer
    // line is read past and dropped.
    static constexpr int kMaxLineLength = 1 << 20;

    // Reads from `device`, open for reading, from its current position; `codec` (null: chosen as
    // said above) decodes it.
    explicit TextLineReader(QIODevice &device, QTextCodec *codec = nullptr, int maxLineLength = kMaxLineLength);
    ~TextLineReader();
    TextLineReader(const TextLineReader &) = delete;
    TextLineReader &operator=(const TextLineReader &) = delete;

    // The next line without its line end; false at the end of the text. A last line without a line
    // feed counts; a line feed at the very end makes no empty line after it.
    bool ReadLine(CString &line);
    // Whether the line ReadLine gave last lost characters beyond the limit.
    bool LineWasCut() const { return m_lineCut; }

private:
    // Decodes the next block of bytes into the buffer; false at the end of the device.
    bool fill();
    // Adds characters to the line being read, up to the line limit.
    void append(const QStringRef &part);

    QIODevice &m_device;
    const int m_maxLineLength;
    std::unique_ptr<QTextDecoder> m_decoder;
    QString m_buffer;   // decoded text not yet taken
    int m_position = 0; // in m_buffer
    QString m_line;     // the line being read
    bool m_inLine = false;
    bool m_lineCut = false;
};
