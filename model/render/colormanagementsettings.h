#pragma once
// ColorManagementSettings: the installation's colour-management settings (on or off, soft proofing,
// rendering intent, the colour space new jobs give their bitmaps) and their profile section
// "Color Management", whose values number the intent and the space differently from the record.
#include "platform/text/cstring.h"

struct ColorManagementSettings {
    bool Enabled = false;
    bool SoftProofing = false;
    // ICC numbering: 0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric.
    int Intent = 0;
    // -1 none (the printer's space), -2 the profile DefaultProfile, 1 to 9 a built-in space.
    int DefaultSpace = 1;
    CString DefaultProfile;

    // Reads the section; an absent "Enabled", "SoftProofing" or "BitmapSpaceIccFile" leaves the field.
    void Load();
    // Writes the section and deletes the values no longer used.
    void Save() const;
};

// The installation's one record, which render devices and the job stores read. The settings passes
// load it (from the record's initial values) at start-up and save it at exit.
ColorManagementSettings &GetColorManagementSettings();
void LoadColorManagementSettings();
void SaveColorManagementSettings();

// The stored numbers: the intent in the order of the Basics page's list (perceptual, saturation,
// relative, absolute); the space as "BitmapSpace" (-1 none, 1 a profile, 0 see "BitmapSpaceStd") and
// "BitmapSpaceStd" (the built-in space).
int StoredIntent(int intent);
int IntentFromStored(int stored);
void StoredSpace(int space, int &bitmapSpace, int &bitmapSpaceStd);
int SpaceFromStored(int bitmapSpace, int bitmapSpaceStd);
