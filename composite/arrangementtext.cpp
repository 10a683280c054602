// CArrangement: the text form of placements that the job keeps under a request's key.
#include "composite/arrangement.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace {

using PLACEMENT = CArrangement::PLACEMENT;

// The version without reading orders, and the one with them.
constexpr unsigned kVersionWithoutOrder = 2455206;
constexpr unsigned kVersionWithOrder = 2456500;

// Writes the six fields in the order in which TextReader::frame() reads them. Each ends in a
// space, so the next number can't run into it.
void writeFrame(std::ostream &out, const hvzImage::THvzFrame &f)
{
    out << f.units << ' ' << f.cx << ' ' << f.cy << ' ' << f.w << ' ' << f.h << ' ' << f.rotation << ' ';
}

// Reads what the text holds next, or throws: the whole text is then refused.
class TextReader {
public:
    // The classic locale matches the one PartsToText writes with, so the decimal point stays a dot
    // whatever the global locale is.
    explicit TextReader(const std::string &text) : m_in(text) { m_in.imbue(std::locale::classic()); }

    template <typename T> T number()
    {
        T value{};
        // Extraction skips leading white space and fails at the end of the text, on a token that
        // isn't a number and on a value that doesn't fit T.
        if (!(m_in >> value))
            throw std::runtime_error("arrangement text");
        return value;
    }

    double real()
    {
        const double value = number<double>();
        if (!std::isfinite(value))
            throw std::runtime_error("arrangement text");
        return value;
    }

    int32_t units()
    {
        const int32_t code = number<int32_t>();
        if (code < CArrangement::UnitsRelative || code > CArrangement::UnitsMillimetres)
            throw std::runtime_error("arrangement text");
        return code;
    }

    hvzImage::THvzFrame frame()
    {
        hvzImage::THvzFrame f;
        f.units = units();
        f.cx = real();
        f.cy = real();
        f.w = real();
        f.h = real();
        f.rotation = real();
        return f;
    }

private:
    std::istringstream m_in;
};

// An order is empty or names every cell once.
bool isPermutation(const std::vector<int32_t> &order, size_t cells)
{
    if (order.empty())
        return true;
    // With as many entries as cells, all in range and none repeated, no cell can be left out, so
    // seen needs no final pass. For 3 cells, 2 0 1 passes and 0 0 1 is refused at its second 0.
    if (order.size() != cells)
        return false;
    std::vector<bool> seen(cells, false);
    for (const int32_t k : order) {
        if (k < 0 || size_t(k) >= cells || seen[size_t(k)])
            return false;
        seen[size_t(k)] = true;
    }
    return true;
}

} // namespace

// PartsFromText reads the fields back by position alone, so a field added, dropped or moved here
// needs the same change there. An empty list gives the version, a 0 and no more.
CString CArrangement::PartsToText(const std::vector<PLACEMENT> &placements)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // One placement with an order puts the whole text in the version with orders; a placement
    // without one then writes a count of 0.
    const bool orders =
        std::any_of(placements.begin(), placements.end(), [](const PLACEMENT &p) { return !p.order.empty(); });
    out << (orders ? kVersionWithOrder : kVersionWithoutOrder) << ' ' << placements.size() << ' ';
    for (const PLACEMENT &p : placements) {
        out << p.cellSize.units << ' ' << p.cellSize.w << ' ' << p.cellSize.h << ' ';
        out << p.cells.size() << ' ';
        for (const hvzImage::THvzFrame &cell : p.cells)
            writeFrame(out, cell);
        if (orders) {
            out << p.order.size() << ' ';
            for (const int32_t k : p.order)
                out << k << ' ';
        }
        out << (p.hasBoard ? 1 : 0) << ' ';
        writeFrame(out, p.boardFrame);
    }
    return CString(out.str().c_str());
}

// A refused text gives an empty list, not the placements read up to that point. The caller can't
// tell this from a stored list of none.
std::vector<PLACEMENT> CArrangement::PartsFromText(const CString &text)
{
    if (text.IsEmpty())
        return {};
    try {
        TextReader in(text.qstring().toLatin1().toStdString());
        const unsigned version = in.number<unsigned>();
        if (version != kVersionWithoutOrder && version != kVersionWithOrder)
            return {};
        // A count above 32767 doesn't fit int16_t, so its extraction fails and the text is
        // refused.
        const int16_t count = in.number<int16_t>();
        std::vector<PLACEMENT> placements;
        for (int16_t i = 0; i < count; ++i) {
            PLACEMENT p;
            p.cellSize.units = in.units();
            p.cellSize.w = in.real();
            p.cellSize.h = in.real();
            p.cellSize.rotation = 0;
            const int16_t cells = in.number<int16_t>();
            for (int16_t c = 0; c < cells; ++c)
                p.cells.push_back(in.frame());
            if (version == kVersionWithOrder) {
                const int16_t entries = in.number<int16_t>();
                for (int16_t k = 0; k < entries; ++k)
                    p.order.push_back(in.number<int32_t>());
                // The check needs the final number of cells, so it comes after they have been
                // read.
                if (!isPermutation(p.order, p.cells.size()))
                    return {};
            }
            p.hasBoard = in.number<int32_t>() != 0;
            // The board frame is in the text even when the flag is 0; reading it regardless keeps
            // the next placement aligned.
            p.boardFrame = in.frame();
            placements.push_back(std::move(p));
        }
        return placements;
    } catch (const std::runtime_error &) {
        return {};
    }
}
