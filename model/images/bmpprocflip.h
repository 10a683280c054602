#pragma once
// The program's own raster processor: the image component calls it line by line (IBitmap::Process)
// and it reverses the 3-byte pixels of each line, which mirrors the picture left to right.
#include "imaging/include/hvz/bitmapprocess.h"
#include "platform/com/unknown.h"

class CBmpProcFlip : public ComObject<IBitmapProcess, IBitmapProcessRaster> {
public:
    // An empty name.
    HRESULT GetName(BSTR *name) override;
    // Property 0 (the lines are written back): VT_I2 1; property 1: VT_I2 5; any other: VT_EMPTY.
    // The VARIANT is overwritten without being cleared first.
    HRESULT GetProperty(SHORT id, VARIANT *value) override;
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }
    // 0; blue, green, red (2, 1, 0); 0.
    HRESULT GetRasterFlags(LONG *flags) override;
    HRESULT GetChannels(RasterChannels *channels) override;
    HRESULT GetRasterOptions(LONG *options) override;
    // `line` is a 16-bit little-endian byte count and that many bytes: its whole 3-byte pixels are
    // put in reverse order; a spare byte or two after them stay. The row is not used.
    HRESULT ProcessRaster(LONG row, BYTE *line) override;
};
