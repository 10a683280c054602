#pragma once
// Raster processors: objects that IBitmap::Process hands every pixel row of a picture, to read it or
// to change it in place. The program and bitmap-process plug-ins built apart implement these
// interfaces; the picture only calls them, and whatever a processor does wrong (a failure, an
// exception, a layout the picture does not give) leaves the picture as it was.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Byte positions of blue, green and red within a pixel of a raster line, as a processor states them.
struct RasterChannels {
    LONG blue = 0;
    LONG green = 0;
    LONG red = 0;
};

struct IBitmapProcess : IUnknown {
    static const IID &iid() { return IID_IBitmapProcess; }

    // The processor's name; may be empty.
    virtual HRESULT GetName(BSTR *name) = 0;
    // Property 0: non-zero when the processor changes the lines it is given (the picture then takes
    // them back). Other ids are the processor's own; an unknown id gives VT_EMPTY.
    virtual HRESULT GetProperty(SHORT id, VARIANT *value) = 0;
    // Two slots every processor answers with S_OK; the picture does not call them.
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
};

// Asked of the processor for the lines themselves. A picture accepts only the answers 0; {2, 1, 0}
// (blue, green, red); 0 to the three queries: the lines it gives are laid out so.
struct IBitmapProcessRaster : IUnknown {
    static const IID &iid() { return IID_IBitmapProcessRaster; }

    virtual HRESULT GetRasterFlags(LONG *flags) = 0;
    virtual HRESULT GetChannels(RasterChannels *channels) = 0;
    virtual HRESULT GetRasterOptions(LONG *options) = 0;
    // One pixel row, row 0 at the top: a little-endian uint16 byte count, then that many bytes of
    // 3-byte pixels (blue, green, red). A failure stops the run and is its result.
    virtual HRESULT ProcessRaster(LONG row, BYTE *line) = 0;
};
