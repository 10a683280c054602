// CCompositePage: construction, the version settings and subject lists, the page operations that
// need no composition, the composition states and the group arrangements.
#include "composite/compositepage.h"

#include "document/document.h"
#include "foundation/text/texthelpers.h"
#include "render/digests/digestfeed.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Room for "featured/" or "block" with two numbers of at most 11 characters and "/".
constexpr size_t kCellNameCapacity = 32;

// The page resize element of an options text.
const CString kResizeTag(u"resize");
// How a subject without a picture for the image pose is treated.
constexpr LONG kUnmatchedListed = 0;
// With any value other than these two, such a subject goes into neither the featured nor the
// unfeatured list.
constexpr LONG kUnmatchedFeatured = 1;

void feedComma(DigestFeed &feed)
{
    feed.Bytes(",", 1);
}

// Writes the block cell name of the counter and group from `text` on (room for kCellNameCapacity
// characters); answers its end.
char *writeBlockCellName(char *text, INT32 counter, INT32 group)
{
    // Group 2 and counter 5 give "block2/5"; group -1 gives "block/5". The longest name has 5 + 11
    // + 1 + 11 = 28 characters, which fits the capacity.
    char *const capacityEnd = text + kCellNameCapacity;
    char *end = std::copy_n("block", 5, text);
    if (group != -1) // the group leaves room for the "/"
        end = std::to_chars(end, capacityEnd - 1, group).ptr;
    *end++ = '/';
    // std::to_chars writes no terminating zero, so callers have to use the returned end.
    return std::to_chars(end, capacityEnd, counter).ptr;
}

// Reads a number as std::to_chars writes it (an optional minus, no leading zero, no "-0") from `at`
// on and moves `at` past it; false for any other text or a number outside INT32. A build reads a cell
// name back for every subject: the units are read in place.
bool readWrittenNumber(const char16_t *&at, const char16_t *end, INT32 &value)
{
    const bool negative = at != end && *at == u'-';
    if (negative)
        ++at;
    const char16_t *const digits = at;
    // The negative limit is one larger, 2147483648 against 2147483647. It is held in 64 bits
    // because that magnitude does not fit an INT32.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<INT32>::min()) : std::numeric_limits<INT32>::max();
    int64_t magnitude = 0;
    for (; at != end && *at >= u'0' && *at <= u'9'; ++at) {
        magnitude = magnitude * 10 + (*at - u'0');
        // Testing after every digit also bounds the magnitude: it never grows past ten times the
        // limit plus 9, however long the text is.
        if (magnitude > limit)
            return false;
    }
    // Turns down a text without digits, "007" and "-0", but accepts a plain "0". Only spellings
    // that the writer produces may be read back, so that two different names never give the same
    // number.
    if (at == digits || (*digits == u'0' && (at - digits > 1 || negative)))
        return false;
    value = INT32(negative ? -magnitude : magnitude);
    return true;
}

} // namespace

// Loads the version and its subjects; the layout itself is left for later. Both arrangements take
// the address of m_arrangementCache and the member m_solve, the parameter having been moved from,
// so those two members must be initialized before them.
CCompositePage::CCompositePage(CTheDocument *document, const std::pair<CString, CString> &keys, const CString &options,
                               ARRANGEMENT::SolveFunction solve)
    : CPage(document), m_compositeKey(keys.first), m_versionKey(keys.second), m_solve(std::move(solve)),
      m_arrangementCache(document), m_mainArrangement(&m_arrangementCache, m_solve),
      m_secondArrangement(&m_arrangementCache, m_solve)
{
    m_viewSets = document->GetImageViewSets();
    m_version = document->GetCompositePage(m_compositeKey).GetVersion(m_versionKey);
    m_imagePose = m_version.ImagePose;
    m_imageView = m_version.ImageView;
    m_mainPose = m_version.ImagePoseMain;
    m_mainView = m_version.ImageViewMain;
    m_randomizeSeed = m_version.RandomizeSeed;
    const CString resize = GetTagText(options, kResizeTag);
    // A resize text in the options outranks the one of the version. It has to be noted before
    // ApplyVersionSettings, which chooses between the two.
    if (!resize.IsEmpty()) {
        m_pageResize = resize;
        m_resizeOption = true;
    }
    ApplyVersionSettings(m_version);
    // Needs m_imagePose, set above, to decide which subjects are featured, and fills m_objects,
    // which the folder check below reads.
    LoadSubjects(m_version);
    if (m_objects.includedFolders.size() == 1)
        m_singleFolder = m_objects.includedFolders.front();
}

// The subject holders of every mode's state are released before the states themselves are
// destroyed.
CCompositePage::~CCompositePage()
{
    for (auto &[mode, state] : m_states)
        ReleaseSubjectHolders(state);
}

// Orders by pose first and by view for equal poses. Case is ignored in both, so pairs that differ
// only in case are the same key.
bool CCompositePage::PoseViewLess::operator()(const PoseViewPair &a, const PoseViewPair &b) const
{
    const int pose = a.first.CompareNoCase(b.first);
    return pose != 0 ? pose < 0 : a.second.CompareNoCase(b.second) < 0;
}

// Takes over the version's settings and drops cached designs only where their layout name changed,
// so applying the same settings again keeps them.
void CCompositePage::ApplyVersionSettings(const CCompositeVersion &version)
{
    const CCompositeDesigns &designs = version.Designs;
    // With a resize from the options this equals m_pageResize, and only a new page layout can then
    // release the page designs.
    const CString resize = m_resizeOption ? m_pageResize : designs.PageResize;
    if (designs.PageLayout != m_pageLayout || resize != m_pageResize) {
        m_pageLayout = designs.PageLayout;
        m_pageResize = resize;
        releasePageDesigns();
        m_needsLayout = true;
    }
    if (designs.BlockLayout != m_blockLayout) {
        m_blockLayout = designs.BlockLayout;
        m_blockDesigns = {};
    }
    if (designs.MainBlockLayout != m_mainBlockLayout) {
        m_mainBlockLayout = designs.MainBlockLayout;
        m_mainBlockDesigns = {};
    }
    if (designs.BoardLayout != m_boardLayout) {
        m_boardLayout = designs.BoardLayout;
        m_boardDesigns = {};
        m_needsLayout = true;
    }
    if (designs.BoardPlace != m_boardPlace) {
        m_boardPlace = designs.BoardPlace;
        m_needsLayout = true;
    }
    const DWORD flags = designs.DesignFlags;
    m_keepRotatedWithRest = flags & CCompositeDesigns::KeepRotatedWithRest;
    m_placeBottomUp = flags & CCompositeDesigns::PlaceBottomUp;
    m_noImageBackground = flags & CCompositeDesigns::NoImageBackground;
    m_relativeHeights = flags & CCompositeDesigns::RelativeHeights;
    m_randomize = flags & CCompositeDesigns::Randomize;
    if (version.LayoutFlags != m_layoutFlags || version.OverlapX != m_overlapX || version.OverlapY != m_overlapY) {
        m_layoutFlags = version.LayoutFlags;
        m_overlapX = version.OverlapX;
        m_overlapY = version.OverlapY;
        m_needsLayout = true;
    }
    // The head position is turned round, so that a PlaceHead of 0 becomes 1, while the feet
    // position is taken as it is.
    m_headPosition = 1 - designs.PlaceHead;
    m_feetPosition = designs.PlaceFeet;
    m_randomizeMaxX = designs.RandomizeMaxX;
    m_randomizeMaxY = designs.RandomizeMaxY;
}

void CCompositePage::releasePageDesigns()
{
    m_pageDesigns = {};
}

// Rebuilds all subject lists in the sort order of the version. m_homeFolders and m_folderGroups
// are filled for the same subjects, the featured ones, and the layout relies on the two agreeing.
void CCompositePage::LoadSubjects(const CCompositeVersion &version)
{
    m_featured.clear();
    m_unfeatured.clear();
    m_rotationList.clear();
    m_homeFolders.clear();
    m_folderGroups.clear();
    CTheDocument &document = *GetDocument();
    m_objects = document.GetCompositeObjects(m_compositeKey);
    const CompositeMembers members = document.GetCompositeSubjects(m_compositeKey);
    for (const CString &subject : document.SortItemIds(members.all, version.Settings.Sort)) {
        // A subject is featured if it has an image and, when an image pose is set, also a picture
        // for that pose. The UnmatchedWhat setting can still admit one that fails this.
        bool featured = members.withoutImage.count(subject) == 0 &&
                        (m_imagePose.IsEmpty() || !document.GetItemImageForPose(subject, m_imagePose).IsEmpty());
        if (!featured) {
            if (version.Settings.UnmatchedWhat == kUnmatchedListed)
                m_unfeatured.push_back(subject);
            featured = version.Settings.UnmatchedWhat == kUnmatchedFeatured;
        }
        if (featured) {
            m_featured.push_back(subject);
            // Subjects without a home folder share the empty folder name and so form a folder
            // group of their own.
            const CString folder = document.HasItemHomeFolder(subject)
                                       ? document.GetFolderName(document.GetItemHomeFolder(subject))
                                       : CString();
            m_homeFolders[subject] = folder;
            m_folderGroups[folder].insert(subject);
        }
        // Independent of the featured test: an unfeatured subject can be in the rotation list too.
        // An index into m_rotationList is therefore no index into m_featured.
        if (members.overridden.count(subject) == 0)
            m_rotationList.push_back(subject);
    }
    m_nextFill = -1;
    // Until the next layout is finished, SelectVariant only stores the index it is given, so no
    // index is applied to the new list too early.
    m_needsLayout = true;
}

CString CCompositePage::MakeBlockCellName(INT32 counter, INT32 group)
{
    // A build names a cell for every subject more than once: the digits are written directly.
    char text[kCellNameCapacity];
    const char *end = writeBlockCellName(text, counter, group);
    return CString(QString::fromLatin1(text, int(end - text)));
}

// The reverse of MakeBlockCellName: "block2/5" gives counter 5 and group 2, "block/5" gives group
// -1. The outputs count only if the answer is true, since group is written before the rest of the
// name has been checked.
bool ReadBlockCellName(const CString &name, INT32 &counter, INT32 &group)
{
    const int length = name.GetLength();
    // The lower bound also lets the five letters and the character after them be read without
    // testing for the end.
    if (length < 7 || size_t(length) > kCellNameCapacity) // "block/" and a digit at least
        return false;
    const char16_t *at = name.GetString();
    const char16_t *const end = at + length;
    for (const char letter : {'b', 'l', 'o', 'c', 'k'})
        if (*at++ != char16_t(letter))
            return false;
    group = -1;
    // MakeBlockCellName writes no group for -1.
    if (*at != u'/' && (!readWrittenNumber(at, end, group) || group == -1))
        return false;
    // The group's digits may have run to the end of the name, so the end is tested before the
    // slash is read.
    if (at == end || *at != u'/')
        return false;
    ++at;
    // The counter must use up the rest of the name; "block/5x" is refused.
    return readWrittenNumber(at, end, counter) && at == end;
}

// For 7 the name is "featured/7". The array initializer fills the rest with zeros, so strlen finds
// the place for the digits.
CString CCompositePage::MakeFeaturedName(INT32 n)
{
    char text[kCellNameCapacity] = "featured/";
    char *end = std::to_chars(text + std::strlen(text), std::end(text), n).ptr;
    return CString(QString::fromLatin1(text, int(end - text)));
}

// Hashes the keys, the page resize and the rotated index, so each variant of a page gets its own
// digest. The last result is reused while resize and index are unchanged.
PageDigest CCompositePage::GetDigest()
{
    if (m_digestMemo && m_digestMemo->rotatedIndex == m_rotatedIndex && m_digestMemo->pageResize == m_pageResize)
        return m_digestMemo->digest;
    DigestFeed feed;
    feed.Tag("compositepage/");
    for (const CString *text : {&m_compositeKey, &m_versionKey, &m_pageResize}) {
        // The comma after each text marks where it ends; without it "ab" and "c" would feed the
        // same bytes as "a" and "bc".
        feed.Text(*text);
        feedComma(feed);
    }
    feed.Int32(m_rotatedIndex);
    feedComma(feed);
    MD5_CTX context;
    MD5Init(&context);
    // The collected bytes must reach the context before MD5Final closes it.
    feed.FlushInto(&context);
    PageDigest digest;
    MD5Final(&context, digest.data());
    m_digestMemo = DigestMemo{m_pageResize, m_rotatedIndex, digest};
    return digest;
}

// Answers null if the page does not rotate or the index is outside the list, -1 included.
// SelectVariant does not check the range, so users of the index go through here. The pointer is
// good until LoadSubjects rebuilds the list.
const CString *CCompositePage::rotatedSubject() const
{
    if (!m_rotation || m_rotatedIndex < 0 || size_t(m_rotatedIndex) >= m_rotationList.size())
        return nullptr;
    return &m_rotationList[size_t(m_rotatedIndex)];
}

CObjectID CCompositePage::GetOwnerID()
{
    const CString *subject = rotatedSubject();
    return subject ? CObjectID(kSubjectObject, *subject) : CObjectID();
}

CString CCompositePage::compositeName()
{
    return GetDocument()->GetCompositePageDescription(m_compositeKey).first;
}

// A context object comes first, as "object: composite". Otherwise a rotated subject is added after
// the name, as "composite - subject", and a plain page has just the name.
CString CCompositePage::GetDescription()
{
    CTheDocument &document = *GetDocument();
    const CString name = compositeName();
    if (m_contextType != 0 && !m_contextId.IsEmpty())
        return document.GetObjectName(CObjectID(DWORD(m_contextType), m_contextId)) + u": " + name;
    if (const CString *subject = rotatedSubject())
        return name + u" - " + document.GetItemDisplayName(*subject);
    return name;
}

void CCompositePage::SelectVariant(INT32 index)
{
    // Whether the page rotates is known only after the layout, so the index is kept for
    // FinishLayout. A later call replaces the one before it.
    if (m_needsLayout) {
        m_pendingIndex = index;
        return;
    }
    // A page without rotation accepts only -1. Choosing the current index again changes nothing
    // and leaves finished states as they are.
    if ((!m_rotation && index != -1) || index == m_rotatedIndex)
        return;
    m_rotatedIndex = index;
    // States that got further than Prepared show the former subject and go back to that step;
    // earlier ones are left alone.
    for (auto &[mode, state] : m_states)
        if (state.buildState > CompositionState::Prepared)
            state.buildState = CompositionState::Prepared;
}

// Objects of another type and subjects outside the rotation list leave the selection as it was.
void CCompositePage::SelectVariantFor(const CObjectID &object)
{
    if (object.type != kSubjectObject)
        return;
    const auto found = std::find(m_rotationList.begin(), m_rotationList.end(), object.id);
    if (found != m_rotationList.end())
        SelectVariant(INT32(found - m_rotationList.begin()));
}

// Emptying the id is enough, as GetDescription needs both type and id. Selecting -1 goes back to
// the page without a rotated subject.
void CCompositePage::ClearContextObject()
{
    m_contextId.Empty();
    SelectVariant(-1);
}

void CCompositePage::SetContextObject(const CObjectID &object)
{
    m_contextType = INT32(object.type);
    m_contextId = object.id;
    // While a layout is due this also replaces an index that was waiting.
    SelectVariant(-1);
}

// The order matters: m_needsLayout must be false before SelectVariant runs, or the index would
// only be stored again. The rotation must be set too, because SelectVariant drops any index but -1
// on a page that does not rotate.
void CCompositePage::FinishLayout(bool rotation)
{
    m_rotation = rotation;
    m_rotatedIndex = -1;
    m_needsLayout = false;
    if (m_pendingIndex != -1) {
        SelectVariant(m_pendingIndex);
        m_pendingIndex = -1;
    }
    m_laidOut = true;
}

// Creates the state on first use and gives it its mode; later calls answer the same state.
CompositionState &CCompositePage::GetModeState(INT32 mode)
{
    const auto [it, made] = m_states.try_emplace(mode);
    if (made)
        it->second.mode = mode;
    return it->second;
}

// Creates a group's arrangement on first use. The page owns it and keeps it for later passes,
// where runLayout cancels it before anything is computed again. All arrangements share one cache.
CCompositePage::ARRANGEMENT *CCompositePage::GetArrangement(INT32 group)
{
    std::unique_ptr<ARRANGEMENT> &arrangement = m_groupArrangements[group];
    if (!arrangement)
        arrangement = std::make_unique<ARRANGEMENT>(&m_arrangementCache, m_solve);
    return arrangement.get();
}
