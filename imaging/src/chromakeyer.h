#pragma once
// The chroma keyer object (CLSID_ChromaKeyer): holds the profile last loaded, if it was ours.
#include "imaging/include/hvz/chromakeyer.h"
#include "imaging/src/keyprofile.h"
#include "imaging/src/object.h"

#include <optional>

namespace imaging {

class ChromaKeyer : public Object<ChromaKeyer, IChromaKeyer> {
public:
    static constexpr const CLSID &kClassId = CLSID_ChromaKeyer;
    static constexpr char16_t kSource[] = u"hvzImage.ChromaKeyer";

    HRESULT LoadProfile(BSTR profile) override;
    HRESULT GetKeyColour(COLORREF *colour) override;

private:
    friend class Object;
    ChromaKeyer() = default;

    std::optional<KeyProfile> m_profile; // none: nothing loaded, or the text was not ours
};

} // namespace imaging
