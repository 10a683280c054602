#pragma once
// The base of the pack pages made for one object (a folder, subject, family, image or order item):
// the queue entry with its pack layout and pack plate, checked once at construction; the page
// picture of each page mode, built once from the layout (and plate) pictures and filled by the
// renderer through the page's field lookups; the preparation of child pages a subclass places on
// the page; the job images the page uses; and the lookups every pack page shares. Subclasses set
// the object texts in their constructors and answer the renderer's holder requests. Main thread only.
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "model/joblist.h"
#include "model/packs/packs.h"
#include "model/packs/queueentry.h"
#include "packs/packpages/packpagefields.h"
#include "render/digests/digestfeed.h"
#include "render/composition/itemproperties.h"
#include "render/pages/page.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class CInfoSource;

// What an unnamed hole asks for: its fill, background choice and the request's flags, and its
// poses, views and template as written (none when the hole lacks the property).
struct HoleAsk {
    INT32 fill = -1; // -1: the hole has no fill
    bool noBackground = false;
    UINT32 flags = 0;
    std::optional<CString> poses, views, item;

    bool operator<(const HoleAsk &other) const
    {
        return std::tie(fill, noBackground, flags, poses, views, item) <
               std::tie(other.fill, other.noBackground, other.flags, other.poses, other.views, other.item);
    }
};

// What one page mode's rendering keeps (or, with idsOnly, a pass that only collects image ids).
struct PageImageState {
    using Pictures = std::map<CString, ComPtr<IImage>, NoCaseLess>;

    INT32 mode = 0;
    bool failed = false;
    bool idsOnly = false;
    ComPtr<IImage> pagePicture;
    ComPtr<IImage> platePicture;
    // By view name, with and without the image's background.
    Pictures objectPicturesWithBackground;
    Pictures objectPicturesWithoutBackground;
    // Every object picture the state built, by image id, view name and background flag. A request
    // puts the maps above back when it ends, but not this one, so a picture is built once per state.
    std::map<std::tuple<CString, CString, bool>, ComPtr<IImage>> builtObjectPictures;
    // For the subclasses' holder requests: holders by key, nested compositions by key, and the
    // templates whose rendering is in progress.
    std::map<CString, ComPtr<IImage>> holders;
    Pictures compositions;
    std::set<CString, NoCaseLess> namesRendering;
    bool plateRendering = false;
    // The pictures unnamed holes were given outside nested rendering, by what they asked: there the
    // page's texts and the state's pictures are the same for every hole, so holes that ask the same
    // are given the same picture.
    std::map<HoleAsk, ComPtr<IImage>> holeAnswers;
};

class CPackPage_ : public CPage {
public:
    // Reads the queue entry of `key` (its error passes on) and the layout and plate it names. A
    // layout or plate the job does not know leaves the page invalid with its problem text. A preview
    // (1) or customer (2) variant the layout lacks becomes 0; for a key the pack-layout set lacks the
    // set's error passes on.
    CPackPage_(CTheDocument *document, const CString &key, int variant);
    ~CPackPage_() override;

    CObjectID GetOwnerID() override { return Owner; }
    // MD5 of the bytes FeedIdentity gives.
    PageDigest GetDigest() final;
    // The bytes the page's identity is the digest of. Equal bytes, equal identity: a run that asks
    // whether it has seen an identity compares these bytes and never digests them.
    virtual void FeedIdentity(DigestFeed &feed) = 0;
    CString GetErrorText() override { return ProblemText; }
    // The page image's number ("%d"), "0" without a document.
    CString GetObjectNumber() override;
    // The page image's name; empty without a document.
    CString GetObjectTag() override;
    // "I%d/C%d/R%d/G%d/B%d/S%d" of the page image, positive values with "+"; empty without a document.
    CString GetColorCorrections() override;
    CString GetDesignKey() override { return LayoutEntry.key; }
    CString GetDesignName() override { return LayoutEntry.description; }
    CString GetPackTextA() override { return LayoutEntry.sizeCode; }
    CString GetPackTextB() override { return LayoutEntry.priceCode; }
    CString GetProductCode() override { return LayoutProductCode; }
    CString GetProductKey() override { return LayoutProductKey; }
    bool IsValid() override { return ProblemText.IsEmpty(); }
    // Inches; the layout picture of the variant in the page's orientation. A page with a problem,
    // or a layout the catalogue lacks, is 0 x 0.
    hvzImage::THvzSize GetPageSize() override;
    // Built on the first request of each mode and kept; null for a page with a problem and, for the
    // page's life, for a mode whose layout picture could not be had.
    ComPtr<IImage> GetComposition(INT32 mode) override;
    // Over the child pages that have preparation, in list order.
    bool NeedsPreparation() override;
    void StartPreparation() override;
    // True when some child page with preparation has fill steps left.
    bool HasPendingFill() override;
    // False as soon as one child page with preparation is not prepared.
    bool IsPrepared() override;
    // One step of the current child page; false once no child page with preparation is left.
    bool FillStep(INT32 *progress) override;
    void FinishPreparation() override;
    // The layout's marks and the child pages' marks, sorted.
    CCutMarks GetCutMarks() override;
    // The picture variant: 0 main, 1 preview, 2 customer.
    INT32 GetPackDesignType() override { return LayoutVariant; }
    // The page's image, the images its layout, preview, customer picture and child pages of kind 1
    // use, and the images its lookups rendered; a page whose identity `visited` holds adds nothing.
    // A page with a problem adds its image and the images its lookups rendered, without asking the
    // template sets; otherwise a job without template sets raises the COM error E_POINTER.
    void CollectUsedImages(ImageKeySet &images, VisitedPages &visited) override;

    // The pages placed on this page; none in the base.
    virtual std::vector<std::shared_ptr<CPage>> GetChildPages() { return {}; }
    virtual CCutMarks GetChildCutMarks() { return {}; }

    // The subclasses answer the renderer's requests; the base answers none.
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        return GetEntryValue(object, field, flags, value, kind);
    }

    // The product, package, order and page-text fields (text requests only): "product:code",
    // "product:name"/"description", "order:..." and "orderitem:..." through the entry's order and
    // order item; without a qualifier and with flag 2 the page texts and the child sources first,
    // then, in a database job, the package, product, order and pre-order names.
    bool GetEntryValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind);
    // The customer fields of the page's owner (every name empty for an owner of type 0 or no id).
    bool GetCustomerValue(const CString &field, VARIANT *value, int kind);
    // "no"/"imageno", "tag"/"imagetag", "filename"/"imagefilename", "pathfilename"/
    // "imagepathfilename" and "corrections"/"imagecorrections" of the page image.
    bool GetImageValue(const CString &field, VARIANT *value, int kind);
    // "layout"/"packlayout": the layout's description; "design"/"packdesign": the plate's.
    bool GetLayoutValue(const CString &field, VARIANT *value, int kind);
    // Pictures only: a name ".\file" is the job's picture of that file in the layout's folder.
    bool GetFileValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind);

    // Owner, layout key, plate key and variant, in the form every pack page's identity starts with.
    void FeedBaseFields(DigestFeed &feed) const;
    // The identity of a page kind: the prefix with its terminating zero byte, the base fields and
    // the texts (each as UTF-16LE followed by ",").
    template <size_t N>
    void FeedIdentityAs(DigestFeed &feed, const char (&prefix)[N],
                        std::initializer_list<std::reference_wrapper<const CString>> texts) const
    {
        feed.Tag(prefix);
        FeedBaseFields(feed);
        FeedPackPageTexts(feed, texts);
    }
    // The entry's owner when it has a type and an id, else the page's object.
    CObjectID OwnerOr(const CObjectID &object) const;
    // The head, a blank and the layout's description; with a plate, " / " and the plate's description.
    CString DescribeAs(const CString &head) const;

    // The state's picture of the page image for the view, made once per view and background flag.
    ComPtr<IImage> GetCachedObjectPicture(PageImageState &state, const CString &viewName, bool withBackground);
    // The state's plate picture when it has one, else the cached object picture with background.
    ComPtr<IImage> GetObjectPictureFor(PageImageState &state, const CString &viewName);
    // The page image in the named view (the page's view when empty; the job's view set by name).
    ComPtr<IImage> GetObjectPicture(INT32 mode, const CString &viewName, bool withBackground);
    // The picture of one job image for the mode, recorded as used even when it has none. Final
    // pictures (mode 2) carry the output mark. With the option to correct hole placement on, the
    // picture's placement is corrected, and a missing picture raises the COM error E_POINTER.
    ComPtr<IImage> RenderObjectImage(INT32 mode, const CString &imageId, const CString &viewDefinition,
                                     const CString &backgroundId);
    ComPtr<IImage> RenderObjectImageAt(const PageImageState &state, const CString &imageId,
                                       const CString &viewDefinition, const CString &backgroundId)
    {
        return RenderObjectImage(state.mode, imageId, viewDefinition, backgroundId);
    }
    void AddObjectID(const CString &id) { ObjectIDs.insert(id); }
    const std::set<CString> &GetObjectIDs() const { return ObjectIDs; }
    // The job's pack catalogue.
    CPacks &GetPacks();

    // The page's problem with its layout or plate: "unknown layout page: KEY", "unknown layout item:
    // KEY"; empty when both are known. An empty layout key is a problem as well.
    static CString CheckLayouts(CTheDocument &document, const CString &layoutKey, const CString &itemKey);

protected:
    // Puts back the page's ImageID, Pose and View and the state's object pictures, plate picture and
    // nesting (the nested flag and the templates in progress) when a picture request ends, also when
    // it raises.
    class PictureRequestScope {
    public:
        PictureRequestScope(CPackPage_ &page, PageImageState &state);
        ~PictureRequestScope();
        PictureRequestScope(const PictureRequestScope &) = delete;
        PictureRequestScope &operator=(const PictureRequestScope &) = delete;

    private:
        CPackPage_ &m_page;
        PageImageState &m_state;
        CString m_imageId, m_pose, m_view;
        PageImageState::Pictures m_objectPictures;
        ComPtr<IImage> m_platePicture;
        bool m_plateRendering;
        std::set<CString, NoCaseLess> m_namesRendering;
    };

    // The pack-plate template `name` (expanded over the page's fields when the pack-plate set lacks
    // it) rendered for the page, nested: in the orientation of the size source (1 x 1 without one),
    // kept in the state's compositions under `storeKey` and noted among the page's templates. Null
    // when the set lacks it or it is being rendered already further up. Flag 0x10 loads full
    // pictures. Inside a picture request: its scope puts the nesting back.
    ComPtr<IImage> RenderPlateTemplate(PageImageState &state, const CString &name, const CString &storeKey,
                                       const ComPtr<IImage> &sizeSource, UINT32 flags);

    // The first view of the hole's "views" for which the job's view sets give a definition: its
    // name and definition; both empty when none does.
    void ChooseView(const ItemProperties &properties, CString &name, CString &definition);

    // Whether the page lies horizontally: only an oriented layout does, when the plate picture, or
    // failing that the page image's picture, is wider than high. Fills the empty slots it uses.
    bool IsHorizontal(INT32 mode, ComPtr<IImage> &platePicture, ComPtr<IImage> &objectPicture);
    // The prepared plate picture (none without a plate), turned to the page image when the plate is
    // oriented; fills the empty object-picture slot it needs.
    ComPtr<IImage> GetPlatePicture(INT32 mode, ComPtr<IImage> &objectPicture);
    // The filled page picture of the state; see GetComposition.
    ComPtr<IImage> BuildPageImage(PageImageState &state);
    // The page's picture of the layout variant, in the orientation, prepared for filling.
    ComPtr<IImage> LayoutPicture(bool horizontal, bool load);

    CString ProblemText;
    size_t NextChild = 0;
    CString LayoutKey;
    CString ItemKey;
    CQueueEntry Entry;
    INT32 LayoutVariant = 0;
    CObjectID Owner;
    CString LayoutProductCode;
    CString LayoutProductKey;
    CPacks::LAYOUT LayoutEntry;
    CPacks::PLATE PlateEntry;
    // Set by the subclasses' constructors.
    CString Pose, View, ImageID, BackgroundID, HomeFolderID, FamilyID;
    // Pose texts by object kind (1 folder, 2 subject, 4 family), filled by the pages on first use.
    std::map<INT32, std::set<CString, PoseKeyLess>> PosesByType;
    // The page texts the lookups answer.
    std::map<CString, CString, NoCaseLess> EntryObjects;
    CDetailsFields DetailFields;
    CDetailsValues DetailValues;
    bool Unanswered = false;
    // The state being rendered; the subclasses' lookups read it during a rendering pass.
    PageImageState *CurrentImage = nullptr;
    // Pack-plate templates the subclasses drew inside the page's holes.
    std::set<CString> ObjectIDs;

private:
    // Whether the display picture, built already, has noted every image an ids-only pass would: it
    // was filled from the one picture of a layout without orientations, preview or customer picture,
    // and filling notes all that the ids-only pass notes.
    bool layoutImagesNoted();
    // The ids-only pass over the layout's preview, customer and main pictures, in the orientation of
    // the page image (or of the plate when the page has one).
    void noteLayoutImages();
    // The source of the prefix, made on first use; null when the entry has no key for it.
    CInfoSource *orderSource();
    CInfoSource *orderItemSource();
    bool getDatabaseValue(const CString &field, CString &text);

    std::unique_ptr<CInfoSource> m_orderSource;
    std::unique_ptr<CInfoSource> m_orderItemSource;
    std::map<INT32, std::unique_ptr<PageImageState>> m_pageImages;
};
