// Walks arbitrary bytes as an ICC profile, asking for every tag and parsing each as a text tag, then
// again with the receiver of the four profile texts.
#include "foundation/files/iccfiles.h"
#include "foundation/files/iccreader.h"

#include <cstring>
#include <vector>

namespace {

// Serves the bytes from memory: by pointer, or into the walker's buffer when the first byte is odd.
class Reader : public hvz::iccReader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data, data + size), m_wantBuffer(size && (data[0] & 1)) {}
    int Read(uint32_t offset, uint8_t **data, uint32_t size) override
    {
        if (uint64_t(offset) + size > m_data.size())
            return -2;
        if (!*data && m_wantBuffer)
            return 3;
        if (*data)
            std::memcpy(*data, m_data.data() + offset, size);
        else
            *data = m_data.data() + offset;
        return 0;
    }

private:
    std::vector<uint8_t> m_data;
    bool m_wantBuffer;
};

class Receiver : public hvz::iccReadFn {
public:
    int OnHeader(const uint8_t *) override { return 0; }
    int OnTag(const char *, const uint8_t *data, uint32_t size) override
    {
        if (!data)
            return 0;
        hvz::iccText text;
        if (hvz::iccParseText(data, size, text) == 0) {
            for (const hvz::iccUnicodeText &u : text.unicode)
                hvz::iccUnicodeToWide(u.units, u.length);
        }
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader reader(data, size);
    Receiver receiver;
    hvz::iccReadProfile(reader, receiver);
    Reader again(data, size);
    iccReadDesc texts;
    hvz::iccReadProfile(again, texts);
    // Parse the raw bytes as one tag too, to reach every branch of the text parser directly.
    hvz::iccText text;
    hvz::iccParseText(data, uint32_t(size), text);
    return 0;
}
