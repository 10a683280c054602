#pragma once
// A page for the print outputs' tests: a w x h inch design of one colour (which decides its render
// key) with a red marker square at its top-left corner, optional cut marks and image number, and a
// count of its final draws; a hook runs at each draw (to cancel the print in the middle of a page).
// Also the count of the dark pixels in a region of a printed picture.
#include "imaging/include/hvz/fillgrid.h"
#include "render/pages/page.h"
#include "tests/render/rendertest.h"

#include <QImage>

#include <functional>

namespace printtest {

constexpr COLORREF kMarker = 0x0000FF; // red
constexpr double kMarkerInches = 0.5;

class PatternPage : public CPage {
public:
    PatternPage(double w, double h, COLORREF colour = 0x00FF00) : CPage(nullptr), width(w), height(h)
    {
        SetColour(colour);
    }
    // A new design of the colour: another colour gives another render key.
    void SetColour(COLORREF colour)
    {
        using rendertest::RenderTest;
        design = RenderTest::newDesign({3, width, height, 0});
        fill(u"ground", colour, {3, width * 0.5, height * 0.5, width, height, 0});
        fill(u"marker", kMarker, {3, kMarkerInches * 0.5, kMarkerInches * 0.5, kMarkerInches, kMarkerInches, 0});
    }
    hvzImage::THvzSize GetPageSize() override { return {3, width, height, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return rendertest::RenderTest::as<IImage>(design); }
    void DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record, const hvzImage::THvzFrame *frame,
                        const hvzImage::THvzRegion *region, INT32 flags, INT32 subject) override
    {
        ++renders;
        if (onDraw)
            onDraw();
        CPage::DrawBackground(device, mode, record, frame, region, flags, subject);
    }
    CCutMarks GetCutMarks() override { return marks; }
    CString GetDescription() override { return description; }
    CString GetObjectNumber() override { return objectNumber; }
    bool IsCacheable() override { return cacheable; }
    bool IsValid() override { return valid; }

    double width;
    double height;
    ComPtr<IImageItems> design;
    CCutMarks marks;
    CString description = CString("Page");
    CString objectNumber;
    bool cacheable = true;
    bool valid = true;
    int renders = 0;
    std::function<void()> onDraw;

private:
    void fill(const char16_t *name, COLORREF colour, const hvzImage::THvzFrame &frame)
    {
        using rendertest::RenderTest;
        const auto item = RenderTest::make<IFillItem>(CLSID_FillItem);
        EXPECT_EQ(item->SetColors(colour, colour), S_OK);
        RenderTest::add(design, name, frame, item);
    }
};

// The pixels darker than mid grey in the rectangle of the picture.
inline int DarkPixels(const QImage &picture, const QRect &rect)
{
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

} // namespace printtest
