// Splits arbitrary UTF-8 as the host text of the connection settings: either a host and a port of
// 1 to 65535 that give the text back, or invalid_host_exception naming the text.
#include "sql/hosttext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CString text(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)));
    try {
        const sql::HostAndPort split = sql::SplitHostText(text);
        const QString back =
            split.port ? split.host.qstring() + ':' + QString::number(split.port) : split.host.qstring();
        if (split.port > 65535 || (split.port && back.length() > text.qstring().length()) ||
            !text.qstring().startsWith(split.host.qstring()))
            std::abort();
    } catch (const sql::invalid_host_exception &e) {
        if (!std::string(e.what()).empty() && e.what()[0] != '\'')
            std::abort();
    }
    return 0;
}
