#pragma once
// Shared set-up of the merge tests: the target job (the fixture's document) and a source job, both
// job files in the temporary folder, builders for folders, subjects, families and detail fields, the
// merge options put back after each test, and the independent reader of saved job files.
#include "document/document.h"
#include "document/merge/jobmerge.h"
#include "document/documentuser.h"
#include "tests/filestore/gqvtest.h"
#include "teststore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <string>
#include <vector>

namespace mergetest {

inline std::string u8(const CString &text)
{
    return text.toUtf8();
}

// The levels of detail definitions by their document accessors.
struct Level {
    CDetailsFields *(CTheDocument::*get)();
    void (CTheDocument::*set)(const CDetailsFields &);
};
inline const Level kJobLevel{&CTheDocument::GetFileDetailFields, &CTheDocument::SetFileDetailFields};
inline const Level kFolderLevel{&CTheDocument::GetFolderDetailFields, &CTheDocument::SetFolderDetailFields};
inline const Level kItemLevel{&CTheDocument::GetItemDetailFields, &CTheDocument::SetItemDetailFields};
inline const Level kFamilyLevel{&CTheDocument::GetFamilyDetailFields, &CTheDocument::SetFamilyDetailFields};

// The names of the events a document raised, in order, seen by a user of the document.
class EventLog : public CTheDocumentUser {
public:
    using CTheDocumentUser::CTheDocumentUser;
    int OnEvent(EventSource *, Event &e) override;

    std::vector<std::string> names;
};

// A store of another kind (a database job as the copies see it) holding folders and families given
// by the test; what the copies do not read raises E_NOTIMPL.
class ForeignStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    struct Folder {
        CString parent, key, name;
    };
    struct Family {
        CString key, name;
        std::string gid;
    };
    std::map<CString, Folder, IdLess> folders;
    std::map<CString, Family, IdLess> families;

    DetailLevels &GetDetailFieldSet() override { return m_levels; }
    IdList GetFolders() override;
    bool FolderExists(const CString &id) override { return folders.count(id) != 0; }
    CString GetFolderParent(const CString &id) override { return folders.at(id).parent; }
    FolderRecord GetFolderRecord(const CString &id) override;
    std::string GetFolderGID(const CString &) override { return {}; }
    CString GetFolderKey(const CString &id) override { return folders.at(id).key; }
    CString GetFolderName(const CString &id) override { return folders.at(id).name; }
    CDetailsValues GetFolderDetails(const CString &) override { return {}; }
    TagSet GetFolderTags(const CString &) override { return {}; }
    IdList GetFamilySets() override { return {}; }
    IdList GetFamiliesInSet(const CString &setId) override;
    bool FamilyExists(const CString &id) override { return families.count(id) != 0; }
    CString GetFamilySet(const CString &) override { return {}; }
    CString GetFamilyHomeFolder(const CString &) override { return {}; }
    IdList GetFamilyMembers(const CString &) override { return {}; }
    IdList GetFamilyFolders(const CString &) override { return {}; }
    std::string GetFamilyGID(const CString &id) override { return families.at(id).gid; }
    CString GetFamilyKey(const CString &id) override { return families.at(id).key; }
    CString GetFamilyName(const CString &id) override { return families.at(id).name; }
    CString GetFamilyLabel(const CString &) override { return {}; }
    FamilyRecord GetFamily(const CString &id) override;
    CDetailsValues GetFamilyDetails(const CString &) override { return {}; }
    TagSet GetFamilyTags(const CString &) override { return {}; }
    bool IsRetouchPending(const CObjectID &) override { return false; }
    PreOrderOwners GetPreOrderOwners(const CObjectID &) override { return {}; }

private:
    DetailLevels m_levels;
};

// A document over a ForeignStore, registered as the database kind for the holder's life.
class ForeignDocument {
public:
    ForeignDocument();
    ~ForeignDocument();
    ForeignStore &store() { return static_cast<ForeignStore &>(*document->GetImplementation()); }

    std::unique_ptr<CTheDocument> document;

private:
    CTheDocument::StoreKind m_previous;
};

// The "@Details" tree of a saved job file as the independent reader decodes it.
QJsonObject DecodeDetails(const CString &path);

class MergeTest : public gqvtest::StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The source document with a new job file of that name open.
    void createSource(const char *name = "source.gqv");
    // Saves the source and opens a byte copy of it as the target.
    void targetFromSourceCopy();

    // Adds a definition to the level of the document's job and answers its id.
    static CString addField(CTheDocument &doc, const Level &level, const char *name, int type = DetailText,
                            int special = SpecialNone);
    static CString addFolder(CTheDocument &doc, const CString &parent, const char *name,
                             const CDetailsValues &values = CDetailsValues());
    static CString addItem(CTheDocument &doc, const CString &home, const char *label,
                           const CDetailsValues &values = CDetailsValues());
    static CString addFamily(CTheDocument &doc, const CString &set, const CString &home, const char *name,
                             const CDetailsValues &values = CDetailsValues());
    static CDetailsValues values(const CString &id, const CString &text)
    {
        CDetailsValues v;
        v.Set(id, Variant(text));
        return v;
    }
    static CString text(const VARIANT &value);

    // The whole merge of the source into the target, matching on.
    void merge(bool newKeys = false) { MergeJobFrom(*document, *source, newKeys, false, true, false); }
    // The copy of the source into the (new) target.
    void copy(bool newKeys, UINT32 scope = MergeData::kEverything)
    {
        CopyJobFrom(*document, *source, newKeys, false, false, scope);
    }
    CTheDocumentImpl &target() { return *document->GetImplementation(); }
    CTheDocumentImpl &from() { return *source->GetImplementation(); }

    std::unique_ptr<CTheDocument> source;

private:
    MergeOptions m_savedOptions;
};

} // namespace mergetest
