#pragma once
// The record of a group composite page: its members, its page versions with their settings and
// designs, the stored forms of the job file, and the content fingerprint that recognises the same
// composite in another job.
#include "foundation/archive/archive.h"
#include "model/details/detailsvalues.h"
#include "model/subjects/itemsset.h"
#include "model/objectssort.h"
#include "platform/text/cstring.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

struct CCompositeSettings {
    CCompositeSettings();

    CItemsSort Sort;
    LONG UnmatchedWhat = 1;
    BYTE UnmatchedGetCopy = 0;

    friend bool operator==(const CCompositeSettings &a, const CCompositeSettings &b);
};

struct CCompositeDesigns {
    // DesignFlags bits.
    enum : DWORD {
        ForceNonRotated = 0x01,
        KeepRotatedWithRest = 0x02,
        PlaceBottomUp = 0x04,
        NoImageBackground = 0x08,
        RelativeHeights = 0x10,
        Randomize = 0x20,
    };

    LONG BoardPlace = 0;
    CString PageLayout; // template keys and the resize text
    CString PageResize;
    CString BlockLayout;
    CString MainBlockLayout;
    CString BoardLayout;
    DWORD DesignFlags = 0;
    double PlaceHead = 0.0;
    double PlaceFeet = 0.0;
    double RandomizeMaxX = 0.0;
    double RandomizeMaxY = 0.0;

    friend bool operator==(const CCompositeDesigns &a, const CCompositeDesigns &b);
};

struct CCompositeVersion {
    // LayoutFlags: bits 0-3 the row type plus one, bit 4 the group type (the overlaps apply), bit 12
    // same-size text; other bits are carried.
    enum : WORD { RowTypeMask = 0x000F, GroupType = 0x0010, SameSizeText = 0x1000 };

    CString Code;
    CString Description;
    CString ImagePose;
    CString ImageView;
    CString ImagePoseMain;
    CString ImageViewMain;
    BYTE ExcludeOnline = 0;
    CCompositeSettings Settings;
    CCompositeDesigns Designs;
    WORD LayoutFlags = 1;
    double OverlapX = 0.0;
    double OverlapY = 0.0;
    CString TopRowImagePose;
    CString TopRowImageView;
    CString TopRowImageGroup;
    CString BottomRowImagePose;
    CString BottomRowImageView;
    CString BottomRowImageGroup;
    LONG RandomizeSeed = 0; // kept by the database only

    bool HasTopRow() const;
    bool HasBottomRow() const;
};

// The first version and the further ones, each further version under a key that is not stored.
// The further versions are shared by copies until one of them changes.
class CCompositeVersions {
public:
    CCompositeVersions();

    CCompositeVersion First;

    // The empty key gives First; a key is compared without regard to case (the exact key first); a
    // key without a version gives a default version.
    CCompositeVersion GetVersion(const CString &key) const;
    // The key of the first further version whose Code equals the text ignoring case; empty when none.
    CString FindKeyByCode(const CString &code) const;
    bool HasCustomFirstVersion() const;
    const std::vector<CString> &GetKeys() const { return m_further->keys; }
    int GetFurtherCount() const { return int(m_further->keys.size()); }

    void Clear();
    void SetFurther(const std::vector<std::pair<CString, CCompositeVersion>> &versions);
    // Stores the version under the key (replacing one of the same key) and appends the key.
    void AddFurther(const CString &key, const CCompositeVersion &version);

private:
    struct Further {
        std::vector<CString> keys;
        std::map<CString, CCompositeVersion> byKey;
    };
    Further &detach();

    std::shared_ptr<Further> m_further;
};

struct CComposite {
    CString Key;
    CString Description;
    CString SubType;
    CItemsSet Items;
    CCompositeVersions Versions;
    LONG Reserved = 0;
    CDetailsValues LegacyDetails; // carried by the first-generation layout only

    // MD5 of the fields that make up the composite's content, as a 22-character key.
    CString Fingerprint() const;
};

void ReadComposite(Archive &ar, CComposite &composite);
void WriteComposite(Archive &ar, const CComposite &composite);
void ReadCompositeDesigns(Archive &ar, CCompositeDesigns &designs);
void WriteCompositeDesigns(Archive &ar, const CCompositeDesigns &designs);
void ReadCompositeSettings(Archive &ar, CCompositeSettings &settings);
void WriteCompositeSettings(Archive &ar, const CCompositeSettings &settings);
void ReadCompositeItems(Archive &ar, CItemsSet &items);
void WriteCompositeItems(Archive &ar, const CItemsSet &items);
