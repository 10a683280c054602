#pragma once
// What the images view benchmarks share: a 6 x 5 page of 1200 x 900 pixels drawn cell by cell into a
// memory bitmap as the grid draws it, and a view of all the job's images.
#include "document/document.h"
#include "images/view/imagesview.h"
#include "platform/graphics/dc.h"

namespace benchimagesview {

constexpr int kAcross = 6;
constexpr int kDown = 5;
constexpr int kCells = kAcross * kDown;
constexpr QSize kPage(1200, 900);

class PageView : public CImagesView {
public:
    PageView(CTheDocument *document, bool dragEnabled) : CImagesView(document, dragEnabled) {}
    IdList GetImageIds() override { return GetDocument()->GetImages(-1); }
};

// A page bitmap of the screen's kind with its memory context.
struct Page {
    CDC dc;
    CBitmap bitmap;
    Page()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(nullptr, kPage.width(), kPage.height());
        dc.SelectObject(&bitmap);
    }
};

inline CRect cellRect(int i)
{
    const int w = kPage.width() / kAcross;
    const int h = kPage.height() / kDown;
    const int x = (i % kAcross) * w;
    const int y = (i / kAcross) * h;
    return CRect(x, y, x + w, y + h);
}

// Draws every cell of the page in `pass`; the number of cells whose picture was drawn.
inline int paint(PageView &view, Page &page, int pass)
{
    int drawn = 0;
    for (int i = 0; i < kCells; ++i) {
        const CRect cell = cellRect(i);
        drawn += view.OwnerDrawCell(&view.GetList(), &page.dc, i, cell, cell, pass);
    }
    return drawn;
}

} // namespace benchimagesview
