// A picture's stored form read from arbitrary bytes: the load answers a result, never crashes, and
// never takes more memory than the bytes could describe.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"
#include "platform/globalmemory.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return 0;
    stream->Write(data, ULONG(size), nullptr);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    ComPtr<IBitmap> bitmap;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(bitmap.put()))))
        return 0;
    if (SUCCEEDED(bitmap->Load(stream.get(), 0))) {
        ComPtr<IStream> again;
        CreateStreamOnHGlobal(nullptr, TRUE, again.put());
        bitmap->Save(again.get(), FALSE);
    }
    return 0;
}
