// Page contexts: opening and what every strategy's page set-up shares.
#include "print/pagecontexts/pgcontext.h"

#include "platform/com/lasterror.h"
#include "platform/ui/messagebox.h"
#include "print/print.h"
#include "print/outputs/studiodriver.h"

PgContextSettings PrintPgContextSettings()
{
    const CPrint &print = CPrint::GetInstance();
    PgContextSettings settings;
    settings.printer = print.GetPrinter();
    settings.useCustomSizesOnly = print.UseCustomSizesOnly;
    settings.printDpi = print.PrintDPI;
    return settings;
}

// The overriding versions call this first and read the printer's papers afterwards. The state of
// an earlier opening is cleared, including the remembered driver answer.
bool CPgContext::Open()
{
    m_printer = m_settings.printer;
    if (!m_printer.GetDevMode())
        m_printer.UpdateDevMode(nullptr, false);
    m_nativeOrientation = 0;
    m_rotation = 0;
    m_studioDriver.reset();
    const DEVMODE *mode = m_printer.GetDevMode();
    // Noted before any page changes the orientation. For other printers it stays 0, which keeps
    // finishPage from ever rotating.
    if (mode && mode->Has(DM_ORIENTATION) && m_printer.IsFileDriver())
        m_nativeOrientation = mode->dmOrientation;
    if (!mode || !m_dc.CreateDC(m_printer.GetName(), mode)) {
        // Saved first because showing the message box can change the last error.
        const DWORD error = GetLastError();
        ui::AfxMessageBox(CString(u"Cannot open printer"), MB_OK);
        SetLastError(error);
        return false;
    }
    return true;
}

// Dereferences the DEVMODE, so Open must have succeeded. Flags are added to those already set, and
// with kKeepPrinterDpi the quality stays as the printer had it.
void CPgContext::setCommonFields(int copies)
{
    DEVMODE &mode = devMode();
    mode.dmFields |= DM_COPIES;
    mode.dmCopies = SHORT(copies);
    if (m_settings.printDpi != kKeepPrinterDpi) {
        mode.dmFields |= DM_PRINTQUALITY;
        mode.dmPrintQuality = SHORT(m_settings.printDpi);
    }
}

bool CPgContext::reset()
{
    return m_dc.ResetDC(devMode());
}

CSize CPgContext::physicalSize() const
{
    return CSize(m_dc.GetDeviceCaps(PHYSICALWIDTH), m_dc.GetDeviceCaps(PHYSICALHEIGHT));
}

CDC *CPgContext::finishPage(bool rotates)
{
    // Device coordinates start at the corner of the printable area. With offsets of 100 and 80 the
    // origin becomes -100, -80, the paper's corner. The offsets belong to the current settings, so
    // this comes after the last reset.
    m_dc.SetViewportOrg(-m_dc.GetDeviceCaps(PHYSICALOFFSETX), -m_dc.GetDeviceCaps(PHYSICALOFFSETY));
    m_rotation = 0;
    const DEVMODE &mode = devMode();
    const bool native = m_nativeOrientation == DMORIENT_PORTRAIT || m_nativeOrientation == DMORIENT_LANDSCAPE;
    // A driver noted as portrait with a page set to landscape gives 0.75; equal orientations give
    // 0.
    if (rotates && native && mode.Has(DM_ORIENTATION) && mode.dmOrientation != m_nativeOrientation &&
        (mode.dmOrientation == DMORIENT_PORTRAIT || mode.dmOrientation == DMORIENT_LANDSCAPE))
        m_rotation = kFileDriverTurn;
    return &m_dc;
}

bool CPgContext::studioDriverRefuses(int cutDirection)
{
    if (cutDirection != 1 && cutDirection != 2)
        return false;
    // Asked once per opening: an empty optional means not asked yet, false means another driver.
    if (!m_studioDriver)
        m_studioDriver = IsStudioPrinterDriver(m_dc);
    // The reset makes the driver answer for the settings now in the DEVMODE. It leaves the device
    // on them, so a caller that then writes others must reset again. Other printers return before
    // this reset.
    if (!*m_studioDriver || !reset())
        return false;
    const std::optional<StudioCutCapabilities> cuts = GetStudioCutCapabilities(m_dc);
    if (!cuts)
        return false;
    return (cutDirection == 1 ? cuts->direction1 : cuts->direction2) == 0;
}
