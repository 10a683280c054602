/*
 * Turns drawing calls into PDF content operators and appends them to the buffer the class
 * inherits, recording along the way which objects the content refers to. DrawXObject decides
 * whether the graphics state has to be saved, lets Transform write the matrices and takes the
 * resource name from XObjectName. That last call also enters the object in the table from which
 * Document::BuildResources makes the resource dictionary, so drawing has to be done before the
 * resources are built.
 */
#include "print/pdf/content.h"

#include "print/pdf/numbers.h"
#include "print/pdf/objectwriter.h"

#include <cmath>

namespace pdf {
namespace {

constexpr char kImagePrefix[] = "Img";
constexpr double kPi = 3.14159265358979323846;

struct Turn {
    double cosine;
    double sine;
};

// Quarter turns are exact: the computed sine and cosine of those angles are off by a few units in
// the last place and would print as tiny numbers.
Turn turnOf(double turns)
{
    if (turns == 0.25)
        return {0, 1};
    if (turns == 0.5)
        return {-1, 0};
    if (turns == 0.75)
        return {0, -1};
    const double angle = 2 * kPi * turns;
    return {std::cos(angle), std::sin(angle)};
}

} // namespace

const std::string &Content::XObjectName(ObjectRef number)
{
    const auto found = m_xobjectNames.find(number);
    if (found != m_xobjectNames.end())
        return found->second;
    std::string name = kImagePrefix;
    // The size is read before the insertion, so the first name is Img1. Entries are not removed
    // from this table, so a new name cannot repeat an earlier one.
    AppendUnsigned(name, m_xobjectNames.size() + 1);
    return m_xobjectNames.emplace(number, std::move(name)).first->second;
}

void Content::DrawXObject(ObjectRef number, double x, double y, double width, double height, double turns)
{
    const bool plain = x == 0 && y == 0 && width == 1 && height == 1 && turns == 0;
    if (!plain) {
        Append("q");
        Append(kLineEnd);
        Transform(x, y, width, height, turns);
    }
    Append("/");
    Append(XObjectName(number));
    Append(" Do");
    Append(kLineEnd);
    if (!plain) {
        Append("Q");
        Append(kLineEnd);
    }
}

void Content::Transform(double x, double y, double width, double height, double turns)
{
    std::string text;
    if (!(x == 0 && y == 0 && width == 1 && height == 1)) {
        AppendContentNumber(text, width);
        text += " 0 0 ";
        AppendContentNumber(text, height);
        text += ' ';
        AppendContentNumber(text, x);
        text += ' ';
        AppendContentNumber(text, y);
        text += " cm";
        text += kLineEnd;
    }
    // Though written second, this matrix acts on the unit square first, because cm puts a new
    // matrix in front of the current one: the square is turned, then scaled and moved.
    if (turns != 0) {
        const Turn turn = turnOf(turns);
        // The operands are cos, sin, -sin, cos; a quarter turn gives 0 1 -1 0, which takes (1, 0)
        // to (0, 1), counter-clockwise.
        for (const double value : {turn.cosine, turn.sine, -turn.sine}) {
            AppendContentNumber(text, value);
            text += ' ';
        }
        AppendContentNumber(text, turn.cosine);
        text += " 0 0 cm";
        text += kLineEnd;
    }
    Append(text);
}

} // namespace pdf
