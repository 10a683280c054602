/*
 * Answers field lookups for one folder. The base class calls Load at the first lookup; for an
 * unqualified field of kind 0 it then tries the counts here and the shared picture and order
 * fields before it turns to GetNamedOrDetailValue. Load fills the job details and the folder chain
 * that the later steps read, so it has to run before them. An empty folder id is accepted, and the
 * job and the document can still answer.
 */
#include "render/infosources/folderinfosource.h"

#include "document/document.h"

#include <QString>

using namespace infosource;

namespace {

constexpr DWORD kFolderObject = 1;

CString count(int n)
{
    return CString(QString::number(n));
}

} // namespace

CFolderInfoSource::CFolderInfoSource(CTheDocument *document, const CString &folderId, const CString &imageId)
    : ObjectFieldsSource(document, CObjectID(kFolderObject, folderId), &imageId)
{
}

CFolderInfoSource::CFolderInfoSource(CTheDocument *document, const CString &folderId)
    : ObjectFieldsSource(document, CObjectID(kFolderObject, folderId), nullptr)
{
}

void CFolderInfoSource::Load(CTheDocument &document)
{
    const CString &folderId = m_object.id;
    m_folderDetails = FolderDetails(document, folderId);
    m_jobDetails = JobDetails(document);
    // The chain takes the details read above as its first link, so this has to come after them.
    m_folders = FolderChain(folderId, m_folderDetails);
}

CString CFolderInfoSource::OwnImage(CTheDocument &document)
{
    return document.FolderExists(m_object.id) ? document.GetFolderImage(m_object.id) : CString();
}

bool CFolderInfoSource::GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field,
                                          UINT32 flags, VARIANT *value, int kind)
{
    return NameIs(object, "file") && document.GetDetailValue(m_jobDetails, field, flags, value, kind);
}

bool CFolderInfoSource::OwnComputedText(CTheDocument &document, const CString &field, CString &text)
{
    const CString &folderId = m_object.id;
    // A count of nothing is the text "0", not an empty text, so the base class returns it and a
    // detail field of the same name is not reached.
    if (NameIs(field, "subjectscount"))
        text = count(document.GetFolderItems(folderId).size());
    else if (NameIs(field, "homesubjectscount"))
        text = count(document.GetHomeFolderItems(folderId).size());
    else if (NameIs(field, "homefamiliescount"))
        text = count(document.GetFolderFamilies(folderId).size());
    else if (NameIs(field, "familiescount"))
        // The folder id taken as a family set id: a job file has no such set, so this answers "0".
        text = count(document.GetFamiliesInSet(folderId).size());
    else
        return false;
    return true;
}

bool CFolderInfoSource::GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags,
                                              VARIANT *value, int kind)
{
    const CString &folderId = m_object.id;
    // The name and the keys are answered for any kind, and with true even when the text is empty,
    // so the details are not searched for these fields.
    if (NameIs(field, "folder")) {
        PutText(value, folderId.IsEmpty() ? CString() : document.GetFolderName(folderId));
        return true;
    }
    if (NameIs(field, "key", "folderkey")) {
        PutText(value, folderId.IsEmpty() ? CString() : document.GetFolderKey(folderId));
        return true;
    }
    return m_folders.Find(document, field, flags, value, kind) ||
           FindInJobOrDocument(document, {&m_jobDetails}, field, flags, value, kind);
}
