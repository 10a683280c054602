// Reads the four texts of arbitrary bytes as a profile the job stores: a temporary copy made by a
// reader, then its descriptions ('mluc' tags included), whose refusals are the program's exceptions.
#include "foundation/errors/myexception.h"
#include "render/colour/colorprofile.h"

namespace {

class BytesReader : public ColorProfile::ProfileReader {
public:
    BytesReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    void stream(ColorProfile::ProfileStream &out) override { out.Write(m_data, m_size); }

private:
    const uint8_t *m_data;
    size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BytesReader reader(data, size);
    try {
        ColorProfile profile(reader);
        profile.GetDescriptions();
    } catch (const CMyException &) {
        // A damaged profile is refused; nothing else may escape.
    }
    return 0;
}
