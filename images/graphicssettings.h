#pragma once
// The "Graphics" settings of the graphic file dialog, loaded at start-up and saved at exit by the
// settings pass.
#include "platform/text/cstring.h"

struct GraphicsSettings {
    CString Path;          // folder last used in the graphic file dialog
    bool Reference = true; // open graphic files as a reference only, reach the original when printing
    bool KeepPath = true;  // remember the file's actual path (else search for it when required)
};

GraphicsSettings &GetGraphicsSettings();
void LoadGraphicsSettings();
void SaveGraphicsSettings();
