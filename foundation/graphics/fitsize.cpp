/*
 * Both fits pick one factor for width and height, which keeps the proportions, and leave placing
 * to ScaleCentred. For 200 by 50 in a 100 by 100 box, inside gives 100 by 25 and outside 400 by
 * 100.
 */
#include "foundation/graphics/fitsize.h"

#include <algorithm>

QRect FitSizeInside(const QRect &box, int w, int h)
{
    if (w == 0 || h == 0)
        return box;
    return ScaleCentred(box, std::min(float(box.width()) / float(w), float(box.height()) / float(h)), w, h);
}

QRect FitSizeOutside(const QRect &box, int w, int h)
{
    if (w == 0 || h == 0)
        return box;
    return ScaleCentred(box, std::max(float(box.height()) / float(h), float(box.width()) / float(w)), w, h);
}

QRect ScaleCentred(const QRect &box, float factor, int w, int h)
{
    const float scaledW = float(w) * factor;
    const float scaledH = float(h) * factor;
    const int newW = int(double(scaledW) + 0.5);
    const int newH = int(double(scaledH) + 0.5);
    const int spareW = box.width() - newW;
    const int spareH = box.height() - newH;
    // A surplus of 3 puts 2 pixels before and 1 after; a surplus of -3 starts 2 pixels before the
    // box.
    return QRect(box.left() + spareW - spareW / 2, box.top() + spareH - spareH / 2, newW, newH);
}
