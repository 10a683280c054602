#include "render/infosources/iteminfosource.h"

#include "document/document.h"
#include "render/infosources/familyinfosource.h"
#include "render/infosources/folderinfosource.h"

using namespace infosource;

namespace {

constexpr DWORD kSubjectObject = 2;

} // namespace

CItemInfoSource::CItemInfoSource(CTheDocument *document, const CString &itemId, const CString &imageId)
    : ObjectFieldsSource(document, CObjectID(kSubjectObject, itemId), &imageId)
{
}

CItemInfoSource::CItemInfoSource(CTheDocument *document, const CString &itemId)
    : ObjectFieldsSource(document, CObjectID(kSubjectObject, itemId), nullptr)
{
}

CItemInfoSource::CItemInfoSource(CTheDocument *document, const CString &itemId, AskedOnce)
    : ObjectFieldsSource(document, CObjectID(kSubjectObject, itemId), nullptr), m_askedOnce(true)
{
}

void CItemInfoSource::Load(CTheDocument &document)
{
    const CString &itemId = m_object.id;
    m_exists = document.ItemExists(itemId);
    if (m_exists)
        m_itemDetails = CDetails{*document.GetItemDetailFields(), document.GetItemDetails(itemId)};
    if (m_askedOnce)
        return;
    readFolder(document);
    readFamily(document);
    jobDetails(document);
}

void CItemInfoSource::readFolder(CTheDocument &document)
{
    if (m_folderRead)
        return;
    m_folderRead = true;
    if (!m_exists)
        return;
    m_folderId = document.GetItemHomeFolder(m_object.id);
    if (!m_folderId.IsEmpty() && document.FolderExists(m_folderId))
        m_folderDetails = FolderDetails(document, m_folderId);
    m_folders = FolderChain(m_folderId, m_folderDetails);
}

void CItemInfoSource::readFamily(CTheDocument &document)
{
    if (m_familyRead)
        return;
    m_familyRead = true;
    if (!m_exists)
        return;
    m_familyId = document.GetItemFamily(m_object.id);
    if (!m_familyId.IsEmpty() && document.FamilyExists(m_familyId))
        m_familyDetails = CDetails{*document.GetFamilyDetailFields(), document.GetFamilyDetails(m_familyId)};
}

const CDetails &CItemInfoSource::jobDetails(CTheDocument &document)
{
    if (!m_jobRead) {
        m_jobRead = true;
        m_jobDetails = JobDetails(document);
    }
    return m_jobDetails;
}

CString CItemInfoSource::OwnImage(CTheDocument &document)
{
    return m_exists ? document.GetItemImage(m_object.id) : CString();
}

bool CItemInfoSource::GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field,
                                        UINT32 flags, VARIANT *value, int kind)
{
    if (NameIs(object, {"folder"})) {
        readFolder(document);
        if (document.GetDetailValue(m_folderDetails, field, flags, value, kind))
            return true;
        return !m_folderId.IsEmpty() &&
               CFolderInfoSource(&document, m_folderId).GetValue(nullptr, field, flags, value, kind);
    }
    if (NameIs(object, {"family"})) {
        readFamily(document);
        if (document.GetDetailValue(m_familyDetails, field, flags, value, kind))
            return true;
        return !m_familyId.IsEmpty() &&
               CFamilyInfoSource(&document, m_familyId).GetValue(nullptr, field, flags, value, kind);
    }
    if (NameIs(object, {"file"}))
        return document.GetDetailValue(jobDetails(document), field, flags, value, kind);
    return false;
}

bool CItemInfoSource::OwnComputedText(CTheDocument &document, const CString &field, CString &text)
{
    if (NameIs(field, {"folder"})) {
        readFolder(document);
        text = m_folderId.IsEmpty() ? CString() : document.GetFolderName(m_folderId);
    } else if (NameIs(field, {"family"})) {
        readFamily(document);
        text = m_familyId.IsEmpty() ? CString() : document.GetFamilyName(m_familyId);
    } else {
        return false;
    }
    return true;
}

bool CItemInfoSource::namedText(CTheDocument &document, const CString &field, CString &text)
{
    if (NameIs(field, {"jobkey"})) {
        text = document.GetJobKey();
    } else if (!m_exists) { // the subject's own fields need the subject
        return false;
    } else if (NameIs(field, {"key"})) {
        text = document.GetItemKey(m_object.id);
    } else if (NameIs(field, {"folderkey"})) {
        readFolder(document);
        text = m_folderId.IsEmpty() ? CString() : document.GetFolderKey(m_folderId);
    } else if (NameIs(field, {"familykey"})) {
        readFamily(document);
        text = m_familyId.IsEmpty() ? CString() : document.GetFamilyKey(m_familyId);
    } else if (NameIs(field, {"height"})) {
        text = document.GetItemHeight(m_object.id);
    } else {
        return false;
    }
    return true;
}

bool CItemInfoSource::GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value,
                                            int kind)
{
    if (NameIs(field, {"name"})) {
        if (document.GetDetailValue(m_itemDetails, field, flags, value, kind))
            return true;
        if (kind == 0 && m_exists) {
            const CString first = document.GetItemFirstName(m_object.id);
            PutText(value,
                    first + (first.IsEmpty() ? CString() : CString(u" ")) + document.GetItemLastName(m_object.id));
            return true;
        }
    } else if (kind == 0) {
        CString text;
        if (namedText(document, field, text)) {
            PutText(value, text);
            return true;
        }
    }
    if (FindDetailValue(document, m_itemDetails, field, flags, value, kind))
        return true;
    readFolder(document);
    if (m_folders.Find(document, field, flags, value, kind))
        return true;
    readFamily(document);
    return FindInJobOrDocument(document, {&m_familyDetails, &jobDetails(document)}, field, flags, value, kind);
}
