#pragma once
// Colour management of a device context, as the Windows image colour management keeps it per context.
// With management on, what is drawn into the context is taken to be in the source colour space and
// converted to the device profile with the rendering intent: pictures after they are scaled to their
// size on the device, and solid colours. With a proof target the device shows what the target would
// make of those colours (soft proofing; the target is reached relative colorimetrically). Transforms
// come from the shared cache of colourtransforms.h.
#include "platform/colour/colour.h"
#include "platform/colour/colourspace.h"
#include "platform/graphics/gditypes.h"
#include "platform/types.h"

#include <QImage>
#include <QString>

#include <memory>

// Every context starts with management off, sRGB as source and device, and no proof target.
// `space` and `deviceName` are what the system's colour calls (platform/graphics/icm.h) answer: the selected
// colour-space handle and the device profile's path.
struct DeviceColourState {
    bool enabled = false;
    std::shared_ptr<const colour::Profile> source; // null: sRGB
    std::shared_ptr<const colour::Profile> device; // null: sRGB
    std::shared_ptr<const colour::Profile> proof;  // null: none
    int intent = colour::kPerceptual;              // ICC numbering
    HCOLORSPACE space = nullptr;                   // null: the stock sRGB space
    QString deviceName;                            // empty: the colour directory's standard sRGB
};

// False without a context.
bool GetDeviceColourState(HDC hdc, DeviceColourState *state);
bool SetDeviceColourState(HDC hdc, const DeviceColourState &state);

// Converts RGB888 pixels in place as the context converts a picture drawn into it; nothing changes
// while management is off, or when source and device are one profile and nothing is proofed. False,
// with lcms2's reason in *why, when the transform cannot be made (a profile that does not take RGB
// pixels, one without the tables the intent needs); the pixels are left as they were then.
bool ConvertDevicePixels(HDC hdc, QImage &pixels, QString *why = nullptr);

// A solid colour (0x00BBGGRR) as the context draws it: converted as pixels are, or unchanged when
// they would not be converted or cannot be.
COLORREF DeviceColour(HDC hdc, COLORREF colour);
