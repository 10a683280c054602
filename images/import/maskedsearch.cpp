/*
 * Finds the files of one folder that fit a name mask and puts them in import order.
 * FindMaskedFiles works out once where the number starts and uses that position both to filter the
 * names the finder returns and to sort them through SortMaskedNames. No state is kept between
 * calls.
 */
#include "images/import/maskedsearch.h"

#include "foundation/files/systemutils.h"
#include "foundation/shellsort.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kExampleNumber = 3;

// A limit of 0 is switched off, so lowest 5 with highest 0 accepts 5 and everything above. Both
// limits are inclusive.
bool withinLimits(int number, const FileMask &mask)
{
    return (mask.lowest == 0 || number >= mask.lowest) && (mask.highest == 0 || number <= mask.highest);
}

} // namespace

CString MaskExample(const CString &pre, int width, const CString &post, const CString &ext)
{
    CString number(u"<xxx>");
    if (width > 0) {
        // With width 3 the "3" is one character long and gets two zeros in front, "003"; with
        // width 1 it stays "3".
        number = CString(QString::number(kExampleNumber));
        if (number.GetLength() < width)
            number = CString(u'0', width - number.GetLength()) + number;
    }
    return pre + number + post + u"." + ext;
}

int MaskedNameNumber(const CString &name, int position)
{
    if (position < 0 || position >= name.GetLength())
        return 0;
    // As strtol would read it: leading blanks and a sign, then digits, clamped to int.
    const std::string tail = name.Mid(position).toUtf8();
    errno = 0;
    const long value = std::strtol(tail.c_str(), nullptr, 10);
    // Needed where long is wider than int, as a plain cast would not keep a long digit run's
    // value.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

void SortMaskedNames(std::vector<CString> &names, int order, int position)
{
    ShellSort(names, [order, position](const CString &a, const CString &b) {
        if (order == 0) {
            const int na = MaskedNameNumber(a, position);
            const int nb = MaskedNameNumber(b, position);
            if (na != nb)
                return na < nb ? -1 : 1;
        }
        return a.CompareNoCase(b);
    });
}

std::vector<CString> FindMaskedFiles(const FileMask &mask, int order)
{
    // The number starts right after pre: with "img" the position is 3, and "img007.tif" gives 7.
    // With width 0 the position is -1, each number counts as 0, and order 0 falls through to the
    // comparison by name.
    const int position = mask.width != 0 ? mask.pre.GetLength() : -1;
    const bool limited = mask.lowest != 0 || mask.highest != 0;
    std::vector<CString> names;
    FileFinder finder(mask.path + mask.pre + u"*" + mask.post + u"." + mask.ext);
    for (CString name = finder.FindFirst(); !name.IsEmpty(); name = finder.FindNext())
        if (!limited || withinLimits(MaskedNameNumber(name, position), mask))
            names.push_back(name);
    SortMaskedNames(names, order, position);
    return names;
}
