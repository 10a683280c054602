#include "composite/cellscatter.h"

namespace {

// The layouts divide by one less than the largest draw, and take 0.5 from the x draw first.
constexpr double kDivisor = 32766.0;
constexpr double kHalf = 0.5;

} // namespace

CellScatter::CellScatter(int32_t seed, double maxX, double maxY)
    : m_engine(std::minstd_rand::result_type(uint32_t(seed))), m_maxX(maxX), m_maxY(maxY)
{
}

int CellScatter::next()
{
    ++m_draws;
    return m_range(m_engine);
}

hvzImage::THvzFrame CellScatter::Scatter(const hvzImage::THvzFrame &frame)
{
    const int first = next();
    const int second = next();
    return Move(frame, m_maxX, m_maxY, first, second);
}

hvzImage::THvzFrame CellScatter::Move(const hvzImage::THvzFrame &frame, double maxX, double maxY, int first, int second)
{
    hvzImage::THvzFrame moved = frame;
    const double fx = maxX * ((kHalf - first) / kDivisor);
    moved.cx = frame.cx + frame.w * fx;
    moved.cy = frame.cy - frame.h * (maxY * (second / kDivisor));
    return moved;
}
