// CCompositePage: the subjects' holder items with their identities, the subjects' copies of the
// block designs, the reduced pictures of the progressive fill and the placement of a subject's
// picture at its relative height.
#include "composite/compositepage.h"

#include "composite/compositepageparts.h"
#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/text/md5.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holes.h"
#include "platform/com/comerror.h"
#include "render/composition/compositionfill.h"
#include "render/digests/detaildigest.h"
#include "render/devices/componentcalls.h"
#include "render/composition/parsedparts.h"
#include "render/digests/digestfeed.h"
#include "render/infosources/iteminfosource.h"
#include "render/pages/picturekinds.h"
#include "render/devices/renderitems.h"

#include <algorithm>
#include <cstring>
#include <string>

using rendercalls::ForEachParsedPart;
using rendercalls::GetTextProperty;
using rendercalls::QueryOptional;
using rendercalls::QueryRequired;
using rendercalls::Required;

namespace {

constexpr int kNoBlockDesignLine = 2599;
constexpr int kNoMainBlockDesignLine = 2610;
constexpr int kNoBitmapLine = 2266;
constexpr LONG kReducedBits = 24;
// The fill mode the component starts from, set on new holders and trimmed pictures.
constexpr LONG kDefaultFillMode = 0;
const char kDraftTag[] = "image/draft/";

using Identity = std::array<uint8_t, kImageIdentityBytes>;

void feedChar(DigestFeed &feed, char c)
{
    feed.Bytes(&c, 1);
}

// Flushes first, as bytes still waiting in the feed would otherwise miss the digest. The context
// is used up afterwards; a new identity needs a new MD5Init.
Identity finish(DigestFeed &feed, MD5_CTX &context)
{
    feed.FlushInto(&context);
    Identity digest;
    MD5Final(&context, digest.data());
    return digest;
}

void setIdentity(const ComPtr<IUnknown> &object, const Identity &identity)
{
    ComCheck(QueryRequired<IImageIdentity>(object)->SetIdentity(identity.data()));
}

// Adds the bytes `feedBytes` gives to `feed`; with a store, read once and kept there where `kept`
// says. The bytes of one identity are collected in one feed: an MD5 update per object costs more
// than the copy.
template <class Kept, class FeedBytes>
void feedKept(DigestFeed &feed, std::string *store, Kept *kept, FeedBytes feedBytes)
{
    if (!store)
        return feedBytes(feed);
    // A read that fails keeps nothing: the next one reads again.
    if (!kept->size) {
        DigestFeed bytes;
        feedBytes(bytes);
        // Keeps a position and not a pointer, because a later append may move the string's memory.
        // With 100 bytes in the store, a 40 byte read is kept at 100 and the next one at 140. The
        // size is set last, as it marks the entry as kept; being optional, it also marks a read
        // that gave no bytes.
        kept->at = store->size();
        store->append(reinterpret_cast<const char *>(bytes.Data()), bytes.Size());
        kept->size = bytes.Size();
    }
    feed.Bytes(store->data() + kept->at, *kept->size);
}

ComPtr<IHoleItem> newHoleItem()
{
    ComPtr<IUnknown> object;
    ComCheck(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                              reinterpret_cast<void **>(object.put())));
    ComCheck(OleRun(object.get()));
    ComPtr<IHoleItem> holder;
    const HRESULT hr = object.query(holder);
    if (hr != E_NOINTERFACE)
        ComCheck(hr);
    return holder;
}

ComPtr<IUnknown> unknownOf(const ComPtr<IHoleItem> &holder)
{
    return QueryRequired<IUnknown>(holder);
}

// The holder digest tail: the name, the subject, the pair, the page's settings and the picture.
void feedHolderTail(CCompositePage &page, MD5_CTX &context, DigestFeed &feed, const std::string &name,
                    const CString &subjectId, const CCompositePage::PoseViewPair &pair)
{
    feed.Bytes(name.data(), name.size());
    feedChar(feed, '/');
    feed.Text(subjectId);
    feedChar(feed, '/');
    feed.Text(pair.first);
    feedChar(feed, ',');
    feed.Text(pair.second);
    feedChar(feed, '/');
    // HashPageState writes straight to the context, so the waiting bytes must go in first or they
    // would land after the page state.
    feed.FlushInto(&context);
    page.HashPageState(&context);
    CTheDocument &document = *page.GetDocument();
    CString image;
    // The image for the pair's pose comes first, then the one asked for without a pose. With
    // neither, a zero is fed in place of the content.
    if (!pair.first.IsEmpty())
        image = document.GetItemImageForPose(subjectId, pair.first);
    if (image.IsEmpty())
        image = document.GetItemImage(subjectId);
    if (image.IsEmpty())
        feed.Int32(0);
    else {
        feed.FlushInto(&context);
        page.HashImageContent(&context, image);
    }
}

} // namespace

// Climbs from the part to the top of its parse tree, noting at each level the position in the
// parent's list. True means that ItemAtPath can follow the path from design; after false the path
// must not be used. An item placed third in the first group of the design gives 2, then 0, and
// after the reversal 0, 2.
bool PartPath(const ComPtr<IImageParseItem> &part, IUnknown *design, std::vector<LONG> &path)
{
    path.clear();
    for (ComPtr<IImageParseItem> at = part;;) {
        ComPtr<IImageParseItem> up;
        ComCheck(at->GetParent(up.put()));
        ComPtr<IImage> child, above;
        ComCheck(at->GetImage(child.put()));
        if (!up) {
            std::reverse(path.begin(), path.end());
            // COM promises one pointer per object only for IUnknown, so identity is compared on
            // that interface and not on IImage pointers.
            return QueryRequired<IUnknown>(child).get() == design;
        }
        ComCheck(up->GetImage(above.put()));
        const ComPtr<IImageItems> list = QueryOptional<IImageItems>(above);
        const ComPtr<IUnknown> wanted = QueryRequired<IUnknown>(child);
        LONG count = 0, position = 0;
        if (list)
            ComCheck(list->GetCount(&count));
        for (; position < count; ++position) {
            ComPtr<IImage> listed;
            ComCheck(list->Item(Variant(int32_t(position)), listed.put()));
            if (QueryRequired<IUnknown>(listed).get() == wanted.get())
                break;
        }
        if (position == count)
            return false;
        path.push_back(position);
        at = up;
    }
}

// The container comes back as the list that directly holds the item. For the path 0, 2 the
// design's first item becomes the container and its third item the result. An empty path gives a
// null item and the design's own list.
ComPtr<IImage> ItemAtPath(IImage *design, const std::vector<LONG> &path, ComPtr<IImageItems> &container)
{
    container = QueryRequired<IImageItems>(ComPtr<IImage>(design));
    ComPtr<IImage> item;
    for (size_t step = 0; step < path.size(); ++step) {
        ComCheck(container->Item(Variant(int32_t(path[step])), item.put()));
        if (step + 1 < path.size())
            container = QueryRequired<IImageItems>(item);
    }
    return item;
}

CString CCompositePage::MakeBitmapHolderName(const CString &pose, const CString &view)
{
    return CString(QStringLiteral("bitmap(%1,%2)").arg(pose.qstring(), view.qstring()));
}

// Makes a holder for each pair, with an identity but no picture yet; GetSubjectHolders and
// FillSubjectHolders supply the pictures later.
CCompositePage::HolderMap CCompositePage::CreatePartHolders(const CString &subjectId, const char *part,
                                                            const PoseViewSet &keys)
{
    HolderMap holders;
    const PageDigest pageDigest = GetDigest();
    std::string *const store = m_buildMemo ? &m_buildMemo->bytes : nullptr;
    for (const PoseViewPair &key : keys) {
        ComPtr<IHoleItem> holder = newHoleItem();
        MD5_CTX context;
        MD5Init(&context);
        DigestFeed feed;
        feed.Bytes(pageDigest.data(), pageDigest.size());
        feedSubjectDetails(feed, subjectId);
        for (const CString &folder : GetDocument()->GetItemFolderIds(subjectId))
            feedKept(feed, store, m_buildMemo ? &m_buildMemo->folders[folder] : nullptr, [&](DigestFeed &bytes) {
                bytes.Text(folder);
                FeedFolderDetails(bytes, *GetDocument(), folder);
            });
        feedHolderTail(*this, context, feed, std::string(part) + "-holder", subjectId, key);
        setIdentity(unknownOf(holder), finish(feed, context));
        ComCheck(QueryRequired<IImage>(holder)->SetFillMode(kDefaultFillMode));
        holders[key] = holder;
    }
    return holders;
}

// Collects the holes of a design in parse order and tells whether their paths can be replayed on a
// clone. A false answer still leaves a full list of holders, whose paths must then be ignored.
bool CCompositePage::blockHolders(IImage *design, std::vector<BlockHolder> &holders)
{
    bool samePlaces = true;
    const ComPtr<IUnknown> root = QueryRequired<IUnknown>(ComPtr<IImage>(design));
    const ComPtr<IImageRender> parts = CreateImageRenderItem(design, kWholeDesign);
    ForEachParsedPart(*parts, [&](const ComPtr<IImageParseItem> &part, const ComPtr<IImageParseItem> &parent,
                                  const ComPtr<IImage> &item) {
        ComPtr<IImage> parentItem;
        ComCheck(parent->GetImage(parentItem.put()));
        const ComPtr<IImageItems> container = QueryOptional<IImageItems>(parentItem);
        // Filled, a labeled item or page area may show a composition whose holders a copy's parse lists.
        if (QueryOptional<ILabeledImageItem>(item) || QueryOptional<IPageAreaItem>(item))
            samePlaces = false;
        // The container is needed because FillBlockDesign may replace the hole in that list; a
        // hole with no list around it is passed over.
        if (!container || QueryOptional<ILabeledImageItem>(item) || !QueryOptional<IHoleItem>(item))
            return;
        BlockHolder holder{container, item, {}, {}, {}};
        CString text;
        // Poses and views are optional, and an absent text differs from an empty one: an empty
        // text that is present still replaces the default in FillBlockDesign.
        if (GetTextProperty(*item, u"poses", text))
            holder.poses = text;
        if (GetTextProperty(*item, u"views", text))
            holder.views = text;
        if (samePlaces)
            samePlaces = PartPath(part, root.get(), holder.path);
        holders.push_back(std::move(holder));
    });
    return samePlaces;
}

const std::vector<CCompositePage::BlockHolder> *CCompositePage::keptBlockHolders(IImage *design)
{
    if (!m_buildMemo)
        return nullptr;
    // Also remembers failure: a design whose places cannot be reused keeps an empty entry, so it
    // is not parsed again through the memo and callers get null each time.
    auto [kept, isNew] = m_buildMemo->holders.try_emplace(design);
    if (isNew) {
        std::vector<BlockHolder> holders;
        if (blockHolders(design, holders))
            kept->second = std::move(holders);
    }
    return kept->second ? &*kept->second : nullptr;
}

// Turns the clone in design into the subject's own block: ordinary items are filled first, then
// each hole gets an identity and is pointed at the shared holder for its pair. The block argument
// is the design the clone was made from and serves for finding the holes. New pairs are added to
// holders, so the caller must bind pictures after this call.
void CCompositePage::FillBlockDesign(const CString &subjectId, const char *part, bool final, IImage *block,
                                     IImage *design, HolderMap &holders, const PoseViewPair &defaults)
{
    {
        CPageItemInfoSource source(this, subjectId);
        // The holders get the shared holders below: filling their pictures here would be lost. The
        // copy is this subject's own, just made.
        RenderComposition(design, &source, final, kFillSkipHolders | kFillOwnCopy);
    }
    std::vector<BlockHolder> found;
    const std::vector<BlockHolder> *kept = keptBlockHolders(block);
    if (kept) {
        // The copy's holders at the positions of the design's.
        for (const BlockHolder &holder : *kept) {
            ComPtr<IImageItems> container;
            const ComPtr<IImage> item = ItemAtPath(design, holder.path, container);
            found.push_back({container, item, {}, holder.poses, holder.views});
        }
    } else {
        blockHolders(design, found);
    }
    const PageDigest pageDigest = GetDigest();
    for (const BlockHolder &holder : found) {
        // Each text replaces its own half alone: with defaults a,b and a hole that names just the
        // view c, the pair is a,c.
        PoseViewPair pair = defaults;
        if (holder.poses)
            pair.first = *holder.poses;
        if (holder.views)
            pair.second = *holder.views;
        // Kept holders are the copy's own items, reached through its own containers: they take their
        // identity and picture where they are. Others are found by parsing the filled copy, which may
        // reach into what a filled item shows: those are replaced by copies of their own.
        const ComPtr<IImage> copy =
            kept ? holder.item : SetImageItemValues(holder.container.get(), holder.item.get(), false);
        const ComPtr<IHoleItem> hole = QueryRequired<IHoleItem>(copy);

        MD5_CTX context;
        MD5Init(&context);
        DigestFeed feed;
        feed.Bytes(pageDigest.data(), pageDigest.size());
        feed.Text(subjectId);
        feedChar(feed, '/');
        feed.Bytes(part, std::strlen(part));
        feedChar(feed, '/');
        feed.FlushInto(&context);
        HashPageState(&context);
        setIdentity(QueryRequired<IUnknown>(copy), finish(feed, context));

        // A pair that CreatePartHolders did not make gets its holder here; a second hole with the
        // same pair finds it and shares it.
        ComPtr<IHoleItem> &shared = holders[pair];
        if (!shared) {
            shared = newHoleItem();
            const ComPtr<IImage> image = QueryRequired<IImage>(shared);
            identifyHolder(image.get(), "bitmap-holder", pair);
            ComCheck(image->SetFillMode(kDefaultFillMode));
        }
        // The hole shows the shared holder and not a picture of its own, so one picture set on
        // that holder later appears in all holes of the pair.
        ComCheck(hole->SetPicture(QueryRequired<IImage>(shared).get()));
    }
}

void CCompositePage::identifyHolder(IImage *holder, const char *name, const PoseViewPair &pair,
                                    const std::vector<CString> &detailsOf, INT32 area)
{
    const PageDigest pageDigest = GetDigest();
    MD5_CTX context;
    MD5Init(&context);
    DigestFeed feed;
    feed.Bytes(pageDigest.data(), pageDigest.size());
    for (const CString &subject : detailsOf)
        feedSubjectDetails(feed, subject);
    feedHolderTail(*this, context, feed, name, CString(), pair);
    // The number is fed only above zero, so zero and negative areas give the same identity.
    if (area > 0)
        feed.Int32(area);
    setIdentity(QueryRequired<IUnknown>(ComPtr<IImage>(holder)), finish(feed, context));
}

void CCompositePage::feedSubjectDetails(DigestFeed &feed, const CString &subjectId)
{
    // Kept per subject for the build, since each part holder of the subject feeds the same details
    // again.
    feedKept(feed, m_buildMemo ? &m_buildMemo->bytes : nullptr,
             m_buildMemo ? &m_buildMemo->subjects[subjectId].details : nullptr,
             [&](DigestFeed &bytes) { FeedSubjectDetails(bytes, *GetDocument(), subjectId); });
}

// Builds the subject's record on the first request and returns it afterwards; the pair counts only
// in that first call, as a known record is returned whatever pair is asked for. The order matters:
// part holders, then block clones, which may add holders, then the bindings, and last the
// insertion into the state.
CCompositePage::SubjectHolders &CCompositePage::GetSubjectHolders(CompositionState &state, const CString &subjectId,
                                                                  const PoseViewPair &pair)
{
    // One search for both the look-up and the insertion below.
    const IdKey key(subjectId);
    const auto known = state.subjectHolders.lower_bound(key);
    if (known != state.subjectHolders.end() && !state.subjectHolders.key_comp()(key, known->first))
        return known->second;
    const INT32 mode = state.mode;
    const bool print = mode == kPrintMode;
    SubjectHolders record;
    record.area = CreatePartHolders(subjectId, "bitmap-area", state.areaPairs);
    record.main = CreatePartHolders(subjectId, "main-bitmap", state.mainPairs);
    record.page = CreatePartHolders(subjectId, "page-bitmap", state.pagePairs);
    const ComPtr<IImage> block = GetBlockDesign(print);
    if (!block)
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoBlockDesignLine);
    // The design from GetBlockDesign is cached and shared by the subjects, so filling works on a
    // clone.
    ComCheck(block->Clone(record.block.put()));
    const PoseViewPair imagePair(m_imagePose, m_imageView);
    const PoseViewPair mainPair(m_mainPose, m_mainView);
    // An entirely empty pair means the page's image pose and view; one with a single half set is
    // used as it stands.
    const PoseViewPair defaults = pair.first.IsEmpty() && pair.second.IsEmpty() ? imagePair : pair;
    FillBlockDesign(subjectId, "area-block", print, block.get(), record.block.get(), record.area, defaults);
    if (m_mainBlock) {
        const ComPtr<IImage> main = GetMainBlockDesign(print);
        if (!main)
            throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoMainBlockDesignLine);
        ComCheck(main->Clone(record.mainBlock.put()));
        FillBlockDesign(subjectId, "main-block", print, main.get(), record.mainBlock.get(), record.main, mainPair);
    }
    // An empty key stands for the defaults in their order; a key with either half set is the sole
    // candidate. For an empty key the main block thus offers the main pair, then the image pair.
    const auto pairsFor = [](const PoseViewPair &key, std::vector<PoseViewPair> defaults) {
        return key.first.IsEmpty() && key.second.IsEmpty() ? defaults : std::vector<PoseViewPair>{key};
    };
    const auto bind = [&](const HolderMap &holders, const std::vector<PoseViewPair> &defaultPairs) {
        for (const auto &[key, holder] : holders) {
            const SubjectImage image = SelectSubjectImage(subjectId, pairsFor(key, defaultPairs));
            AddUsedImage(image.imageKey);
            SetImageFromHolder(QueryRequired<IImage>(holder).get(), mode, {image.imageKey, image.view},
                               INT32(m_noImageBackground));
        }
    };
    // The record is kept only whole: a binding that fails disconnects those made before it, which
    // nothing would release otherwise.
    try {
        bind(record.page, {imagePair});
        if (m_mainBlock)
            bind(record.main, {mainPair, imagePair});
        // On screen the area holders stay without pictures here and FillSubjectHolders loads them
        // step by step; in print mode they are bound at once, together with their placement.
        if (print) {
            for (const auto &[key, holder] : record.area) {
                const SubjectImage image = SelectSubjectImage(subjectId, pairsFor(key, {imagePair}));
                AddUsedImage(image.imageKey);
                const PicturePlacement placement =
                    m_relativeHeights ? GetSubjectPlacement(image.imageKey, {image.pose, image.viewCode})
                                      : PlacementOf(GetDocument()->GetImageCropScale(image.imageKey, image.view));
                SetImageFromHolderWithCrop(QueryRequired<IImage>(holder).get(), mode, {image.imageKey, image.view},
                                           placement, INT32(m_noImageBackground));
            }
        }
    } catch (...) {
        releaseHolderEvents(record);
        throw;
    }
    return state.subjectHolders.emplace_hint(known, key, std::move(record))->second;
}

void CCompositePage::releaseHolderEvents(const SubjectHolders &record)
{
    for (const HolderMap *holders : {&record.page, &record.main, &record.area})
        for (const auto &[key, holder] : *holders)
            ReleaseImageEvents(QueryRequired<IImage>(holder).get());
}

ComPtr<IImage> CCompositePage::LoadSubjectPicture(const CString &imageKey, const PicturePlacement &placement,
                                                  bool reduced, INT32 budget)
{
    CTheDocument &document = *GetDocument();
    ComPtr<IBitmap> picture = document.GetImagePicture(imageKey, reduced ? kDisplayPicture : kDraftPicture);
    if (!picture)
        return nullptr;
    // Minus one means no reduction. Otherwise ReduceToPixels changes the bitmap it is called on,
    // so it gets a copy and the document's picture stays whole.
    if (budget != -1) {
        ComPtr<IBitmap> copy;
        try {
            copy = CreateBitmapObject();
        } catch (const _com_error &) {
            // Every way of failing to make the copy is the page's interface failure below.
        }
        if (!copy)
            throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", kCompositeSource, kNoBitmapLine);
        ComCheck(copy->CopyFrom(picture.get()));
        ComCheck(copy->ReduceToPixels(budget, kReducedBits));
        picture = copy;
    }
    const ComPtr<IBitmap> mask = document.GetImageMaskPicture(imageKey, 0);
    const ComPtr<IBitmap> background =
        m_noImageBackground ? ComPtr<IBitmap>() : ComPtr<IBitmap>(document.GetImageBackgroundImage(imageKey));
    const ComPtr<IImage> holder = CreateImageHolderItem(picture.get(), mask.get(), background.get(), placement);
    const Variant type{int32_t(document.GetImageType(imageKey))};
    ComCheck(Required(holder).SetProperty(u"_Ostrel_IcmTransform", &type));
    DigestFeed feed;
    // The feed holds its bytes until finish flushes them, so it can be filled before MD5Init. The
    // reduced flag and the budget go in, so that the same image at two sizes gets two identities.
    feed.Tag(kDraftTag);
    feed.Text(imageKey);
    feed.Int32(reduced ? 1 : 0);
    feed.Int32(budget);
    MD5_CTX context;
    MD5Init(&context);
    setIdentity(QueryRequired<IUnknown>(holder), finish(feed, context));
    return holder;
}

PicturePlacement CCompositePage::GetSubjectPlacement(const CString &imageKey, const PoseViewPair &pair)
{
    // For each pair the image chosen for every featured subject is listed once and reused, because
    // relative height needs the whole row of subjects and not just this one. The list reflects
    // m_featured and the image pose and view as they were on the first call, so it must be dropped
    // when they change.
    auto [entry, made] = m_placementImages.try_emplace(pair);
    if (made)
        for (const CString &subject : m_featured)
            entry->second.emplace_back(subject,
                                       SelectSubjectImage(subject, {pair, {m_imagePose, m_imageView}}).imageKey);
    return PlacementOf(GetDocument()->GetHeightScaledCrop(m_headPosition, m_feetPosition, entry->second, imageKey));
}

// Loads the missing area pictures of one subject in the screen state and tells whether a holder
// was handled. If all of them already show a picture or have no existing image the answer is
// false, and FillStep goes on to the next subject.
bool CCompositePage::FillSubjectHolders(const CString &subjectId, INT32 budget)
{
    CompositionState &state = GetModeState(kScreenMode);
    SubjectHolders &holders = GetSubjectHolders(state, subjectId, {});
    CTheDocument &document = *GetDocument();
    bool filled = false;
    for (const auto &[key, holder] : holders.area) {
        ComPtr<IImage> shown;
        ComCheck(holder->GetPicture(shown.put()));
        if (shown)
            continue;
        const SubjectImage image = SelectSubjectImage(subjectId, {key});
        if (!document.ImageExists(image.imageKey))
            continue;
        const CImageCropScale crop = document.GetImageCropScale(image.imageKey, image.viewCode);
        const PicturePlacement placement = m_relativeHeights
                                               ? GetSubjectPlacement(image.imageKey, {image.pose, image.viewCode})
                                               : PlacementOf(document.GetImageCropScale(image.imageKey, image.view));
        const ComPtr<IImage> picture = LoadSubjectPicture(image.imageKey, placement, true, budget);
        // A picture that cannot be loaded shows nothing; only a loaded one is trimmed.
        if (picture && PlacementOf(crop).trimOn)
            ComCheck(picture->SetFillMode(kDefaultFillMode));
        ComCheck(holder->SetPicture(picture.get()));
        filled = true;
    }
    return filled;
}

// Does one step per call and returns false when nothing is left. m_nextFill is -1 before the
// start, then the index of the next subject, and equals the count at the end. With three subjects,
// the second already filled, the calls report 0, 1 and 3, and the fourth returns false.
bool CCompositePage::FillStep(INT32 *progress)
{
    const INT32 n = INT32(m_featured.size());
    if (n == 0 || m_nextFill == n)
        return false;
    if (m_nextFill == -1) {
        if (progress)
            *progress = 0;
        m_nextFill = 0;
        return true;
    }
    for (; m_nextFill < n; ++m_nextFill) {
        try {
            if (FillSubjectHolders(m_featured[size_t(m_nextFill)], m_pictureBudget))
                break;
        } catch (...) {
            // A subject that cannot be filled is passed over; the renderer asks for its pictures
            // when it draws them.
        }
    }
    if (m_nextFill == n)
        return false;
    // The break leaves the index on the subject just filled; moving on makes the next call start
    // after it, and the number reported is the count of subjects passed.
    ++m_nextFill;
    if (progress)
        *progress = m_nextFill;
    return true;
}

void CCompositePage::ReleaseSubjectHolders(CompositionState &state)
{
    // Events are released while the record still holds the holders; after the clear there would be
    // nothing left here to release them through.
    for (const auto &[subject, record] : state.subjectHolders)
        releaseHolderEvents(record);
    state.subjectHolders.clear();
}
