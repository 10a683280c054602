// CGroupPage: construction, the page operations that need no composition, and the digest.
#include "groups/page/grouppage.h"

#include "document/document.h"
#include "groups/names/groupplacename.h"
#include "render/digests/designdigest.h"
#include "render/digests/digestfeed.h"
#include "render/infosources/imageinfosource.h"
#include "templates/designs.h"

namespace {

// Text enters a digest as its UTF-16 units with no terminator, so each caller adds a separator of
// its own after it.
void feedText(DigestFeed &feed, const CString &text)
{
    feed.Units(text.GetString(), size_t(text.GetLength()));
}

} // namespace

CGroupPage::CGroupPage(CTheDocument *document, const CObjectID &object, const std::pair<CString, LONG> &group,
                       const CString &options)
    : CPage(document), m_object(object), m_groupKey(group.first), m_versionId(group.second)
{
    const CGroupVersion version = document->GetGroupPageVersion(m_groupKey).GetVersionById(m_versionId);
    m_designKey = version.PageLayout;
    m_nameFormat = version.NameFormat;
    m_images = document->GetGroupPageImages(m_groupKey);
    m_names = document->GetGroupPageNames(m_groupKey);
    // A group without images leaves m_imageKey empty, and the field lookup then skips the image
    // details.
    if (m_images.HasImages()) {
        m_imageKey = m_images.GetPrimary().ImageID;
        AddUsedImage(m_imageKey);
    }
    m_resize = GroupResizeText(options);
}

CGroupPage::CGroupPage(CTheDocument *document, const std::pair<CString, LONG> &group, const CString &options)
    : CGroupPage(document, CObjectID(), group, options)
{
}

CGroupPage::~CGroupPage() = default;

std::vector<uint8_t> CGroupPage::GetIdentityBytes() const
{
    std::vector<uint8_t> bytes;
    // Each UTF-16 unit goes in low byte first, so the bytes do not depend on the machine: "A"
    // gives 41 00.
    const auto text = [&bytes](const CString &value) {
        for (int i = 0; i < value.GetLength(); ++i) {
            const char16_t unit = value.GetString()[i];
            bytes.push_back(uint8_t(unit));
            bytes.push_back(uint8_t(unit >> 8));
        }
    };
    const char tag[] = "grouppage/";
    // sizeof counts the terminating zero, so the tag takes 11 bytes, not 10. Dropping the zero
    // would change every page digest.
    bytes.assign(tag, tag + sizeof tag);
    text(m_groupKey);
    bytes.push_back(',');
    // The version id goes in as four bytes, lowest first: 258 gives 02 01 00 00. The cast to
    // unsigned keeps the shift well defined for a negative id.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(uint32_t(m_versionId) >> shift));
    bytes.push_back(',');
    text(m_resize);
    bytes.push_back(',');
    return bytes;
}

PageDigest CGroupPage::GetContentDigest()
{
    CTheDocument &document = *GetDocument();
    MD5_CTX context;
    MD5Init(&context);
    // The feed gathers text, while the Hash... helpers write to the MD5 context directly. It is
    // therefore flushed before each helper runs, or the bytes would reach the context in another
    // order.
    DigestFeed feed;
    feed.Tag("names/");
    // A comma closes each place and a semicolon each row, so the places "A" and "B" feed "A,B,"
    // where a single "AB" feeds "AB,".
    for (UINT row = 0; row < m_names.GetRowCount(); ++row) {
        feedText(feed, m_names.GetRow(row).Description);
        feed.Bytes(",", 1);
        for (UINT place = 0; place < m_names.GetPositionCount(row); ++place) {
            // The place is hashed as printed, so a different name format changes the digest even
            // when the names stay the same.
            feedText(feed, PlaceName(m_names.GetPosition(row, place)));
            feed.Bytes(",", 1);
        }
        feed.Bytes(";", 1);
    }
    feed.Tag("image/");
    feedText(feed, m_imageKey);
    feed.Bytes(",", 1);
    feed.FlushInto(&context);
    HashImageContent(&context, m_imageKey);
    feed.Tag("design/");
    feedText(feed, m_designKey);
    feed.Bytes(",", 1);
    feed.FlushInto(&context);
    // The design's content joins the digest only when a design is found; otherwise its key alone
    // stands for it. The frame is given by its centre, so a 200 x 100 design has it at 100, 50.
    if (const ComPtr<IImage> shown = design(photographIsLandscape(), false)) {
        PageSize size;
        ComCheck(shown->GetSize(&size));
        const hvzImage::THvzFrame frame{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
        HashDesignContent(shown.get(), frame, frame, &context);
    }
    feed.Tag("details/");
    feed.FlushInto(&context);
    // Folder and job details are read from the document at each call, not from the copies
    // loadDetails keeps, so an edit to them shows in the next digest.
    HashFolderDetails(&context, document.GetGroupPageFolder(m_groupKey));
    const CDetails job = infosource::JobDetails(document);
    HashDetailValues(&context, job.fields, job.values);
    PageDigest digest;
    MD5Final(&context, digest.data());
    return digest;
}

PageDigest CGroupPage::GetDigest()
{
    const std::vector<uint8_t> identity = GetIdentityBytes();
    const PageDigest content = GetContentDigest();
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, identity.data(), identity.size());
    MD5Update(&context, content.data(), content.size());
    PageDigest digest;
    MD5Final(&context, digest.data());
    return digest;
}

CString CGroupPage::GetDescription()
{
    CTheDocument &document = *GetDocument();
    const CString path = document.GetGroupPageFolderPath(m_groupKey);
    // Both parts are tested because ClearContextObject empties the id but keeps the type.
    if (m_specialisation.type == 0 || m_specialisation.id.IsEmpty())
        return path;
    return document.GetObjectName(m_specialisation) + CString(u": ") + path;
}

CString CGroupPage::GetObjectNumber()
{
    CTheDocument *document = GetDocument();
    return CString(QString::number(document ? document->GetImageNumber(m_imageKey) : 0));
}

CString CGroupPage::GetObjectTag()
{
    CTheDocument *document = GetDocument();
    return document ? document->GetImageFileName(m_imageKey, false) : CString();
}

CString CGroupPage::GetColorCorrections()
{
    CTheDocument *document = GetDocument();
    return document ? FormatCorrectionsText(document->GetImageColourCorrection(m_imageKey)) : CString();
}

// The order matters: the set is tested for null before it is asked for the key.
bool CGroupPage::hasDesign()
{
    CTemplateSet *set = templateSet();
    return !m_designKey.IsEmpty() && set && set->Contains(m_designKey);
}

bool CGroupPage::IsValid()
{
    return hasDesign();
}

CString CGroupPage::GetDesignName()
{
    // hasDesign has already shown that the set exists, so it is used here without another test.
    return hasDesign() ? templateSet()->GetEntryName(m_designKey) : CString();
}

CString CGroupPage::PlaceName(const CGroupNames::POSITION &position)
{
    return GroupPlaceName(*GetDocument(), position, m_nameFormat);
}
