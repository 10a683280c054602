// Page contexts: the printer's own paper, turned to the page.
#include "print/pagecontexts/pgcontext.h"

SHORT CDefaultPgContext::orientationFor(bool landscapePage)
{
    const CSize paper = physicalSize();
    const bool landscapePaper = paper.cx > paper.cy;
    if (landscapePaper == landscapePage || !GetPrinterBackend().SupportsOrientation(GetPrinter().GetName().qstring()))
        return 0;
    const DEVMODE &mode = devMode();
    if (mode.Has(DM_ORIENTATION))
        return mode.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    return landscapePaper ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
}

CDC *CDefaultPgContext::SetupPage(double width, double height, int copies, int)
{
    setCommonFields(copies);
    const bool landscapePage = width > height;
    // A driver may turn the paper otherwise than asked: the shape is tested again once reset.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SHORT orientation = orientationFor(landscapePage);
        if (!orientation)
            break;
        devMode().dmFields |= DM_ORIENTATION;
        devMode().dmOrientation = orientation;
        if (!reset())
            return nullptr;
    }
    if (!reset())
        return nullptr;
    return finishPage(true);
}
