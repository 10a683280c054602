#pragma once
// The image component: its class ids and its start-up. The system reaches the component only through
// the interfaces in imaging/include/hvz/, creating objects with CoCreateInstance.
#include "platform/guid.h"

// A picture (IBitmap).
inline constexpr CLSID CLSID_Bitmap{0xEDD70857, 0x31F4, 0x4D5B, {0xA1, 0x1E, 0xC2, 0x72, 0x6E, 0x9B, 0x80, 0x24}};

// Registers the component's classes for CoCreateInstance. Called once at start-up.
void RegisterImagingClasses();
