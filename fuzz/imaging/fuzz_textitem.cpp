// Arbitrary bytes given to OleLoadFromStream, with the text item's class id in front of them or not:
// no crash, no read without bound; a failure hands out no item, and a loaded item saves bytes that
// load again and save the same, with the size GetSizeMax tells.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "memorystream.h"

#include <cstring>
#include <vector>

namespace {

ComPtr<ITextItem> load(const std::vector<uint8_t> &bytes)
{
    ComPtr<ITextItem> item;
    const HRESULT hr = OleLoadFromStream(streamOver(bytes.data(), bytes.size()).get(), IID_ITextItem,
                                         reinterpret_cast<void **>(item.put()));
    if (FAILED(hr) != !item)
        __builtin_trap();
    return item;
}

std::vector<uint8_t> save(const ComPtr<ITextItem> &item)
{
    ComPtr<IPersistStream> persist;
    ULARGE_INTEGER size{};
    if (FAILED(item.query(persist)) || FAILED(persist->GetSizeMax(&size)))
        __builtin_trap();
    ComPtr<IStream> out = streamOver(nullptr, 0);
    if (FAILED(OleSaveToStream(persist.get(), out.get())))
        __builtin_trap();
    std::vector<uint8_t> bytes = written(out.get());
    if (bytes.size() != size.QuadPart + 16)
        __builtin_trap();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    if (size > 0xFFFFFFF0)
        return 0;
    // An odd first byte puts the class id in front, so most inputs reach the item's own reader.
    std::vector<uint8_t> bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes.resize(16);
        std::memcpy(bytes.data(), &CLSID_TextItem, 16);
        bytes.insert(bytes.end(), data + 1, data + size);
    } else {
        bytes.assign(data, data + size);
    }
    const ComPtr<ITextItem> item = load(bytes);
    if (!item)
        return 0;
    const std::vector<uint8_t> saved = save(item);
    const ComPtr<ITextItem> again = load(saved);
    if (!again || save(again) != saved)
        __builtin_trap();
    return 0;
}
