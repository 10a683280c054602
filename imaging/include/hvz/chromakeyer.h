#pragma once
// IChromaKeyer: the chroma keyer (CLSID_ChromaKeyer) as a holder of one key profile, the text
// "HVZK1;alg=0;key=R,G,B;..." of ';'-separated fields (the header first, the others in any order,
// unknown ones ignored). Here it answers the profile's key colour, which callers give the corners a
// free turn uncovers.
#include "imaging/include/hvz/identifiers.h"
#include "platform/bstr.h"
#include "platform/unknown.h"

struct IChromaKeyer : IUnknown {
    static const IID &iid() { return IID_IChromaKeyer; }

    // Takes the profile text (null reads as empty). S_OK for our profile; S_FALSE for any other text,
    // after which the keyer holds no profile.
    virtual HRESULT LoadProfile(BSTR profile) = 0;
    // The key colour of the loaded profile as a COLORREF (0x00BBGGRR): its "key=R,G,B" field, each
    // value 0 to 255. White (0x00FFFFFF) when no profile is loaded, the text was not ours, or its key
    // field is missing or malformed.
    virtual HRESULT GetKeyColour(COLORREF *colour) = 0;
};
