// Arbitrary bytes as a stored design (the document's IPersistStream::Load): no crash, no read without
// bound, a failure changes nothing, and what loads saves to bytes that load and save to themselves
// again, with the size GetSizeMax tells; its copy saves too (holders give copies their own pictures,
// so its bytes may differ).
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/imaging.h"
#include "memorystream.h"
#include "platform/com/persist.h"

#include <vector>

namespace {

ComPtr<IPersistStream> newDocument()
{
    ComPtr<IPersistStream> document;
    if (FAILED(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IPersistStream::iid(),
                                reinterpret_cast<void **>(document.put()))))
        __builtin_trap();
    return document;
}

std::vector<uint8_t> saved(IUnknown *object)
{
    ComPtr<IPersistStream> persist;
    ComPtr<IStream> out = streamOver(nullptr, 0);
    if (FAILED(object->QueryInterface(IPersistStream::iid(), reinterpret_cast<void **>(persist.put()))) ||
        FAILED(persist->Save(out.get(), TRUE)))
        __builtin_trap();
    return written(out.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    if (size > 0xFFFFFFFF)
        return 0;
    ComPtr<IPersistStream> document = newDocument();
    const std::vector<uint8_t> before = saved(document.get());
    if (FAILED(document->Load(streamOver(data, size).get()))) {
        if (saved(document.get()) != before)
            __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> once = saved(document.get());
    ULARGE_INTEGER sizeMax{};
    if (FAILED(document->GetSizeMax(&sizeMax)) || sizeMax.QuadPart != once.size())
        __builtin_trap();

    ComPtr<IPersistStream> again = newDocument();
    if (FAILED(again->Load(streamOver(once.data(), once.size()).get())) || saved(again.get()) != once)
        __builtin_trap();
    ComPtr<IImage> image;
    ComPtr<IImage> copy;
    if (FAILED(document->QueryInterface(IImage::iid(), reinterpret_cast<void **>(image.put()))) ||
        FAILED(image->Clone(copy.put())))
        __builtin_trap();
    const std::vector<uint8_t> copied = saved(copy.get());
    ComPtr<IPersistStream> third = newDocument();
    if (FAILED(third->Load(streamOver(copied.data(), copied.size()).get())))
        __builtin_trap();
    return 0;
}
