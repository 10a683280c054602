/*
 * Reads, writes and fingerprints a composite and manages its page versions. ReadComposite chooses
 * between two stored layouts by the schema word; WriteComposite prefers the first-generation
 * layout and takes the versioned one when the data does not fit. Within a layout the version
 * number follows from the fields in use. Each read function must mirror its write function field
 * by field, so a change to one needs the same change to the other. The further versions sit in a
 * block that copies share, and detach separates them before a change.
 */
#include "model/composite/composite.h"

#include "model/digestbytes.h"
#include "model/keycode.h"

namespace {

// A schema word holds the version in its high byte, so 0x0600 is version 6, the last of this
// generation.
constexpr int FirstGenerationLast = 0x0600;
// Versions 7 to 9 are the versioned generation.
constexpr int kNewestVersion = 9;

bool sameText(const CString &a, const CString &b)
{
    return a.CompareNoCase(b) == 0;
}

bool hasView(const CCompositeVersion &v)
{
    return !v.ImageView.IsEmpty() || !v.ImageViewMain.IsEmpty();
}
bool hasRows(const CCompositeVersion &v)
{
    return v.HasTopRow() || v.HasBottomRow();
}

// Every version in stored order: First, then the further ones by key (a default for a missing one).
template <class F> void forEachVersion(const CCompositeVersions &versions, F f)
{
    // First is passed as the stored object, but GetVersion returns a copy that lives only for the
    // call, so f must not keep a reference to its argument.
    f(versions.First);
    for (const CString &key : versions.GetKeys())
        f(versions.GetVersion(key));
}

// ---- first-generation layout (0x0100 to 0x0600): the first version only, with the legacy details

// The first-generation layout holds the composite only when there are no further versions and the
// first version uses none of the later fields. Code, Description and ExcludeOnline of the first
// version have no place in it either: with any of them set the versioned layout keeps them.
bool fitsFirstGeneration(const CComposite &c)
{
    const CCompositeVersion &first = c.Versions.First;
    return c.Versions.GetFurtherCount() == 0 && !hasView(first) && !hasRows(first) && first.Code.IsEmpty() &&
           first.Description.IsEmpty() && first.ExcludeOnline == 0;
}

// Tests from the newest field down, so the first hit is the highest version needed, and that
// version also stores the fields of the lower ones. A composite with a Key and an ImagePose but
// none of the later fields gives 3, which stores both; one with none of these fields gives 1.
int firstGenerationVersion(const CComposite &c)
{
    const CCompositeVersion &first = c.Versions.First;
    if (!c.SubType.IsEmpty())
        return 6;
    if (!first.ImagePoseMain.IsEmpty())
        return 5;
    if (first.LayoutFlags & CCompositeVersion::GroupType)
        return 4;
    if (!first.ImagePose.IsEmpty())
        return 3;
    if (!c.Key.IsEmpty())
        return 2;
    return 1;
}

// Fields that came with a later version are read only when the version reaches them; otherwise
// they keep the defaults ReadComposite has set.
void readFirstGeneration(Archive &ar, CComposite &c, int version)
{
    CCompositeVersion &first = c.Versions.First;
    ar.ReadString(c.Description);
    ReadCompositeItems(ar, c.Items);
    ReadCompositeSettings(ar, first.Settings);
    ReadCompositeDesigns(ar, first.Designs);
    ar.ReadDword(c.Reserved);
    ar.ReadWord(first.LayoutFlags);
    ReadDetailsValues(ar, c.LegacyDetails);
    if (version >= 2)
        ar.ReadString(c.Key);
    if (version >= 3)
        ar.ReadString(first.ImagePose);
    if (version >= 4) {
        ar.ReadQword(first.OverlapX);
        ar.ReadQword(first.OverlapY);
    }
    if (version >= 5)
        ar.ReadString(first.ImagePoseMain);
    if (version >= 6)
        ar.ReadString(c.SubType);
}

void writeFirstGeneration(Archive &ar, const CComposite &c)
{
    const CCompositeVersion &first = c.Versions.First;
    const int version = firstGenerationVersion(c);
    // Version 3 becomes 0x0300; the low byte must be zero or ReadComposite refuses the record.
    ar.WriteSchema(version << 8);
    ar.WriteString(c.Description);
    WriteCompositeItems(ar, c.Items);
    WriteCompositeSettings(ar, first.Settings);
    WriteCompositeDesigns(ar, first.Designs);
    ar.WriteDword(c.Reserved);
    ar.WriteWord(first.LayoutFlags);
    WriteDetailsValues(ar, c.LegacyDetails);
    if (version >= 2)
        ar.WriteString(c.Key);
    if (version >= 3)
        ar.WriteString(first.ImagePose);
    if (version >= 4) {
        ar.WriteQword(first.OverlapX);
        ar.WriteQword(first.OverlapY);
    }
    if (version >= 5)
        ar.WriteString(first.ImagePoseMain);
    if (version >= 6)
        ar.WriteString(c.SubType);
}

// ---- versioned layout (0x0700 to 0x0900): every version, keys of further versions not stored

void readVersionBlock(Archive &ar, CCompositeVersion &v, int version)
{
    // A number and a text lead the block. Their values are dropped, but they must be read to bring
    // the archive to Code.
    LONG unused = 0;
    CString unusedText;
    ar.ReadDword(unused);
    ar.ReadString(unusedText);
    ar.ReadString(v.Code);
    ar.ReadString(v.Description);
    ar.ReadString(v.ImagePose);
    ar.ReadString(v.ImagePoseMain);
    ar.ReadByte(v.ExcludeOnline);
    ReadCompositeDesigns(ar, v.Designs);
    ar.ReadWord(v.LayoutFlags);
    ar.ReadQword(v.OverlapX);
    ar.ReadQword(v.OverlapY);
    ReadCompositeSettings(ar, v.Settings);
    if (version >= 8) {
        ar.ReadString(v.ImageView);
        ar.ReadString(v.ImageViewMain);
    }
    if (version >= 9) {
        for (CString *text : {&v.TopRowImagePose, &v.TopRowImageView, &v.TopRowImageGroup, &v.BottomRowImagePose,
                              &v.BottomRowImageView, &v.BottomRowImageGroup})
            ar.ReadString(*text);
    }
}

// The version is that of the whole composite. A block without rows still writes six empty texts
// when another block needs version 9, because the reader expects the same fields in every block.
void writeVersionBlock(Archive &ar, const CCompositeVersion &v, int version)
{
    // Fills the two leading places that readVersionBlock reads and drops.
    ar.WriteDword(LONG(0));
    ar.WriteString(CString());
    ar.WriteString(v.Code);
    ar.WriteString(v.Description);
    ar.WriteString(v.ImagePose);
    ar.WriteString(v.ImagePoseMain);
    ar.WriteByte(v.ExcludeOnline);
    WriteCompositeDesigns(ar, v.Designs);
    ar.WriteWord(v.LayoutFlags);
    ar.WriteQword(v.OverlapX);
    ar.WriteQword(v.OverlapY);
    WriteCompositeSettings(ar, v.Settings);
    if (version >= 8) {
        ar.WriteString(v.ImageView);
        ar.WriteString(v.ImageViewMain);
    }
    if (version >= 9) {
        for (const CString *text : {&v.TopRowImagePose, &v.TopRowImageView, &v.TopRowImageGroup, &v.BottomRowImagePose,
                                    &v.BottomRowImageView, &v.BottomRowImageGroup})
            ar.WriteString(*text);
    }
}

void readVersioned(Archive &ar, CComposite &c, int version)
{
    ar.ReadString(c.Key);
    ar.ReadDword(c.Reserved);
    ar.ReadString(c.Description);
    ar.ReadString(c.SubType);
    LONG further = 0;
    // The count leaves out the first version, so a count of 2 is followed by three blocks. The
    // items come after the last block.
    ar.ReadInt32(further);
    readVersionBlock(ar, c.Versions.First, version);
    for (LONG i = 0; i < further; ++i) {
        CCompositeVersion v;
        readVersionBlock(ar, v, version);
        // The stored form has no keys, so each further version gets a new random one. Keys
        // therefore must not be kept from one reading of a job to the next.
        c.Versions.AddFurther(MakeRandomKeyCode(), v);
    }
    ReadCompositeItems(ar, c.Items);
}

void writeVersioned(Archive &ar, const CComposite &c)
{
    bool rows = false, views = false;
    // One version number covers all blocks, so every version is examined before the schema word is
    // written.
    forEachVersion(c.Versions, [&](const CCompositeVersion &v) {
        rows = rows || hasRows(v);
        views = views || hasView(v);
    });
    // Rows are tested first because version 9 stores the views as well. Views without rows give 8,
    // neither gives 7.
    const int version = rows ? 9 : views ? 8 : 7;
    ar.WriteSchema(version << 8);
    ar.WriteString(c.Key);
    ar.WriteDword(c.Reserved);
    ar.WriteString(c.Description);
    ar.WriteString(c.SubType);
    // The count is the number of keys, and forEachVersion makes one call per key after First, so
    // count and blocks agree.
    ar.WriteDword(LONG(c.Versions.GetFurtherCount()));
    forEachVersion(c.Versions, [&](const CCompositeVersion &v) { writeVersionBlock(ar, v, version); });
    WriteCompositeItems(ar, c.Items);
}

// ---- fingerprint

void fingerprintVersion(DigestBytes &f, const CCompositeVersion &v)
{
    for (const CString *text :
         {&v.Code, &v.Description, &v.ImagePose, &v.ImagePoseMain, &v.ImageView, &v.ImageViewMain})
        f.textComma(*text);
    for (const CSortKey &key : v.Settings.Sort.keys) {
        f.dword(uint32_t(key.Type));
        f.dword(uint32_t(key.By));
        f.text(key.Field);
        f.byte(key.Ascending ? 1 : 0);
    }
    f.dword(uint32_t(v.Settings.UnmatchedWhat));
    f.byte(v.Settings.UnmatchedGetCopy);
    const CCompositeDesigns &d = v.Designs;
    f.dword(uint32_t(d.BoardPlace));
    for (const CString *text : {&d.PageLayout, &d.BlockLayout, &d.MainBlockLayout, &d.BoardLayout})
        f.textComma(*text);
    f.dword(d.DesignFlags);
    f.text(d.PageResize);
    f.word(v.LayoutFlags);
    // The overlaps count only with the group type. Without it a '-' takes their place, so
    // left-over overlap values do not alter the fingerprint.
    if (v.LayoutFlags & CCompositeVersion::GroupType) {
        f.byte('=');
        f.real(v.OverlapX);
        f.real(v.OverlapY);
    } else {
        f.byte('-');
    }
    // A row with any text set adds '=' and all three texts, an empty row just '-'. The marks keep
    // the rows apart: the same texts in the top row alone give '=', texts, '-', and in the bottom
    // row alone '-', '=', texts.
    const auto triple = [&f](bool set, const CString &pose, const CString &view, const CString &group) {
        if (!set) {
            f.byte('-');
            return;
        }
        f.byte('=');
        f.text(pose);
        f.text(view);
        f.text(group);
    };
    triple(v.HasTopRow(), v.TopRowImagePose, v.TopRowImageView, v.TopRowImageGroup);
    triple(v.HasBottomRow(), v.BottomRowImagePose, v.BottomRowImageView, v.BottomRowImageGroup);
}

} // namespace

bool CCompositeVersion::HasTopRow() const
{
    return !TopRowImagePose.IsEmpty() || !TopRowImageView.IsEmpty() || !TopRowImageGroup.IsEmpty();
}

bool CCompositeVersion::HasBottomRow() const
{
    return !BottomRowImagePose.IsEmpty() || !BottomRowImageView.IsEmpty() || !BottomRowImageGroup.IsEmpty();
}

// The block exists from the start, so the methods use m_further without a null check.
CCompositeVersions::CCompositeVersions() : m_further(std::make_shared<Further>()) {}

CCompositeVersion CCompositeVersions::GetVersion(const CString &key) const
{
    if (key.IsEmpty())
        return First;
    const auto it = m_further->byKey.find(key);
    if (it != m_further->byKey.end())
        return it->second;
    // Runs only when the exact key is not found. With "Ab" and "AB" stored, "ab" gives the one
    // that comes first in the map's order, not in stored order.
    for (const auto &[storedKey, version] : m_further->byKey)
        if (storedKey.CompareNoCase(key) == 0)
            return version;
    return CCompositeVersion();
}

CString CCompositeVersions::FindKeyByCode(const CString &code) const
{
    if (code.IsEmpty())
        return CString();
    // Goes through the key list rather than the map, so of two versions with the same code the one
    // earlier in stored order is found.
    for (const CString &key : m_further->keys) {
        const auto it = m_further->byKey.find(key);
        if (it != m_further->byKey.end() && sameText(it->second.Code, code))
            return key;
    }
    return CString();
}

// True when First departs from the defaults of a new version, so the values tested must follow the
// defaults in the header: LayoutFlags starts at 1, and 1 counts as untouched. RandomizeSeed is not
// considered.
bool CCompositeVersions::HasCustomFirstVersion() const
{
    const CCompositeVersion &f = First;
    for (const CString *text :
         {&f.ImagePose, &f.ImageView, &f.ImagePoseMain, &f.ImageViewMain, &f.Code, &f.Description})
        if (!text->IsEmpty())
            return true;
    return f.ExcludeOnline != 0 || !(f.Settings == CCompositeSettings()) || !(f.Designs == CCompositeDesigns()) ||
           f.LayoutFlags != 1 || f.OverlapX != 0.0 || f.OverlapY != 0.0 || hasRows(f);
}

void CCompositeVersions::Clear()
{
    // Takes a new block instead of emptying the old one, which copies of this object may still
    // share. First stays as it is.
    m_further = std::make_shared<Further>();
}

void CCompositeVersions::SetFurther(const std::vector<std::pair<CString, CCompositeVersion>> &versions)
{
    Clear();
    for (const auto &[key, version] : versions)
        AddFurther(key, version);
}

void CCompositeVersions::AddFurther(const CString &key, const CCompositeVersion &version)
{
    Further &further = detach();
    further.byKey[key] = version;
    further.keys.push_back(key);
}

// Copies the block when another object also holds it, so the caller may change the result without
// altering that object. Call it anew for each change: a reference kept while this object is copied
// would reach into the copy too.
CCompositeVersions::Further &CCompositeVersions::detach()
{
    if (m_further.use_count() != 1)
        m_further = std::make_shared<Further>(*m_further);
    return *m_further;
}

// Key, Reserved and LegacyDetails stay out, so composites that differ only in these have the same
// fingerprint.
CString CComposite::Fingerprint() const
{
    DigestBytes f;
    f.textComma(Description);
    f.textComma(SubType);
    f.dword(uint32_t(Versions.GetFurtherCount()));
    forEachVersion(Versions, [&f](const CCompositeVersion &v) { fingerprintVersion(f, v); });
    f.itemsSet(Items);
    return f.digest();
}

void ReadComposite(Archive &ar, CComposite &composite)
{
    const WORD schema = ar.ReadKnownSchema(kNewestVersion, __FILE__, __LINE__);
    const int version = schema >> 8;
    // A schema such as 0x0501 is refused here, before the caller's composite has been touched.
    if ((schema & 0xFF) != 0)
        throw Archive::BadSchema(__FILE__, __LINE__);
    // Starts from defaults because lower versions leave fields unread and AddFurther appends to
    // the versions already there.
    composite = CComposite();
    if (schema > FirstGenerationLast)
        readVersioned(ar, composite, version);
    else
        readFirstGeneration(ar, composite, version);
}

void WriteComposite(Archive &ar, const CComposite &composite)
{
    if (fitsFirstGeneration(composite))
        writeFirstGeneration(ar, composite);
    else
        writeVersioned(ar, composite);
}
