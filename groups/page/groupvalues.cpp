// CGroupPage: the field values of its design: subjects named by label, the group's folder and the
// folders above it, the job, the photograph's details, the document and the page's child sources.
#include "groups/page/grouppage.h"

#include "document/document.h"
#include "render/infosources/iteminfosource.h"

using namespace infosource;

namespace {

// Flag bit of a reference that began with "?": the page's child sources answer first.
constexpr UINT32 kAskChildrenFirst = 0x02;
constexpr int kTextValue = 0;
// A lookup for a picture: a subject found by its label gives none.
constexpr int kPictureValue = 1;

} // namespace

// Runs once per page, so the field values keep the details as they were at the first lookup. The
// chain is built from the folder key and details and so has to come after them.
void CGroupPage::loadDetails()
{
    if (m_detailsLoaded)
        return;
    CTheDocument &document = *GetDocument();
    m_folderKey = document.GetGroupPageFolder(m_groupKey);
    if (!m_folderKey.IsEmpty())
        m_folderDetails = FolderDetails(document, m_folderKey);
    m_jobDetails = JobDetails(document);
    if (!m_imageKey.IsEmpty())
        m_imageDetails = document.GetImageOwnDetails(m_imageKey);
    m_folderChain = FolderChain(m_folderKey, m_folderDetails);
    m_detailsLoaded = true;
}

bool CGroupPage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    // When the child sources have no answer the normal order follows, which may ask them again as
    // its last resort.
    if ((flags & kAskChildrenFirst) && CPage::GetValue(object, field, flags, value, kind))
        return true;
    if (!GetDocument())
        return false;
    CTheDocument &document = *GetDocument();
    loadDetails();
    bool found = false;
    if (object) {
        // A label that names one subject ends the lookup even if the subject lacks the field, and
        // it wins over the words "folder", "folders" and "file" below.
        if (lookUpLabel(*object, field, flags, value, kind, found))
            return found;
        if (NameIs(*object, "folder"))
            return document.GetDetailValue(m_folderDetails, field, flags, value, kind);
        if (NameIs(*object, "folders"))
            return !m_folderKey.IsEmpty() && m_folderChain.Find(document, field, flags, value, kind);
        if (NameIs(*object, "file"))
            return document.GetDetailValue(m_jobDetails, field, flags, value, kind);
        return CPage::GetValue(object, field, flags, value, kind);
    }
    // Without an object the field itself may be a label; the subject is then asked with an empty
    // field.
    if (lookUpLabel(field, CString(), flags, value, kind, found))
        return found;
    if (kind == kTextValue) {
        CString text;
        if (NameIs(field, "name", "group"))
            text = document.GetGroupPageName(m_groupKey);
        else if (NameIs(field, "folder") && !m_folderKey.IsEmpty())
            text = document.GetFolderName(m_folderKey);
        // An empty name is not an answer, so the lookup goes on to the chain.
        if (!text.IsEmpty()) {
            PutText(value, text);
            return true;
        }
    }
    return lookUpChain(field, flags, value, kind);
}

// The first source to answer wins: the folders, the job, the photograph, the document, then the
// page's child sources. The folder and photograph are skipped when their key is empty.
bool CGroupPage::lookUpChain(const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument &document = *GetDocument();
    return (!m_folderKey.IsEmpty() && m_folderChain.Find(document, field, flags, value, kind)) ||
           FindDetailValue(document, m_jobDetails, field, flags, value, kind) ||
           (!m_imageKey.IsEmpty() && document.GetDetailValue(m_imageDetails, field, flags, value, kind)) ||
           document.GetValue(nullptr, field, flags, value, kind) || CPage::GetValue(nullptr, field, flags, value, kind);
}

bool CGroupPage::lookUpLabel(const CString &label, const CString &field, UINT32 flags, VARIANT *value, int kind,
                             bool &found)
{
    CTheDocument &document = *GetDocument();
    // A group in a folder searches only with that folder's key, so an equal label found elsewhere
    // does not make the label ambiguous.
    const IdList subjects =
        m_folderKey.IsEmpty() ? document.FindItemByLabel(label) : document.FindItemByLabelInFolder(m_folderKey, label);
    // No match or several returns false, and GetValue goes on as if the text were no label.
    if (subjects.size() != 1)
        return false;
    // Returning true with `found` false stops the lookup, so no later source supplies a picture
    // for the subject's label.
    if (kind == kPictureValue) {
        found = false;
        return true;
    }
    CItemInfoSource subject(&document, subjects.front());
    found = subject.GetValue(nullptr, field, flags, value, kind);
    return true;
}
