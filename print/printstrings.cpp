/*
 * Passes the included text rows to the string table.
 */
#include "print/printstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "print/strings.inc"
};

} // namespace

void RegisterPrintStrings()
{
    // The static's initialiser runs once, however often this is called.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}
