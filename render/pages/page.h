#pragma once
// The page base: every printable or displayable page of a job (composite, group, image, pack,
// collage, sheet, download and cutter-header pages) derives from CPage. A page answers field requests
// from its own data first and then from its child info sources in the order they were added, and
// gives the outputs, the print page cache and the renderer what they ask of a page through its
// virtual operations, whose defaults describe a page without that feature. Page modes: 0 display,
// 1 preview picture, 2 final picture (printed and written into print-job files). Main thread only.
#include "document/subjects/infosource.h"
#include "foundation/text/md5.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/records.h"
#include "model/cutmarks.h"
#include "model/objectid.h"
#include "platform/storage/storageinterfaces.h"
#include "render/composition/imageholderitem.h"
#include "platform/com/unknown.h"

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CDesigns;
class CDetailsFields;
class CDetailsValues;
class RenderDevice;

// The 16-byte MD5 identity of a page; all zero means that the page has none.
using PageDigest = std::array<uint8_t, 16>;
// Image keys in the order of object ids.
using ImageKeySet = std::set<CString, IdLess>;
// A job image and the name of one of its views (empty: the image's own placement).
using ImageView = std::pair<CString, CString>;
// Image key, then view, each in the order of object ids.
struct ImageViewLess {
    bool operator()(const ImageView &a, const ImageView &b) const
    {
        const IdLess less;
        if (less(a.first, b.first) || less(b.first, a.first))
            return less(a.first, b.first);
        return less(a.second, b.second);
    }
};

struct IHoleItem;
struct IImageAccessEvents;

// A holder item bound to a job image: the page fills it when the image component asks.
struct HolderBinding {
    INT32 mode = 0;
    CString imageKey; // empty: no picture
    PicturePlacement placement;
    // 0 picture, mask and background; 1 picture and mask; 2 or more the picture only.
    INT32 level = 0;
    DWORD cookie = 0;
    // Held so that no later object can take its address while it is bound.
    ComPtr<IUnknown> holder;
    // The user chose to go on without the picture for the final draw in progress.
    bool ignored = false;
};

class CPage : public CInfoPage {
public:
    // Pages that contain other pages collect their images once each; pages with an identity of
    // their own also note the bytes their identity digest is taken over (equal bytes, equal
    // identity), so that a run collects the images of one identity once without digesting it.
    struct VisitedPages : std::set<const CPage *> {
        std::set<std::string, std::less<>> identities;
    };
    class FinalImages;
    class FinalImageModeScope;
    class XImageAccessEventsSink;

    explicit CPage(CTheDocument *document);
    ~CPage() override;
    CPage(const CPage &) = delete;
    CPage &operator=(const CPage &) = delete;

    // The page's own GetValue first (without the item properties), then each child's GetItemValue.
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    // Each child in turn; the first that answers.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    // The first page a child gives.
    CInfoPage *GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *properties) override;

    // The identity of the page's defining content, the key of the print page cache.
    virtual PageDigest GetDigest() { return {}; }
    // 1 collage, 2 composite, 3 group.
    virtual std::set<INT32> GetPageTypes() { return {}; }
    // The object the page is made for, and its main object.
    virtual CObjectID GetOwnerID() { return {}; }
    virtual CObjectID GetObjectID() { return {}; }
    // The texts of lists, the print progress, the backprint and file names.
    virtual CString GetDescription() { return {}; }
    virtual CString GetErrorText() { return {}; }
    virtual CString GetObjectNumber() { return {}; }
    virtual CString GetObjectTag() { return {}; }
    virtual CString GetUniqueName() { return {}; }
    virtual CString GetColorCorrections() { return {}; }
    virtual CString GetDesignKey() { return {}; }
    virtual CString GetDesignName() { return {}; }
    virtual CString GetPackTextA() { return {}; }
    virtual CString GetPackTextB() { return {}; }
    virtual CString GetProductCode() { return {}; }
    virtual CString GetProductKey() { return {}; }
    // The printed description is followed by the owner's name in brackets.
    virtual bool ShowsOwner() { return false; }
    virtual bool HasSelectedVariant() { return false; }
    virtual bool IsCacheable() { return false; }
    // Variants: rotated subjects of a composite, sheets of a sheet page; index -1 none.
    virtual INT32 GetVariantCount() { return 1; }
    virtual INT32 GetVariantIndex() { return 0; }
    virtual void SelectVariant(INT32 index) { (void)index; }
    virtual void SelectVariantFor(const CObjectID &object) { (void)object; }
    // The object the page is printed for.
    virtual void ClearContextObject() {}
    virtual void SetContextObject(const CObjectID &object) { (void)object; }
    virtual INT32 GetRepeatCount() { return 1; }
    virtual bool IsValid() { return true; }
    virtual hvzImage::THvzSize GetPageSize() = 0;
    // The page's picture for a mode; null when it has none.
    ComPtr<IImage> GetComposition(INT32 mode) override = 0;
    // The background-preparation protocol of pages built on workers.
    virtual bool NeedsPreparation() { return false; }
    virtual void StartPreparation() {}
    virtual bool HasPendingFill() { return false; }
    virtual bool IsPrepared() { return false; }
    // The next fill step; false when there is none. progress may be null.
    virtual bool FillStep(INT32 *progress)
    {
        (void)progress;
        return false;
    }
    virtual void FinishPreparation() {}
    virtual CCutMarks GetCutMarks() { return {}; }
    virtual bool GetPrintJobFlag() { return false; }
    // Pack pages: 0 pack layout, 1 pack plate, 2 sized pack plate.
    virtual INT32 GetPackDesignType() { return 0; }
    // Draws the composition of the mode into the frame on white, colour-managed from the image
    // source space of the page's document. A failing draw raises its COM error; the subject number
    // is for the page kinds.
    virtual void DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record,
                                const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, INT32 flags,
                                INT32 subjectNumber);
    // The images the page's info sources turned into pictures.
    virtual ImageKeySet GetInfoSourceImages() { return m_usedImages; }
    // Every job image the page shows.
    virtual ImageKeySet GetUsedImages();
    virtual void CollectUsedImages(ImageKeySet &images, VisitedPages &visited);
    virtual void AddInfoSource(std::shared_ptr<CInfoSource> source);
    // The template sets of the page's job; null when it has none.
    virtual CDesigns *GetDesigns();

    // Records an image for which one of the page's info sources built a picture value.
    void AddUsedImage(const CString &imageKey) { m_usedImages.insert(imageKey); }

    // Digest helpers of the page kinds: texts as UTF-16LE, "," and ";" as single bytes.
    // Each field's name, ",", its value as text, ";".
    static void HashDetailValues(MD5_CTX *md5, const CDetailsFields &fields, const CDetailsValues &values);
    // The folder's name, "," and its detail values; four zero bytes for a folder the job lacks.
    void HashFolderDetails(MD5_CTX *md5, const CString &folderId);
    // The subject's detail values; four zero bytes for a subject the job lacks.
    void CollectDetails(MD5_CTX *md5, const CString &subjectId);
    // What decides the look of an image's picture: adjustments, rotation, crop, corrections, chroma
    // key and detail values; four zero bytes for an image the job lacks.
    void HashImageContent(MD5_CTX *md5, const CString &imageKey);

    // The final images of the document, made when it has none.
    static std::shared_ptr<FinalImages> GetFinalImages(CTheDocument *document);
    // The count of the document's final-image modes, then each owner type and mode in type order.
    void HashPageState(MD5_CTX *md5);
    // The image holder of a job image for a page mode with its placement, mask, background (the
    // image's own when the name is empty, none for "-", else the named one) and colour-space type;
    // in mode 2 taken from and kept in the final cache, with the properties of print-job files and
    // the picture written into the reference storage. Null when the image or its picture is missing.
    // An empty key gives the named background's holder. `load` lets mode 0 read the file.
    ComPtr<IImage> RenderImage(const ImageView &image, const CString &background, INT32 mode, bool load);
    // The image holder of a named background picture; null when it has none.
    ComPtr<IImage> RenderBackground(const CString &background, INT32 mode);
    // The picture of an image for final output: the working picture in draft mode, else the full
    // picture, the user asked to abort, retry or ignore when its file cannot be found or opened.
    // Null when the image is missing or ignored.
    ComPtr<IBitmap> GetImageForName(const CString &imageKey);
    // Where final pictures go while a print-job file is written; null stops that.
    void SetReferenceStorage(IStorage *storage);

    // Binds a holder item to an image with the image's own placement in the view; an empty key
    // empties the holder item and binds nothing.
    void SetImageFromHolder(IImage *holder, INT32 mode, const ImageView &image, INT32 level);
    // Binds a holder item with a given placement and connects the page's access-event sink to it.
    // A holder item already bound raises E_UNEXPECTED.
    void SetImageFromHolderWithCrop(IImage *holder, INT32 mode, const ImageView &image,
                                    const PicturePlacement &placement, INT32 level);
    // Disconnects and forgets a binding; anything else is left alone.
    void ReleaseImageEvents(IImage *holder);
    // Fills the holder item's image holder (made once, then reused with its identity) with the
    // image's picture, placement, trim, mask and background as the level allows.
    void LoadHolderPicture(IHoleItem *holder, const CString &imageKey, const PicturePlacement &placement, INT32 mode,
                           INT32 level);
    // Empties the holder item's image holder, which keeps its identity and placement.
    void UnloadHolderPicture(IHoleItem *holder);
    // The page's access-event sink, as the holder items it binds are connected to.
    IImageAccessEvents *GetImageAccessEvents();

private:
    friend class XImageAccessEventsSink;

    // The document's codes for an image file that cannot be found or opened.
    static constexpr HRESULT kImageFileNotFound = HRESULT(0x80040202u);
    static constexpr HRESULT kImageFileUnreadable = HRESULT(0x80040203u);
    // Asks whether to abort, retry or ignore an image file that cannot be found or opened (by the
    // code); the answer's id.
    static int askAboutImageFile(HRESULT code, const CString &path);

    // The reference a print-job file names an image by: the full path its record refers to, when
    // the record holds one; else empty.
    static CString imageReference(CTheDocument &document, const CString &imageKey);
    // Disconnects the holder items still bound, so that none reaches a page that is gone.
    void unadviseHolders();
    // The full background picture of an image as a final load takes it: asked about with Abort,
    // Retry and Ignore, or, inside a final draw, its failure raised without a box.
    ComPtr<IBitmap> finalBackground(CTheDocument &document, const CString &imageKey);
    // Before a final draw: asks about each bound image whose file cannot be read, as
    // GetImageForName asks (Abort raises, Ignore leaves that holder empty, Retry looks again).
    void askAboutMissingFiles();
    // Draws in final mode with no box opened; the first failure swallowed meanwhile is raised after.
    void drawFinal(const std::function<void()> &draw);
    // A failure during a final draw: kept when it is the first.
    void keepDrawFailure(std::exception_ptr failure);

    // Writes the picture's stored form into the reference storage once, under the stream name of its
    // key.
    void storeReferencePicture(IBitmap *picture, const CString &imageKey);

    ImageKeySet m_usedImages;
    std::shared_ptr<FinalImages> m_finalImages;
    ComPtr<IStorage> m_referenceStorage;
    std::unique_ptr<XImageAccessEventsSink> m_imageAccessSink;
    std::map<IUnknown *, HolderBinding> m_holderBindings;
    // While a final draw runs: no box opens, and the first failure waits until the draw returns.
    bool m_drawingFinal = false;
    std::exception_ptr m_drawFailure;
    std::vector<std::shared_ptr<CInfoSource>> m_infoSources;
};
