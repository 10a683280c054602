#include "viewer/proofpaint.h"

#include "foundation/files/profilepaths.h"
#include "platform/colour/colourspace.h"
#include "platform/com/comerror.h"
#include "platform/graphics/icm.h"
#include "viewer/displayrect.h"

#include <algorithm>
#include <optional>

namespace {

// The system intent of each intent index of the settings.
constexpr LONG kIntents[kIntentCount] = {LCS_GM_IMAGES, LCS_GM_GRAPHICS, LCS_GM_BUSINESS, LCS_GM_ABS_COLORIMETRIC};

// The colour state of one paint, undone in reverse when it ends: proofing, the proof context, the
// selected colour space, then management and the space itself.
class IcmSetup {
public:
    IcmSetup(HDC dc, const ViewerSettings &settings) : m_dc(dc) { m_ready = setUp(settings); }
    ~IcmSetup()
    {
        if (m_proofing)
            ColorMatchToTarget(m_dc, m_proof, CS_DELETE_TRANSFORM);
        if (m_proof) {
            SetICMMode(m_proof, ICM_OFF);
            DeleteDC(m_proof);
        }
        if (m_replaced)
            SetColorSpace(m_dc, m_replaced);
        if (m_space) {
            SetICMMode(m_dc, ICM_OFF);
            DeleteColorSpace(m_space);
        }
    }
    IcmSetup(const IcmSetup &) = delete;
    IcmSetup &operator=(const IcmSetup &) = delete;

    bool ready() const { return m_ready; }

private:
    bool setUp(const ViewerSettings &settings)
    {
        CString imageProfile = settings.icmImageProfile;
        if (!ResolveProfilePath(imageProfile))
            return false;
        LOGCOLORSPACEW record{};
        record.lcsSignature = LCS_SIGNATURE;
        record.lcsVersion = LCS_VERSION;
        record.lcsSize = sizeof(LOGCOLORSPACEW);
        record.lcsCSType = LCS_CALIBRATED_RGB;
        record.lcsIntent = kIntents[std::clamp(settings.icmIntent, 0, kIntentCount - 1)];
        // A path the record cannot hold whole is refused rather than cut to another file's name.
        if (imageProfile.GetLength() >= MAX_PATH)
            return false;
        std::copy_n(imageProfile.GetString(), imageProfile.GetLength(), record.lcsFilename);
        m_space = CreateColorSpaceW(&record);
        if (!m_space)
            return false;
        // A memory context starts with sRGB as its device; the screen's profile is the one it shows on.
        const QString screen = ScreenProfileName();
        if (!screen.isEmpty() && !SetICMProfileW(m_dc, CString(screen)))
            return false;
        m_replaced = SetColorSpace(m_dc, m_space);
        if (!m_replaced || !SetICMMode(m_dc, ICM_ON))
            return false;
        if (!settings.icmProofing)
            return true;
        CString printerProfile = settings.icmPrinterProfile;
        if (!ResolveProfilePath(printerProfile))
            return false;
        m_proof = CreateCompatibleDC(m_dc);
        // The proof context only lends its device profile to the match below; management is not
        // switched on in it, as this system's contexts draw only to RGB and refuse it for a printer's
        // CMYK profile.
        if (!m_proof || !SetColorSpace(m_proof, m_space) || !SetICMProfileW(m_proof, printerProfile))
            return false;
        m_proofing = ColorMatchToTarget(m_dc, m_proof, CS_ENABLE);
        return m_proofing;
    }

    HDC m_dc;
    HCOLORSPACE m_space = nullptr;
    HCOLORSPACE m_replaced = nullptr;
    HDC m_proof = nullptr;
    bool m_proofing = false;
    bool m_ready = false;
};

} // namespace

bool PaintProofed(CDC &dc, const CRect &client, IBitmap *picture, const ViewerSettings &settings)
{
    dc.FillSolidRect(client, kViewBackground);
    if (!picture)
        return false;
    std::optional<IcmSetup> icm;
    if (settings.icmEnabled) {
        icm.emplace(dc.m_hDC, settings);
        if (!icm->ready())
            return false;
    }
    LONG width = 0, height = 0;
    ComCheck(picture->GetWidth(&width));
    ComCheck(picture->GetHeight(&height));
    const CRect destination = DisplayRect(client, width, height, settings.displayMode);
    const CRect source(0, 0, int(width), int(height));
    ComCheck(picture->Draw(dc.m_hDC, &destination, &source, SRCCOPY));
    return true;
}
