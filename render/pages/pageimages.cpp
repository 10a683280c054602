// The page's picture services: image holders of job images and backgrounds in each page mode, the
// full-resolution pictures of final output and the pictures of print-job files.
#include "document/document.h"
#include "document/images/onerror.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/printscript.h"
#include "platform/com/comerror.h"
#include "platform/com/hresult.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/pages/finalimages.h"
#include "render/colour/icm.h"
#include "render/composition/imageholderitem.h"
#include "render/pages/page.h"
#include "render/pages/picturekinds.h"

namespace {

// The background name that asks for no background.
constexpr char16_t kNoBackgroundName[] = u"-";
constexpr UINT IDS_CANNOT_FIND_IMAGE_FILE = 912;
constexpr UINT IDS_CANNOT_OPEN_IMAGE_FILE = 913;
// What the full picture is prepared for before final output.
constexpr LONG kPrepareForm = 1;
constexpr LONG kPrepareLevel = 2;
// What identities feed for the values between the texts.
constexpr int32_t kSeparator = 0;
constexpr int32_t kEndOfNames = -1;

PicturePlacement imagePlacement(CTheDocument &document, const ImageView &image)
{
    return PlacementOf(document.GetImageCropScale(image.first, image.second));
}

// Condenses what has been fed so far into kImageIdentityBytes bytes and puts them on the holder.
// The caller must therefore have fed every value that tells this holder from another before
// calling. The holder has to support IImageIdentity, since the query goes through ComCheck.
void setIdentity(IImage *holder, DigestFeed &feed)
{
    uint8_t identity[kImageIdentityBytes];
    feed.DigestInto(identity);
    ComPtr<IImageIdentity> target;
    ComCheck(ComPtr<IImage>(holder).query(target));
    ComCheck(target->SetIdentity(identity));
}

} // namespace

// The number of entries goes in before the pairs, so a list of two modes cannot run into whatever
// is hashed into the same MD5 context next. The pairs follow in the iteration order of m_modes,
// which is thus part of the result.
void CPage::HashPageState(MD5_CTX *md5)
{
    DigestFeed feed;
    feed.Int32(int32_t(m_finalImages->m_modes.size()));
    for (const auto &[ownerType, mode] : m_finalImages->m_modes) {
        feed.Int32(ownerType);
        feed.Int32(mode);
    }
    feed.FlushInto(md5);
}

ComPtr<IImage> CPage::RenderImage(const ImageView &image, const CString &background, INT32 mode, bool load)
{
    const CString &key = image.first;
    // Without an image key there is nothing to crop or mask, so the background alone becomes the
    // holder, or null when its name is empty too.
    if (key.IsEmpty())
        return background.IsEmpty() ? nullptr : RenderBackground(background, mode);
    CTheDocument &document = *GetDocument();
    if (!document.ImageExists(key))
        return nullptr;
    const bool final = mode == FinalImages::kFinalMode;
    IBitmapPtr picture;
    // Only mode 0 looks at load: with load false it takes just what is already cached and the
    // method may return null for an existing image. Other modes fetch the picture whatever load
    // says.
    if (mode == 0) {
        picture = load ? document.GetImagePicture(key, kDisplayPicture)
                       : document.GetCachedImagePicture(key, kDisplayPicture);
    } else if (!final) {
        picture = document.GetImagePicture(key, kDraftPicture);
    } else {
        ComPtr<IImage> cached;
        // A hit is returned as it was stored, ahead of GetImageForName with its loading and
        // possible message box. The stored holder may be null, see the store below.
        if (m_finalImages->FindPicture(image, background, cached))
            return cached;
        picture = GetImageForName(key);
    }
    if (!picture) {
        // The failure is stored as well, under the same view and background, so that a later final
        // request can be answered without trying the file again.
        if (final)
            m_finalImages->StorePicture(image, background, nullptr);
        return nullptr;
    }

    IBitmapPtr backgroundPicture;
    // Three cases: "-" leaves the background null, an empty name takes the background that belongs
    // to the image, and another name takes that named background.
    if (background == kNoBackgroundName) {
    } else if (background.IsEmpty()) {
        OnErrorAbortRetryIgnore ask;
        backgroundPicture =
            final ? document.GetImageBackgroundFullImage(key, ask) : document.GetImageBackgroundImage(key);
    } else {
        OnErrorAbortRetryIgnore ask;
        backgroundPicture = final ? document.GetBackgroundPicture(background, ask)
                                  : document.GetBackgroundImage(background, kDraftPicture);
    }
    const IBitmapPtr mask = document.GetImageMaskPicture(key, final);
    const ComPtr<IImage> holder =
        CreateImageHolderItem(picture.get(), mask.get(), backgroundPicture.get(), imagePlacement(document, image));
    const Variant type(int32_t(document.GetImageType(key)));
    ComCheck(holder->SetProperty(kIcmTransformProperty, &type));

    // The identity is made of names and mode, not pixels: key, 0, second part of the view, 0,
    // background, -1, mode. The separators keep neighbouring texts apart, and the mode gives the
    // draft and final holders of one view different identities. Changing the order or the tag
    // changes every identity made here.
    DigestFeed feed;
    feed.Tag("page/image/");
    feed.Text(key);
    feed.Int32(kSeparator);
    feed.Text(image.second);
    feed.Int32(kSeparator);
    feed.Text(background);
    feed.Int32(kEndOfNames);
    feed.Int32(mode);
    setIdentity(holder.get(), feed);

    if (final) {
        // ShareIdentity needs the holder after setIdentity has given it an identity, and before it
        // is stored for reuse.
        m_finalImages->ShareIdentity(image, holder.get());
        m_finalImages->StorePicture(image, background, holder.get());
        rendercalls::SetTextProperty(holder.get(), u"id", key);
        if (!m_finalImages->IsDraftMode(m_finalImages->ownerType(key))) {
            const CString reference = imageReference(document, key);
            if (!reference.IsEmpty())
                rendercalls::SetTextProperty(holder.get(), u"reference", reference);
        }
        // Saves the picture as GetImageForName returned it, without the mask, background and crop
        // that went into the holder.
        storeReferencePicture(picture.get(), key);
    }
    return holder;
}

// Makes a holder from the background picture alone, with default placement and neither mask nor
// second background. Its tag differs from the one in RenderImage, so the two kinds of identity
// start from different input.
ComPtr<IImage> CPage::RenderBackground(const CString &background, INT32 mode)
{
    CTheDocument &document = *GetDocument();
    IBitmapPtr picture;
    if (mode == FinalImages::kFinalMode) {
        OnErrorAbortRetryIgnore ask;
        picture = document.GetBackgroundPicture(background, ask);
    } else {
        picture = document.GetBackgroundImage(background, kDraftPicture);
    }
    if (!picture)
        return nullptr;
    const ComPtr<IImage> holder = CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement());
    DigestFeed feed;
    feed.Tag("page/background/");
    feed.Text(background);
    feed.Int32(kEndOfNames);
    feed.Int32(mode);
    setIdentity(holder.get(), feed);
    return holder;
}

// Returns null when the image does not exist, has no full picture, or the user chose Ignore. Owner
// types in draft mode get the draft picture at once, without PrepareLoad or the question below.
ComPtr<IBitmap> CPage::GetImageForName(const CString &imageKey)
{
    CTheDocument &document = *GetDocument();
    if (!document.ImageExists(imageKey))
        return nullptr;
    if (m_finalImages->IsDraftMode(m_finalImages->ownerType(imageKey)))
        return document.GetImagePicture(imageKey, kDraftPicture);
    // Runs again only after Retry, and then fetches and prepares the picture from the start.
    for (;;) {
        try {
            IBitmapPtr picture = document.GetImageFullPicture(imageKey);
            if (!picture)
                return nullptr;
            // Preparing stays inside the try, so a missing or unreadable file that shows up only
            // now can reach the same question when it is raised as a CMyException.
            const HRESULT prepared = picture->PrepareLoad(kPrepareForm, kPrepareLevel);
            if (FAILED(prepared))
                RaiseComError(prepared);
            return picture;
        } catch (const CMyException &error) {
            const HRESULT code = error.GetResult();
            // Only these two codes are worth asking about, as the user can put the file back and
            // retry. Other errors go straight to the caller.
            if (code != kImageFileNotFound && code != kImageFileUnreadable)
                throw;
            // No box opens inside a final draw: the failure is raised when the draw returns.
            if (m_drawingFinal)
                throw;
            const int answer = askAboutImageFile(code, document.GetImageFile(imageKey));
            if (answer == IDIGNORE)
                return nullptr;
            // Abort, or an answer other than Retry and Ignore, passes on the original exception.
            if (answer != IDRETRY)
                throw;
        }
    }
}

// Gives the file path only for records flagged FlagFullPath. The empty string otherwise tells
// RenderImage to set no reference property.
CString CPage::imageReference(CTheDocument &document, const CString &imageKey)
{
    const CImageRecord record = document.GetImageRecord(imageKey);
    return (record.flags & CImageRecord::FlagFullPath) ? record.file : CString();
}

int CPage::askAboutImageFile(HRESULT code, const CString &path)
{
    CString message =
        ui::LoadString(code == kImageFileNotFound ? IDS_CANNOT_FIND_IMAGE_FILE : IDS_CANNOT_OPEN_IMAGE_FILE);
    message.Replace(u"%1!s!", path);
    return ui::AfxMessageBox(message, MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_SYSTEMMODAL);
}

// A null storage switches the saving off, because storeReferencePicture then returns at once.
void CPage::SetReferenceStorage(IStorage *storage)
{
    m_referenceStorage = ComPtr<IStorage>(storage);
}

void CPage::storeReferencePicture(IBitmap *picture, const CString &imageKey)
{
    if (!m_referenceStorage)
        return;
    // A key that cannot name a stream is mapped to a legal name, as the print-job reader expects.
    const std::u16string name = hvzImage::BitmapStreamName(imageKey.toStdU16());
    ComPtr<IStream> stream;
    // The open only tests whether the stream exists. If it does, the first picture saved under
    // that name stays and nothing is written. Only "not found" leads on to creating it; other
    // failures are raised. Streams inside a storage must be opened with exclusive sharing.
    const HRESULT opened =
        m_referenceStorage->OpenStream(name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    if (SUCCEEDED(opened))
        return;
    if (opened != STG_E_FILENOTFOUND)
        RaiseComError(opened);
    ComCheck(m_referenceStorage->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                              stream.put()));
    ComCheck(picture->Save(stream.get(), TRUE));
}
