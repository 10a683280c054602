/*
 * Answers field lookups for one subject, from its own data, its home folder, its family, the job
 * and the document. The base class calls Load first and then the other overrides. The folder,
 * family and job details sit in optionals that their accessors fill on first use, and Load
 * normally fills them at once. The accessors for folder and family depend on exists(), which is
 * true after Load has found the subject, so calling them earlier would store an empty result for
 * good.
 */
#include "render/infosources/iteminfosource.h"

#include "document/document.h"
#include "model/details/detailsnames.h"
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
    if (document.ItemExists(itemId))
        m_itemDetails.emplace(CDetails{*document.GetItemDetailFields(), document.GetItemDetails(itemId)});
    if (m_askedOnce)
        return;
    // Called for their effect of filling the caches, so that a source that is kept answers details
    // from one moment even if the document changes later. A source asked once skips this and
    // leaves the reading to the step that needs it.
    folder(document);
    family(document);
    jobDetails(document);
}

CItemInfoSource::Folder &CItemInfoSource::folder(CTheDocument &document)
{
    if (!m_folder) {
        Folder read;
        // For an unknown subject an empty Folder is stored, so the question is not asked again. A
        // home folder id the document has no folder for keeps its id with empty details, and the
        // chain still starts from that id.
        if (exists()) {
            read.id = document.GetItemHomeFolder(m_object.id);
            if (!read.id.IsEmpty() && document.FolderExists(read.id))
                read.details = FolderDetails(document, read.id);
            read.chain = FolderChain(read.id, read.details);
        }
        m_folder = std::move(read);
    }
    return *m_folder;
}

const CItemInfoSource::Family &CItemInfoSource::family(CTheDocument &document)
{
    if (!m_family) {
        Family read;
        // Follows the same rule as the folder: an unknown subject stores an empty Family, and an
        // unknown family keeps its id without details.
        if (exists()) {
            read.id = document.GetItemFamily(m_object.id);
            if (!read.id.IsEmpty() && document.FamilyExists(read.id))
                read.details = CDetails{*document.GetFamilyDetailFields(), document.GetFamilyDetails(read.id)};
        }
        m_family = std::move(read);
    }
    return *m_family;
}

const CDetails &CItemInfoSource::itemDetails() const
{
    // An empty set shared by the sources stands in for a missing subject, so callers can search
    // the details without testing exists().
    static const CDetails none;
    return m_itemDetails ? *m_itemDetails : none;
}

const CDetails &CItemInfoSource::jobDetails(CTheDocument &document)
{
    if (!m_jobDetails)
        m_jobDetails = JobDetails(document);
    return *m_jobDetails;
}

CString CItemInfoSource::OwnImage(CTheDocument &document)
{
    return exists() ? document.GetItemImage(m_object.id) : CString();
}

bool CItemInfoSource::GetQualifiedValue(CTheDocument &document, const CString &object, const CString &field,
                                        UINT32 flags, VARIANT *value, int kind)
{
    if (NameIs(object, "folder")) {
        const Folder &home = folder(document);
        if (document.GetDetailValue(home.details, field, flags, value, kind))
            return true;
        // When the folder's details do not have the field, a temporary folder source runs its
        // whole unqualified lookup. That makes computed fields available through the qualifier:
        // "subjectscount" asked of "folder" gives the count of the home folder. It also means that
        // the parents, the job and the document can answer. The family below works in the same
        // way.
        return !home.id.IsEmpty() &&
               CFolderInfoSource(&document, home.id).GetValue(nullptr, field, flags, value, kind);
    }
    if (NameIs(object, "family")) {
        const Family &first = family(document);
        if (document.GetDetailValue(first.details, field, flags, value, kind))
            return true;
        return !first.id.IsEmpty() &&
               CFamilyInfoSource(&document, first.id).GetValue(nullptr, field, flags, value, kind);
    }
    if (NameIs(object, "file"))
        return document.GetDetailValue(jobDetails(document), field, flags, value, kind);
    return false;
}

bool CItemInfoSource::OwnComputedText(CTheDocument &document, const CString &field, CString &text)
{
    if (NameIs(field, "folder")) {
        // The reference stays valid because the cached folder is not replaced once it is set. An
        // empty name sends the base class on to the detail chain.
        const CString &id = folder(document).id;
        text = id.IsEmpty() ? CString() : document.GetFolderName(id);
    } else if (NameIs(field, "family")) {
        const CString &id = family(document).id;
        text = id.IsEmpty() ? CString() : document.GetFamilyName(id);
    } else {
        return false;
    }
    return true;
}

bool CItemInfoSource::namedText(CTheDocument &document, const CString &field, CString &text)
{
    // The job's key needs no subject, so it is tested before exists(). Unlike the computed texts,
    // a text from here is final even when it is empty: a subject without a folder answers
    // "folderkey" with an empty string and the details are not searched.
    if (NameIs(field, "jobkey")) {
        text = document.GetJobKey();
    } else if (!exists()) { // the subject's own fields need the subject
        return false;
    } else if (NameIs(field, "key")) {
        text = document.GetItemKey(m_object.id);
    } else if (NameIs(field, "folderkey")) {
        const CString &id = folder(document).id;
        text = id.IsEmpty() ? CString() : document.GetFolderKey(id);
    } else if (NameIs(field, "familykey")) {
        const CString &id = family(document).id;
        text = id.IsEmpty() ? CString() : document.GetFamilyKey(id);
    } else if (NameIs(field, "height")) {
        text = document.GetItemHeight(m_object.id);
    } else {
        return false;
    }
    return true;
}

bool CItemInfoSource::GetNamedOrDetailValue(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value,
                                            int kind)
{
    if (NameIs(field, "name")) {
        if (document.GetDetailValue(itemDetails(), field, flags, value, kind))
            return true;
        // An unknown subject gets no name put together from parts; the lookup goes on down the
        // chain instead.
        if (kind == 0 && exists()) {
            // The store reads the same fields and values again for each part.
            const CDetails &details = itemDetails();
            const CString first = GetFirstName(details.fields, details.values);
            PutText(value, first + (first.IsEmpty() ? CString() : CString(u" ")) +
                               GetLastName(details.fields, details.values));
            return true;
        }
    } else if (kind == 0) {
        CString text;
        if (namedText(document, field, text)) {
            PutText(value, text);
            return true;
        }
    }
    // The order sets which value wins: the subject, its home folder, that folder's parents, the
    // family, the job, the document. Each step runs when the one before found nothing, which is
    // what spares a source asked once the reading of folder, family and job. The last step reads
    // both family and job before it searches either.
    return FindDetailValue(document, itemDetails(), field, flags, value, kind) ||
           folder(document).chain.Find(document, field, flags, value, kind) ||
           FindInJobOrDocument(document, {&family(document).details, &jobDetails(document)}, field, flags, value,
                               kind);
}
