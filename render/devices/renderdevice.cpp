/*
 * Joins a drawing target to a picture's source colour space for each draw. A draw puts an
 * OstrelIcmTransform on the stack and hands it to the drawing code inherited from IcmBase; the
 * transform answers profile and colour space questions from the device and the source. What is
 * costly to find is kept in the device, so it outlives the transform and serves the next draw.
 */
#include "render/devices/renderdevice.h"

#include "foundation/errors/myexception.h"
#include "foundation/files/profilepaths.h"
#include "model/render/colormanagementsettings.h"
#include "platform/colour/colourdirectory.h"
#include "platform/graphics/dc.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "render/colour/printsettingsaccess.h"

namespace {

constexpr const char *kSource = "renderdevice";

// A refused context becomes null here, and that null is what the base class stores. A null context
// is passed through without being asked for its technology.
HDC ifTechnology(HDC hdc, bool (*accepted)(int technology))
{
    return hdc && accepted(GetDeviceCaps(hdc, TECHNOLOGY)) ? hdc : nullptr;
}

bool isDisplay(int technology)
{
    return technology == DT_RASDISPLAY;
}

// The Windows codes run DT_PLOTTER 0, DT_RASDISPLAY 1, DT_RASPRINTER 2, DT_RASCAMERA 3, so this
// takes the first three, a display context included.
bool isPrinter(int technology)
{
    return technology < DT_RASCAMERA;
}

bool managing()
{
    return GetColorManagementSettings().Enabled;
}

// The print profile of the current output; an empty one raises.
CString printProfile()
{
    CString profile = GetPrintIcmProfile();
    if (profile.IsEmpty())
        throw CMyException(HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE), "hr", kSource, __LINE__);
    return profile;
}

} // namespace

// ---- RenderDevice ----

RenderDevice::RenderDevice(HDC hdc, bool proof, bool manage) : IcmBase(hdc, proof, manage), m_dc(hdc) {}

bool RenderDevice::SourceMatchesDevice(IcmSourceSpace &, IUnknown *)
{
    return false;
}

CString RenderDevice::GetProofProfileName()
{
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kSource, __LINE__);
}

// An empty name marks one not read yet, so a device that answers with an empty name, as
// DisplayDevice does without a context, is asked again next time. The read waits for first use
// because GetProfileName is virtual and belongs to the derived class.
const CString &RenderDevice::profileName()
{
    if (m_profileName.IsEmpty())
        m_profileName = GetProfileName();
    return m_profileName;
}

HRESULT RenderDevice::DrawImage(IcmSourceSpace &source, IBitmap *bitmap, const CRect *destination,
                                const CRect *sourceRect, DWORD rop)
{
    OstrelIcmTransform transform(*this, source);
    return DrawBitmap(transform, bitmap, destination, sourceRect, rop);
}

HRESULT RenderDevice::DrawImageRect(IcmSourceSpace &source, IImage *item, const DrawingRecord *record,
                                    const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, LONG flags)
{
    OstrelIcmTransform transform(*this, source);
    return DrawItem(transform, item, record, frame, region, flags);
}

void RenderDevice::FillRect(const CRect &rect, COLORREF colour)
{
    CDC dc;
    // A device that refused its context holds null, which cannot be attached, so nothing is
    // filled.
    if (!dc.Attach(m_dc))
        return;
    const CBrush brush(colour);
    dc.FillRect(rect, &brush);
    // The device does not own the context, so it is let go before dc ends.
    dc.Detach();
}

HRESULT RenderDevice::DrawGraphic(IGraphic *graphic, const RECT *rect)
{
    sRgbSourceSpace source;
    OstrelIcmTransform transform(*this, source);
    // The qualified name is needed: this method hides the base's DrawGraphic of the same name.
    return IcmBase::DrawGraphic(transform, graphic, rect);
}

// ---- OstrelIcmTransform ----

bool OstrelIcmTransform::IsFinalOutput()
{
    return m_device.IsFinalOutput();
}

bool OstrelIcmTransform::SourceMatchesDevice(IUnknown *item)
{
    return m_device.SourceMatchesDevice(m_source, item);
}

// A null handle tells that the source has no colour space for this item.
HCOLORSPACE OstrelIcmTransform::GetSourceColorSpace(IUnknown *item)
{
    const auto space = m_source.GetColorSpace(item);
    return space ? space->GetHandle(GetColorManagementSettings().Intent) : nullptr;
}

CString OstrelIcmTransform::GetDeviceProfileName()
{
    return m_device.profileName();
}

// For final output the stored name stays empty and is returned so. That keeps the base device's
// GetProofProfileName, which raises E_UNEXPECTED, from being called for printers and sRGB bitmaps.
CString OstrelIcmTransform::GetProofProfileName()
{
    if (!m_device.IsFinalOutput() && m_device.m_proofProfileName.IsEmpty())
        m_device.m_proofProfileName = m_device.GetProofProfileName();
    return m_device.m_proofProfileName;
}

// The space is made at the first request and kept in the device. The intent goes in with each
// GetHandle, so a changed intent needs no new space.
HCOLORSPACE OstrelIcmTransform::GetProofColorSpace()
{
    if (m_device.IsFinalOutput())
        return nullptr;
    if (!m_device.m_proofSpace)
        m_device.m_proofSpace = ColorSpace::FromProfile(std::make_shared<ColorProfile>(GetProofProfileName()));
    return m_device.m_proofSpace->GetHandle(GetColorManagementSettings().Intent);
}

// ---- DisplayDevice ----

DisplayDevice::DisplayDevice(HDC hdc)
    : RenderDevice(ifTechnology(hdc, isDisplay), GetColorManagementSettings().SoftProofing, managing())
{
}

CString DisplayDevice::GetProfileName()
{
    if (m_dcProfileName.IsEmpty() && dc()) {
        // GetLastError has to be read straight after the failure, before another system call can
        // change it.
        if (!GetDCProfileName(dc(), m_dcProfileName))
            throw CMyException(HRESULT_FROM_WIN32(GetLastError()), "hr", kSource, __LINE__);
        if (m_dcProfileName.IsEmpty())
            throw CMyException(HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND), "hr", kSource, __LINE__);
    }
    return m_dcProfileName;
}

CString DisplayDevice::GetProofProfileName()
{
    return printProfile();
}

// ---- ThePrinterDevice ----

ThePrinterDevice::ThePrinterDevice(HDC hdc, int alignment)
    : PrinterRenderDevice(ifTechnology(hdc, isPrinter), false, managing()), m_alignment(alignment)
{
}

// Compares against the space of the printer's own profile, made at the first question and kept for
// the later ones.
bool ThePrinterDevice::SourceMatchesDevice(IcmSourceSpace &source, IUnknown *item)
{
    if (!m_deviceSpace)
        m_deviceSpace = ColorSpace::FromProfile(std::make_shared<ColorProfile>(profileName()));
    return source.Matches(item, m_deviceSpace);
}

CString ThePrinterDevice::GetProfileName()
{
    return printProfile();
}

// ---- sRgbDevice ----

sRgbDevice::sRgbDevice(HDC hdc) : RenderDevice(hdc, false, managing()) {}

CString sRgbDevice::GetProfileName()
{
    return CString(kStandardSrgbProfileName);
}
