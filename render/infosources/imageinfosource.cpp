/*
 * Answers field lookups for one picture and writes its colour corrections as text. GetValue loads
 * the details once, then serves a qualified field from the folder details alone, or tries the
 * computed texts, the name and the detail chain in that order. A computed text that comes out
 * empty counts as no answer, so the detail fields get their turn. The computed texts are asked
 * from the document again at each lookup, while the details stay as first read.
 */
#include "render/infosources/imageinfosource.h"

#include "document/document.h"
#include "model/details/detailsnames.h"
#include "model/images/colourcorrection.h"

#include <QString>

using namespace infosource;

CString FormatCorrectionsText(const ColourCorrection &correction)
{
    const std::pair<char16_t, LONG> parts[] = {{u'I', correction.Intensity}, {u'C', correction.Contrast},
                                               {u'R', correction.Red},       {u'G', correction.Green},
                                               {u'B', correction.Blue},      {u'S', correction.Saturation}};
    CString text;
    for (const auto &[letter, amount] : parts) {
        if (!text.IsEmpty())
            text += u'/';
        text += letter;
        // A negative amount brings its own minus sign and 0 gets none: 5, 0 and -3 give "+5", "0"
        // and "-3".
        if (amount > 0)
            text += u'+';
        text += CString(QString::number(amount));
    }
    return text;
}

CImageInfoSource::CImageInfoSource(CTheDocument *document, const CString &imageId)
    : CInfoSource(document), m_imageId(imageId)
{
}

void CImageInfoSource::load(CTheDocument &document)
{
    // For a picture the job does not have, the folder id, the details and the chain stay empty,
    // and detail lookups fall through to the job and the document.
    if (document.ImageExists(m_imageId)) {
        m_folderId = document.GetImageFolder(m_imageId);
        m_imageDetails = CDetails{*document.GetImageDetailFields(), document.GetImageDetails(m_imageId)};
        if (!m_folderId.IsEmpty() && document.FolderExists(m_folderId))
            m_folderDetails = FolderDetails(document, m_folderId);
        m_folders = FolderChain(m_folderId, m_folderDetails);
    }
    m_jobDetails = JobDetails(document);
}

bool CImageInfoSource::computedText(CTheDocument &document, const CString &field, CString &text)
{
    if (NameIs(field, "no", "imageno")) {
        text = CString(QString::number(document.GetImageNumber(m_imageId)));
    } else if (NameIs(field, "tag", "imagetag")) {
        text = document.GetImageTag(m_imageId, false);
    } else if (NameIs(field, "filename", "imagefilename")) {
        text = FileNamePart(document.GetImageTag(m_imageId, true));
    } else if (NameIs(field, "pathfilename", "imagepathfilename")) {
        text = document.GetImageFile(m_imageId);
    } else if (NameIs(field, "corrections", "imagecorrections")) {
        text = FormatCorrectionsText(document.GetImageColourCorrection(m_imageId));
    } else if (NameIs(field, "folder")) {
        // Unqualified, "folder" means the names of the group pages, joined as "A, B"; the folder's
        // details are reached with the qualifier. The text is built by appending, so it has to
        // start empty.
        text.Empty();
        for (const CString &page : document.GetImageGroupPages(m_imageId))
            text += (text.IsEmpty() ? CString() : CString(u", ")) + document.GetGroupPageName(page);
    } else {
        return false;
    }
    return true;
}

bool CImageInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    if (!m_loaded) {
        m_loaded = true; // set even when the picture does not exist
        load(*document);
    }
    if (object)
        return NameIs(*object, "folder") && document->GetDetailValue(m_folderDetails, field, flags, value, kind);
    CString text;
    if (kind == 0 && !m_imageId.IsEmpty() && computedText(*document, field, text) && !text.IsEmpty()) {
        PutText(value, text);
        return true;
    }
    if (NameIs(field, "name")) {
        if (document->GetDetailValue(m_imageDetails, field, flags, value, kind))
            return true;
        if (kind == 0) {
            // The space comes with the first name, so a last name alone has none before it. The
            // answer is final even when both parts are empty: the folders and the job are not
            // asked for a name of kind 0.
            const CString first = GetFirstName(m_imageDetails.fields, m_imageDetails.values);
            PutText(value, first + (first.IsEmpty() ? CString() : CString(u" ")) +
                               GetLastName(m_imageDetails.fields, m_imageDetails.values));
            return true;
        }
    }
    return FindDetailValue(*document, m_imageDetails, field, flags, value, kind) ||
           m_folders.Find(*document, field, flags, value, kind) ||
           FindInJobOrDocument(*document, {&m_jobDetails}, field, flags, value, kind);
}
