#pragma once
// The job's backgrounds: the images that may be put behind a subject image, each known by its id
// (the background's key) with a code shown to the user. The store keeps the pictures, and which image
// uses which background, elsewhere. Also the settings of the background commands.
#include "model/images/codedentrylist.h"

class CBackgrounds : public CodedEntryList {
public:
    CBackgrounds() : CodedEntryList("backgrounds.cpp") {}
};

void ReadBackgrounds(Archive &ar, CBackgrounds &backgrounds, DuplicateIdsReport *duplicates = nullptr);
void WriteBackgrounds(Archive &ar, const CBackgrounds &backgrounds);

// Profile section "Backgrounds": the folder and the detail field last used to set backgrounds.
struct BackgroundsSettings {
    CString Path;
    CString FromField;
};

// The program's settings, loaded at start-up and saved at exit.
BackgroundsSettings &GetBackgroundsSettings();
void LoadBackgroundsSettings();
void SaveBackgroundsSettings();
