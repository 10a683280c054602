#pragma once
// The raster processor that copies a picture of the image component into a QImage: IBitmap::Process
// hands it every line, which it writes into its 32-bit RGB image without changing the line (it asks
// for no write-back). IBitmapProcessRaster is answered by the nested Raster object, which shares the
// object's reference count.
#include "imaging/include/hvz/bitmapprocess.h"

#include <QImage>

#include <atomic>

class CBmpToImage : public IBitmapProcess {
public:
    // A black image of that size; the object starts with one reference, the caller's. Its last
    // Release deletes it with its image.
    CBmpToImage(int width, int height);

    // IUnknown and IBitmapProcess: the object; IBitmapProcessRaster: the nested raster object.
    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // An empty name.
    HRESULT GetName(BSTR *name) override;
    // Property 0 (write-back): VT_I2 0; property 1: VT_I2 4; any other: VT_EMPTY.
    HRESULT GetProperty(SHORT id, VARIANT *value) override;
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }

    // The image as the lines received so far made it.
    const QImage &GetImage() const { return m_image; }

    class Raster : public IBitmapProcessRaster {
    public:
        explicit Raster(CBmpToImage &owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void **ppv) override { return m_owner.QueryInterface(riid, ppv); }
        ULONG AddRef() override { return m_owner.AddRef(); }
        ULONG Release() override { return m_owner.Release(); }
        // 0; blue, green, red (2, 1, 0); 0.
        HRESULT GetRasterFlags(LONG *flags) override;
        HRESULT GetChannels(RasterChannels *channels) override;
        HRESULT GetRasterOptions(LONG *options) override;
        // Line `row` (a little-endian 16-bit byte count, then blue, green, red bytes) becomes that row
        // of the image, opaque. Pixels beyond the image's width are left out; a row outside the
        // image gives E_INVALIDARG.
        HRESULT ProcessRaster(LONG row, BYTE *line) override;

    private:
        CBmpToImage &m_owner;
    };

private:
    ~CBmpToImage() override = default;

    std::atomic<ULONG> m_refs{1};
    QImage m_image;
    Raster m_raster{*this};
};
