/*
 * Answers field lookups for a group of pictures as one object. The first GetValue loads the shared
 * folder and the folder and job details, which later lookups reuse. A qualified lookup goes to one
 * place only, while an unqualified one tries joined texts, then a value common to the pictures,
 * then the folder chain, and last the job and document.
 */
#include "render/infosources/collageinfosource.h"

#include "document/document.h"
#include "render/infosources/imageinfosource.h"

#include <QString>

#include <functional>

using namespace infosource;

CCollageInfoSource::CCollageInfoSource(CTheDocument *document, const QList<CString> &imageIds)
    : CInfoSource(document), m_imageIds(imageIds)
{
}

void CCollageInfoSource::load(CTheDocument &document)
{
    const QList<CString> &ids = m_imageIds;
    if (!ids.isEmpty()) {
        // The folder counts as shared only when every id gives the same one; the first mismatch
        // empties it and ends the loop. Empty slots are compared too. Folders F, F, G leave it
        // empty.
        m_folderId = document.GetImageFolder(ids.first());
        for (int i = 1; i < ids.size() && !m_folderId.IsEmpty(); ++i)
            if (document.GetImageFolder(ids[i]) != m_folderId)
                m_folderId.Empty();
    }
    // With no shared folder the details stay empty, and the chain below is built from that empty
    // state.
    if (!m_folderId.IsEmpty() && document.FolderExists(m_folderId))
        m_folderDetails = FolderDetails(document, m_folderId);
    m_folders = FolderChain(m_folderId, m_folderDetails);
    m_jobDetails = JobDetails(document);
}

// Chooses how one picture's text is made, then joins the texts. An unknown field returns before
// `text` is touched.
bool CCollageInfoSource::joinedText(CTheDocument &document, const CString &field, CString &text)
{
    std::function<CString(const CString &)> picture;
    if (NameIs(field, "imageno"))
        picture = [&](const CString &id) { return CString(QString::number(document.GetImageNumber(id))); };
    else if (NameIs(field, "imagetag"))
        picture = [&](const CString &id) { return document.GetImageTag(id, false); };
    else if (NameIs(field, "imagefilename"))
        picture = [&](const CString &id) { return FileNamePart(document.GetImageTag(id, true)); };
    else if (NameIs(field, "imagepathfilename"))
        picture = [&](const CString &id) { return document.GetImageFile(id); };
    else
        return false;
    text.Empty();
    bool first = true;
    for (const CString &id : m_imageIds) {
        if (id.IsEmpty())
            continue;
        // The flag, not the length of `text`, decides on the separator, so a first picture with an
        // empty text still gets its ", " before the next one.
        if (!first)
            text += CString(u", ");
        first = false;
        text += picture(id);
    }
    return true;
}

bool CCollageInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    if (!m_loaded) {
        m_loaded = true;
        load(*document);
    }
    if (object) {
        if (NameIs(*object, "folder"))
            return document->GetDetailValue(m_folderDetails, field, flags, value, kind);
        if (NameIs(*object, "file"))
            return document->GetDetailValue(m_jobDetails, field, flags, value, kind);
        return GetCommonImageValue(object, field, flags, value, kind);
    }
    // Joined texts exist for kind 0 only. An unknown field leaves `text` empty, so it needs no
    // check of joinedText's result, and an empty text falls through to the lookups below.
    if (kind == 0) {
        CString text;
        if (NameIs(field, "folder"))
            text = m_folderId.IsEmpty() ? CString() : document->GetFolderName(m_folderId);
        else
            joinedText(*document, field, text);
        if (!text.IsEmpty()) {
            PutText(value, text);
            return true;
        }
    }
    // The order is the precedence: the first source that finds the field ends the search.
    return GetCommonImageValue(nullptr, field, flags, value, kind) ||
           m_folders.Find(*document, field, flags, value, kind) ||
           FindInJobOrDocument(*document, {&m_jobDetails}, field, flags, value, kind);
}

bool CCollageInfoSource::GetCommonImageValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value,
                                             int kind)
{
    if (m_imageIds.isEmpty())
        return false;
    Variant common;
    bool first = true;
    for (const CString &id : m_imageIds) {
        Variant answer;
        if (!CImageInfoSource(GetDocument(), id).GetValue(object, field, flags, &answer, kind))
            return false;
        // The first answer is the yardstick for the rest: "A", "A", "B" fails at the third
        // picture, and one picture without an answer fails the whole lookup.
        if (first)
            common = answer;
        else if (!(common == answer))
            return false;
        first = false;
    }
    // The caller's value is replaced only once all pictures agree, so a failed lookup leaves it as
    // it was. It must hold an initialised VARIANT, since it is cleared here; detach hands the
    // contents over to the caller.
    VariantClear(value);
    *value = common.detach();
    return true;
}
