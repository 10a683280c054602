// Reads arbitrary bytes as an import text file: its encoding told from its bytes, then line by line,
// each line cut into delimited fields and into fixed columns as the text imports do.
#include "foundation/text/textfileencoding.h"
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
    QTextCodec *const codec = DetectTextCodec(device);
    if (!codec)
        return 0;
    TextLineReader reader(device, codec);
    CString line;
    while (reader.ReadLine(line)) {
        const char16_t separator = size ? char16_t(data[0]) : u',';
        SplitCsvFields(line, separator);
        CString rest = line;
        while (!rest.IsEmpty())
            NextCsvField(rest, separator);
        for (int start = -1; start <= line.GetLength(); start += kColumnWidth)
            MidTrimmed(line, start, start + kColumnWidth);
    }
    return 0;
}
