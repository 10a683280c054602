// Writes the EMF fixtures of the graphic drawing tests with libEMF, an EMF writer nobody on the project
// wrote, through its Windows GDI calls. Each picture's frame is 200 x 100 pixels of libEMF's reference
// device, drawn in MM_TEXT, so a logical unit is one pixel of a 200 x 100 target.
//   lines.emf  black pen 6 wide, LineTo (10,20)-(190,20); red pen 4 wide, Polyline (10,50)-(190,50);
//              blue pen 4 wide, PolyBezier (10,80) (70,80) (130,80) (190,80): a straight curve
//   fills.emf  no pen; blue Rectangle (10,10,60,90); green Ellipse (70,10,130,90); red Polygon
//              (140,90) (165,10) (190,90)
//   paths.emf  SaveDC, a world transform moving by (100, 0), yellow Rectangle (10,10,50,40),
//              RestoreDC; the same rectangle in cyan at (10,60,50,90) untransformed; a magenta
//              path (BeginPath, MoveTo, LineTo, CloseFigure, EndPath, FillPath) over (60,50)-(90,90)
//   text.emf   "HI", Liberation Sans bold, em height 70, red, transparent background, at (20, 15)
//              aligned top left
// (libEMF writes no DIB records: graphic_fixtures.py makes those.)
// Usage: emf_fixtures <folder>
#include <libEMF/emf.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

// A metafile of the fixtures' frame; done() closes it.
struct Picture {
    HDC dc;
    explicit Picture(const std::string &file)
    {
        HDC probe = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
        // Hundredths of a millimetre per reference pixel, from the reference device's size.
        const double perPixelX = GetDeviceCaps(probe, HORZSIZE) * 100.0 / GetDeviceCaps(probe, HORZRES);
        const double perPixelY = GetDeviceCaps(probe, VERTSIZE) * 100.0 / GetDeviceCaps(probe, VERTRES);
        DeleteEnhMetaFile(CloseEnhMetaFile(probe));
        const RECT frame{0, 0, LONG(kWidth * perPixelX), LONG(kHeight * perPixelY)};
        dc = CreateEnhMetaFileA(0, file.c_str(), &frame, nullptr);
    }
    bool done() { return DeleteEnhMetaFile(CloseEnhMetaFile(dc)) != 0; }
};

void lines(Picture &p)
{
    SelectObject(p.dc, CreatePen(PS_SOLID, 6, RGB(0, 0, 0)));
    MoveToEx(p.dc, 10, 20, nullptr);
    LineTo(p.dc, 190, 20);
    SelectObject(p.dc, CreatePen(PS_SOLID, 4, RGB(255, 0, 0)));
    const POINT line[] = {{10, 50}, {190, 50}};
    Polyline(p.dc, line, 2);
    SelectObject(p.dc, CreatePen(PS_SOLID, 4, RGB(0, 0, 255)));
    const POINT curve[] = {{10, 80}, {70, 80}, {130, 80}, {190, 80}};
    PolyBezier(p.dc, curve, 4);
}

void fills(Picture &p)
{
    SelectObject(p.dc, GetStockObject(NULL_PEN));
    SelectObject(p.dc, CreateSolidBrush(RGB(0, 0, 255)));
    Rectangle(p.dc, 10, 10, 60, 90);
    SelectObject(p.dc, CreateSolidBrush(RGB(0, 255, 0)));
    Ellipse(p.dc, 70, 10, 130, 90);
    SelectObject(p.dc, CreateSolidBrush(RGB(255, 0, 0)));
    const POINT triangle[] = {{140, 90}, {165, 10}, {190, 90}};
    Polygon(p.dc, triangle, 3);
}

void paths(Picture &p)
{
    SelectObject(p.dc, GetStockObject(NULL_PEN));
    SaveDC(p.dc);
    const XFORM move{1, 0, 0, 1, 100, 0};
    SetWorldTransform(p.dc, &move);
    SelectObject(p.dc, CreateSolidBrush(RGB(255, 255, 0)));
    Rectangle(p.dc, 10, 10, 50, 40);
    RestoreDC(p.dc, -1);
    SelectObject(p.dc, CreateSolidBrush(RGB(0, 255, 255)));
    Rectangle(p.dc, 10, 60, 50, 90);
    SelectObject(p.dc, CreateSolidBrush(RGB(255, 0, 255)));
    BeginPath(p.dc);
    MoveToEx(p.dc, 60, 50, nullptr);
    LineTo(p.dc, 90, 50);
    LineTo(p.dc, 90, 90);
    LineTo(p.dc, 60, 90);
    CloseFigure(p.dc);
    EndPath(p.dc);
    FillPath(p.dc);
}

void text(Picture &p)
{
    LOGFONTW font{};
    font.lfHeight = -70;
    font.lfWeight = FW_BOLD;
    const char16_t face[] = u"Liberation Sans";
    for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i)
        font.lfFaceName[i] = WCHAR(face[i]);
    SelectObject(p.dc, CreateFontIndirectW(&font));
    SetTextColor(p.dc, RGB(255, 0, 0));
    SetBkMode(p.dc, TRANSPARENT);
    SetTextAlign(p.dc, TA_LEFT | TA_TOP);
    const WCHAR hi[] = {'H', 'I'};
    ExtTextOutW(p.dc, 20, 15, 0, nullptr, hi, 2, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: emf_fixtures <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char *name;
        void (*draw)(Picture &);
    } fixtures[] = {{"lines.emf", lines}, {"fills.emf", fills}, {"paths.emf", paths}, {"text.emf", text}};
    for (const auto &f : fixtures) {
        Picture p(folder + "/" + f.name);
        f.draw(p);
        if (!p.done()) {
            std::fprintf(stderr, "cannot write %s\n", f.name);
            return 1;
        }
    }
    return 0;
}
