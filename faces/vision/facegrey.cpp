/*
 * Reduces a Qt picture to one weighted grey byte per pixel for OpenCV.
 */
#include "faces/vision/facegrey.h"

cv::Mat FaceGrey(const QImage &image)
{
    // One fixed format lets each scan line be read as QRgb, whatever the source held.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.width() <= 0 || argb.height() <= 0)
        return {};
    cv::Mat grey(argb.height(), argb.width(), CV_8UC1);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *pixels = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *row = grey.ptr<uchar>(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = pixels[x];
            // Pure red gives 2805 >> 5 = 87, white 8160 >> 5 = 255.
            row[x] = uchar((11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5);
        }
    }
    return grey;
}
