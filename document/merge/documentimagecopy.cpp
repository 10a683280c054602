// Job merge, part: the image copy of a merge or import (images with their pictures, attributes,
// matches and corrections) and the copy of the colour profiles.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "document/documentstrings.h"
#include "document/merge/mergetranslation.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/imaging.h"
#include "model/objectgid.h"
#include "platform/com/comerror.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

namespace {

constexpr UINT IDS_CANNOT_OPEN_IMAGE_FILE = 913;
constexpr UINT IDS_CANNOT_ACCESS_MASK_FILE = 918;

constexpr HRESULT kImageFileNotFound = HRESULT(0x80040202);
constexpr HRESULT kImageFileUnreadable = HRESULT(0x80040203);

// Record flag: the image was added without a picture.
constexpr DWORD kRecordWithoutPicture = 0x1;
// InsertImage flags: keep the image as its outside file, store the draft unreduced, store the
// pictures with neutral adjustments.
constexpr UINT32 kInsertKeptAsFile = 0x1;
constexpr UINT32 kInsertUnreducedDraft = 0x2;
constexpr UINT32 kInsertNeutralAdjustments = 0x4;

constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;
constexpr int kDatabaseStore = 1;
constexpr int kJobFileStore = 2;

bool AreMarksEmpty(const CImageMarks &marks)
{
    return !marks.head && !marks.feet && !marks.navel;
}

bool IsDefaultViewCrop(const CImageCropScale &crop)
{
    return crop.x == 0 && crop.y == 0 && crop.scale == 1 && !crop.aspect;
}

bool IsDefaultColourCorrection(const ColourCorrection &c)
{
    return c == ColourCorrection();
}

CString withText(UINT id, const CString &value)
{
    CString text = ui::LoadString(id);
    text.Replace(u"%1!s!", value);
    return text;
}

// Asks with Abort, Retry and Ignore: true to try again, false to go on without. Abort raises
// CMyException E_ABORT, which ends the whole copy.
bool askRetry(const CString &message)
{
    bool aborted = false;
    OnErrorAbortRetryIgnore ask(&aborted);
    const bool retry = ask.OnErrorMessage(message);
    if (aborted)
        throw CMyException(E_ABORT, "E_ABORT", __FILE__, __LINE__);
    return retry;
}

// Lets windows repaint and answer between images.
void pumpWindows()
{
    ui::WinApp::PumpWaitingMessages();
    if (ui::WinApp *app = ui::AfxGetApp())
        app->RunIdleUntilDone();
}

// The source image's background, added to the target once per source background.
void copyBackground(CTheDocument &target, CTheDocument &source, const CString &id, const CString &copy, MergeData &data)
{
    CTheDocumentImpl &from = *source.GetImplementation();
    const CString background = from.IsImageBackgroundOn(id) ? from.GetImageBackground(id) : CString();
    if (background.IsEmpty())
        return;
    CString key = TranslatedId(data.backgrounds, background);
    if (!data.backgrounds.count(background)) {
        OnErrorAbortRetryIgnore ask;
        if (const IBitmapPtr picture = source.GetBackgroundPicture(background, ask)) {
            key = target.AddBackground(picture.get(), from.GetBackgroundCode(background),
                                       from.GetBackgroundKey(background));
            data.backgrounds[background] = key;
        }
    }
    if (!key.IsEmpty()) {
        target.SetImageBackground(copy, key);
        target.SetImageBackgroundOn(copy, true);
    }
}

// The source image's mask, added to the target once per source mask.
void copyMask(CTheDocument &to, CTheDocumentImpl &from, const CString &id, const CString &copy, MergeData &data)
{
    const CString mask = from.IsImageMaskOn(id) ? from.GetImageMask(id) : CString();
    if (mask.IsEmpty())
        return;
    CString added = TranslatedId(data.masks, mask);
    if (!data.masks.count(mask))
        for (;;) {
            const CString code = from.GetMaskCode(mask);
            if (const IBitmapPtr picture = from.GetImageMaskPicture(id, 1)) {
                added = to.AddMask(picture.get(), code);
                data.masks[mask] = added;
                break;
            }
            if (!askRetry(withText(IDS_CANNOT_ACCESS_MASK_FILE, code)))
                break;
        }
    if (!added.IsEmpty()) {
        to.SetImageMask(copy, added);
        to.SetImageMaskOn(copy, true);
    }
}

// One run of the image copy from a source document into a target document: the facts of the two
// stores, the target number of the next individual image, and the user's ignore-all choice.
class ImageCopy {
public:
    ImageCopy(CTheDocument &target, CTheDocument &source, MergeData &data)
        : m_target(target), m_source(source), m_data(data), m_to(*target.GetImplementation()),
          m_from(*source.GetImplementation()),
          m_sameKind(target.GetImplementationKind() == source.GetImplementationKind()),
          m_bothDatabase(m_sameKind && target.GetImplementationKind() == kDatabaseStore),
          m_bothJobFile(m_sameKind && target.GetImplementationKind() == kJobFileStore),
          m_databaseFromJobFile(target.GetImplementationKind() == kDatabaseStore &&
                                source.GetImplementationKind() == kJobFileStore)
    {
    }

    void copyViewSets()
    {
        for (const auto &[name, viewSet] : m_from.GetImageViewSets()) {
            const CString added = m_to.AddImageViewSet(name);
            m_data.imageViewSets.emplace(viewSet, added);
        }
    }

    void copyKind(int kind)
    {
        int number = firstNumber(kind);
        for (const CString &id : m_from.GetImages(kind)) {
            pumpWindows();
            if (m_data.matchExisting) {
                const CString found = findInTarget(id);
                if (!found.IsEmpty()) {
                    // Pages, queues and orders that name the source image name this one.
                    m_data.images[id] = found;
                    continue;
                }
            }
            const CString copy = copyImage(kind, id);
            if (copy.IsEmpty())
                continue; // the user skipped the image
            m_data.images[id] = copy;
            CopyImageAttributes(m_target, m_source, id, m_data);
            if (kind == kIndividualImages)
                copyMatch(id, copy, number);
            copyCorrections(id, copy);
            ++number;
        }
    }

private:
    // The number the next copied individual image gets in the target's match table.
    int firstNumber(int kind)
    {
        if (kind != kIndividualImages)
            return -1;
        if (!m_to.KeepsImageNumbers(kIndividualImages))
            return m_to.GetImageCount(kIndividualImages) + 1;
        const IdList matches = m_to.GetMatches();
        for (auto it = matches.crbegin(); it != matches.crend(); ++it)
            if (m_to.MatchHasImage(*it))
                return m_to.GetMatchImageNumber(*it) + 1;
        return 1;
    }

    CString findInTarget(const CString &id)
    {
        if (m_sameKind && !id.IsEmpty() && m_to.ImageExists(id))
            return id;
        const std::string gid = m_from.GetImageGID(id);
        if (!gid.empty()) {
            const CString found = m_to.FindImageByGID(gid);
            if (!found.IsEmpty())
                return found;
        }
        const CString key = m_from.GetImageKey(id);
        return key.IsEmpty() ? CString() : m_to.FindImageByKey(key);
    }

    // The new target image; empty when the user skipped it.
    CString copyImage(int kind, const CString &id)
    {
        const bool renewKey = m_data.newKeys == 1 || (m_data.option & 0xFF) == 0;
        // An image of that id in the target (a job merged twice) would be a second record of one id.
        if (m_sameKind && !m_to.ImageExists(id)) {
            const CString imported = m_to.ImportImage(-1, &m_from, id, renewKey);
            if (!imported.IsEmpty())
                return imported;
        }
        return rebuildImage(kind, id, renewKey || m_bothDatabase);
    }

    CString rebuildImage(int kind, const CString &id, bool renewKey)
    {
        CImageRecord record = m_from.GetImageRecord(id);
        ImageSource image;
        if (m_bothJobFile) {
            CString gid = CString(GetObjectGid(record).c_str());
            gid.Replace(u"/", u"|");
            if (!m_to.ImageExists(gid))
                image.id = gid;
        }
        const ImageAdjustments adjustments = m_from.GetImageAdjustments(id);
        UINT32 flags = (m_databaseFromJobFile || m_from.IsImageKeptAsFile(id)) ? kInsertKeptAsFile : 0;
        if (m_bothJobFile) {
            if (!(record.flags & kRecordWithoutPicture))
                image.picture = copyOf(m_from.GetImagePicture(id, 0));
            flags |= kInsertUnreducedDraft | kInsertNeutralAdjustments;
        } else {
            bool skipped = false;
            image.picture = finalPicture(id, skipped);
            if (skipped)
                return CString();
        }
        const ImageFileNames files = m_from.GetImageFiles(id);
        image.imageFile = files.image;
        image.maskFile = files.mask;
        image.key = renewKey ? CString() : record.key;
        return m_to.InsertImage(kind, -1, image, flags, adjustments);
    }

    static IBitmapPtr copyOf(const IBitmapPtr &picture)
    {
        if (!picture)
            return nullptr;
        const IBitmapPtr copy = CreateBitmapObject();
        if (!copy)
            RaiseComError(E_POINTER);
        ComCheck(copy->Initialize(0));
        ComCheck(copy->CopyFrom(picture.get()));
        return copy;
    }

    // The source's final picture, asking while its file cannot be found or opened.
    IBitmapPtr finalPicture(const CString &id, bool &skipped)
    {
        for (;;) {
            try {
                return m_from.GetImageFinalPicture(id);
            } catch (const CMyException &e) {
                if (m_ignoreAll) {
                    skipped = true;
                    return nullptr;
                }
                if (e.GetResult() != kImageFileNotFound && e.GetResult() != kImageFileUnreadable)
                    throw;
                const UINT message =
                    e.GetResult() == kImageFileNotFound ? IDS_CANNOT_FIND_IMAGE_FILE : IDS_CANNOT_OPEN_IMAGE_FILE;
                if (askRetry(withText(message, m_from.GetImageFile(id))))
                    continue;
                m_ignoreAll = ui::GetKeyState(VK_SHIFT) < 0;
                skipped = true;
                return nullptr;
            }
        }
    }

    // The match entry of image number `number` in the target, and the copied image's poses.
    void copyMatch(const CString &id, const CString &copy, int number)
    {
        if (!m_from.IsImageMatched(id)) {
            m_to.UnmatchImage(number);
            return;
        }
        const CString entry = m_from.GetImageMatchKey(id);
        IdList kept;
        bool objectImage = false;
        const auto matchTo = [&](const CString &object, bool exists, const MergeData::IdMap &map,
                                 void (CTheDocumentImpl::*match)(int, const CString &),
                                 IdList (CTheDocumentImpl::*matchesOf)(const CString &),
                                 CString (CTheDocumentImpl::*imageOf)(const CString &)) {
            const CString mapped = exists ? TranslatedId(map, object) : CString();
            if (mapped.IsEmpty()) {
                m_to.UnmatchImage(number);
                return;
            }
            (m_to.*match)(number, mapped);
            kept = (m_to.*matchesOf)(mapped);
            objectImage = (m_from.*imageOf)(object) == id;
        };
        if (m_from.IsMatchedToFolder(entry)) {
            const CString folder = m_from.GetMatchFolder(entry);
            matchTo(folder, m_from.FolderExists(folder), m_data.folders, &CTheDocumentImpl::MatchImageToFolder,
                    &CTheDocumentImpl::GetFolderMatches, &CTheDocumentImpl::GetFolderImage);
        } else if (m_from.IsMatchedToItem(entry)) {
            const CString subject = m_from.GetMatchItem(entry);
            matchTo(subject, m_from.ItemExists(subject), m_data.items, &CTheDocumentImpl::MatchImageToItem,
                    &CTheDocumentImpl::GetItemMatches, &CTheDocumentImpl::GetItemImage);
        } else if (m_from.IsMatchedToFamily(entry)) {
            const CString family = m_from.GetMatchFamily(entry);
            matchTo(family, m_from.FamilyExists(family), m_data.families, &CTheDocumentImpl::MatchImageToFamily,
                    &CTheDocumentImpl::GetFamilyMatches, &CTheDocumentImpl::GetFamilyImage);
        }
        copyMatchFlags(entry, copy, kept, objectImage);
        for (const CString &pose : m_from.GetImagePose(id))
            m_to.SetImagePose(copy, pose);
    }

    void copyMatchFlags(const CString &entry, const CString &copy, const IdList &kept, bool objectImage)
    {
        const bool locked = m_from.IsMatchLocked(entry);
        const bool primary = m_from.IsMatchFlagged(entry);
        if (!locked && !primary && !objectImage)
            return;
        const CString copyEntry = m_to.GetImageMatchKey(copy);
        if (copyEntry.IsEmpty())
            return;
        if (locked)
            m_to.SetMatchLocked(copyEntry, true);
        if (!primary && !objectImage)
            return;
        const int mode = MergeOptions::Current().primaryImageMode;
        const bool takePrimary = (!m_data.matchExisting && primary) || mode == 0;
        if (takePrimary || (m_data.matchExisting && mode == 2)) {
            for (const CString &other : kept)
                m_to.SetMatchPrimary(other, false);
            if (takePrimary)
                m_to.SetMatchPrimary(copyEntry, true);
        }
    }

    // Each correction that differs from the default.
    void copyCorrections(const CString &id, const CString &copy)
    {
        const CImageCropScale crop = m_from.GetImageCropScale(id);
        if (!IsDefaultViewCrop(crop))
            m_to.SetImageCropScale(copy, crop);
        const ColourCorrection colour = m_from.GetImageColourCorrection(id);
        if (!IsDefaultColourCorrection(colour))
            m_to.SetImageColourCorrection(copy, colour);
        // Set without recording: the user's next Undo must not revert the merge.
        const ChromaKeyParameters chromaKey = m_from.GetImageChromaKey(id);
        if (chromaKey.IsOn)
            m_to.SetImageChromaKey(copy, chromaKey);
        const int rotation = m_from.GetImageRotation(id);
        if (rotation != 0)
            m_to.SetImageRotation(copy, rotation - m_to.GetImageRotation(copy));
        for (const auto &[name, viewSet] : m_from.GetImageViewSets()) {
            const CImageCropScale viewCrop = m_from.GetImageViewCrop(id, viewSet);
            if (!IsDefaultViewCrop(viewCrop))
                m_to.SetImageViewCrop(copy, TranslatedId(m_data.imageViewSets, viewSet), viewCrop);
        }
        const CImageMarks marks = m_from.GetImageMarks(id);
        if (!AreMarksEmpty(marks))
            m_to.SetImageMarks(copy, marks);
    }

    CTheDocument &m_target;
    CTheDocument &m_source;
    MergeData &m_data;
    CTheDocumentImpl &m_to;
    CTheDocumentImpl &m_from;
    const bool m_sameKind;
    const bool m_bothDatabase;
    const bool m_bothJobFile;
    const bool m_databaseFromJobFile;
    bool m_ignoreAll = false;
};

// The colour profile's bytes, appended piece by piece to one growing array.
class ProfileBytesOut : public ColorProfileStreamOut {
public:
    explicit ProfileBytesOut(QByteArray &bytes) : m_bytes(bytes) {}
    bool Write(const QByteArray &piece) override
    {
        try {
            m_bytes.append(piece);
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }

private:
    QByteArray &m_bytes;
};

// The bytes of one array, handed out from a read position.
class ProfileBytesIn : public ColorProfileStreamIn {
public:
    explicit ProfileBytesIn(const QByteArray &bytes) : m_bytes(bytes) {}
    QByteArray Read(int maxBytes) override
    {
        const QByteArray piece = m_bytes.mid(m_position, qMax(maxBytes, 0));
        m_position += piece.size();
        return piece;
    }

private:
    const QByteArray &m_bytes;
    int m_position = 0;
};

} // namespace

void CopyImagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    ImageCopy copy(document, source, data);
    copy.copyViewSets();
    copy.copyKind(kIndividualImages);
    copy.copyKind(kGroupImages);
}

void MergeImagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    // The match brackets hold the image brackets, which hold the import.
    document.RaiseEvent(MatchMultipleBeginEvent());
    document.RaiseEvent(ImageMultipleBeginEvent());
    document.RaiseEvent(ImageImportStartEvent());
    const auto end = [&document](int finished) {
        document.RaiseEvent(ImageImportStopEvent(finished));
        document.RaiseEvent(ImageMultipleEndEvent());
        document.RaiseEvent(MatchMultipleEndEvent());
    };
    try {
        CopyImagesFrom(document, source, data);
    } catch (...) {
        end(0);
        throw;
    }
    end(1);
}

void CopyImagesOfKind(CTheDocument &document, CTheDocument &source, MergeData &data, int kind)
{
    ImageCopy(document, source, data).copyKind(kind);
}

void CopyImageAttributes(CTheDocument &document, CTheDocument &source, const CString &sourceImageId, MergeData &data)
{
    const CString copy = TranslatedId(data.images, sourceImageId);
    if (copy.IsEmpty())
        return;
    CTheDocument &to = document;
    CTheDocumentImpl &from = *source.GetImplementation();
    to.SetImageDetails(copy, from.GetImageDetails(sourceImageId));
    to.SetImageExtras(copy, from.GetImageOwnDetails(sourceImageId));
    const CString folder = TranslatedId(data.folders, from.GetImageFolder(sourceImageId));
    if (!folder.IsEmpty())
        to.SetImageFolder(copy, folder);
    if (from.IsImageForFolder(sourceImageId)) {
        const CString shown = TranslatedId(data.folders, from.GetFolderOfFolderImage(sourceImageId));
        if (!shown.IsEmpty())
            to.SetFolderImage(shown, copy);
    }

    copyBackground(document, source, sourceImageId, copy, data);
    copyMask(to, from, sourceImageId, copy, data);
}

void _CopyColorProfiles(CTheDocument &document, CTheDocument &source)
{
    for (const int kind : {kIndividualImages, kGroupImages}) {
        try {
            const int profile = source.GetColorProfile(kind);
            if (profile == -2) {
                QByteArray bytes;
                ProfileBytesOut sink(bytes);
                // A profile read only in part is not stored.
                if (source.GetColorProfileData(sink, kind)) {
                    ProfileBytesIn reader(bytes);
                    document.SetColorProfileData(reader, kind);
                }
            } else if (profile != 0) {
                document.SetColorSpaceKind(profile, kind);
            }
        } catch (...) {
            // A profile that cannot be copied leaves this kind's as it was.
        }
    }
}
