// Solves arrangement requests decoded from arbitrary bytes, as template files can describe them:
// sizes that are NaN, infinite, zero, negative or huge, up to 40 holes per area, any board, group,
// row and flag values. Every request must end, with an answer or the frame helpers' refusal of
// relative frames.
#include "composite/arrangement.h"
#include "imaging/include/hvz/framemaths.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kPollBudget = 30;

// Reads values from the bytes; past their end every value is 0.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    int32_t small(int32_t lo, int32_t hi) { return lo + int32_t(byte() % uint32_t(hi - lo + 1)); }

    // A length: one of the troublesome values, or a plain one in millimetres.
    double length()
    {
        const uint8_t kind = byte();
        switch (kind % 16) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 0;
        case 4:
            return 1e300;
        case 5:
            return -double(byte());
        case 6: {
            double d;
            uint8_t raw[sizeof d];
            for (uint8_t &b : raw)
                b = byte();
            std::memcpy(&d, raw, sizeof d);
            return d;
        }
        default:
            return (byte() * 256 + byte()) / 64.0;
        }
    }

    double turns()
    {
        const double choices[] = {0, 0.25, 0.5, 0.75, 0.1, -0.3, 1.5};
        return choices[byte() % 7];
    }

    hvzImage::THvzFrame frame()
    {
        const int32_t units = small(2, 5);
        const double cx = length(), cy = length(), w = length(), h = length();
        return {units, cx, cy, w, h, turns()};
    }

    hvzImage::THvzSize size()
    {
        const int32_t units = small(2, 5);
        const double w = length(), h = length();
        return {units, w, h, 0};
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

constexpr int kMaxHoles = 40;
constexpr int kMaxAreas = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    CArrangement::REQUEST r;
    const int areas = in.small(0, kMaxAreas);
    const std::set<CString> names[] = {{}, {CString("a")}, {CString("b")}};
    for (int i = 0; i < areas; ++i) {
        CArrangement::AREA a;
        a.frame = in.frame();
        a.align = in.small(-1, 3);
        a.valign = in.small(-1, 3);
        a.place = in.small(-1, 5);
        a.mirror = in.small(0, 1);
        a.fill = in.small(0, 1);
        a.board = in.small(-1, 6);
        a.grouped = in.small(0, 1);
        a.groups = names[in.small(0, 2)];
        a.firstRow = in.small(-2, 12);
        a.lastRow = in.small(-2, 12);
        const int holes = in.small(0, kMaxHoles);
        for (int h = 0; h < holes; ++h)
            a.holes.push_back(in.frame());
        r.areaSet.areas.push_back(a);
    }
    for (int g = 1; g <= 2; ++g) {
        CArrangement::GROUP group;
        group.id = g;
        group.count = in.small(-3, 200);
        for (int k = in.small(0, 3); k > 0; --k)
            group.areas.insert(in.small(-1, kMaxAreas));
        r.areaSet.groups[names[in.small(0, 2)]] = group;
    }
    r.areaSet.scaleX = in.length();
    r.areaSet.scaleY = in.length();
    r.areaSet.offsetX = in.length();
    r.cellShape = in.size();
    r.boardSize = in.size();
    r.count = in.small(-5, 250) * in.small(1, 20);
    r.flags = in.byte() | (in.byte() << 8);
    r.horizontalOverlap = in.small(0, 9) / 10.0;
    r.verticalOverlap = in.small(0, 9) / 10.0;
    r.ownNames = names[in.small(0, 2)];

    std::vector<CArrangement::PLACEMENT> placements;
    try {
        // Cancelled after a bounded number of polls, as a user cancels an arrangement that takes
        // long: the target looks for crashes and undefined behaviour, not for slow requests.
        int polls = 0;
        CArrangement::Solve(r, placements, [&polls] { return ++polls > kPollBudget; });
    } catch (const hvzImage::hvzimage_exception &) {
        // Cells cannot be fitted into relative frames.
    }
    return 0;
}
