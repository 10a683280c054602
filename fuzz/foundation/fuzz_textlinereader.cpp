// Reads arbitrary bytes as an import text file: line by line, each line cut into delimited fields
// and into fixed columns as the text imports do.
#include "foundation/text/textlinereader.h"
#include "foundation/text/texthelpers.h"

#include <QBuffer>

namespace {

constexpr int kColumnWidth = 7;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TextLineReader reader(device);
    CString line;
    while (reader.ReadLine(line)) {
        const char16_t separator = size ? char16_t(data[0]) : u',';
        CString rest = line;
        while (!rest.IsEmpty())
            NextCsvField(rest, separator);
        for (int start = -1; start <= line.GetLength(); start += kColumnWidth)
            MidTrimmed(line, start, start + kColumnWidth);
    }
    return 0;
}
