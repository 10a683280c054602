#pragma once
// The head of an HTTP reply as its lines arrive: the reason phrase of the status line (libcurl keeps
// only the code), Content-Type and Content-Length. A new status line starts a new head, so what an
// interim reply (100 Continue) said is forgotten.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

struct HttpReplyHead {
    static constexpr int64_t kNoLength = -1;

    QByteArray reason;                 // empty when the status line has none
    QByteArray contentType;            // the header's value without surrounding blanks; empty when missing
    int64_t contentLength = kNoLength; // kNoLength when missing or not a plain decimal number

    // Reads one line as received, with or without its line end. Any bytes are taken.
    void ReadLine(const char *line, size_t length);
};
