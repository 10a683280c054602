#pragma once
// The chroma keyer of the image component as the bar, its pages and the images view use it: made
// anew for each piece of work, given a profile, edited, and asked for the profile back.
#include "imaging/include/hvz/chromakeyer.h"
#include "platform/com/unknown.h"

#include <string>

namespace keyer {

// A new keyer (all class contexts, run); null when it cannot be had.
ComPtr<IChromaKeyerTuning> TryCreateKeyer();
// The same, raising the COM error when it cannot be had.
ComPtr<IChromaKeyerTuning> CreateKeyer();
// Puts the narrow profile text into the keyer.
HRESULT PutProfile(IChromaKeyerTuning *keyer, const std::string &profile);
// The keyer's profile as narrow text; a failing call raises its COM error.
std::string TakeProfile(IChromaKeyerTuning *keyer);

} // namespace keyer
