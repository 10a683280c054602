/*
 * Holds one shared settings record and translates it to and from the profile, where intent and
 * colour space are numbered differently. Load and Save go through the four conversion functions,
 * which work in pairs: a change to one side of a pair must be matched in the other, or settings
 * change their meaning between runs.
 */
#include "model/render/colormanagementsettings.h"

#include "platform/settings/profile.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char16_t Section[] = u"Color Management";

// The stored integer, or false when the entry is absent (two reads with different defaults agree only
// for a stored value).
bool storedInt(const char16_t *entry, int &value)
{
    value = int(GetProfileInt(Section, entry, 0));
    // A stored 0 gives 0 on both reads and counts as present; an absent entry gives 0 and then 1
    // and does not. The value is overwritten with 0 even when the result is false.
    return value != 0 || GetProfileInt(Section, entry, 1) == 0;
}

// The stored number of each intent, by its ICC number: its place in the Basics page's list.
constexpr int kStoredIntents[] = {0, 2, 1, 3};

} // namespace

// Relative colorimetric, 1, is stored as 2. An intent outside 0 to 3 gives -1, which
// IntentFromStored turns into 0.
int StoredIntent(int intent)
{
    return intent >= 0 && intent < int(std::size(kStoredIntents)) ? kStoredIntents[intent] : -1;
}

// Inverts the table by searching it: a stored 2 is found at place 1, so the intent is 1. A number
// not in the table gives 0.
int IntentFromStored(int stored)
{
    const auto found = std::find(std::begin(kStoredIntents), std::end(kStoredIntents), stored);
    return found != std::end(kStoredIntents) ? int(found - std::begin(kStoredIntents)) : 0;
}

// Space 5 becomes the pair 0 and 5, space -2 the pair 1 and 0, and space -1 the pair -1 and 0. Any
// other number gives 0 and 0, which reads back as space 1.
void StoredSpace(int space, int &bitmapSpace, int &bitmapSpaceStd)
{
    const bool builtIn = space >= 1 && space <= 9;
    bitmapSpace = builtIn ? 0 : space == -2 ? 1 : space == -1 ? -1 : 0;
    bitmapSpaceStd = builtIn ? space : 0;
}

// The first number decides, and the second counts only when the first is 0. A second number
// outside 2 to 9 falls back to 1, which also covers a stored 1.
int SpaceFromStored(int bitmapSpace, int bitmapSpaceStd)
{
    if (bitmapSpace == -1)
        return -1;
    if (bitmapSpace == 1)
        return -2;
    if (bitmapSpace != 0)
        return 1;
    return bitmapSpaceStd >= 2 && bitmapSpaceStd <= 9 ? bitmapSpaceStd : 1;
}

void ColorManagementSettings::Load()
{
    int stored = 0;
    if (storedInt(u"Enabled", stored))
        Enabled = stored != 0;
    if (storedInt(u"SoftProofing", stored))
        SoftProofing = stored != 0;
    // The default of -1 is not in the intent table, so an absent entry sets the intent to 0
    // instead of keeping the field as the two switches above do.
    Intent = IntentFromStored(int(GetProfileInt(Section, u"Intent", -1)));
    DefaultSpace = SpaceFromStored(int(GetProfileInt(Section, u"BitmapSpace", 0)),
                                   int(GetProfileInt(Section, u"BitmapSpaceStd", 0)));
    DefaultProfile = GetProfileString(Section, u"BitmapSpaceIccFile", DefaultProfile.GetString());
}

void ColorManagementSettings::Save() const
{
    WriteProfileInt(Section, u"Enabled", Enabled ? 1 : 0);
    WriteProfileInt(Section, u"SoftProofing", SoftProofing ? 1 : 0);
    WriteProfileInt(Section, u"Intent", StoredIntent(Intent));
    int bitmapSpace = 0, bitmapSpaceStd = 0;
    StoredSpace(DefaultSpace, bitmapSpace, bitmapSpaceStd);
    WriteProfileInt(Section, u"BitmapSpace", bitmapSpace);
    WriteProfileInt(Section, u"BitmapSpaceStd", bitmapSpaceStd);
    WriteProfileString(Section, u"BitmapSpaceIccFile", DefaultProfile.GetString());
    // A null value deletes the entry.
    for (const char16_t *gone : {u"BitmapSpaceStdCustom", u"BitmapSpaceIccLink", u"BitmapSpaceIcmBlob"})
        WriteProfileString(Section, gone, nullptr);
}

ColorManagementSettings &GetColorManagementSettings()
{
    static ColorManagementSettings settings;
    return settings;
}

void LoadColorManagementSettings()
{
    ColorManagementSettings &settings = GetColorManagementSettings();
    // Reset first because Load keeps the fields whose entries are absent; without this, values
    // from an earlier load would remain.
    settings = ColorManagementSettings();
    settings.Load();
}

void SaveColorManagementSettings()
{
    GetColorManagementSettings().Save();
}
