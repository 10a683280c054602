#pragma once
// The host text of the connection settings: a host name, optionally followed by ":" and a port.
#include "platform/text/cstring.h"

#include <exception>
#include <string>

namespace sql {

// A host text that names no host and port; the message is "'<text>' is not a valid host:port name".
class invalid_host_exception : public std::exception {
public:
    explicit invalid_host_exception(const CString &hostText);
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

struct HostAndPort {
    CString host;
    unsigned port = 0; // 0: the library's default
};

// Splits "host[:port]" at its last colon; the port is 1 to 65535 in decimal digits. Anything else
// after the colon, or nothing before it, raises invalid_host_exception.
HostAndPort SplitHostText(const CString &text);

} // namespace sql
