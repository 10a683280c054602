#pragma once
// Render devices, the targets every picture is drawn on: the screen (DisplayDevice), a printer
// (ThePrinterDevice) or a bitmap whose colours are sRGB (sRgbDevice). Each knows its profile and, for
// the screen, the printer profile to proof against; each draw names the picture's source space
// (render/colour/icm.h) and goes through the colour management of render/colour/icmbase.h. A device takes the
// settings' Enabled and SoftProofing when it is made and reads the intent at every draw; it reads
// its profile names and makes its colour spaces at most once. Main thread only.
#include "render/colour/icm.h"
#include "render/colour/icmbase.h"

#include <memory>

class RenderDevice : public IcmBase {
public:
    ~RenderDevice() override = default;

    virtual bool IsFinalOutput() { return true; }
    // Whether the item's source space is the device's own, so that nothing is converted.
    virtual bool SourceMatchesDevice(IcmSourceSpace &source, IUnknown *item);
    virtual CString GetProfileName() = 0;
    // The proof target's profile; a device without one raises E_UNEXPECTED.
    virtual CString GetProofProfileName();

    // The draws, each returning the HRESULT of the picture's draw; E_FAIL over a refused context.
    HRESULT DrawImage(IcmSourceSpace &source, IBitmap *bitmap, const CRect *destination, const CRect *sourceRect,
                      DWORD rop);
    HRESULT DrawImageRect(IcmSourceSpace &source, IImage *item, const DrawingRecord *record,
                          const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, LONG flags);
    // Fills the rectangle on the device's context with one colour, unmanaged; nothing over a refused
    // context.
    void FillRect(const CRect &rect, COLORREF colour);
    // A graphic's colours are always taken to be sRGB.
    HRESULT DrawGraphic(IGraphic *graphic, const RECT *rect);
    // The device's context, for drawing around the pictures; null when the device refused it.
    HDC GetSafeHdc() const { return m_dc; }

protected:
    // `hdc` null when the device refused the context.
    RenderDevice(HDC hdc, bool proof, bool manage);
    HDC dc() const { return m_dc; }
    // The device profile name, read once.
    const CString &profileName();

private:
    friend class OstrelIcmTransform;

    HDC m_dc;
    CString m_profileName;
    CString m_proofProfileName;
    std::shared_ptr<ColorSpace> m_proofSpace;
};

// Joins a device and a source space for one draw.
class OstrelIcmTransform : public IcmTransform {
public:
    OstrelIcmTransform(RenderDevice &device, IcmSourceSpace &source) : m_device(device), m_source(source) {}
    bool IsFinalOutput() override;
    bool SourceMatchesDevice(IUnknown *item) override;
    HCOLORSPACE GetSourceColorSpace(IUnknown *item) override;
    CString GetDeviceProfileName() override;
    CString GetProofProfileName() override;
    HCOLORSPACE GetProofColorSpace() override;

private:
    RenderDevice &m_device;
    IcmSourceSpace &m_source;
};

// The screen: a context of another technology than a raster display is refused. Its profile is the
// context's; with soft proofing it proofs through the print profile.
class DisplayDevice : public RenderDevice {
public:
    explicit DisplayDevice(HDC hdc);
    bool IsFinalOutput() override { return false; }
    // The context's profile, read once; raises the system error, or ERROR_PROFILE_NOT_FOUND for an
    // empty name.
    CString GetProfileName() override;
    // The print profile of the current output; an empty one raises ERROR_INVALID_PROFILE.
    CString GetProofProfileName() override;

private:
    CString m_dcProfileName;
};

class PrinterRenderDevice : public RenderDevice {
protected:
    using RenderDevice::RenderDevice;
};

// A printer: contexts of plotters, raster displays and raster printers are taken, others refused. Its
// profile is the print profile of the current output; a picture already in that space is sent
// unchanged.
class ThePrinterDevice : public PrinterRenderDevice {
public:
    // `alignment` is the print settings' alignment, handed back to the page renderer.
    ThePrinterDevice(HDC hdc, int alignment);
    bool SourceMatchesDevice(IcmSourceSpace &source, IUnknown *item) override;
    // An empty print profile raises ERROR_INVALID_PROFILE.
    CString GetProfileName() override;
    int GetAlignment() const { return m_alignment; }

private:
    int m_alignment;
    std::shared_ptr<ColorSpace> m_deviceSpace;
};

// A bitmap whose colours are sRGB; every context is taken.
class sRgbDevice : public RenderDevice {
public:
    explicit sRgbDevice(HDC hdc);
    CString GetProfileName() override;
};
