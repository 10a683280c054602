#pragma once
// Test hooks of the image component, for the tests of the component and of its callers.
#include "platform/com/guid.h"

#include <cstdint>

namespace imaging::testing {

// Makes every object of the class deny the interface from now on (QueryInterface answers
// E_NOINTERFACE), so that a caller's path for an object without an optional interface can be tested.
// Objects already handed out keep the pointers they gave.
void HideInterface(REFCLSID clsid, REFIID iid);
// Undoes every HideInterface.
void ShowAllInterfaces();

// Lowers (or raises) the limits decoders apply to pictures from files and streams: pixels per
// picture and bytes of memory its decoding may take. ResetPictureLimits restores 400 MP and 4 GiB.
void SetPictureLimits(int64_t pixels, int64_t bytes);
void ResetPictureLimits();

// The largest image, in pixels, that a JPEG decode made on any thread since the last call (0 for none).
// Tests check with it that loads and reductions of large JPEG files do not decode them whole.
int64_t TakeLargestJpegDecode();

// The most bytes of one file that a picture-file probe (IBitmapFile::Open) read on any thread since the
// last call (0 for none). Tests check with it that probes read headers only.
int64_t TakeLargestProbeRead();

// Switches the derived-result cache of reductions and stored forms on or off (it starts on); either
// way it is emptied. DerivedCacheHits counts its hits since the process started.
void SetDerivedCacheEnabled(bool enabled);
int64_t DerivedCacheHits();

// The number of component objects alive now, on every thread.
long LiveObjects();

} // namespace imaging::testing
