#pragma once
// Colour management of one device context while pictures are drawn into it (platform/graphics/icm.h). An
// IcmBase notes the context's mode, colour space and profile when it is made and puts them back when
// it ends; before each picture or design item it selects the item's source colour space, the device
// profile and, for soft proofing on the screen, a proof target. What to select comes from an
// IcmTransform, which the render devices (render/devices/renderdevice.h) make for each draw. Design items
// that draw several parts ask for colour management before each part through
// hvzImage::IRenderIcmCallback. Main thread only.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/rendericm.h"
#include "platform/colour/colourspace.h"
#include "platform/text/cstring.h"

// What one draw converts from and to.
class IcmTransform {
public:
    // True for output devices (printer, bitmap), false for the screen.
    virtual bool IsFinalOutput() = 0;
    // The item is in the device's own colour space, so nothing is converted.
    virtual bool SourceMatchesDevice(IUnknown *item) = 0;
    // The item's source colour space for the current intent; null when it has none.
    virtual HCOLORSPACE GetSourceColorSpace(IUnknown *item) = 0;
    virtual CString GetDeviceProfileName() = 0;
    // The proof target's profile (the printer profile).
    virtual CString GetProofProfileName() = 0;
    virtual HCOLORSPACE GetProofColorSpace() = 0;

protected:
    ~IcmTransform() = default;
};

class IcmBase : public hvzImage::IRenderIcmCallback {
public:
    // Without a context every draw fails with E_FAIL. `manage` false draws with management off.
    IcmBase(HDC hdc, bool proof, bool manage);
    virtual ~IcmBase();
    IcmBase(const IcmBase &) = delete;
    IcmBase &operator=(const IcmBase &) = delete;

    // Sets the context up for drawing item. Failures of the transform raise CMyException.
    HRESULT PrepareIcm(HDC hdc, IUnknown *item, IcmTransform &transform);
    HRESULT ApplyIcm(HDC hdc, HCOLORSPACE source, const CString &deviceProfile, const CString &proofProfile);

    HRESULT DrawBitmap(IcmTransform &transform, IBitmap *bitmap, const CRect *destination, const CRect *source,
                       DWORD rop);
    HRESULT DrawGraphic(IcmTransform &transform, IGraphic *graphic, const RECT *rect);
    // Draws through IRenderIcm when the item has it, with this object as its callback; the record,
    // frame, region and flags go to the item's draw unchanged.
    HRESULT DrawItem(IcmTransform &transform, IImage *item, const DrawingRecord *record,
                     const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, LONG flags);

    // The image component's callback: PrepareIcm with the transform of the draw in progress. No
    // exception leaves it: an error becomes its HRESULT and the thread's error information.
    HRESULT PrepareIcm(HDC hdc, IImage *item) override;

protected:
    HDC context() const { return m_hdc; }

private:
    // What every direct draw does first: no context → E_FAIL; managing, PrepareIcm for the item,
    // else management off.
    HRESULT prepareDraw(IcmTransform &transform, IUnknown *item);

    bool m_proof;
    HDC m_hdc;
    HDC m_proofDC = nullptr;
    bool m_manage;
    IcmTransform *m_transform = nullptr;
    int m_savedMode = 0;
    HCOLORSPACE m_savedSpace = nullptr;
    CString m_savedProfile;
};

// The profile a context falls back on when management cannot be switched on over its own: lcms2's
// sRGB, written once into a private temporary file that is deleted when the process ends. Failures
// raise CMyException with the system error.
CString GetFallbackProfile();
