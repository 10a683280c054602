#pragma once
// The peer of the print-job benchmarks: a print-job page stream written by hand into a plain storage
// (the stored design, the preview chunk's head, the persisted preview), as the print-script writer
// writes it.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/image.h"
#include "imaging/src/designs/hvzd.h"
#include "platform/com/globalmemory.h"
#include "platform/storage/storageinterfaces.h"

#include <QtEndian>

namespace benchprintjob {

inline HRESULT WritePageStream(IStorage *storage, const char16_t *name, IImage *item, IBitmap *picture)
{
    constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    ComPtr<IStream> stream;
    HRESULT hr = storage->CreateStream(name, kCreate, 0, 0, stream.put());
    if (FAILED(hr))
        return hr;
    ComPtr<IStream> memory;
    CreateStreamOnHGlobal(nullptr, TRUE, memory.put());
    hr = picture->Save(memory.get(), FALSE);
    ULARGE_INTEGER size{};
    memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &size);
    memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    const QByteArray design = imaging::designBytes(item, imaging::HolderPictures::ApartById);
    char head[8] = {'P', 'R', 'V', 'W'};
    qToLittleEndian<quint32>(quint32(size.QuadPart), head + 4);
    ULONG written = 0;
    if (SUCCEEDED(hr))
        hr = stream->Write(design.constData(), ULONG(design.size()), &written);
    if (SUCCEEDED(hr))
        hr = stream->Write(head, sizeof head, &written);
    if (SUCCEEDED(hr))
        hr = memory->CopyTo(stream.get(), size, nullptr, nullptr);
    return hr;
}

} // namespace benchprintjob
