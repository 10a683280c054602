#pragma once
// Reads a text file of outside origin line by line in bounded memory: the text is decoded from the
// platform's ANSI code page (Windows-1252) unless a byte-order mark at its start says UTF-8, UTF-16
// or UTF-32; a line ends at a line feed, with or without a carriage return before it. Bytes that do
// not decode become replacement characters.
#include "platform/text/cstring.h"

#include <QString>
#include <memory>

class QIODevice;
class QTextDecoder;

class TextLineReader {
public:
    // Characters kept of one line; the rest of a longer line is read past and dropped.
    static constexpr int kMaxLineLength = 1 << 20;

    // Reads from `device`, open for reading, from its current position.
    explicit TextLineReader(QIODevice &device);
    ~TextLineReader();
    TextLineReader(const TextLineReader &) = delete;
    TextLineReader &operator=(const TextLineReader &) = delete;

    // The next line without its line end; false at the end of the text. A last line without a line
    // feed counts; a line feed at the very end makes no empty line after it.
    bool ReadLine(CString &line);

private:
    // Decodes the next block of bytes into the buffer; false at the end of the device.
    bool fill();
    // Adds characters to the line being read, up to the line limit.
    void append(const QStringRef &part);

    QIODevice &m_device;
    std::unique_ptr<QTextDecoder> m_decoder;
    QString m_buffer;   // decoded text not yet taken
    int m_position = 0; // in m_buffer
    QString m_line;     // the line being read
    bool m_inLine = false;
};
