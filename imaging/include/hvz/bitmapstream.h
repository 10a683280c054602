#pragma once
// Loading a picture from the bytes of a picture file held in a stream. IBitmapStream also sets
// whether a picture keeps the bytes it was loaded from; IBitmapFileStream is the form the job stores
// ask for. Both load the same way as IBitmap::LoadFile from a path.
#include "imaging/include/hvz/identifiers.h"
#include "platform/storage/storageinterfaces.h"

struct IBitmapStream : IUnknown {
    static const IID &iid() { return IID_IBitmapStream; }

    // mode 1: later loads keep the bytes they decoded, however large, until the pixels change. mode 0
    // (the default): they keep them only when no larger than the pixels. The bytes the picture holds
    // now stay. Other modes E_INVALIDARG.
    virtual HRESULT SetFileMode(LONG mode) = 0;
    // As IBitmap::Initialize.
    virtual HRESULT PrepareLoad(LONG options) = 0;
    // Reads the stream from its position to its end and decodes the bytes as IBitmap::LoadFile decodes
    // a file (flags and results alike), or as the picture's persisted form (IBitmap::Save), known by
    // its magic. Bytes that are not a readable picture give HR_ERROR_INVALID_DATA (the reason, as
    // IBitmap::LoadFile gives it, in the error information), a negative answer,
    // since callers test stream loads for failure; a failing stream gives its own result. A failure
    // leaves the picture as it was.
    virtual HRESULT LoadFromStream(IStream *stream, LONG flags) = 0;
};

struct IBitmapFileStream : IUnknown {
    static const IID &iid() { return IID_IBitmapFileStream; }

    // As IBitmap::Initialize.
    virtual HRESULT SetLoadOption(LONG options) = 0;
    // As IBitmapStream::LoadFromStream.
    virtual HRESULT LoadFromFileStream(IStream *stream, LONG flags) = 0;
};
