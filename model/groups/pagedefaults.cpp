/*
 * Holds one copies rule for the whole program and moves it to and from the profile; a change made
 * through the reference lasts beyond the run only if SavePageDefaults is called afterwards.
 */
#include "model/groups/pagedefaults.h"

#include "platform/settings/profile.h"

namespace {

constexpr const char16_t *Section = u"Page Defaults";
constexpr const char16_t *CopiesFrom = u"CopiesFrom";
constexpr const char16_t *CopiesCount = u"CopiesCount";
constexpr const char16_t *CopiesExtra = u"CopiesExtra";

} // namespace

CGroupCopies &PageDefaultsCopies()
{
    // Made at the first call, so it is ready even for code that runs during static initialisation.
    static CGroupCopies copies;
    return copies;
}

void LoadPageDefaults()
{
    CGroupCopies &copies = PageDefaultsCopies();
    copies.CopiesFrom = LONG(GetProfileInt(Section, CopiesFrom, copies.CopiesFrom));
    copies.ExplicitCopies = SHORT(GetProfileInt(Section, CopiesCount, copies.ExplicitCopies));
    copies.ExtraCopies = SHORT(GetProfileInt(Section, CopiesExtra, copies.ExtraCopies));
}

void SavePageDefaults()
{
    const CGroupCopies &copies = PageDefaultsCopies();
    WriteProfileInt(Section, CopiesFrom, copies.CopiesFrom);
    WriteProfileInt(Section, CopiesCount, copies.ExplicitCopies);
    WriteProfileInt(Section, CopiesExtra, copies.ExtraCopies);
}
