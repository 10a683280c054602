/*
 * Answers field lookups for one family by filling in the steps that ObjectFieldsSource declares.
 * Load reads the family's set, home folder and details into members, and the lookup methods work
 * from these. Qualified lookups ask one set of details, while unqualified ones can go on through
 * the folder chain to the job and document.
 */
#include "render/infosources/familyinfosource.h"

#include "document/document.h"

using namespace infosource;

namespace {

constexpr DWORD kFamilyObject = 4;

} // namespace

CFamilyInfoSource::CFamilyInfoSource(CTheDocument *document, const CString &familyId, const CString &imageId)
    : ObjectFieldsSource(document, CObjectID(kFamilyObject, familyId), &imageId)
{
}

// The null picture pointer stands for no given picture; OwnImage supplies the family's own.
CFamilyInfoSource::CFamilyInfoSource(CTheDocument *document, const CString &familyId)
    : ObjectFieldsSource(document, CObjectID(kFamilyObject, familyId), nullptr)
{
}

void CFamilyInfoSource::Load(CTheDocument &document)
{
    const CString &familyId = m_object.id;
    // Read before the existence check, so that a source for an unknown family can still answer
    // from the job. Its set, folder and family details then stay empty.
    m_jobDetails = JobDetails(document);
    m_exists = document.FamilyExists(familyId);
    if (!m_exists)
        return;
    m_setId = document.GetFamilySet(familyId);
    m_folderId = document.GetFamilyHomeFolder(familyId);
    m_familyDetails = CDetails{*document.GetFamilyDetailFields(), document.GetFamilyDetails(familyId)};
    if (!m_folderId.IsEmpty() && document.FolderExists(m_folderId))
        m_folderDetails = FolderDetails(document, m_folderId);
    m_folders = FolderChain(m_folderId, m_folderDetails);
}

CString CFamilyInfoSource::OwnImage(CTheDocument &document)
{
    return m_exists ? document.GetFamilyImage(m_object.id) : CString();
}

bool CFamilyInfoSource::GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field,
                                          UINT32 flags, VARIANT *value, int kind)
{
    if (NameIs(object, "folder"))
        return document.GetDetailValue(m_folderDetails, field, flags, value, kind);
    if (NameIs(object, "family"))
        return document.GetDetailValue(m_familyDetails, field, flags, value, kind);
    if (NameIs(object, "file"))
        return document.GetDetailValue(m_jobDetails, field, flags, value, kind);
    // An unknown qualifier finds nothing; it does not fall back to the unqualified chain.
    return false;
}

// True means the field is one of these two, even when the text is empty because the family has no
// folder or set.
bool CFamilyInfoSource::OwnComputedText(CTheDocument &document, const CString &field, CString &text)
{
    if (NameIs(field, "folder"))
        text = m_folderId.IsEmpty() ? CString() : document.GetFolderName(m_folderId);
    else if (NameIs(field, "set"))
        text = m_setId.IsEmpty() ? CString() : document.GetFamilySetName(m_setId);
    else
        return false;
    return true;
}

bool CFamilyInfoSource::GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags,
                                              VARIANT *value, int kind)
{
    // A detail value found under the requested name wins over the family's own name. If neither
    // answers, as with a non-zero kind, control passes on to the chain at the end.
    if (NameIs(field, "name", "family")) {
        if (document.GetDetailValue(m_familyDetails, field, flags, value, kind))
            return true;
        if (kind == 0 && m_exists) {
            PutText(value, document.GetFamilyName(m_object.id));
            return true;
        }
    } else if (kind == 0 && NameIs(field, "jobkey")) {
        // The job's key needs no existing family, unlike the family's key below.
        PutText(value, document.GetJobKey());
        return true;
    } else if (kind == 0 && m_exists && NameIs(field, "key", "familykey")) {
        PutText(value, document.GetFamilyKey(m_object.id));
        return true;
    }
    // Searches from the nearest holder outwards, so a value in the family's own details hides one
    // of the same field in a folder, the job or the document.
    return FindDetailValue(document, m_familyDetails, field, flags, value, kind) ||
           m_folders.Find(document, field, flags, value, kind) ||
           FindInJobOrDocument(document, {&m_jobDetails}, field, flags, value, kind);
}
