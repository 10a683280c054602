/*
 * Draws pictures into a device context with colour management set up for each one, and puts the
 * context's settings back on destruction. The draw methods lead to PrepareIcm, which asks the
 * IcmTransform for source, device and proof, and ApplyIcm then sets these on the context. Items
 * that offer IRenderIcm are instead given this object and can call PrepareIcm back while they
 * draw. The proof context is made when first needed and kept until the destructor.
 */
#include "render/colour/icmbase.h"

#include "foundation/errors/currentexception.h"
#include "foundation/files/profilepaths.h"
#include "platform/colour/colour.h"
#include "platform/colour/colourdirectory.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "platform/com/hresult.h"
#include "platform/graphics/icm.h"
#include "platform/com/lasterror.h"
#include "render/colour/colorprofile.h"

#include <memory>

#include <unistd.h>

namespace {

// Sets the context's device profile. A failure with a system error gives its HRESULT; one without
// a code is let pass, as the system's own calls do.
HRESULT setProfile(HDC hdc, const CString &name)
{
    // Cleared first, because a failure that sets no code would otherwise be reported with the code
    // of some earlier call.
    SetLastError(0);
    if (SetICMProfileW(hdc, name.GetString()))
        return S_OK;
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : S_OK;
}

// Writes lcms2's sRGB profile into the copy the fallback keeps.
class SrgbWriter : public ColorProfile::ProfileReader {
public:
    void stream(ColorProfile::ProfileStream &out) override
    {
        const QByteArray &bytes = colour::Profile::srgb()->bytes();
        out.Write(bytes.constData(), size_t(bytes.size()));
    }
};

// The fallback's temporary copy, deleted with it when the process that made it ends; a forked
// child that exits leaves it to its parent.
struct Fallback {
    std::unique_ptr<ColorProfile> profile;
    // A fork copies this value unchanged, so in the child it differs from getpid() and the
    // destructor can tell that the file is not its own.
    pid_t maker = 0;
    ~Fallback()
    {
        if (profile && maker != ::getpid())
            static_cast<void>(profile.release()); // the parent's file: neither closed nor deleted here
    }
};

Fallback &fallback()
{
    // Built on the first call and destroyed at normal process exit, which is when the temporary
    // copy is removed.
    static Fallback held;
    return held;
}

} // namespace

IcmBase::IcmBase(HDC hdc, bool proof, bool manage) : m_proof(proof), m_hdc(hdc), m_manage(manage)
{
    if (!m_hdc)
        return;
    // ICM_QUERY returns the current mode without changing it. An unmanaged object changes nothing
    // but the mode, so nothing more is saved for it.
    m_savedMode = SetICMMode(m_hdc, ICM_QUERY);
    if (!m_manage)
        return;
    m_savedSpace = GetColorSpace(m_hdc);
    // If the context names no profile, the standard sRGB name is kept, so the destructor has a
    // profile to set.
    if (!GetDCProfileName(m_hdc, m_savedProfile))
        m_savedProfile = CString(kStandardSrgbProfileName);
}

IcmBase::~IcmBase()
{
    if (!m_hdc)
        return;
    if (m_proofDC) {
        // The link to the proof context is undone before that context is deleted.
        ColorMatchToTarget(m_hdc, m_proofDC, CS_DISABLE);
        DeleteDC(m_proofDC);
    }
    if (m_manage) {
        SetLastError(0);
        SetICMProfileW(m_hdc, m_savedProfile.GetString());
        // If the saved space is refused, it is tried once more with colour management off. The
        // saved mode is restored last, as this retry may have changed it.
        if (!SetColorSpace(m_hdc, m_savedSpace)) {
            SetICMMode(m_hdc, ICM_OFF);
            SetColorSpace(m_hdc, m_savedSpace);
        }
    }
    SetICMMode(m_hdc, m_savedMode);
}

HRESULT IcmBase::PrepareIcm(HDC hdc, IUnknown *item, IcmTransform &transform)
{
    const auto off = [&] { return SetICMMode(hdc, ICM_OFF) ? S_OK : E_FAIL; };
    // The shortcut holds only without proofing: even when source and device match, a proof still
    // has to change the colours.
    if (!m_proof && transform.SourceMatchesDevice(item))
        return off();
    const CString device = transform.GetDeviceProfileName();
    CString proof;
    const bool finalOutput = transform.IsFinalOutput();
    // The proof name stays empty for a final output, and ApplyIcm takes an empty name as no
    // proofing.
    if (m_proof && !finalOutput)
        proof = transform.GetProofProfileName();
    HCOLORSPACE source = transform.GetSourceColorSpace(item);
    if (!source) {
        // A final output gets the picture's values unchanged; the screen shows them as the printer
        // prints them.
        if (finalOutput)
            return off();
        // The picture's values are read as being in the proof space itself, so no separate
        // proofing step is wanted and the name is cleared.
        source = transform.GetProofColorSpace();
        proof.Empty();
    }
    return ApplyIcm(hdc, source, device, proof);
}

HRESULT IcmBase::ApplyIcm(HDC hdc, HCOLORSPACE source, const CString &deviceProfile, const CString &proofProfile)
{
    // Undoes the link left by the previous picture; a picture without proofing would otherwise
    // still be drawn through it.
    if (m_proofDC)
        ColorMatchToTarget(hdc, m_proofDC, CS_DISABLE);
    if (!SetColorSpace(hdc, source))
        return E_FAIL;
    HRESULT hr = setProfile(hdc, deviceProfile);
    if (FAILED(hr))
        return hr;
    if (!SetICMMode(hdc, ICM_ON)) {
        // When the mode cannot be turned on, the fallback profile is set and then the wanted one
        // again before a single retry. Success therefore leaves the device profile in place either
        // way.
        if (FAILED(hr = setProfile(hdc, GetFallbackProfile())) || FAILED(hr = setProfile(hdc, deviceProfile)))
            return hr;
        if (!SetICMMode(hdc, ICM_ON))
            return E_FAIL;
    }
    const bool proofing = !proofProfile.IsEmpty();
    // The proof context gets its profile only when it is made, so one object serves one proof
    // profile for its whole life.
    if (!m_proofDC) {
        if (!proofing)
            return S_OK;
        m_proofDC = CreateCompatibleDC(hdc);
        if (!m_proofDC)
            return E_FAIL;
        if (FAILED(hr = setProfile(m_proofDC, proofProfile)))
            return hr;
    }
    // The source space can differ from picture to picture, so it is set on the proof context each
    // time, and the link undone at the start is enabled again.
    if (proofing && (!SetColorSpace(m_proofDC, source) || !ColorMatchToTarget(hdc, m_proofDC, CS_ENABLE)))
        return E_FAIL;
    return S_OK;
}

// Without management the context's colour matching is turned off, so the picture is drawn with its
// values as they are. A missing context is an error in both cases.
HRESULT IcmBase::prepareDraw(IcmTransform &transform, IUnknown *item)
{
    if (!m_hdc)
        return E_FAIL;
    if (m_manage)
        return PrepareIcm(m_hdc, item, transform);
    SetICMMode(m_hdc, ICM_OFF);
    return S_OK;
}

HRESULT IcmBase::DrawBitmap(IcmTransform &transform, IBitmap *bitmap, const CRect *destination, const CRect *source,
                            DWORD rop)
{
    const HRESULT hr = prepareDraw(transform, bitmap);
    return FAILED(hr) ? hr : bitmap->Draw(m_hdc, destination, source, rop);
}

HRESULT IcmBase::DrawGraphic(IcmTransform &transform, IGraphic *graphic, const RECT *rect)
{
    const HRESULT hr = prepareDraw(transform, graphic);
    return FAILED(hr) ? hr : graphic->Draw(m_hdc, rect);
}

HRESULT IcmBase::DrawItem(IcmTransform &transform, IImage *item, const DrawingRecord *record,
                          const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, LONG flags)
{
    if (!m_hdc)
        return E_FAIL;
    if (!m_manage) {
        SetICMMode(m_hdc, ICM_OFF);
        return item->Draw(m_hdc, record, frame, region, flags);
    }
    ComPtr<IRenderIcm> renderIcm;
    if (SUCCEEDED(ComPtr<IImage>(item).query(renderIcm))) {
        if (!renderIcm)
            _com_issue_error(E_POINTER);
        // The transform is only borrowed for the length of this Draw call. The item reaches it
        // through PrepareIcm, which answers E_UNEXPECTED when none is set.
        m_transform = &transform;
        const HRESULT hr = renderIcm->Draw(m_hdc, record, frame, region, flags, this);
        m_transform = nullptr;
        return hr;
    }
    // Other items are prepared once as a whole, with a single source space.
    const HRESULT hr = PrepareIcm(m_hdc, item, transform);
    if (FAILED(hr))
        return hr;
    return item->Draw(m_hdc, record, frame, region, flags);
}

HRESULT IcmBase::PrepareIcm(HDC hdc, IImage *item)
{
    try {
        if (!m_transform)
            return E_UNEXPECTED;
        return PrepareIcm(hdc, item, *m_transform);
    } catch (...) {
        // The caller is an item that expects an HRESULT, so exceptions are turned into one here
        // and do not pass through its code.
        return CCurrentException().SetErrorInfo();
    }
}

CString GetFallbackProfile()
{
    Fallback &held = fallback();
    // The copy is written once and its path reused. If writing throws, the profile stays empty and
    // the next call tries again. A child forked afterwards finds it set and uses the parent's
    // file.
    if (!held.profile) {
        SrgbWriter writer;
        held.profile = std::make_unique<ColorProfile>(writer);
        held.maker = ::getpid();
    }
    return held.profile->path();
}
