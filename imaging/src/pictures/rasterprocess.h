#pragma once
// Running a raster processor (imaging/include/hvz/bitmapprocess.h) over a picture's pixels.
#include "imaging/include/hvz/bitmapprocess.h"

#include <QByteArray>
#include <QImage>

namespace imaging {

// The widest line whose byte count fits the 16-bit count of a raster line.
constexpr int kMaxRasterWidth = 0xFFFF / 3;

// Hands every row of rgb (RGB888) to the processor as IBitmap::Process describes and gives back the
// pixels it wrote, or a null image when it changed nothing. rgb itself is never written. Fails with ComFailure
// (failure.h): E_INVALIDARG for a line too wide or unexpected raster answers (before any row), a failing call of the
// processor with its result.
QImage runRasterProcess(const QImage &rgb, IBitmapProcess *processor);

} // namespace imaging
