// CCompositePage: the field values of its designs (the composite, its folder and the folders above,
// the job, subjects named by label, pictures of subjects and folders) and its two nested sources.
#include "composite/compositepage.h"

#include "document/document.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/colour/icm.h"
#include "render/composition/imageholderitem.h"
#include "render/infosources/iteminfosource.h"
#include "render/pages/picturekinds.h"

using namespace infosource;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// Flag bit of a reference that began with "?": the page's child sources answer first.
constexpr UINT32 kAskChildrenFirst = 0x02;
constexpr int kTextValue = 0;
constexpr int kPictureValue = 1;

} // namespace

// Settles the folder, folder details, job details and folder chain once per page. GetValue runs it
// before any lookup, since LookupLabel, GetSubjectValue and lookUpChain read these members without
// filling them.
void CCompositePage::makeDetailsReady()
{
    if (m_detailsReady)
        return;
    CTheDocument &document = *GetDocument();
    // Only a composite with exactly one included folder takes that folder here. With none or with
    // two, m_singleFolder keeps what it held, and while it is empty the folder lookups are
    // skipped.
    if (!m_compositeKey.IsEmpty() && m_objects.includedFolders.size() == 1)
        m_singleFolder = m_objects.includedFolders.front();
    if (!m_singleFolder.IsEmpty())
        m_folderDetails = FolderDetails(document, m_singleFolder);
    m_jobDetails = JobDetails(document);
    // The chain is built from m_singleFolder and m_folderDetails, so both must be settled first.
    m_folderChain = FolderChain(m_singleFolder, m_folderDetails);
    m_detailsReady = true;
}

// Answers a field, qualified by an object name or bare. A miss from the child sources under
// kAskChildrenFirst is not final: the lookup goes on with the page's own order.
bool CCompositePage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if ((flags & kAskChildrenFirst) && CPage::GetValue(object, field, flags, value, kind))
        return true;
    CTheDocument &document = *GetDocument();
    makeDetailsReady();
    bool found = false;
    if (object) {
        // Labels come before the fixed names, so a subject labelled "folder" hides the folder's
        // details. A true result means the label was decided; the answer itself is in found, which
        // may be false.
        if (LookupLabel(*object, field, flags, value, kind, found))
            return found;
        if (NameIs(*object, "folder"))
            return document.GetDetailValue(m_folderDetails, field, flags, value, kind);
        if (NameIs(*object, "folders"))
            return !m_singleFolder.IsEmpty() && m_folderChain.Find(document, field, flags, value, kind);
        if (NameIs(*object, "file"))
            return document.GetDetailValue(m_jobDetails, field, flags, value, kind);
        return CPage::GetValue(object, field, flags, value, kind);
    }
    // A bare field may itself be a label. It is passed with an empty field name, which
    // GetSubjectValue takes as the subject's image when a picture is asked for.
    if (LookupLabel(field, CString(), flags, value, kind, found))
        return found;
    if (kind == kTextValue) {
        CString text;
        if (NameIs(field, "name", "composite"))
            text = compositeName();
        else if (NameIs(field, "folder") && !m_singleFolder.IsEmpty())
            text = document.GetFolderName(m_singleFolder);
        // An empty name is no answer: the lookup goes on to lookUpChain, where another source may
        // know the field.
        if (!text.IsEmpty()) {
            PutText(value, text);
            return true;
        }
    } else if (kind == kPictureValue && NameIs(field, "folder") && !m_singleFolder.IsEmpty()) {
        // For a picture this answer is final: a folder without an image gives false and the chain
        // is not asked.
        return GetPictureValue(document.GetFolderImage(m_singleFolder), value);
    }
    return lookUpChain(field, flags, value, kind);
}

// Asks from the nearest source to the widest and stops at the first that answers: the folder
// chain, the job, the document, then the page's base class. A field known to both folder and job
// therefore takes the folder's value.
bool CCompositePage::lookUpChain(const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument &document = *GetDocument();
    return (!m_singleFolder.IsEmpty() && m_folderChain.Find(document, field, flags, value, kind)) ||
           FindDetailValue(document, m_jobDetails, field, flags, value, kind) ||
           document.GetValue(nullptr, field, flags, value, kind) || CPage::GetValue(nullptr, field, flags, value, kind);
}

// Returns whether the label names exactly one subject, and only then sets found. The page's own
// objects are searched first, then the folder, or the whole job when there is no single folder.
bool CCompositePage::LookupLabel(const CString &label, const CString &field, UINT32 flags, VARIANT *value, int kind,
                                 bool &found)
{
    const CIdSet labelled = m_objects.FindByLabel(label);
    if (labelled.size() == 1) {
        found = GetSubjectValue(*labelled.begin(), field, flags, value, kind);
        return true;
    }
    // Several subjects of the page sharing the label make it ambiguous. The job is not searched
    // then, as a single match there would pick a subject regardless of the page's own; GetValue
    // goes on as if there were no label.
    if (!labelled.empty())
        return false;
    CTheDocument &document = *GetDocument();
    const IdList inJob = m_singleFolder.IsEmpty() ? document.FindItemByLabel(label)
                                                  : document.FindItemByLabelInFolder(m_singleFolder, label);
    if (inJob.size() != 1)
        return false;
    found = GetSubjectValue(inJob.front(), field, flags, value, kind);
    return true;
}

bool CCompositePage::GetSubjectValue(const CString &subjectId, const CString &field, UINT32 flags, VARIANT *value,
                                     int kind)
{
    CTheDocument &document = *GetDocument();
    // An empty field arrives here from a bare label, so label "A" alone and field "image" of "A"
    // give the same picture. A pose set for the page selects the image by that pose.
    if (kind == kPictureValue && (field.IsEmpty() || NameIs(field, "image"))) {
        const CString image = m_imagePose.IsEmpty() ? document.GetItemImage(subjectId)
                                                    : document.GetItemImageForPose(subjectId, m_imagePose);
        return GetPictureValue(image, value);
    }
    // The picture comes from the page's single folder, whichever subject was named. Without such a
    // folder the subject's own source is asked below.
    if (kind == kPictureValue && NameIs(field, "folder") && !m_singleFolder.IsEmpty())
        return GetPictureValue(document.GetFolderImage(m_singleFolder), value);
    CItemInfoSource subject(&document, subjectId, CItemInfoSource::AskedOnce{});
    return subject.GetValue(nullptr, field, flags, value, kind);
}

// Wraps an image with its mask, background and placement in a new holder item and hands it over in
// the VARIANT. An empty key returns false and leaves the value untouched.
bool CCompositePage::GetPictureValue(const CString &imageKey, VARIANT *value)
{
    if (imageKey.IsEmpty())
        return false;
    // Noted before anything is loaded, so the image counts as used even if a later call here
    // fails.
    AddUsedImage(imageKey);
    CTheDocument &document = *GetDocument();
    const IBitmapPtr picture = document.GetImagePicture(imageKey, kDraftPicture);
    const IBitmapPtr mask = document.GetImageMaskPicture(imageKey, 0);
    const IBitmapPtr background = m_noImageBackground ? IBitmapPtr() : document.GetImageBackgroundImage(imageKey);
    const PicturePlacement placement = PlacementOf(document.GetImageCropScale(imageKey));
    const int32_t imageType = document.GetImageType(imageKey);
    const ComPtr<IImage> item = CreateImageHolderItem(picture.get(), mask.get(), background.get(), placement);
    IImage &holder = Required(item);
    const Variant type(imageType);
    ComCheck(holder.SetProperty(kIcmTransformProperty, &type));
    // Its answer says nothing the page needs.
    holder.CorrectPlacement(0);
    // The identity is an MD5 over the tag, the key's characters and two zeros. It depends on
    // nothing but the key, so two lookups of one image give separate items with equal identities.
    DigestFeed feed;
    feed.Tag("image/");
    feed.Units(imageKey.GetString(), size_t(imageKey.GetLength()));
    feed.Int32(0);
    feed.Int32(0);
    MD5_CTX context;
    MD5Init(&context);
    feed.FlushInto(&context);
    uint8_t identity[kImageIdentityBytes];
    MD5Final(&context, identity);
    ComCheck(Required(QueryOptional<IImageIdentity>(item)).SetIdentity(identity));
    // Releases what the VARIANT held before vt and punkVal are overwritten, so the caller must
    // pass an initialised one.
    VariantClear(value);
    value->vt = VT_UNKNOWN;
    // detach gives the reference up without releasing it. The VARIANT owns it from here, and the
    // caller's VariantClear releases it.
    value->punkVal = ComPtr<IUnknown>(item).detach();
    return true;
}

// ---- BuildSubjectSource

// A subject's source for one build, which changes no subject, folder, family or job: a text answer
// (found or not) is kept for the lookups that repeat it. Objects, such as pictures, are made afresh
// for each lookup: every holder takes its own.
class CCompositePage::BuildSubjectSource : public CInfoSource {
public:
    BuildSubjectSource(CTheDocument *document, const CString &subjectId)
        : CInfoSource(document), m_subject(document, subjectId, CItemInfoSource::AskedOnce{})
    {
    }

    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        if (kind != kTextValue)
            return m_subject.GetValue(object, field, flags, value, kind);
        // An answer is reused only if field, flags and object all match. The qualified mark keeps
        // a lookup without an object apart from one whose object name is empty, as both store an
        // empty string.
        for (const Answer &answer : m_answers)
            if (answer.field == field && answer.flags == flags && answer.qualified == (object != nullptr) &&
                (!object || answer.object == *object)) {
                // VariantCopy frees the old content and duplicates a string, so the caller can
                // clear its value without harming the kept one.
                ComCheck(VariantCopy(value, &answer.value));
                return answer.found;
            }
        const bool found = m_subject.GetValue(object, field, flags, value, kind);
        // Even a text lookup may return an object; keeping it would hand the same one to several
        // holders.
        if (value->vt != VT_UNKNOWN && value->vt != VT_DISPATCH)
            m_answers.push_back({object != nullptr, object ? *object : CString(), field, flags, found, *value});
        return found;
    }

private:
    struct Answer {
        bool qualified;
        CString object;
        CString field;
        UINT32 flags;
        bool found;
        Variant value;
    };
    CItemInfoSource m_subject;
    // Few fields per subject: a list searched in order.
    std::vector<Answer> m_answers;
};

// These are defined here, after BuildSubjectSource is complete, because a unique_ptr can delete
// its object only where the full type is known.
CCompositePage::SubjectMemo::SubjectMemo() = default;
CCompositePage::SubjectMemo::~SubjectMemo() = default;
CCompositePage::BuildMemo::BuildMemo() = default;
CCompositePage::BuildMemo::~BuildMemo() = default;

// Returns the shared source of a subject during a build, or null when no build memo exists;
// callers then make their own. The memo keeps ownership, so the pointer must not be deleted or
// used after the memo is gone.
CInfoSource *CCompositePage::buildSubjectSource(const CString &subjectId)
{
    if (!m_buildMemo)
        return nullptr;
    // Indexing adds an entry at the first request for a subject; later requests find the same
    // source with the answers it has collected.
    std::unique_ptr<BuildSubjectSource> &source = m_buildMemo->subjects[subjectId].source;
    if (!source)
        source = std::make_unique<BuildSubjectSource>(GetDocument(), subjectId);
    return source.get();
}

// ---- CMultipleItemsInfoSource

CCompositePage::CMultipleItemsInfoSource::CMultipleItemsInfoSource(CCompositePage *page,
                                                                   const std::vector<CString> *subjects,
                                                                   const std::vector<CString> *rowNames)
    : CInfoSource(page->GetDocument()), m_page(page), m_subjects(subjects), m_rowNames(rowNames),
      m_cursor(subjects->size())
{
}

CCompositePage::CMultipleItemsInfoSource::~CMultipleItemsInfoSource() = default;

void CCompositePage::CMultipleItemsInfoSource::Rewind()
{
    // The list's size stands for "no record", both before the first and after the last. The list
    // is read through a pointer, so it must outlive this source and keep its size while records
    // are walked.
    m_cursor = m_subjects->size();
}

// Moves to the next entry and prepares its source. For the list A, empty, B the cursor goes 3, 0,
// 1, 2, 3: A, a row break, B, then false. A call after the end starts again at A.
bool CCompositePage::CMultipleItemsInfoSource::NextRecord()
{
    const size_t end = m_subjects->size();
    m_cursor = m_cursor == end ? 0 : m_cursor + 1;
    // The row number steps when a row closes, at an empty entry or at the end of the list. In A,
    // empty, B it steps twice, once for each row.
    if (m_cursor == end || (*m_subjects)[m_cursor].IsEmpty())
        ++m_row;
    // m_record may point into m_current, so both are dropped together before the next source is
    // chosen.
    m_current.reset();
    m_record = nullptr;
    if (m_cursor == end)
        return false;
    const CString &subject = (*m_subjects)[m_cursor];
    m_record = m_page->buildSubjectSource(subject);
    if (!m_record) {
        // Each record's source answers only while its record is filled: it reads what its lookups need.
        m_current = std::make_unique<CItemInfoSource>(GetDocument(), subject, CItemInfoSource::AskedOnce{});
        m_record = m_current.get();
    }
    return true;
}

bool CCompositePage::CMultipleItemsInfoSource::IsRowBreak()
{
    // The range check comes first because the cursor equals the list's size outside the records,
    // where indexing would be out of bounds.
    return m_cursor < m_subjects->size() && (*m_subjects)[m_cursor].IsEmpty();
}

CString CCompositePage::CMultipleItemsInfoSource::GetRowHeader()
{
    // A row without a name, such as a third row with two names given, gets an empty header.
    return m_row >= 0 && size_t(m_row) < m_rowNames->size() ? (*m_rowNames)[size_t(m_row)] : CString();
}

void CCompositePage::CMultipleItemsInfoSource::EndRecords()
{
    m_current.reset();
    m_record = nullptr;
}

bool CCompositePage::CMultipleItemsInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags,
                                                        VARIANT *value, int kind)
{
    // Inside a record the subject's answer is final, even a miss. The page answers only while no
    // record is current.
    if (m_record)
        return m_record->GetValue(object, field, flags, value, kind);
    return m_page->GetValue(object, field, flags, value, kind);
}

// ---- CPageItemInfoSource

CCompositePage::CPageItemInfoSource::CPageItemInfoSource(CCompositePage *page, const CString &subjectId)
    : CInfoSource(page->GetDocument()), m_page(page), m_subject(page->buildSubjectSource(subjectId))
{
    // Outside a build the source is made and owned here. Otherwise m_subject belongs to the page's
    // build memo, which must outlive this object.
    if (!m_subject) {
        m_own = std::make_unique<CItemInfoSource>(page->GetDocument(), subjectId, CItemInfoSource::AskedOnce{});
        m_subject = m_own.get();
    }
}

CCompositePage::CPageItemInfoSource::~CPageItemInfoSource() = default;

bool CCompositePage::CPageItemInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags,
                                                   VARIANT *value, int kind)
{
    // The subject is asked first, so its value wins over the page's for a field both know.
    return m_subject->GetValue(object, field, flags, value, kind) ||
           m_page->GetValue(object, field, flags, value, kind);
}
