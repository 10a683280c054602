/*
 * Fills in the entries of the group dictionary that Document::AddForm writes.
 */
#include "print/pdf/form.h"

namespace pdf {

void TransparencyGroup::GroupDictionary(Dictionary &group) const
{
    group["S"] = Object::Name("Transparency");
    group["CS"] = Object::Name("DeviceRGB");
}

} // namespace pdf
