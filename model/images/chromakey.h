#pragma once
// The chroma-key settings of an image: an older hue key described by a few numbers, or a profile key
// whose profile text the keyer produces, with areas that are always kept (opaque) or always keyed out
// (garbage). Their stored form inside an image record and the text form of the area lists.
#include "foundation/archive/archive.h"
#include "platform/types.h"

#include <string>
#include <vector>

// One area: shape (1 ellipse, 0 rectangle), then left, top, right and bottom in thousandths of the
// picture's width and height.
struct ChromaKeyArea {
    LONG Shape = 0;
    LONG Left = 0;
    LONG Top = 0;
    LONG Right = 0;
    LONG Bottom = 0;

    friend bool operator==(const ChromaKeyArea &a, const ChromaKeyArea &b)
    {
        return a.Shape == b.Shape && a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
    friend bool operator!=(const ChromaKeyArea &a, const ChromaKeyArea &b) { return !(a == b); }
};

struct ChromaKeyParameters {
    enum { HueKey = 0, ProfileKey = 1 };

    LONG Method = HueKey;
    BYTE IsOn = 0;
    // Hue key.
    LONG KeyColour = 0;
    SHORT HueOffset = 0;
    SHORT HueTolerance = 10;
    SHORT HueSoftness = 3;
    float LowThreshold = 0.05f;
    float HighThreshold = 0.2f;
    // Profile key: the keyer's profile text, kept as it came (ANSI).
    std::string Profile;
    std::vector<ChromaKeyArea> Opaque;
    std::vector<ChromaKeyArea> Garbage;

    // Whether an image record can leave the settings out: every field holds its default. A profile
    // key switched on or off without a profile name is not the default (its method and on byte are
    // the user's).
    bool IsDefault() const;
};

// Schema word 1 (hue key), 2 (profile key) or 3 (profile key with areas). The reader first resets
// the settings to the defaults, so fields the stored version does not hold take their defaults.
// An unknown version raises Archive::BadSchema and leaves the settings as they were.
void ReadChromaKey(Archive &ar, ChromaKeyParameters &key);
// Version 3 when either area list is not empty, else 2 for a profile key and 1 for a hue key.
void WriteChromaKey(Archive &ar, const ChromaKeyParameters &key);

// An area list as one 8-bit string, each area " %i %i %i %i %i". Reading stops at the first group
// that is incomplete or whose shape (taken as unsigned) is above 1; the list read replaces `areas`.
void ReadChromaKeyAreas(Archive &ar, std::vector<ChromaKeyArea> &areas);
void WriteChromaKeyAreas(Archive &ar, const std::vector<ChromaKeyArea> &areas);
// The text form of an area list (" %i %i %i %i %i" per area), also what the keyer is given.
std::string FormatIntQuintuples(const std::vector<ChromaKeyArea> &areas);
std::vector<ChromaKeyArea> ParseChromaKeyAreas(const std::string &text);
