/*
 * Keeps the program's workspaces in memory and moves them to and from the profile settings, one
 * numbered section for each. Load replaces the list with the stored one, and Save writes it back
 * and removes sections left over from a longer list. Aspect ratios and detail fields are stored as
 * binary archives; when one does not read, its raw bytes stay with the workspace and Save writes
 * them back. The list owns the workspaces, while the index only points into it.
 */
#include "sql/workspaces.h"

#include "foundation/errors/errorreport.h"
#include "platform/settings/profile.h"
#include "platform/settings/registry.h"
#include "platform/settings/registrystore.h"

#include <QtGlobal>

#include <functional>

namespace {

const CString kSection(u"Workspaces");
constexpr ULONG kEncodeCapacity = 4000; // bytes an encoding starts with
constexpr int kNewestVersion = 2;
constexpr const char *kSchemaSource = "workspaces";
constexpr int kSchemaLine = 87; // the line the stored form's readers have always named

// `n` counts from 1, so the first section is "Workspaces\Workspace1". Save builds the same name in
// full when it deletes old sections, so the two must change together.
CString sectionOf(int n)
{
    CString section;
    section.Format(u"%s\\Workspace%d", kSection, n);
    return section;
}

// Reads the binary value into `record` with `read`, starting from a newly made record. False when
// the value is there but does not read: `record` is then newly made and `unread` holds the bytes.
template <class Record>
bool readBinary(const CString &section, const char16_t *entry, Record &record, std::vector<BYTE> &unread,
                const std::function<void(Archive &, Record &)> &read)
{
    BYTE *data = nullptr;
    UINT bytes = 0;
    if (!GetProfileBinary(section, entry, &data, &bytes))
        return true;
    // The buffer now belongs to this function; the owner frees it on every way out, the failed
    // read included.
    const std::unique_ptr<BYTE[]> owned(data);
    if (bytes == 0)
        return true;
    try {
        ArchiveMemory ar(data, bytes);
        read(ar, record);
        return true;
    } catch (...) {
        LogCurrentException(
            qPrintable(QStringLiteral("Reading \"%1\" of %2").arg(QString::fromUtf16(entry), section.qstring())));
    }
    // The reader may have filled part of the record before it threw, so that part is thrown away
    // rather than mixed with defaults.
    record = Record();
    unread.assign(data, data + bytes);
    return false;
}

// Writes the bytes kept from a value that did not read, else what `write` encodes; a failed
// encoding leaves the stored value as it was.
void writeBinary(const CString &section, const char16_t *entry, const std::vector<BYTE> &unread,
                 const std::function<void(Archive &)> &write)
{
    // Kept bytes win over the record, which holds only defaults after a failed read; encoding it
    // would replace the user's stored data with them.
    if (!unread.empty()) {
        WriteProfileBinary(section, entry, unread.data(), UINT(unread.size()));
        return;
    }
    // The encoding is finished in memory before anything is stored, so an exception halfway cannot
    // leave a cut value behind.
    ArchiveMemory ar(kEncodeCapacity);
    try {
        write(ar);
    } catch (...) {
        LogCurrentException(
            qPrintable(QStringLiteral("Writing \"%1\" of %2").arg(QString::fromUtf16(entry), section.qstring())));
        return;
    }
    WriteProfileBinary(section, entry, ar.GetData(), ar.GetSize());
}

} // namespace

// ---- The "DetailFields" stored form ----

void ReadWorkspaceDetailFields(Archive &ar, DetailLevels &levels)
{
    // The version sits above the low eight bits of the schema number: version 2 is stored as 2 <<
    // 8 = 512, and 512 >> 8 gives 2 again.
    const int version = ar.ReadKnownSchema(kNewestVersion, kSchemaSource, kSchemaLine) >> 8;
    // The archive holds no names, so the fields and tags must be read in exactly the order
    // WriteWorkspaceDetailFields writes them.
    for (CDetailsFields *fields : {&levels.fileFields, &levels.folderFields, &levels.itemFields, &levels.imageFields})
        ReadDetailsFields(ar, *fields);
    ReadDetailsTags(ar, levels.folderTags);
    ReadDetailsTags(ar, levels.itemTags);
    // A version 1 archive ends after the item tags; `levels.imageTags` then keeps what the caller
    // passed in.
    if (version >= 2)
        ReadDetailsTags(ar, levels.imageTags);
}

void WriteWorkspaceDetailFields(Archive &ar, const DetailLevels &levels)
{
    const int version = levels.itemTags == CDetailsTags() ? 1 : 2;
    ar.WriteSchema(unsigned(version) << 8);
    for (const CDetailsFields *fields :
         {&levels.fileFields, &levels.folderFields, &levels.itemFields, &levels.imageFields})
        WriteDetailsFields(ar, *fields);
    WriteDetailsTags(ar, levels.folderTags);
    WriteDetailsTags(ar, levels.itemTags);
    if (version >= 2)
        WriteDetailsTags(ar, levels.imageTags);
}

// ---- The list ----

CWorkspaces::CWorkspaces() = default;
CWorkspaces::~CWorkspaces() = default;

// Stores a copy. Each workspace has its own allocation, so the pointers in the index stay valid
// when the vector grows. With a repeated code both entries stay in the list, but Find returns the
// later one.
void CWorkspaces::Add(const CWorkspace &workspace)
{
    m_list.push_back(std::make_unique<CWorkspace>(workspace));
    m_index[workspace.Code] = m_list.back().get();
}

// Also ends the life of every pointer Find has returned; Load calls this, so such pointers must
// not be kept across it.
void CWorkspaces::Clear()
{
    m_index.clear();
    m_list.clear();
}

const CWorkspace *CWorkspaces::Find(const CString &code) const
{
    const auto found = m_index.find(code);
    return found == m_index.end() ? nullptr : found->second;
}

void CWorkspaces::Load()
{
    // The current value of Enabled serves as the default, so a missing entry leaves it unchanged.
    Enabled = GetProfileInt(kSection, u"Enabled", Enabled ? 1 : 0) != 0;
    Clear();
    const int count = int(GetProfileInt(kSection, u"Count", 0));
    for (int n = 1; n <= count; ++n) {
        const CString section = sectionOf(n);
        CWorkspace w;
        w.Code = GetProfileString(section, u"Code", u"");
        w.Description = GetProfileString(section, u"Description", u"");
        w.Flags = int(GetProfileInt(section, u"Flags", CWorkspace::DefaultFlags));
        // The result is not needed: after a failure the record holds defaults, the bytes are in
        // the Unread member, and the rest of the workspace still loads.
        readBinary<CAspectRatios>(section, u"AspectRatios", w.AspectRatios, w.UnreadAspectRatios, ReadAspectRatios);
        readBinary<DetailLevels>(section, u"DetailFields", w.DetailFields, w.UnreadDetailFields,
                                 ReadWorkspaceDetailFields);
        w.Templates = GetProfileString(section, u"Templates", u"");
        Add(w);
    }
}

void CWorkspaces::Save() const
{
    RegistryBatch batch; // the settings file is written once, not after each of the many values
    WriteProfileInt(kSection, u"Enabled", Enabled ? 1 : 0);
    int n = 0;
    for (const std::unique_ptr<CWorkspace> &w : m_list) {
        // Sections are numbered afresh from 1 in list order, so a workspace's number may change
        // from one Save to the next.
        const CString section = sectionOf(++n);
        WriteProfileString(section, u"Code", w->Code);
        WriteProfileString(section, u"Description", w->Description);
        WriteProfileInt(section, u"Flags", w->Flags);
        writeBinary(section, u"AspectRatios", w->UnreadAspectRatios,
                    [&](Archive &ar) { WriteAspectRatios(ar, w->AspectRatios); });
        writeBinary(section, u"DetailFields", w->UnreadDetailFields,
                    [&](Archive &ar) { WriteWorkspaceDetailFields(ar, w->DetailFields); });
        WriteProfileString(section, u"Templates", w->Templates);
    }
    // The old count must be read before the next line overwrites it. With 5 stored and 3 left, the
    // loop deletes Workspace4 and Workspace5.
    const int oldCount = int(GetProfileInt(kSection, u"Count", 0));
    WriteProfileInt(kSection, u"Count", n);
    for (int old = n + 1; old <= oldCount; ++old) {
        CString key;
        key.Format(u"Software\\%s\\%s\\%s\\Workspace%d", ProfileRegistryKey(), ProfileName(), kSection, old);
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
    }
}

// One list for the whole program, made empty on the first call; it holds no stored workspaces
// until Load is called.
CWorkspaces &GetWorkspaces()
{
    static CWorkspaces workspaces;
    return workspaces;
}
