// Page contexts: a paper of the page's own size, for roll printers that cut.
#include "print/pagecontexts/pgcontext.h"

#include <algorithm>

namespace {

// The longest side a custom paper may have.
constexpr double kMaxInches = 129.0;
// Rounding to the nearest tenth of a millimetre.
constexpr double kRoundHalf = 0.5;

} // namespace

bool CCustomSizerPgContext::Open()
{
    if (!CPgContext::Open())
        return false;
    // Without an answer the extents held so far stay, on a new object kMaxPaperExtent both ways.
    if (const std::optional<PaperExtents> extents = GetPrinterBackend().Extents(GetPrinter().GetName().qstring()))
        m_extents = *extents;
    return true;
}

// Has to run before SetupPage for the same page, which reads the fixed side and the orientation
// left here. Both are cleared first, so an uncut page leaves the choice of position to SetupPage.
bool CCustomSizerPgContext::PrepareSize(double width, double height, int cutDirection)
{
    m_fixedWidth = m_fixedLength = 0;
    m_landscape = false;
    if (cutDirection == 0)
        return true;
    // The axis along which the roll runs: 0 when its width is fixed, 1 when its length is.
    int axis = m_extents.largest.cx > m_extents.largest.cy ? 1 : 0;
    // An orientation noted by Open overrides the axis derived from the extents.
    if (GetNativeOrientation() == DMORIENT_PORTRAIT)
        axis = 0;
    else if (GetNativeOrientation() == DMORIENT_LANDSCAPE)
        axis = 1;
    const bool across = cutDirection == 1;
    // A 4 x 6 inch page on axis 0 with direction 1 fixes the width at 6 and is landscape, so
    // SetupPage adds the length 4. With direction 2 the width is 4, upright, and the length 6. On
    // axis 1 the same sides fix the length and the landscape cases swap.
    if (axis == 0) {
        m_fixedWidth = float(across ? height : width);
        m_landscape = across;
    } else {
        m_fixedLength = float(across ? height : width);
        m_landscape = !across;
    }
    return true;
}

CCustomSizerPgContext::Clamped CCustomSizerPgContext::clamp(double width, double length) const
{
    Clamped size;
    size.fits = width <= kMaxInches && length <= kMaxInches;
    // Limiting the inches first keeps the result within a SHORT: 129 x 254 = 32766, and adding a
    // half before truncating does not raise it. A side of 4.25 inches gives 1079.5 + 0.5 = 1080.
    LONG tenthsWidth = LONG(std::min(width, kMaxInches) * kTenthsPerInch + kRoundHalf);
    LONG tenthsLength = LONG(std::min(length, kMaxInches) * kTenthsPerInch + kRoundHalf);
    if (tenthsWidth > m_extents.largest.cx) {
        tenthsWidth = m_extents.largest.cx;
        size.fits = false;
    }
    if (tenthsLength > m_extents.largest.cy) {
        tenthsLength = m_extents.largest.cy;
        size.fits = false;
    }
    size.width = SHORT(tenthsWidth);
    size.length = SHORT(tenthsLength);
    return size;
}

void CCustomSizerPgContext::write(const Clamped &size, SHORT orientation)
{
    DEVMODE &mode = devMode();
    mode.dmPaperWidth = size.width;
    mode.dmPaperLength = size.length;
    mode.dmOrientation = orientation;
}

CDC *CCustomSizerPgContext::SetupPage(double width, double height, int copies, int cutDirection)
{
    setCommonFields(copies);
    DEVMODE &mode = devMode();
    // The sheet is described by its measurements alone, so the flags that would name a paper by
    // code or form are cleared along with their values.
    mode.dmFields = (mode.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION) & ~(DM_PAPERSIZE | DM_FORMNAME);
    mode.dmPaperSize = 0;
    mode.dmFormName.Empty();
    const SHORT turn = m_landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (m_fixedWidth > 0) {
        write(clamp(m_fixedWidth, m_landscape ? width : height), turn);
    } else if (m_fixedLength > 0) {
        write(clamp(m_landscape ? height : width, m_fixedLength), turn);
    } else {
        const Clamped upright = clamp(width, height);
        const Clamped turned = clamp(height, width);
        // The printer's limiting direction: its width when that is its larger extent.
        const bool byWidth = m_extents.largest.cx > m_extents.largest.cy;
        const auto along = [byWidth](const Clamped &size) { return byWidth ? size.width : size.length; };
        // When both positions fit, the one shorter along the limiting direction wins; when one
        // fits, that one; when neither does, the longer, which keeps more of the page. A tie stays
        // upright. With extents of 3000 x 10000 the length counts, so a 4 x 6 page compares 1524
        // upright with 1016 turned and is turned.
        bool takeTurned = false;
        if (upright.fits && turned.fits)
            takeTurned = along(turned) < along(upright);
        else if (upright.fits != turned.fits)
            takeTurned = turned.fits;
        else
            takeTurned = along(upright) < along(turned);
        write(takeTurned ? turned : upright, takeTurned ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        // The other position is taken without asking again. The question may have reset the device
        // to the first one, so the reset below has to follow the last write.
        if (studioDriverRefuses(cutDirection))
            write(takeTurned ? upright : turned, takeTurned ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
    }
    if (!reset())
        return nullptr;
    // A driver that reports the sheet otherwise turned than its settings say gets the other
    // orientation.
    const CSize device = physicalSize();
    if (device.cx != device.cy) {
        // Each term is one quarter turn, so an odd sum means the device disagrees with the
        // settings. Landscape on a 1524 x 1016 paper should give a tall sheet: 1 + 1 + 0 = 2 is
        // kept, while a wide sheet makes 3 and switches to portrait. A square sheet cannot tell
        // and is left alone.
        const int held = int(mode.dmOrientation == DMORIENT_LANDSCAPE) + int(mode.dmPaperLength < mode.dmPaperWidth) +
                         int(device.cy < device.cx);
        if (held % 2) {
            mode.dmOrientation = mode.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
            if (!reset())
                return nullptr;
        }
    }
    // No rotation is asked for, so GetRotation answers 0 after this set-up.
    return finishPage(false);
}
