#pragma once
// IBitmapEvents: the progress of a picture's file reads and writes, raised through the picture's
// connection point (IConnectionPointContainer) to the sinks its caller connects, after
// IBitmap::SetProgressEvents asked for it. Events come on the calling thread, during the call.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"

#include <cstdint>

struct IBitmap;

// Notify's codes.
constexpr LONG BITMAP_NOTIFY_START = 1;
constexpr LONG BITMAP_NOTIFY_END = 2;

struct IBitmapEvents : IUnknown {
    static const IID &iid() { return IID_IBitmapEvents; }

    // At the start and the end of a read or a write that reports progress; the answer is not used.
    virtual BOOL Notify(LONG code) = 0;
    // done of total bytes of the file read; reserved values are 0; context is the one given to
    // SetProgressEvents. Answering 0 stops the read.
    virtual BOOL ReadProgress(IBitmap *source, LONG done, LONG total, LONG reserved1, LONG reserved2, LONG reserved3,
                              LONG reserved4, LONG reserved5, intptr_t context) = 0;
    // done of total bytes of the file written. Answering 0 stops the write.
    virtual BOOL WriteProgress(LONG done, LONG total, LONG reserved1, LONG reserved2, LONG reserved3,
                               intptr_t context) = 0;
};
