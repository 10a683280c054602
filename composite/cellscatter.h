#pragma once
// The random scatter of composite cells: each cell's centre moved by two draws of 0 to 32767, the
// range of the C run time the layouts were made with. The draws come from a generator of their own,
// seeded per placement, so a seed always gives the same scatter and nothing else moves it.
#include "imaging/include/hvz/records.h"

#include <cstdint>
#include <random>

class CellScatter {
public:
    static constexpr int kMaxDraw = 32767;

    CellScatter(int32_t seed, double maxX, double maxY);
    // The frame with its centre moved by the next two draws: x by up to maxX widths towards smaller
    // x, y by up to maxY heights towards smaller y. Size and rotation stay.
    hvzImage::THvzFrame Scatter(const hvzImage::THvzFrame &frame);
    // The move for two given draws.
    static hvzImage::THvzFrame Move(const hvzImage::THvzFrame &frame, double maxX, double maxY, int first, int second);
    // Draws made so far.
    int64_t Draws() const { return m_draws; }

private:
    int next();

    std::minstd_rand m_engine;
    std::uniform_int_distribution<int> m_range{0, kMaxDraw};
    double m_maxX;
    double m_maxY;
    int64_t m_draws = 0;
};
