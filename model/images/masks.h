#pragma once
// The job's masks: pictures an image may use to cut its subject out, each known by its id (made by
// the store from the picture) with a code. The store keeps the pictures, and which image uses which
// mask, elsewhere. Also the settings of the mask commands.
#include "model/images/codedentrylist.h"

class CMasks : public CodedEntryList {
public:
    CMasks() : CodedEntryList("masks.cpp") {}
};

void ReadMasks(Archive &ar, CMasks &masks, DuplicateIdsReport *duplicates = nullptr);
void WriteMasks(Archive &ar, const CMasks &masks);

// Profile section "Masks": the folder and detail field last used to set masks, and two options of
// the mask commands.
struct MasksSettings {
    CString Path;
    bool Reference = true;
    bool KeepPath = true;
    CString FromField;
};

// The program's settings, loaded at start-up and saved at exit.
MasksSettings &GetMasksSettings();
void LoadMasksSettings();
void SaveMasksSettings();
