/*
 * Keeps a job's aspect-ratio guides, picks one for an image and moves them between memory,
 * archives and the profile. The profile defaults use the same byte format as the archive:
 * LoadDefaults and SaveDefaults go through an ArchiveMemory and call ReadAspectRatios and
 * WriteAspectRatios. Reader and writer must agree on field order and widths, and on the version
 * that says which sections follow the guides.
 */
#include "model/images/aspectratios.h"

#include "model/objectid.h"
#include "platform/settings/profile.h"

#include <algorithm>
#include <memory>

namespace {

constexpr WORD SectionSchema = 0x0100;
constexpr LPCWSTR ProfileSection = u"General";
constexpr LPCWSTR ProfileEntry = u"AspectRatios";

// A sub-record's schema word: only version 1 is known.
void readSectionSchema(Archive &ar, int line)
{
    ar.ReadKnownSchema(1, __FILE__, line);
}

} // namespace

// Switching the guide on makes it non-default even with untouched numbers. WriteAspectRatios
// leaves a default head guide out and the reader fills it from the initialisers of CHeadGuide, so
// changing those changes what older data means.
bool CHeadGuide::IsDefault() const
{
    const CHeadGuide defaults;
    return !IsOn && Center == defaults.Center && Top == defaults.Top && Bottom == defaults.Bottom && X == defaults.X &&
           Y == defaults.Y;
}

HeadOvalSettings &GetHeadOvalSettings()
{
    static HeadOvalSettings settings;
    return settings;
}

// The reference points into the vector, so the next AddGuide may leave it dangling.
CAspectRatioGuide &CAspectRatios::AddGuide(const CAspectRatioGuide &guide)
{
    Guides.push_back(guide);
    return Guides.back();
}

// The size decides the orientation and the most elongated guide wins; an earlier one keeps a tie.
// With 4:5, 5:7 and 2:3, a 600 by 400 image gets 3:2 and a 400 by 600 one gets 2:3. With no guide
// to consider, a landscape size gets 1:1 and any other gets itself back.
GuideSize CAspectRatios::GuideForSize(GuideSize size, bool onlyOn) const
{
    const bool landscape = size.cy < size.cx;
    GuideSize best = landscape ? GuideSize{1, 1} : GuideSize{0, 0};
    bool taken = false;
    for (const CAspectRatioGuide &guide : Guides) {
        if (onlyOn && !guide.IsOn)
            continue;
        const LONG longSide = std::max(guide.X, guide.Y);
        const LONG shortSide = std::min(guide.X, guide.Y);
        const double ratio = double(longSide) / double(shortSide);
        if (landscape) {
            if (ratio > double(best.cx) / double(best.cy))
                best = {longSide, shortSide};
        } else if (!taken || ratio > double(best.cy) / double(best.cx)) {
            best = {shortSide, longSide};
            taken = true;
        }
    }
    if (!landscape && !taken)
        return size;
    return best;
}

bool CAspectRatios::LoadDefaults()
{
    BYTE *data = nullptr;
    UINT bytes = 0;
    GetProfileBinary(ProfileSection, ProfileEntry, &data, &bytes);
    // Takes over the buffer, so delete[] frees it on the throwing path too.
    const std::unique_ptr<BYTE[]> owned(data);
    if (owned && bytes > 0) {
        try {
            ArchiveMemory ar(owned.get(), bytes);
            ReadAspectRatios(ar, *this);
            return true;
        } catch (...) {
            // Damaged stored bytes: the answer false tells the caller.
            return false;
        }
    }
    // Reached when nothing is stored. These guides are appended without clearing the list, unlike
    // a read, which replaces it.
    const struct {
        const char *description;
        LONG x, y;
        DWORD color;
    } defaults[] = {{"4:5", 4, 5, 0x000000FF}, {"5:7", 5, 7, 0x0000FFFF}, {"2:3", 2, 3, 0x0040FF00}};
    for (const auto &d : defaults) {
        CAspectRatioGuide guide;
        guide.Description = d.description;
        guide.X = d.x;
        guide.Y = d.y;
        guide.Color = d.color;
        AddGuide(guide);
    }
    return true;
}

bool CAspectRatios::SaveDefaults() const
{
    ArchiveMemory ar(4000);
    try {
        WriteAspectRatios(ar, *this);
    } catch (...) {
        // The answer false tells the caller; nothing is written.
        return false;
    }
    WriteProfileBinary(ProfileSection, ProfileEntry, ar.GetData(), ar.GetSize());
    return true;
}

void ReadAspectRatios(Archive &ar, CAspectRatios &ratios)
{
    // The source and line this error text carries.
    const int version = ar.ReadKnownSchema(3, "aspectratios.cpp", 222) >> 8;
    // Versions 1 and 2 end before the later sections, so the defaults set here stand for what they
    // lack.
    ratios.ImageTrim = CImageTrim();
    ratios.HeadGuide = CHeadGuide();
    ratios.Guides.clear();

    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CAspectRatioGuide guide;
        readSectionSchema(ar, __LINE__);
        ReadId(ar, guide.Id);
        ar.ReadString(guide.Description);
        ar.ReadDword(guide.X);
        ar.ReadDword(guide.Y);
        ar.ReadDword(guide.Color);
        ar.ReadByte(guide.IsOn);
        ratios.AddGuide(guide);
    }
    if (version >= 2) {
        readSectionSchema(ar, __LINE__);
        ar.ReadByte(ratios.ImageTrim.IsOn);
        ar.ReadDword(ratios.ImageTrim.X);
        ar.ReadDword(ratios.ImageTrim.Y);
    }
    if (version >= 3) {
        readSectionSchema(ar, __LINE__);
        CHeadGuide &head = ratios.HeadGuide;
        ar.ReadByte(head.IsOn);
        ar.ReadDword(head.Center);
        ar.ReadDword(head.Top);
        ar.ReadDword(head.Bottom);
        ar.ReadDword(head.X);
        ar.ReadDword(head.Y);
    }
}

void WriteAspectRatios(Archive &ar, const CAspectRatios &ratios)
{
    // The lowest version that holds the data is written: a trim of 4:5 with a default head guide
    // gives 2, stored as 0x0200. Version 3 includes the trim even when it is default, because the
    // reader expects the sections cumulatively.
    const int version = !ratios.HeadGuide.IsDefault() ? 3 : !ratios.ImageTrim.IsDefault() ? 2 : 1;
    ar.WriteSchema(version << 8);
    ar.WriteDword(LONG(ratios.Guides.size()));
    for (const CAspectRatioGuide &guide : ratios.Guides) {
        ar.WriteSchema(SectionSchema);
        WriteId(ar, guide.Id);
        ar.WriteString(guide.Description);
        ar.WriteDword(guide.X);
        ar.WriteDword(guide.Y);
        ar.WriteDword(guide.Color);
        ar.WriteByte(BYTE(guide.IsOn));
    }
    if (version >= 2) {
        ar.WriteSchema(SectionSchema);
        ar.WriteByte(BYTE(ratios.ImageTrim.IsOn));
        ar.WriteDword(ratios.ImageTrim.X);
        ar.WriteDword(ratios.ImageTrim.Y);
    }
    if (version >= 3) {
        const CHeadGuide &head = ratios.HeadGuide;
        ar.WriteSchema(SectionSchema);
        ar.WriteByte(BYTE(head.IsOn));
        ar.WriteDword(head.Center);
        ar.WriteDword(head.Top);
        ar.WriteDword(head.Bottom);
        ar.WriteDword(head.X);
        ar.WriteDword(head.Y);
    }
}
