/*
 * Expands the kind table twice: once into the property constants that the kind classes refer to,
 * and once into the chain that makes a template from its type code.
 */
#include "templates/designkinds.h"

// The extern declarations in the header give these const objects external linkage.
#define DESIGN_KIND(Class, Base, ...) const DesignKindInfo k##Class = {__VA_ARGS__};
#include "templates/designkinds.def"
#undef DESIGN_KIND

CString CDesignRotatedKind::GetImageName(int version) const
{
    return version == 0 ? CString(u"Default") : CString();
}

CString CDesignRotatedKind::GetHorizontalImageName(int version) const
{
    return version == 0 ? CString(u"Rotated") : CString();
}

CString CDesignRotatedKind::GetVerticalImageName(int version) const
{
    return version == 0 ? CString(u"NonRotated") : CString();
}

std::unique_ptr<CDesignTemplate> CreateDesignTemplate(int typeCode)
{
// Each row becomes one test; a code without a row falls through to null.
#define DESIGN_KIND(Class, Base, type, ...)                                                                            \
    if (typeCode == type)                                                                                              \
        return std::make_unique<Class>();
#include "templates/designkinds.def"
#undef DESIGN_KIND
    return nullptr;
}
