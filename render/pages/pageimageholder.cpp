// Binding design holder items to job images through the image-access events, and the pictures the
// page puts into them when the image component asks.
#include "document/document.h"
#include "document/images/onerror.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/connectionpoints.h"
#include "platform/ui/messagebox.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/pages/finalimages.h"
#include "render/colour/icm.h"
#include "render/pages/pageaccesssink.h"
#include "render/pages/picturekinds.h"

#include <QFileInfo>

#include <utility>

namespace {

constexpr char kSource[] = "pageimageholder";
// Leave-out levels: below kNoBackground a background, below kNoMask a mask.
constexpr INT32 kNoBackground = 1;
constexpr INT32 kNoMask = 2;
constexpr LONG kHandled = -1;
constexpr LONG kNotHandled = 0;

[[noreturn]] void raise(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kSource, line);
}

// COM gives one and the same IUnknown pointer for an object whichever of its interfaces is asked,
// while its other interface pointers may differ. That makes this pointer fit as the key of the
// bindings. A null object gives a null identity.
ComPtr<IUnknown> identityOf(IUnknown *object)
{
    ComPtr<IUnknown> identity;
    if (object)
        object->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(identity.put()));
    return identity;
}

// The holder item's access-event connection point; null when it has none.
ComPtr<IConnectionPoint> accessPoint(IUnknown *holder)
{
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (holder && SUCCEEDED(ComPtr<IUnknown>(holder).query(container)) && container)
        container->FindConnectionPoint(IID_IImageAccessEvents, point.put());
    return point;
}

// Keeps the message of a failed load and gives up.
class KeptMessage : public OnError {
public:
    // Returning false ends the load without another try; finalBackground then raises the kept
    // text.
    bool OnErrorMessage(const CString &text) override
    {
        message = text;
        return false;
    }
    CString message;
};

} // namespace

void CPage::SetImageFromHolder(IImage *holder, INT32 mode, const ImageView &image, INT32 level)
{
    if (image.first.IsEmpty()) {
        ComPtr<IHoleItem> hole;
        if (!holder)
            RaiseComError(E_POINTER);
        ComCheck(ComPtr<IImage>(holder).query(hole));
        ComCheck(hole->SetPicture(nullptr));
        return;
    }
    // The crop is read now and kept in the binding, so a later change of the image's crop shows
    // after the holder item is bound again.
    SetImageFromHolderWithCrop(holder, mode, image,
                               PlacementOf(GetDocument()->GetImageCropScale(image.first, image.second)), level);
}

void CPage::SetImageFromHolderWithCrop(IImage *holder, INT32 mode, const ImageView &image,
                                       const PicturePlacement &placement, INT32 level)
{
    const ComPtr<IUnknown> identity = identityOf(holder);
    // A second binding would overwrite the cookie needed to disconnect the first, so the caller
    // has to call ReleaseImageEvents before binding again. A null holder passes this test, having
    // no entry, and fails with E_POINTER below.
    if (m_holderBindings.count(identity.get()))
        raise(E_UNEXPECTED, "E_UNEXPECTED", 29);
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = holder ? ComPtr<IImage>(holder).query(container) : E_POINTER;
    if (FAILED(hr))
        raise(hr, "hr", 33);
    ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(IID_IImageAccessEvents, point.put());
    if (FAILED(hr))
        raise(hr, "hr", 37);
    // Entered before Advise, which writes its cookie straight into the entry, and so that a
    // request raised during the connection already finds its image.
    HolderBinding &binding = m_holderBindings[identity.get()];
    binding = {mode, image.first, placement, level, 0, identity};
    hr = point->Advise(GetImageAccessEvents(), &binding.cookie);
    if (FAILED(hr)) {
        // Without a connection the entry must go: it would block a new try with E_UNEXPECTED and
        // leave a cookie that disconnects nothing.
        m_holderBindings.erase(identity.get());
        raise(hr, "hr", 53);
    }
}

void CPage::ReleaseImageEvents(IImage *holder)
{
    const ComPtr<IConnectionPoint> point = accessPoint(holder);
    if (!point)
        return;
    const auto found = m_holderBindings.find(identityOf(holder).get());
    if (found == m_holderBindings.end())
        return;
    // Copied because the erase destroys the binding. Erasing before Unadvise means that an event
    // raised while disconnecting finds no binding and is answered as not handled.
    const DWORD cookie = found->second.cookie;
    m_holderBindings.erase(found);
    point->Unadvise(cookie);
}

// Gathers the picture, mask and background first and touches the holder item afterwards, so a
// picture that cannot be had leaves the item as it was. It then reuses or makes the image holder,
// sets placement, trim, mask, background and properties, and hands over the picture last. Failures
// are raised; when the image component asked, the sink catches them.
void CPage::LoadHolderPicture(IHoleItem *holder, const CString &imageKey, const PicturePlacement &placement, INT32 mode,
                              INT32 level)
{
    if (!holder)
        raise(E_POINTER, "E_POINTER", 100);
    if (imageKey.IsEmpty()) {
        ComCheck(holder->SetPicture(nullptr));
        return;
    }
    CTheDocument &document = *GetDocument();
    IBitmapPtr picture;
    switch (mode) {
    case 0:
        picture = document.GetImagePicture(imageKey, kDisplayPicture);
        break;
    case 1:
        picture = document.GetImagePicture(imageKey, kDraftPicture);
        break;
    case FinalImages::kFinalMode:
        picture = GetImageForName(imageKey);
        break;
    default:
        raise(E_UNEXPECTED, "E_UNEXPECTED", 134);
    }
    const bool final = mode == FinalImages::kFinalMode;
    IBitmapPtr mask, background;
    // Level 0 loads mask and background, level 1 the mask alone, level 2 neither. What is left out
    // stays null and is still set below.
    if (level < kNoMask)
        mask = document.GetImageMaskPicture(imageKey, final);
    if (level < kNoBackground)
        background = final ? finalBackground(document, imageKey) : document.GetImageBackgroundImage(imageKey);
    if (!picture)
        raise(E_FAIL, "E_FAIL", 138);

    ComPtr<IImage> current;
    ComCheck(holder->GetPicture(current.put()));
    // An image holder left by an earlier load is kept along with its identity; a current picture
    // of another kind is replaced by a new image holder.
    ComPtr<IImageHolder> imageHolder = rendercalls::QueryOptional<IImageHolder>(current);
    if (!imageHolder) {
        ComPtr<IUnknown> made;
        HRESULT hr = CoCreateInstance(CLSID_ImageHolder, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                      reinterpret_cast<void **>(made.put()));
        if (SUCCEEDED(hr))
            hr = OleRun(made.get());
        // An unregistered class and an object without the interface are reported alike as
        // E_NOINTERFACE. An object that answers the query although hr failed is left to the
        // ComCheck below, which raises its own code.
        if (hr == E_NOINTERFACE || hr == REGDB_E_CLASSNOTREG || FAILED(made.query(imageHolder)) || !imageHolder)
            raise(E_NOINTERFACE, "E_NOINTERFACE", 145);
        ComCheck(hr);
        DigestFeed feed;
        // The identity is a digest of what the picture is made from, so two holder items showing
        // one image in the same way get the same one, while the same image at levels 0 and 1 gets
        // two. The order of the feeds is part of it.
        feed.Tag("bitmap/image/");
        feed.Units(imageKey.GetString(), size_t(imageKey.GetLength()));
        feed.Double(placement.offsetX);
        feed.Double(placement.offsetY);
        feed.Double(placement.zoom);
        feed.Int32(mode);
        feed.Int32(level);
        const BYTE trimOn = placement.trimOn ? 1 : 0;
        feed.Bytes(&trimOn, 1);
        // The trim sizes count just when the trim is on, so sizes left over in a switched-off trim
        // do not change the identity.
        if (placement.trimOn) {
            feed.Int32(int32_t(placement.trimX));
            feed.Int32(int32_t(placement.trimY));
        }
        uint8_t identity[kImageIdentityBytes];
        feed.DigestInto(identity);
        ComPtr<IImageIdentity> target;
        ComCheck(imageHolder.query(target));
        ComCheck(target->SetIdentity(identity));
        // The property calls below go through current, which has to point at the new image holder
        // from here on. The identity is set before the item receives it.
        ComCheck(imageHolder.query(current));
        ComCheck(holder->SetPicture(current.get()));
    }
    // An image holder that lacks one of these optional interfaces goes without that setting and
    // the load continues.
    if (const auto placed = rendercalls::QueryOptional<IHolderPlacement>(imageHolder)) {
        ComCheck(placed->SetOffsetX(placement.offsetX));
        ComCheck(placed->SetOffsetY(placement.offsetY));
        ComCheck(placed->SetZoom(placement.zoom));
    }
    if (placement.trimOn) {
        LONG width = 0, height = 0;
        ComCheck(picture->GetWidth(&width));
        ComCheck(picture->GetHeight(&height));
        const double larger = std::max(placement.trimX, placement.trimY);
        const double smaller = std::min(placement.trimX, placement.trimY);
        if (const auto trim = rendercalls::QueryOptional<IHolderTrim>(imageHolder)) {
            // The larger trim size goes along the picture's longer side. Sizes 10 and 15 give X 15
            // and Y 10 for a picture of 3000 by 2000, and X 10 and Y 15 for 2000 by 3000; a square
            // picture is treated as upright.
            const bool landscape = width > height;
            ComCheck(trim->SetTrimX(landscape ? larger : smaller));
            ComCheck(trim->SetTrimY(landscape ? smaller : larger));
            ComCheck(trim->SetTrimOn(1));
        }
    }
    // Set even when null, so that a reused image holder loses the mask of an earlier load at a
    // lower level. The background below is handled the same way.
    if (const auto masked = rendercalls::QueryOptional<IHolderMask>(imageHolder))
        ComCheck(masked->SetMask(mask.get()));
    if (const auto behind = rendercalls::QueryOptional<IHolderBackground>(imageHolder))
        ComCheck(behind->SetBackground(background.get()));
    const Variant type(int32_t(document.GetImageType(imageKey)));
    ComCheck(current->SetProperty(kIcmTransformProperty, &type));
    // The remaining properties and the reference storage belong to final output, so display and
    // preview loads end here.
    if (!final) {
        ComCheck(imageHolder->SetPicture(picture.get()));
        return;
    }
    rendercalls::SetTextProperty(current.get(), u"id", imageKey);
    // In draft mode the image holder carries its id but no path to the full file.
    if (!m_finalImages->IsDraftMode(m_finalImages->ownerType(imageKey))) {
        const CString reference = imageReference(document, imageKey);
        if (!reference.IsEmpty())
            rendercalls::SetTextProperty(current.get(), u"reference", reference);
    }
    // While a reference storage is set, the picture is handed to storeReferencePicture in place of
    // the image holder, which has the properties set above to name the image.
    if (m_referenceStorage)
        storeReferencePicture(picture.get(), imageKey);
    else
        ComCheck(imageHolder->SetPicture(picture.get()));
}

ComPtr<IBitmap> CPage::finalBackground(CTheDocument &document, const CString &imageKey)
{
    // Outside a final draw the user can still be asked, and the answer decides whether the load
    // goes on.
    if (!m_drawingFinal) {
        OnErrorAbortRetryIgnore ask;
        return document.GetImageBackgroundFullImage(imageKey, ask);
    }
    // No box opens inside a final draw: the failure is raised when the draw returns.
    KeptMessage kept;
    IBitmapPtr background = document.GetImageBackgroundFullImage(imageKey, kept);
    // The kept message is the sign of failure; a null background without one is returned as it is.
    if (!kept.message.IsEmpty())
        throw CMyException(E_FAIL, kept.message);
    return background;
}

void CPage::UnloadHolderPicture(IHoleItem *holder)
{
    if (!holder)
        return;
    ComPtr<IImage> current;
    ComCheck(holder->GetPicture(current.put()));
    // The image holder itself stays in the item, so the next load finds it and keeps its identity.
    if (const auto imageHolder = rendercalls::QueryOptional<IImageHolder>(current))
        ComCheck(imageHolder->SetPicture(nullptr));
}

IImageAccessEvents *CPage::GetImageAccessEvents()
{
    // Made at the first binding and owned by the page. The returned pointer is valid while the
    // page lives; references counted on it do not prolong that.
    if (!m_imageAccessSink)
        m_imageAccessSink = std::make_unique<XImageAccessEventsSink>(*this);
    return m_imageAccessSink.get();
}

void CPage::unadviseHolders()
{
    // The reference held in the binding keeps the item alive up to here, so its connection point
    // can still be asked for, even if the design has let go of it.
    for (const auto &entry : m_holderBindings)
        if (const ComPtr<IConnectionPoint> point = accessPoint(entry.second.holder.get()))
            point->Unadvise(entry.second.cookie);
    m_holderBindings.clear();
}

// ---- The sink ----

HRESULT CPage::XImageAccessEventsSink::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IUnknown::iid() && riid != IImageAccessEvents::iid())
        return E_NOINTERFACE;
    *ppv = static_cast<IImageAccessEvents *>(this);
    AddRef();
    return S_OK;
}

LONG CPage::XImageAccessEventsSink::request(IHoleItem *hole, bool full)
{
    try {
        const auto found = m_page.m_holderBindings.find(identityOf(hole).get());
        if (found == m_page.m_holderBindings.end())
            return kNotHandled;
        // A copy, because the load calls into other components and may open a box; should the
        // binding be released meanwhile, a reference into the map would dangle.
        const HolderBinding binding = found->second;
        // The user chose to go on without this file, so no load is tried and no failure is kept.
        if (binding.ignored)
            return kNotHandled;
        // A full request overrides the bound level: a holder item bound at level 2 gets its mask
        // and background here too.
        m_page.LoadHolderPicture(hole, binding.imageKey, binding.placement, binding.mode, full ? 0 : binding.level);
        return kHandled;
    } catch (...) {
        // A C++ exception must not cross the COM call. During a final draw the first one is kept
        // for drawFinal to raise; at other times it is dropped and the item is told that nothing
        // was loaded.
        m_page.keepDrawFailure(std::current_exception());
        return kNotHandled;
    }
}

void CPage::XImageAccessEventsSink::release(IHoleItem *hole)
{
    try {
        // A hole the page has not bound keeps its picture, which the page did not put there.
        if (m_page.m_holderBindings.count(identityOf(hole).get()))
            m_page.UnloadHolderPicture(hole);
    } catch (...) {
        // An event sink: a failure must not reach the raiser; the picture then stays loaded.
    }
}

HRESULT CPage::XImageAccessEventsSink::OnRequestPicture(IHoleItem *hole, LONG *answer)
{
    *answer = request(hole, false);
    return S_OK;
}

HRESULT CPage::XImageAccessEventsSink::OnReleasePicture(IHoleItem *hole)
{
    release(hole);
    return S_OK;
}

// Agrees for bound and unbound holes alike; whether a picture comes is decided when it is
// requested.
HRESULT CPage::XImageAccessEventsSink::OnQueryAccess(IHoleItem *, LONG *answer)
{
    *answer = kHandled;
    return S_OK;
}

HRESULT CPage::XImageAccessEventsSink::OnAccessNotify(IHoleItem *)
{
    return S_OK;
}

HRESULT CPage::XImageAccessEventsSink::OnRequestFullPicture(IHoleItem *hole, LONG *answer)
{
    *answer = request(hole, true);
    return S_OK;
}

// Treated exactly like OnReleasePicture, so a picture loaded by either kind of request can be
// emptied by either event.
HRESULT CPage::XImageAccessEventsSink::OnDiscardPicture(IHoleItem *hole)
{
    release(hole);
    return S_OK;
}

// ---- Final draws ----

void CPage::askAboutMissingFiles()
{
    CTheDocument &document = *GetDocument();
    for (auto &entry : m_holderBindings) {
        HolderBinding &binding = entry.second;
        // Each final draw asks anew, so an earlier Ignore does not carry over, even from a draw
        // that ended in an exception.
        binding.ignored = false;
        if (binding.mode != FinalImages::kFinalMode || binding.imageKey.IsEmpty() ||
            m_finalImages->IsDraftMode(m_finalImages->ownerType(binding.imageKey)))
            continue;
        // Only images kept as their own files can lose them.
        const CString path = imageReference(document, binding.imageKey);
        // Retry goes round and tests the file again, so one put back in the meantime ends the
        // loop. An empty path, for an image without a file reference, skips it.
        while (!path.IsEmpty() && !QFileInfo(path.qstring()).isReadable()) {
            const bool missing = !QFileInfo::exists(path.qstring());
            const HRESULT code = missing ? kImageFileNotFound : kImageFileUnreadable;
            const int answer = askAboutImageFile(code, path);
            if (answer == IDIGNORE) {
                binding.ignored = true;
                break;
            }
            // Abort and any answer other than Ignore or Retry end the draw here, before anything
            // is painted.
            if (answer != IDRETRY)
                throw CMyException(code, missing ? "E_CANNOT_FIND_IMAGE_FILE" : "E_CANNOT_OPEN_IMAGE_FILE", kSource, 0);
        }
    }
}

void CPage::drawFinal(const std::function<void()> &draw)
{
    // From here until the draw returns, finalBackground opens no box and the sink's failures are
    // kept. A failure left over from an earlier draw is dropped first.
    m_drawingFinal = true;
    m_drawFailure = nullptr;
    try {
        draw();
    } catch (...) {
        // Without this reset, later loads outside a draw would still hold back their questions.
        // The draw's own exception goes on in place of a kept one.
        m_drawingFinal = false;
        throw;
    }
    m_drawingFinal = false;
    for (auto &entry : m_holderBindings)
        entry.second.ignored = false;
    // Emptied before the rethrow, so the page does not hold on to the exception after its draw is
    // over.
    if (const std::exception_ptr failure = std::exchange(m_drawFailure, nullptr))
        std::rethrow_exception(failure);
}

void CPage::keepDrawFailure(std::exception_ptr failure)
{
    // If the first and third holder items fail, the draw still goes through to its end and the
    // first failure is raised after it.
    if (m_drawingFinal && !m_drawFailure)
        m_drawFailure = std::move(failure);
}
