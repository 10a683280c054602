// Page contexts: the smallest of the printer's papers that holds the page.
#include "print/pagecontexts/pgcontext.h"

#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"

namespace {


using Paper = CPaperPickerPgContext::Paper;

// On equal area the paper with the smaller height, then the smaller width, is taken, for a fit and
// for the fallback alike; on full equality the first found.
bool smallerSides(const Paper &a, const Paper &b)
{
    return a.height != b.height ? a.height < b.height : a.width < b.width;
}

double area(const Paper &paper)
{
    return double(paper.width) * paper.height;
}

// Whether `a` is the better fit than `held`: the smaller paper.
bool betterFit(const Paper &a, const Paper &held)
{
    return area(a) != area(held) ? area(a) < area(held) : smallerSides(a, held);
}

// Whether `a` is the better fallback than `held`: the larger paper.
bool betterFallback(const Paper &a, const Paper &held)
{
    return area(a) != area(held) ? area(a) > area(held) : smallerSides(a, held);
}

} // namespace

bool CPaperPickerPgContext::Open()
{
    if (!CPgContext::Open())
        return false;
    PrinterBackend &backend = GetPrinterBackend();
    const QString name = GetPrinter().GetName().qstring();
    const std::vector<WORD> codes = backend.PaperCodes(name);
    const std::vector<CSize> sizes = backend.PaperSizes(name);
    if (codes.size() != sizes.size()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    m_papers.clear();
    for (size_t i = 0; i < codes.size(); ++i)
        m_papers.push_back({float(sizes[i].cx / kTenthsPerInch), float(sizes[i].cy / kTenthsPerInch), codes[i]});
    return true;
}

std::optional<CPaperPickerPgContext::Choice> CPaperPickerPgContext::pick(double width, double height,
                                                                         const std::set<Choice> &rejected) const
{
    std::optional<Choice> best;
    std::optional<size_t> largest;
    for (size_t i = 0; i < m_papers.size(); ++i) {
        const Paper &paper = m_papers[i];
        if (settings().useCustomSizesOnly && paper.code <= DMPAPER_LAST_STANDARD)
            continue;
        bool open = false;
        for (const bool turned : {false, true}) {
            const Choice choice{i, turned};
            if (!rejected.empty() && rejected.count(choice))
                continue;
            open = true;
            const double across = turned ? paper.height : paper.width;
            const double down = turned ? paper.width : paper.height;
            if (width > across || height > down)
                continue;
            if (!best) {
                best = choice;
                continue;
            }
            if (betterFit(paper, m_papers[best->paper]))
                best = choice;
        }
        if (open && (!largest || betterFallback(paper, m_papers[*largest])))
            largest = i;
    }
    if (best || !largest)
        return best;
    // Nothing holds the page: the largest paper, in the position whose shape matches the page.
    const Paper &paper = m_papers[*largest];
    const bool matching = (paper.width > paper.height) != (width > height);
    const Choice choice{*largest, matching};
    return rejected.count(choice) ? Choice{*largest, !matching} : choice;
}

void CPaperPickerPgContext::write(const Choice &choice)
{
    DEVMODE &mode = devMode();
    mode.dmPaperSize = SHORT(m_papers[choice.paper].code);
    mode.dmOrientation = choice.turned ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

CDC *CPaperPickerPgContext::SetupPage(double width, double height, int copies, int cutDirection)
{
    setCommonFields(copies);
    DEVMODE &mode = devMode();
    mode.dmFields = (mode.dmFields | DM_PAPERSIZE | DM_ORIENTATION) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
    std::optional<Choice> chosen;
    std::set<Choice> rejected;
    std::optional<Choice> first;
    while (const std::optional<Choice> candidate = pick(width, height, rejected)) {
        if (!first)
            first = candidate;
        write(*candidate);
        if (!studioDriverRefuses(cutDirection)) {
            chosen = candidate;
            break;
        }
        rejected.insert(*candidate);
    }
    if (!chosen)
        chosen = first;
    if (chosen) {
        write(*chosen);
    } else {
        // No papers to choose from.
        mode.dmFields &= ~(DM_PAPERSIZE | DM_ORIENTATION);
        mode.dmOrientation = 0;
    }
    if (!reset())
        return nullptr;
    if (chosen) {
        // A driver that reports the sheet otherwise turned than asked gets the other orientation.
        const Paper &paper = m_papers[chosen->paper];
        const CSize device = physicalSize();
        if (device.cx != device.cy && paper.width != paper.height) {
            const bool same = (paper.width > paper.height) == (device.cx > device.cy);
            const SHORT wanted = same ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
            if (mode.dmOrientation != wanted) {
                mode.dmOrientation = wanted;
                if (!reset())
                    return nullptr;
            }
        }
    }
    return finishPage(true);
}
