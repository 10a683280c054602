/*
 * Parses a profile text and answers its key colour, or kWhite while no profile is held.
 */
#include "imaging/src/chromakeyer.h"

#include "imaging/src/failure.h"

namespace imaging {

HRESULT ChromaKeyer::LoadProfile(BSTR profile)
{
    return guarded<IChromaKeyer>([&] {
        // Text that does not read as a profile also drops the one held before.
        m_profile = readKeyProfile(BstrToQString(profile));
        return m_profile ? S_OK : S_FALSE;
    });
}

HRESULT ChromaKeyer::GetKeyColour(COLORREF *colour)
{
    return guarded<IChromaKeyer>([&] {
        if (!colour)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
        *colour = m_profile ? m_profile->key : kWhite;
        return S_OK;
    });
}

} // namespace imaging
