#pragma once
// The 24 MP (6000 x 4000) photograph-like picture the picture-file benchmarks read and write:
// gradients, a pattern of blocks and a little noise, which compresses about as a photograph does.
#include "bench/benchsupport.h"

#include <QImage>

#include <chrono>
#include <cstdint>

namespace benchphoto {

using bench::Clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The picture for a noise seed, its blue pattern in blocks of `block` pixels.
inline QImage photoLike(uint32_t seed = 1, int block = 8)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            seed = seed * 1664525 + 1013904223;
            const int noise = int(seed >> 29) - 4;
            p[0] = uchar(qBound(0, x * 255 / kWidth + noise, 255));
            p[1] = uchar(qBound(0, y * 255 / kHeight + noise, 255));
            p[2] = uchar(qBound(0, ((x / block) ^ (y / block)) % 256 + noise, 255));
        }
    }
    return image;
}

} // namespace benchphoto
