/*
 * Keeps the detail definitions that new jobs start from, as binary profile entries and as records
 * in memory. Each entry passes through a memory archive, and a failure to encode or decode it
 * becomes the answer false. GetDefaultDetailLevels fills the application's record on demand,
 * SetDefaultDetailFields replaces and saves it, and the database's record comes from a registered
 * callback. The application's record is handed out by reference, so a change made through it is
 * seen by later callers but not saved.
 */
#include "model/details/defaultdetails.h"

#include "foundation/errors/myexception.h"
#include "platform/settings/profile.h"

#include <functional>
#include <memory>
#include <utility>

namespace {

const CString kSection = u"General\\Details";
constexpr ULONG kEncodeCapacity = 4000; // bytes the encoding starts with

// The application's defaults, and whether the profile has been read into them.
struct ApplicationDefaults {
    DetailLevels levels;
    bool loaded = false;
};

ApplicationDefaults &applicationDefaults()
{
    static ApplicationDefaults defaults;
    return defaults;
}

DatabaseDetailLevels &databaseSource()
{
    // Holds an empty function until a source is registered, which GetDefaultDetailLevels tests
    // for. It is built on first use, so registering while globals are still being initialised
    // works too.
    static DatabaseDetailLevels source;
    return source;
}

// Runs `read` over the bytes of the binary entry; false when there are none or the read fails.
bool ReadEntry(const CString &section, const CString &entry, const std::function<void(Archive &)> &read)
{
    BYTE *data = nullptr;
    UINT bytes = 0;
    if (!GetProfileBinary(section, entry, &data, &bytes))
        return false;
    // Takes the buffer before the length is looked at, so delete[] frees it on every way out, an
    // empty entry and a throwing `read` included.
    const std::unique_ptr<BYTE[]> owned(data);
    if (bytes == 0)
        return false;
    try {
        ArchiveMemory ar(data, bytes);
        read(ar);
        return true;
    } catch (...) {
        // Damaged stored bytes: the answer false tells the caller.
        return false;
    }
}

} // namespace

bool WriteProfileArchive(const CString &section, const CString &entry, const std::function<void(Archive &)> &write)
{
    ArchiveMemory ar(kEncodeCapacity);
    try {
        write(ar);
    } catch (...) {
        // A part-way encoding would half-decode later: the stored value stays as it was.
        return false;
    }
    WriteProfileBinary(section, entry, ar.GetData(), ar.GetSize());
    return true;
}

namespace {

CDetailsFields DefaultItemFields()
{
    struct Default {
        const char *name;
        int type;
        int special;
    };
    static const Default defaults[] = {
        {"Lastname", DetailText, SpecialLastName}, {"Firstname", DetailText, SpecialFirstName},
        {"ID", DetailText, SpecialUnique},         {"Birthdate", DetailDate, SpecialBirthdate},
        {"Email", DetailText, SpecialEmail},       {"Height", DetailText, SpecialHeight},
        {"Sort", DetailText, SpecialSort},
    };
    CDetailsFields fields;
    for (const Default &d : defaults) {
        CDetailsField field;
        field.scope = 2;
        // A fresh id on each call: two calls give sets with different ids, and the ids outlast
        // this run only once the set is saved.
        field.id = MakeNewKey();
        field.name = d.name;
        field.type = d.type;
        field.special = d.special;
        fields.Add(field);
    }
    return fields;
}

} // namespace

bool ReadProfileDetailsFields(const CString &section, const CString &entry, CDetailsFields &fields)
{
    // ReadDetailsFields clears its target first and keeps what it read before a failure, so it
    // fills a local set and the caller's changes only on success.
    CDetailsFields read;
    if (!ReadEntry(section, entry, [&](Archive &ar) { ReadDetailsFields(ar, read); }))
        return false;
    fields = read;
    return true;
}

bool ReadProfileDetailsTags(const CString &section, const CString &entry, CDetailsTags &tags)
{
    // Starts as a copy, so whatever ReadDetailsTags does not set keeps the caller's value.
    CDetailsTags read = tags;
    if (!ReadEntry(section, entry, [&](Archive &ar) { ReadDetailsTags(ar, read); }))
        return false;
    tags = read;
    return true;
}

bool WriteProfileDetailsFields(const CString &section, const CString &entry, const CDetailsFields &fields)
{
    return WriteProfileArchive(section, entry, [&](Archive &ar) { WriteDetailsFields(ar, fields); });
}

bool WriteProfileDetailsTags(const CString &section, const CString &entry, const CDetailsTags &tags)
{
    return WriteProfileArchive(section, entry, [&](Archive &ar) { WriteDetailsTags(ar, tags); });
}

void InitSubjectDetailFields(DetailLevels &levels)
{
    // Only a missing or unreadable entry brings the defaults; a stored set with no fields reads
    // well and stays empty.
    if (!ReadProfileDetailsFields(kSection, u"Items", levels.itemFields))
        levels.itemFields = DefaultItemFields();
    ReadProfileDetailsFields(kSection, u"File", levels.fileFields);
    ReadProfileDetailsFields(kSection, u"Folders", levels.folderFields);
    ReadProfileDetailsTags(kSection, u"FolderTags", levels.folderTags);
    ReadProfileDetailsTags(kSection, u"ItemTags", levels.itemTags);
    ReadProfileDetailsFields(kSection, u"Images", levels.imageFields);
    ReadProfileDetailsTags(kSection, u"ImageTags", levels.imageTags);
}

void SaveDefaultDetailFields(const DetailLevels &levels)
{
    // Each entry is written on its own: one that fails to encode keeps its old bytes and the
    // others are still written. The names must match those InitSubjectDetailFields reads.
    WriteProfileDetailsFields(kSection, u"Items", levels.itemFields);
    WriteProfileDetailsFields(kSection, u"File", levels.fileFields);
    WriteProfileDetailsFields(kSection, u"Folders", levels.folderFields);
    WriteProfileDetailsTags(kSection, u"FolderTags", levels.folderTags);
    WriteProfileDetailsTags(kSection, u"ItemTags", levels.itemTags);
    WriteProfileDetailsFields(kSection, u"Images", levels.imageFields);
    WriteProfileDetailsTags(kSection, u"ImageTags", levels.imageTags);
}

DetailLevels &GetDefaultDetailLevels(int kind)
{
    if (kind == 1) {
        if (!databaseSource())
            throw CMyException(E_NOTIMPL, "E_NOTIMPL", __FILE__, __LINE__);
        return databaseSource()();
    }
    ApplicationDefaults &defaults = applicationDefaults();
    if (!defaults.loaded) {
        try {
            // Read into a local record, so an exception part-way leaves the shared one untouched
            // and `loaded` false.
            DetailLevels read;
            InitSubjectDetailFields(read);
            defaults.levels = read;
            defaults.loaded = true;
        } catch (...) {
            // Left empty; the next call reads again.
        }
    }
    return defaults.levels;
}

void SetDefaultDetailFields(const DetailLevels &levels)
{
    ApplicationDefaults &defaults = applicationDefaults();
    defaults.levels = levels;
    // Keeps a later GetDefaultDetailLevels from reading the profile over these levels.
    defaults.loaded = true;
    SaveDefaultDetailFields(defaults.levels);
}

DatabaseDetailLevels RegisterDatabaseDetailLevels(DatabaseDetailLevels source)
{
    // The caller can put the returned source back later; registering an empty function makes kind
    // 1 raise E_NOTIMPL again.
    return std::exchange(databaseSource(), std::move(source));
}
