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

// Image kinds, passed to the document's image calls and also used to pick the colour profile.
constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;
constexpr int kDatabaseStore = 1;
constexpr int kJobFileStore = 2;

bool AreMarksEmpty(const CImageMarks &marks)
{
    return !marks.head && !marks.feet && !marks.navel;
}

// Default means no offset, scale 1 and no aspect; copyCorrections then leaves the copy's crop
// untouched.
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
    // Declared before `ask`, which keeps a pointer to it and reports Abort through it.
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
    // A background that is switched off counts as none, so the copy gets neither the background
    // nor the switch.
    const CString background = source.IsImageBackgroundOn(id) ? source.GetImageBackground(id) : CString();
    if (background.IsEmpty())
        return;
    CString key = TranslatedId(data.backgrounds, background);
    // The map entry is made only after the picture was added. A background whose picture could not
    // be read is therefore tried again for the next image that uses it.
    if (!data.backgrounds.count(background)) {
        OnErrorAbortRetryIgnore ask;
        if (const IBitmapPtr picture = source.GetBackgroundPicture(background, ask)) {
            key = target.AddBackground(picture.get(), source.GetBackgroundCode(background),
                                       source.GetBackgroundKey(background));
            data.backgrounds[background] = key;
        }
    }
    if (!key.IsEmpty()) {
        target.SetImageBackground(copy, key);
        target.SetImageBackgroundOn(copy, true);
    }
}

// The source image's mask, added to the target once per source mask.
void copyMask(CTheDocument &to, CTheDocument &from, const CString &id, const CString &copy, MergeData &data)
{
    const CString mask = from.IsImageMaskOn(id) ? from.GetImageMask(id) : CString();
    if (mask.IsEmpty())
        return;
    CString added = TranslatedId(data.masks, mask);
    // Repeats until the picture is read or the user ignores the failure; Abort leaves by
    // exception. An ignored mask gets no map entry, so the next image with the same mask asks
    // again.
    if (!data.masks.count(mask))
        for (;;) {
            const CString code = from.GetMaskCode(mask);
            // The mask picture is read through the image that uses it, while the map is keyed by
            // the mask, so the first image to succeed supplies the picture for the later ones.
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
    // The flags derived from m_sameKind rely on it being declared before them, because members are
    // initialised in declaration order.
    ImageCopy(CTheDocument &target, CTheDocument &source, MergeData &data)
        : m_target(target), m_source(source), m_data(data),
          m_sameKind(target.GetImplementationKind() == source.GetImplementationKind()),
          m_bothDatabase(m_sameKind && target.GetImplementationKind() == kDatabaseStore),
          m_bothJobFile(m_sameKind && target.GetImplementationKind() == kJobFileStore),
          m_databaseFromJobFile(target.GetImplementationKind() == kDatabaseStore &&
                                source.GetImplementationKind() == kJobFileStore)
    {
    }

    // Must run before copyKind when view crops are to be carried over: copyCorrections translates
    // each source view set through the map filled here.
    void copyViewSets()
    {
        for (const auto &[name, viewSet] : m_source.GetImageViewSets()) {
            const CString added = m_target.AddImageViewSet(name);
            m_data.imageViewSets.emplace(viewSet, added);
        }
    }

    // Copies the images of one kind in the source's order. Each is either found in the target,
    // copied with its attributes, match and corrections, or skipped by the user.
    void copyKind(int kind)
    {
        // Taken before the first copy, since the copies themselves change the image count and the
        // matches it is worked out from.
        int number = firstNumber(kind);
        for (const CString &id : m_source.GetImages(kind)) {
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
            // Recorded before the attributes are copied, because CopyImageAttributes finds the
            // copy through this map and does nothing without an entry.
            m_data.images[id] = copy;
            CopyImageAttributes(m_target, m_source, id, m_data);
            // Group images have no entry in the match table handled here, so the number is not
            // used for them.
            if (kind == kIndividualImages)
                copyMatch(id, copy, number);
            copyCorrections(id, copy);
            // Found and skipped images do not reach this line and use up no number: starting at 5,
            // copied, skipped, copied gives 5 and 6.
            ++number;
        }
    }

private:
    // The number the next copied individual image gets in the target's match table.
    int firstNumber(int kind)
    {
        // A placeholder for group images, which copyKind never passes to copyMatch.
        if (kind != kIndividualImages)
            return -1;
        // Without kept numbers the images count through from 1, so 12 existing images make the
        // next one 13.
        if (!m_target.KeepsImageNumbers(kIndividualImages))
            return m_target.GetImageCount(kIndividualImages) + 1;
        // Walks back from the end past matches without an image. If the last match that has one
        // carries number 40, the next copy gets 41.
        const IdList matches = m_target.GetMatches();
        for (auto it = matches.crbegin(); it != matches.crend(); ++it)
            if (m_target.MatchHasImage(*it))
                return m_target.GetMatchImageNumber(*it) + 1;
        return 1;
    }

    // Tries the strongest identity first: the id, then the GID, then the image key. An empty
    // answer makes copyKind copy the image.
    CString findInTarget(const CString &id)
    {
        // Ids are compared only between stores of the same kind.
        if (m_sameKind && !id.IsEmpty() && m_target.ImageExists(id))
            return id;
        const std::string gid = m_source.GetImageGID(id);
        if (!gid.empty()) {
            const CString found = m_target.FindImageByGID(gid);
            if (!found.IsEmpty())
                return found;
        }
        const CString key = m_source.GetImageKey(id);
        return key.IsEmpty() ? CString() : m_target.FindImageByKey(key);
    }

    // The new target image; empty when the user skipped it.
    CString copyImage(int kind, const CString &id)
    {
        // Only the low byte of the option is tested: 0x100 renews the key just as 0 does, while
        // 0x101 does not unless newKeys is 1.
        const bool renewKey = m_data.newKeys == 1 || (m_data.option & 0xFF) == 0;
        // An image of that id in the target (a job merged twice) would be a second record of one id.
        if (m_sameKind && !m_target.ImageExists(id)) {
            // The target first tries to import straight from the source's implementation; an empty
            // id sends the image on to rebuildImage.
            const CString imported = m_target.ImportImage(-1, m_source.GetImplementation().data(), id, renewKey);
            if (!imported.IsEmpty())
                return imported;
        }
        // Between two database stores a rebuilt image gets a blank key whatever the options say.
        return rebuildImage(kind, id, renewKey || m_bothDatabase);
    }

    // Inserts the image anew from its record, picture, file names and adjustments. Between job
    // files the stored picture is copied and the adjustments stay separate; otherwise the source's
    // final picture is used, which may involve asking the user.
    CString rebuildImage(int kind, const CString &id, bool renewKey)
    {
        CImageRecord record = m_source.GetImageRecord(id);
        ImageSource image;
        if (m_bothJobFile) {
            // The target id is built from the object's GID with slashes turned into bars, so a/b
            // becomes a|b. If the target already has that id, image.id stays unset.
            CString gid = CString(GetObjectGid(record).c_str());
            gid.Replace(u"/", u"|");
            if (!m_target.ImageExists(gid))
                image.id = gid;
        }
        const ImageAdjustments adjustments = m_source.GetImageAdjustments(id);
        // An image going from a job file into a database is kept as its outside file even if the
        // source did not keep it so.
        UINT32 flags = (m_databaseFromJobFile || m_source.IsImageKeptAsFile(id)) ? kInsertKeptAsFile : 0;
        if (m_bothJobFile) {
            // A record without a picture is inserted with a null picture here, and the user is not
            // asked about it.
            if (!(record.flags & kRecordWithoutPicture))
                image.picture = copyOf(m_source.GetImagePicture(id, 0));
            flags |= kInsertUnreducedDraft | kInsertNeutralAdjustments;
        } else {
            // Needed because a null picture alone does not say that the user skipped the image.
            // Returning before InsertImage leaves nothing of it in the target.
            bool skipped = false;
            image.picture = finalPicture(id, skipped);
            if (skipped)
                return CString();
        }
        const ImageFileNames files = m_source.GetImageFiles(id);
        image.imageFile = files.image;
        image.maskFile = files.mask;
        // An empty key stands for renewal; otherwise the source's key is carried over.
        image.key = renewKey ? CString() : record.key;
        return m_target.InsertImage(kind, -1, image, flags, adjustments);
    }

    // Gives the target a bitmap object of its own instead of sharing the source's. A null picture
    // stays null, while a failed creation raises an error.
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
        // Leaves with the picture, with `skipped` set, or by an exception; only the answer Retry
        // goes round again.
        for (;;) {
            try {
                return m_source.GetImageFinalPicture(id);
            } catch (const CMyException &e) {
                // After an ignore-all, a failing image is skipped without a question.
                if (m_ignoreAll) {
                    skipped = true;
                    return nullptr;
                }
                // Only a missing or unreadable file is worth asking about; another error ends the
                // copy.
                if (e.GetResult() != kImageFileNotFound && e.GetResult() != kImageFileUnreadable)
                    throw;
                const UINT message =
                    e.GetResult() == kImageFileNotFound ? IDS_CANNOT_FIND_IMAGE_FILE : IDS_CANNOT_OPEN_IMAGE_FILE;
                if (askRetry(withText(message, m_source.GetImageFile(id))))
                    continue;
                // Holding Shift while choosing Ignore turns it into ignore-all, as a negative key
                // state means the key is down. The choice lasts as long as this ImageCopy object.
                m_ignoreAll = ui::GetKeyState(VK_SHIFT) < 0;
                skipped = true;
                return nullptr;
            }
        }
    }

    // The match entry of image number `number` in the target, and the copied image's poses.
    void copyMatch(const CString &id, const CString &copy, int number)
    {
        // The number is unmatched explicitly, so the target's entry for it does not stay matched
        // to something else.
        if (!m_source.IsImageMatched(id)) {
            m_target.UnmatchImage(number);
            return;
        }
        const CString entry = m_source.GetImageMatchKey(id);
        IdList kept;
        bool objectImage = false;
        // Shared by folders, items and families, which differ only in the map and the document
        // methods passed in. It matches the number to the translated object and notes that
        // object's matches for copyMatchFlags.
        const auto matchTo = [&](const CString &object, bool exists, const MergeData::IdMap &map,
                                 void (CTheDocument::*match)(int, const CString &),
                                 IdList (CTheDocument::*matchesOf)(const CString &),
                                 CString (CTheDocument::*imageOf)(const CString &)) {
            const CString mapped = exists ? TranslatedId(map, object) : CString();
            // An object that is gone from the source or has no counterpart in the target leaves
            // the image unmatched. The return ends only the lambda, so the flags and poses below
            // are still handled.
            if (mapped.IsEmpty()) {
                m_target.UnmatchImage(number);
                return;
            }
            (m_target.*match)(number, mapped);
            kept = (m_target.*matchesOf)(mapped);
            // True when the source uses this very image as the picture of the matched object,
            // which copyMatchFlags weighs along with the primary flag.
            objectImage = (m_source.*imageOf)(object) == id;
        };
        // The kinds are tested in turn and the first that fits is taken. If none fits, `kept`
        // stays empty and `objectImage` false.
        if (m_source.IsMatchedToFolder(entry)) {
            const CString folder = m_source.GetMatchFolder(entry);
            matchTo(folder, m_source.FolderExists(folder), m_data.folders, &CTheDocument::MatchImageToFolder,
                    &CTheDocument::GetFolderMatches, &CTheDocument::GetFolderImage);
        } else if (m_source.IsMatchedToItem(entry)) {
            const CString subject = m_source.GetMatchItem(entry);
            matchTo(subject, m_source.ItemExists(subject), m_data.items, &CTheDocument::MatchImageToItem,
                    &CTheDocument::GetItemMatches, &CTheDocument::GetItemImage);
        } else if (m_source.IsMatchedToFamily(entry)) {
            const CString family = m_source.GetMatchFamily(entry);
            matchTo(family, m_source.FamilyExists(family), m_data.families, &CTheDocument::MatchImageToFamily,
                    &CTheDocument::GetFamilyMatches, &CTheDocument::GetFamilyImage);
        }
        // Follows the matching, since the flags are set on the target's own match entry, looked up
        // from the copy.
        copyMatchFlags(entry, copy, kept, objectImage);
        // Poses go over for images matched in the source; unmatched ones have already returned
        // above.
        for (const CString &pose : m_source.GetImagePose(id))
            m_target.SetImagePose(copy, pose);
    }

    // Carries over the lock, and settles which of the object's matches is primary according to the
    // primary image mode and whether existing images are being matched.
    void copyMatchFlags(const CString &entry, const CString &copy, const IdList &kept, bool objectImage)
    {
        const bool locked = m_source.IsMatchLocked(entry);
        const bool primary = m_source.IsMatchFlagged(entry);
        if (!locked && !primary && !objectImage)
            return;
        const CString copyEntry = m_target.GetImageMatchKey(copy);
        if (copyEntry.IsEmpty())
            return;
        if (locked)
            m_target.SetMatchLocked(copyEntry, true);
        if (!primary && !objectImage)
            return;
        const int mode = MergeOptions::Current().primaryImageMode;
        // In mode 0 the copy always becomes primary. In other modes it does so only if the source
        // entry was primary and existing images are not being matched.
        const bool takePrimary = (!m_data.matchExisting && primary) || mode == 0;
        // When existing images are matched, mode 2 clears the primary flag of the object's matches
        // and sets none, while mode 1 leaves them alone.
        if (takePrimary || (m_data.matchExisting && mode == 2)) {
            // Clearing comes first, so the copy's entry ends up primary even if it is itself in
            // `kept`.
            for (const CString &other : kept)
                m_target.SetMatchPrimary(other, false);
            if (takePrimary)
                m_target.SetMatchPrimary(copyEntry, true);
        }
    }

    // Each correction that differs from the default.
    void copyCorrections(const CString &id, const CString &copy)
    {
        // Defaults are not written, so what the copy already received on import or insertion stays
        // in place.
        const CImageCropScale crop = m_source.GetImageCropScale(id);
        if (!IsDefaultViewCrop(crop))
            m_target.SetImageCropScale(copy, crop);
        const ColourCorrection colour = m_source.GetImageColourCorrection(id);
        if (!IsDefaultColourCorrection(colour))
            m_target.SetImageColourCorrection(copy, colour);
        // Set without recording: the user's next Undo must not revert the merge.
        const ChromaKeyParameters chromaKey = m_source.GetImageChromaKey(id);
        if (chromaKey.IsOn)
            m_target.SetImageChromaKey(copy, chromaKey);
        const int rotation = m_source.GetImageRotation(id);
        // The target takes a turn relative to the present rotation: with 270 in the source and 90
        // already on the copy, 180 is passed.
        if (rotation != 0)
            m_target.SetImageRotation(copy, rotation - m_target.GetImageRotation(copy));
        // Each source view set has its own crop for the image, stored under the target view set it
        // was translated to.
        for (const auto &[name, viewSet] : m_source.GetImageViewSets()) {
            const CImageCropScale viewCrop = m_source.GetImageViewCrop(id, viewSet);
            if (!IsDefaultViewCrop(viewCrop))
                m_target.SetImageViewCrop(copy, TranslatedId(m_data.imageViewSets, viewSet), viewCrop);
        }
        const CImageMarks marks = m_source.GetImageMarks(id);
        if (!AreMarksEmpty(marks))
            m_target.SetImageMarks(copy, marks);
    }

    // References only: both documents and the merge data must outlive this object.
    CTheDocument &m_target;
    CTheDocument &m_source;
    MergeData &m_data;
    const bool m_sameKind;
    const bool m_bothDatabase;
    const bool m_bothJobFile;
    const bool m_databaseFromJobFile;
    // Shared by the kinds copied through one object, so a choice made among individual images also
    // holds for the group images after them.
    bool m_ignoreAll = false;
};

// The colour profile's bytes, appended piece by piece to one growing array.
class ProfileBytesOut : public ColorProfileStreamOut {
public:
    explicit ProfileBytesOut(QByteArray &bytes) : m_bytes(bytes) {}
    bool Write(const QByteArray &piece) override
    {
        // Running out of memory becomes a false result, so the exception does not pass through the
        // code that is writing the profile.
        try {
            m_bytes.append(piece);
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }

private:
    // Owned by the caller and must outlive the sink.
    QByteArray &m_bytes;
};

// The bytes of one array, handed out from a read position.
class ProfileBytesIn : public ColorProfileStreamIn {
public:
    explicit ProfileBytesIn(const QByteArray &bytes) : m_bytes(bytes) {}
    QByteArray Read(int maxBytes) override
    {
        // A negative length would make mid return the whole rest, hence the lower bound of 0. Ten
        // bytes read four at a time come as 4, 4, 2 and then an empty piece.
        const QByteArray piece = m_bytes.mid(m_position, qMax(maxBytes, 0));
        // Moves by what was really handed out, so the position stops at the end of the array.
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
    // One object serves both kinds, so the ignore-all choice carries over; the view sets come
    // first for the crops.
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
    // Closes the brackets in the reverse of the order they were opened; `finished` is 1 after a
    // full copy and 0 after an exception.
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
    // Stands outside the try block, so an exception raised while closing does not send the end
    // events a second time.
    end(1);
}

// Uses a fresh ImageCopy, so an earlier ignore-all does not apply. It adds no view sets and raises
// no bracket events itself; view crops depend on the translations already in `data`.
void CopyImagesOfKind(CTheDocument &document, CTheDocument &source, MergeData &data, int kind)
{
    ImageCopy(document, source, data).copyKind(kind);
}

// Needs the image's entry in data.images and, for the folder links, the copied folders in
// data.folders; a link that has no translation is left out.
void CopyImageAttributes(CTheDocument &document, CTheDocument &source, const CString &sourceImageId, MergeData &data)
{
    const CString copy = TranslatedId(data.images, sourceImageId);
    if (copy.IsEmpty())
        return;
    CTheDocument &to = document;
    to.SetImageDetails(copy, source.GetImageDetails(sourceImageId));
    to.SetImageExtras(copy, source.GetImageOwnDetails(sourceImageId));
    const CString folder = TranslatedId(data.folders, source.GetImageFolder(sourceImageId));
    if (!folder.IsEmpty())
        to.SetImageFolder(copy, folder);
    // Separate from the folder the image lies in: here the image is the picture shown for a
    // folder, and the target folder is pointed at the copy.
    if (source.IsImageForFolder(sourceImageId)) {
        const CString shown = TranslatedId(data.folders, source.GetFolderOfFolderImage(sourceImageId));
        if (!shown.IsEmpty())
            to.SetFolderImage(shown, copy);
    }

    copyBackground(document, source, sourceImageId, copy, data);
    copyMask(to, source, sourceImageId, copy, data);
}

void _CopyColorProfiles(CTheDocument &document, CTheDocument &source)
{
    for (const int kind : {kIndividualImages, kGroupImages}) {
        // The try block sits inside the loop, so a failure with individual images still lets the
        // group images have their turn.
        try {
            const int profile = source.GetColorProfile(kind);
            // A kind of -2 means the profile comes as its own bytes, which are collected in full
            // before being stored. Of the rest, 0 copies nothing and other values are set as they
            // are.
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
