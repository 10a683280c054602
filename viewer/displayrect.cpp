/*
 * Computes the picture's rectangle in the window from two side ratios: one is chosen by the mode,
 * both sides are scaled by it and the result is centred.
 */
#include "viewer/displayrect.h"

#include "viewer/viewersettings.h"

#include <algorithm>
#include <cmath>

CRect DisplayRect(const CRect &client, long pictureWidth, long pictureHeight, int mode)
{
    // Also keeps the divisions below from dividing by zero.
    if (mode == kDisplayStretch || pictureWidth == 0 || pictureHeight == 0)
        return client;
    const long width = client.Width();
    const long height = client.Height();
    const float across = float(width) / float(pictureWidth);
    const float down = float(height) / float(pictureHeight);
    // A 400x100 picture in a 200x100 client has ratios 0.5 and 1: fit draws 200x50 from top 25,
    // clip draws 400x100 from left -100.
    const float scale = mode == kDisplayClip ? std::max(across, down) : std::min(across, down);
    const long drawnWidth = long(std::floor(double(pictureWidth * scale) + 0.5));
    const long drawnHeight = long(std::floor(double(pictureHeight * scale) + 0.5));
    // The left keeps the larger half of an odd difference: W - b - trunc((W - b) / 2).
    const long left = client.left + width - drawnWidth - (width - drawnWidth) / 2;
    const long top = client.top + height - drawnHeight - (height - drawnHeight) / 2;
    return CRect(int(left), int(top), int(left + drawnWidth), int(top + drawnHeight));
}
