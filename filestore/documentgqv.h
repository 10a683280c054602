#pragma once
// CTheDocumentGQV: the job file store. It keeps a whole job in one transacted compound file (".gqv")
// that stays open from create or open to close, holds every topic in memory while the job is open,
// reads the file whole on open and writes what changed on save, committing once. Internal to
// filestore/ and its tests: the rest of the program starts the store through filestore/filestore.h
// and reaches it through CTheDocument. Its state is CTheDocumentGQV::DATA (documentgqvdata.h).
//
// Parts, at the folder's root: documentfilegqv.cpp (container and lifetime), jobfilelayout.cpp
// (header, file-level streams, the read, write and clear passes), documentsettingsgqv.cpp (identity,
// template folder, aspect ratios, properties, default detail fields), documentnotesgqv.cpp (notes),
// documentgqvaccessors.cpp (answers read straight from the state). By topic: subjects/
// documentdetailsgqv.cpp (the "@Details" tree), documentfoldersgqv.cpp (folders),
// documentsubjectsgqv.cpp (subjects), documentfamiliesgqv.cpp (families and family sets),
// documentfieldsgqv.cpp (detail definitions, job details and tags); images/ documentimagesgqv.cpp (images
// and their pictures), documentimage{pictures,corrections,fields,folders}gqv.cpp (an image's
// pictures, corrections, fields and links), documentmatchgqv.cpp (the match table),
// documentmatchqueriesgqv.cpp (images of subjects, families and folders, poses and primary images),
// documenticmgqv.cpp (colour profiles); pages/ documentbackgroundsgqv.cpp, documentgraphicsgqv.cpp,
// documentmasksgqv.cpp, documentgrouppagesgqv.cpp and documentcompositegqv.cpp (pictures and
// pages), documentsheetsgqv.cpp (item sheets); orders/ documentordersgqv.cpp (orders, retouch,
// identification), documentpreordersgqv.cpp (pre-orders and sets), documentpacksgqv.cpp (print
// queues, pages and packs), documentcustomersgqv.cpp, documentpackagesgqv.cpp (offer, products,
// packages) and documentpaymentsgqv.cpp.
#include "document/documentimpl.h"
#include "filestore/filestore.h"
#include "filestore/images/imagestorage.h"
#include "filestore/orders/ordersholdings.h"
#include "filestore/pages/pageholdings.h"
#include "filestore/orders/queueholdings.h"
#include "filestore/subjects/structureholdings.h"
#include "foundation/events/events.h"
#include "model/images/aspectratios.h"
#include "model/images/imagecache.h"
#include "model/images/imageslist.h"
#include "model/images/matchtable.h"
#include "model/orders/customerslist.h"
#include "model/orders/offer.h"
#include "model/orders/payments.h"
#include "model/packs/packages.h"
#include "model/packs/sheetslist.h"
#include "model/usagerecord.h"
#include "platform/storage/storageinterfaces.h"

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The store's texts, by the numbers the program cites them with.
constexpr UINT IDS_JOB_FILE_FILTER_NAME = 560; // "Quorvane Zarn Job Files"
constexpr UINT IDS_NEW_JOB = 561;
constexpr UINT IDS_SAVE_MODIFIED = 565;
constexpr UINT IDS_CANNOT_CREATE_FILE = 567;
constexpr UINT IDS_CANNOT_SAVE_FILE = 568;
constexpr UINT IDS_CANNOT_OPEN_FILE = 569;
constexpr UINT IDS_FILE_IN_USE = 570;
constexpr UINT IDS_FILE_INVALID = 572;
constexpr UINT IDS_FILE_TOO_NEW = 573;
constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_COMPACTING_FILE = 899;
constexpr UINT IDS_SAVING_FILE = 900;
constexpr UINT IDS_ERROR = 1346;
constexpr UINT IDS_UNTITLED = 1391;
constexpr UINT IDS_DEFAULT_COLOR_SPACE_SET = 1808;
constexpr UINT IDS_CANNOT_READ_COLOR_SPACE = 1809;
constexpr UINT IDS_CANNOT_READ_DEFAULT_COLOR_SPACE = 1810;
constexpr UINT IDS_MISSING_WORKSPACE = 1811;
constexpr UINT IDS_TOPICS_FROM_NEWER_VERSION = 1812; // a list skipped on open: the job stays read-only
constexpr UINT IDS_TOPIC_IMAGES = 1813;
constexpr UINT IDS_TOPIC_COMPOSITE_PAGES = 1814;
constexpr UINT IDS_TOPIC_SHEETS = 1815;
constexpr UINT IDS_FILE_REPLACED = 1816;

// The code of a job file that cannot be read ("invalid" or "too new").
constexpr HRESULT E_JOBFILE_UNREADABLE = HRESULT(0x80040200);

// The image kind of individual images.
constexpr int kIndividualImages = -2;

// The writer steps that follow the file-level streams, each with a changed mark. A changing
// operation sets its step's mark and the modified flag; a repair made while reading sets only the
// mark. A save writes the marked steps and those whose element the file lacks, except a step
// whose missing element reads as empty (the notes): it is written only when marked.
enum class GqvTopic {
    Details,
    Notes,
    Orders,
    Images,
    Match,
    GroupPages,
    CompositePages,
    Sheets,
    Customers,
    Packages,
    Payments,
    Backgrounds,
    Graphics,
    Masks,
    Count
};

// No Q_OBJECT of its own: the store adds no signals, and the document relays those of the
// interface's meta-object.
class CTheDocumentGQV : public CTheDocumentImpl {
public:
    // A store that holds no file: empty lists and texts, flags false, final size 0, draft size the
    // program's default.
    explicit CTheDocumentGQV(CTheDocument *owner);
    // Releases the file and deletes an untitled job's temporary file (nothing else would).
    ~CTheDocumentGQV() override;

    // ---- Job lifetime and identity ----
    // Makes a new job: at `path` (titled), else, with the option FileOnNew, at a path the save
    // dialog asks for, else in a "~kq" temporary file (untitled). Flags: 1 clears the
    // keep-image-numbers flag, 2 the final image size, 4 makes a direct (not transacted) file.
    // Parameters "Empty", "DraftSize", "PrimaryIsFirst", "FileKey". False when the user cancels; a
    // failure raises CMyException with the user's message and leaves no file behind.
    bool CreateJob(const std::optional<CString> &path, UINT32 flags, const JobParameters &params,
                   bool setUpTemplates) override;
    // Opens a job file read-write, or read-only with flags bit 2 or when write access is denied.
    // A held lock raises "Cannot open file as it is in use."; an unreadable file the messages of the
    // reader. A failure leaves the store closed. Flags bit 8 sets up the job's template source.
    bool OpenJob(const CString &path, UINT32 flags) override;
    // Closes and opens the same path again; false when no job is open or the close failed.
    bool ReopenJob(UINT32 flags) override;
    // Writes what changed and commits once. A read-only job writes nothing and answers true; an
    // untitled one (without FileOnNew) is saved as. A failure raises and leaves the job modified and
    // the file at its last save.
    bool SaveJob() override;
    // Asks for a path and saves there; the file never bears the chosen name half written. False on
    // cancel. A failure raises "Cannot save file. Error: ..." and leaves the job on its old file.
    bool SaveJobAs() override;
    // A copy of what the file holds (saved or written since) at `path`, made beside it and renamed
    // into place. Raises "hr" failures.
    bool SaveCopyToFile(const CString &path) override;
    // Closes the job (with FileOnNew a modified job is saved first: false when that fails).
    bool CloseJob() override;
    // Closes the job and rewrites its file compactly through "<file>.cmp"; on failure (raised) the
    // job's file is untouched and the copy removed. False when no job was open or the close failed.
    bool CloseAndCompactJob() override;
    // Closes without saving and deletes the job's file.
    bool DeleteJob() override;
    // Asks whether to save a modified job (without FileOnNew): false means cancel.
    bool SaveModified() override;
    bool IsOpen() override;
    bool IsUntitled() override;
    bool IsReadOnly() override;
    bool ShowNotesOnOpen() override { return false; }
    bool IsCloseBlocked() override { return false; }
    bool IsModified() override;
    CString EnsureJobKey() override;
    CString RenewJobKey() override;
    CString GetJobKey() override;
    // The GID as 22 characters of URL-safe base64.
    CString GetJobGID() override;
    bool HasPendingImages() override { return false; }
    bool GetPrimaryIsFirst() override;
    CString GetJobPath() override;
    // The file title, "<untitled>" for an untitled job, empty when none is open.
    CString GetJobName() override;
    // The file name with its extension, "<untitled>" for an untitled job, empty when none is open.
    CString GetJobTitle() override;
    bool SupportsPreOrders() override { return true; }

    // ---- Images: see the "// Images" block below ----
    // The keep-image-numbers flag for individual images; false for other kinds.
    bool KeepsImageNumbers(int kind) override;

    // ---- Notes ----
    CString GetJobNotes() override;
    // Stores the notes (even when unchanged), marks them for the next save and the job modified.
    void SetJobNotes(const CString &notes) override;

    // ---- Job settings ----
    // Stores a different folder (case-sensitive), raises TemplateFolderEvent and marks the job
    // modified, since the folder is saved with it.
    void SetTemplateFolder(const CString &folder) override;
    CString GetTemplateFolder() override;
    // The properties sheet over the final and draft sizes; on OK stores them, raises
    // PropertiesChangeEvent and marks the job modified.
    void ShowJobProperties(QWidget *parent) override;
    bool CanEditJobProperties() override { return IsOpen(); }

    // ---- Aspect-ratio guides: the job has one set, whatever the image type ----
    const CAspectRatios &GetAspectRatios(int imageType) override;
    // Acts only for the job (-1): copies, raises AspectRatiosChangeEvent, marks the job modified.
    void SetAspectRatios(int imageType, const CAspectRatios &ratios) override;
    void EditAspectRatios(QWidget *parent) override;

    // Images
    // The image lists (one per kind, records in number order), the pictures in the image storages
    // (filestore/images/imagestorage.h) and the picture cache. Part documentimagesgqv.cpp. An image id that
    // no list holds raises CMyException E_INVALIDARG (source imageslist) and changes nothing; storage
    // failures raise "hr" failures of documentimagesgqv. A change to any record marks
    // GqvTopic::Images: only then does a save rewrite the two lists. Pictures go into the open file
    // when written and become permanent with the next save.
    // Image-source flags: 1 keep as an outside file (no final picture; the record gets 0x8000 and the
    // adjustments), 2 store the draft unreduced, 4 (InsertImage) make the pictures with neutral
    // adjustments.

    // Rewrites the image's pictures from `picture` (with its kept-as-file flag and recorded
    // adjustments), re-enters a cached picture, raises ImageReplacedEvent. Without a picture nothing
    // is stored and the event is still raised. The record does not change.
    void ReplaceImagePicture(const CString &imageId, IBitmap *picture) override;
    // Stores the pictures under the source's id and key (new ones when empty), then replaces the
    // image of that number (ImageReplacedEvent) or adds one with exactly that number without moving
    // others (ImageAddedEvent).
    CString StoreImageAt(int kind, int number, const ImageSource &source, UINT32 flags,
                         const ImageAdjustments &adjustments) override;
    // Stores the pictures, then inserts a record at the 0-based position (-1: the end), moving the
    // images behind it up by one without events; ImageAddedEvent.
    CString InsertImage(int kind, int position, const ImageSource &source, UINT32 flags = 0,
                        const ImageAdjustments &adjustments = ImageAdjustments()) override;
    // Stores the pictures, then replaces those of the image numbered index + 1 and its files;
    // ImageReplacedEvent.
    CString UpdateImage(int kind, int index, const ImageSource &source, UINT32 flags,
                        const ImageAdjustments &adjustments) override;
    // Copies an image with its per-image storage from another job file store to the position (-1:
    // the end), holding the store lock to the end; ImageAddedEvent. Another kind of store: "" and
    // nothing changes.
    CString ImportImage(int position, CTheDocumentImpl *sourceStore, const CString &imageId, bool newKey) override;
    // Removes each image in the order given (stopping at the first unknown id, leaving the earlier
    // ones removed and nothing renumbered), then renumbers each kind met, in ascending order.
    void DeleteImages(const IdList &imageIds) override;
    // ImageRemovingEvent, ImageRemovedEvent, then ImageChangedEvent for each renumbered image (no
    // renumbering where KeepsImageNumbers). Lowers the import's position by the images removed before
    // it.
    void DeleteImage(const CString &imageId) override;
    // A copy of the image (flag 0x0008) after its source, or after the last image where
    // KeepsImageNumbers; its pictures are copied and it stays stored in the file when its source is.
    // The corrections, mask and background are copied through their setters (each raising its own
    // event), details and extras with copyDetails. ImageImportStartEvent ... ImageImportStopEvent(1).
    // An image without a picture: "" and no event.
    CString DuplicateImage(const CString &imageId, bool copyDetails) override;
    // The kind of the image; 0 when no list holds it.
    int GetImageType(const CString &imageId) override;
    bool ImageExists(const CString &imageId) override { return LocateImage(imageId) != 0; }
    // Every image record's file becomes its file-name part (a job about to be sent to a lab).
    void ReduceFilePathsToNames() override;
    // Drop the processed pictures of the cache / every cached picture.
    void EmptyBitmapCache() override;
    void EmptyObjectCaches() override;

    // Adds a copy of another store's image record as it is (number, flags and files), with its
    // pictures: a job file store's per-image storage is copied; of any other store only a draft of
    // its full picture is written. ImageAddedEvent without follow; the modified flag is the caller's.
    CString CopyImageFromStore(CTheDocumentImpl *sourceStore, const CImageRecord &record) override;

    // The kind's list, made empty on first use. Only kinds -2 and -1 are saved.
    CImagesList &GetImagesList(int kind);
    // The kind of the list that holds the id (lists in ascending kind order); 0 when none does.
    int LocateImage(const CString &imageId) const;
    // The stored final or draft picture (see gqv::ImageStorage::Load).
    IBitmapPtr LoadImagePicture(const CString &imageId, bool final);
    // The image file paths, searched as filestore/images/imagefiles.h says from this job's file and the
    // program's image folders.
    CString FindImageFile(const CString &name);
    CString ResolveImageFile(const CString &name);
    // The picture cache, for the picture operations and their tests.
    CImageCache &GetPictureCache();
    // The lists of the file: read while opening (no lock), written at each save, emptied at close.
    void ReadImageLists();
    void WriteImageLists();
    void ClearImages();

    // ---- Image pictures, corrections, fields, flags, look-ups and folder links ----
    // Parts documentimagepicturesgqv.cpp, documentimagecorrectionsgqv.cpp, documentimagefieldsgqv.cpp
    // and documentimagefoldersgqv.cpp. Unless said otherwise an image id that no list holds raises
    // CMyException E_INVALIDARG (imageslist) and nothing changes. A change to a record marks the
    // kind's list and GqvTopic::Images.

    // Pictures. "Cached" is the draft processed by the picture cache (display); "full" the final
    // picture processed for output. An image without a picture (flag 0x0001) has neither.
    // Stores the provider (not owned; may be null) and unloads every cache entry.
    void SetChromaKeyProvider(ChromaKeyProvider *provider) override;
    // GetCachedImagePicture, first entering the stored draft into the cache when it is not there.
    IBitmapPtr GetImagePicture(const CString &imageId, int mode) override;
    // What the cache holds: mode 0 the draft as entered, 1 and 3 the processed picture without the
    // chroma key, 2 and 4 the keyed one (else the processed one). Null when not cached; another mode
    // raises CMyException E_UNEXPECTED (documentimagesgqv).
    IBitmapPtr GetCachedImagePicture(const CString &imageId, int mode) override;
    // 1 without a picture; S_OK when the final picture (stored or outside file) can be read;
    // E_CANNOT_FIND_IMAGE_FILE when it or its file is missing, E_CANNOT_OPEN_IMAGE_FILE when the
    // file exists but cannot be read. Never raises for a missing or unreadable picture.
    HRESULT CheckImagePicture(const CString &imageId) override;
    // The final picture with the record's adjustments, turned by the free rotation (with the profile
    // key's colour in the corners when the picture offers IBitmapRotator), keyed by the hue key (own
    // when on, else the provider's), then colour-corrected. Null without a picture or when a turn or
    // keying call fails; a step whose interface the picture lacks is skipped (profile keying has none
    // yet).
    IBitmapPtr GetImageFullPicture(const CString &imageId) override;
    // The stored final picture as it is, or for an image kept as a file LoadPictureFromFile with its
    // adjustments. Raises what those raise; null when a mask file does not load.
    IBitmapPtr GetImageFinalPicture(const CString &imageId) override;
    // Of the full picture, else of the cached mode-0 picture; 0 x 0 without one.
    PictureSize GetImagePictureSize(const CString &imageId, bool fullPicture) override;
    // Titles without extension, or for an image kept as a file with `withExtension` the file names;
    // two empty texts for an unknown image.
    ImageFileNames GetImageFileNames(const CString &imageId, bool withExtension) override;
    // The record's image file as stored; empty for an unknown image.
    CString GetImageFile(const CString &imageId) override;
    // The image and mask files resolved as ResolveImageFile does; empty texts for an unknown image.
    ImageFileNames GetImageFiles(const CString &imageId) override;
    // For an image kept as a file: loads its files again, rewrites the draft (with the adjustments),
    // re-enters a cached picture, marks the job modified and raises ImageChangedEvent. False, with
    // nothing changed, for another image or when a file is missing or does not load.
    bool RefreshImage(const CString &imageId) override;
    // Points the image at the newest existing file among its file and the same title with PNG, JPG
    // and JPEG, then RefreshImage. False when none exists.
    bool RefreshRenamedImage(const CString &imageId) override;
    // Adds the quarter turns (1 to 3) to the record's adjustments and turns the stored draft alike
    // (the final picture takes them when loaded); re-enters a cached picture; ImageChangedEvent.
    // Answers 0, changing nothing, for an image without a draft, else 1.
    int SetImageOrientation(const CString &imageId, int quarterTurns) override;
    // The outside files of the image as one picture (the mask file as its mask), with the record's
    // adjustments when asked. No image path raises E_CANNOT_FIND_IMAGE_FILE, an image file that does
    // not load E_CANNOT_OPEN_IMAGE_FILE (documentimagesgqv); a mask file that does not load gives
    // null.
    IBitmapPtr LoadPictureFromFile(const CString &imageId, bool applyAdjustments);

    // Corrections. The single-image setters store what they are given (the rotation excepted); the
    // several-images forms keep an image's old value when the new one is out of range, and stop at
    // an unknown id with the images before it changed. Every setter that changes a record raises its
    // event (number -1) and marks the list and the job; a cached picture takes the new setting.
    // The own crop (aspect from the job's image trim when that is on), or the view set's stored
    // change; the default crop for an unknown image or view set.
    CImageCropScale GetImageViewCrop(const CString &imageId, const CString &viewSetId) override;
    CImageMarks GetImageMarks(const CString &imageId) override;
    ColourCorrection GetImageColourCorrection(const CString &imageId) override;
    ChromaKeyParameters GetImageChromaKey(const CString &imageId) override;
    int GetImageRotation(const CString &imageId) override;
    // The recorded adjustments, else the defaults.
    ImageAdjustments GetImageAdjustments(const CString &imageId) override;
    // Without a view set: the own crop, ImageCropScaleChangeEvent. With one: the change from the own
    // crop (MakeCropScale of the differences and the scale ratio) stored through SetImageViewCrop.
    void SetImageCropScale(const CString &imageId, const CImageCropScale &crop, const CString &viewSetId) override;
    // Moves and scales each own crop by the change (offsets added, scale multiplied) when the result
    // lies within 0.15..5 and +-1.5; ImageCropScaleChangeEvent either way. The view set is not used.
    void AdjustImagesCropScale(const IdList &imageIds, const CImageCropScale &change,
                               const CString &viewSetId) override;
    // With a view set: stores the crop as that view's change, ImageViewChangeEvent and
    // ImageCropScaleChangeEvent; without: SetImageCropScale.
    void SetImageViewCrop(const CString &imageId, const CString &viewSetId, const CImageCropScale &crop) override;
    // Adjusts the own crops as AdjustImagesCropScale does (with a view set through SetImageCropScale).
    void AdjustImagesViewCrop(const IdList &imageIds, const CString &viewSetId, const CImageCropScale &change) override;
    void SetImageColourCorrection(const CString &imageId, const ColourCorrection &steps) override;
    // Adds the change to each image's steps when all six stay within their ranges.
    void AdjustImagesColourCorrection(const IdList &imageIds, const ColourCorrection &change) override;
    // A key that keys like the image's (method, on byte and areas equal, and the profile or the hue
    // settings) changes nothing and raises nothing.
    void SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &key) override;
    void SetImagesChromaKey(const IdList &imageIds, const ChromaKeyParameters &key) override;
    // Adds the change; a result of 900 (90 degrees) or more either way changes nothing, no event.
    void SetImageRotation(const CString &imageId, int change) override;
    void AdjustImagesRotation(const IdList &imageIds, int change) override;
    void SetImageMarks(const CString &imageId, const CImageMarks &marks) override;

    // Fields, flags and look-ups.
    UINT32 GetImageDraftSize(int) override;
    bool IsPrimaryImageFirst() override;
    int GetImageCount(int kind) override { return GetImagesList(kind).GetCount(0); }
    CImageRecord GetImageRecord(const CString &imageId) override { return ReadImage(imageId); }
    // The id itself when it has 22 characters, else the URL-safe base64 of its MD5 digest; kept with
    // the record (no event, not modified).
    std::string GetImageGID(const CString &imageId) override;
    // Lists in ascending kind order; "" when none holds it.
    CString FindImageByGID(const std::string &gid) override;
    // The key, made and stored with ImageChangedEvent when the image has none.
    CString EnsureImageKey(const CString &imageId) override;
    // A new random key replaces the old one; ImageChangedEvent.
    CString SetImageKey(const CString &imageId) override;
    CString GetImageKey(const CString &imageId) override { return ReadImage(imageId).key; }
    CString FindImageByKey(const CString &key) override;
    bool IsImageDuplicate(const CString &imageId) override;
    // In list order.
    IdList GetImages(int kind) override;
    bool ImageNumberExists(int number, int kind) override { return GetImagesList(kind).ContainsNumber(number, 0); }
    // Whether the image has no picture (flag 0x0001).
    bool IsImageMissing(const CString &imageId) override;
    bool ImageHasTransparency(const CString &) override { return false; }
    // Takes the image file, and the mask file when given; marks list and job, no event. False for an
    // unknown image.
    bool SetImageFile(const CString &imageId, const CString &imageFile,
                      const std::optional<CString> &maskFile) override;
    // By file name, else by title, without regard to case.
    IdList FindImageByFilename(const CString &fileName, int kind) override;
    // 0 for an unknown image.
    int GetImageNumber(const CString &imageId) override;
    // "" when none.
    CString FindImageByNumber(int number, int kind) override;
    ImageViewSets GetImageViewSets() override;
    // A new id under the name (replacing the id of a set of that name in any case);
    // ImageViewsChangeEvent; modified.
    CString AddImageViewSet(const CString &name) override;
    // The set of that id takes the new name; modified, no event.
    void RenameImageViewSet(const CString &viewSetId, const CString &newName) override;
    // Drops the set of that id (the images' view crops stay); modified, no event.
    void DeleteImageViewSet(const CString &viewSetId) override;
    // Status flags: a setter that changes them raises ImageStatusEvent (mask and background on:
    // ImageChangedEvent) and marks list and job; one that changes nothing does nothing.
    bool IsImageOff(const CString &imageId) override;
    void SetImageOff(const CString &imageId, bool off) override;
    bool IsImageTagged(const CString &imageId) override;
    void SetImageTagged(const CString &imageId, bool tagged) override;
    bool IsImageInLab(const CString &imageId) override;
    void SetImageInLab(const CString &imageId, bool inLab) override;
    bool IsImagePreference0(const CString &imageId) override;
    void SetImagePreference0(const CString &imageId) override;
    bool IsImagePreference1(const CString &imageId) override;
    void SetImagePreference1(const CString &imageId) override;
    bool IsImagePreference2(const CString &imageId) override;
    void SetImagePreference2(const CString &imageId) override;
    bool IsImagePreference3(const CString &imageId) override;
    void SetImagePreference3(const CString &imageId) override;
    bool IsImageKeptAsFile(const CString &imageId) override;
    bool IsImageMaskOn(const CString &imageId) override;
    void SetImageMaskOn(const CString &imageId, bool on) override;
    bool IsImageBackgroundOn(const CString &imageId) override;
    void SetImageBackgroundOn(const CString &imageId, bool on) override;
    // Mask and background keys, one per image (saved with the masks and backgrounds). The setters
    // and removers mark the job modified and raise ImageChangedEvent; the getters answer "" for an
    // image without one or unknown.
    void SetImageMask(const CString &imageId, const CString &maskKey) override;
    CString GetImageMask(const CString &imageId) override;
    void RemoveImageMask(const CString &imageId) override;
    void SetImageBackground(const CString &imageId, const CString &backgroundKey) override;
    CString GetImageBackground(const CString &imageId) override;
    void RemoveImageBackground(const CString &imageId) override;
    // A job file keeps no retouch of images.
    void AddImageRetouch(const CString &) override {}
    int GetImageRetouchCount(const CString &) override { return 0; }
    // Details and extras: the setters mark list and job and raise ImageChangedEvent (an equal detail
    // value changes nothing).
    CDetailsValues GetImageDetails(const CString &imageId) override { return ReadImage(imageId).values; }
    Variant GetImageDetailValue(const CString &imageId, const CString &fieldId) override;
    void SetImageDetails(const CString &imageId, const CDetailsValues &values) override;
    void SetImageDetailValue(const CString &imageId, const CString &fieldId, const VARIANT &value) override;
    void SetImageExtras(const CString &imageId, const CDetails &extras) override;
    CDetails GetImageOwnDetails(const CString &imageId) override { return ReadImage(imageId).details; }

    // Folder links (saved with "@Details"): an image is filed in at most one folder, and stands for
    // at most one folder. Ids are not checked. Each setter raises its events and marks the job.
    // A folder files the image (replacing its former one), "" takes it out; ImageFolderEvent, also
    // when nothing changed.
    void SetImageFolder(const CString &imageId, const CString &folderId) override;
    bool IsImageInFolder(const CString &imageId) override { return !GetImageFolder(imageId).IsEmpty(); }
    CString GetImageFolder(const CString &imageId) override;
    // The images filed in the folder, then the image that stands for it.
    IdList GetFolderImagesList(const CString &folderId) override;
    // The image stands for the folder (taken from any other folder; "" for none): the folder's
    // former image loses its link with ImageForFolderEvent, then ImageForFolderEvent for the new
    // link. The folder's own image again changes nothing.
    void SetFolderImage(const CString &folderId, const CString &imageId) override;
    bool HasFolderImageLink(const CString &folderId) override { return !GetImageForFolder(folderId).IsEmpty(); }
    CString GetImageForFolder(const CString &folderId) override;
    bool IsImageForFolder(const CString &imageId) override { return !GetFolderOfFolderImage(imageId).IsEmpty(); }
    CString GetFolderOfFolderImage(const CString &imageId) override;

private:
    // Marks the image's list and GqvTopic::Images.
    void SetImageChanged(const CString &imageId);
    // The record keeps an image's separate mask file in its name text.
    static CString &MaskFileOf(CImageRecord &record) { return record.name; }
    // The chroma key the image's pictures are keyed with: its own when on, else the provider's.
    ChromaKeyParameters ChromaKeyOf(const CImageRecord &record);
    // Enters the draft into the cache with the record's correction, key and rotation.
    void CacheImage(const CImageRecord &record, IBitmap *draft);
    // Stores the flags when they differ; then the event and the marks.
    template <class E> void SetImageFlags(const CString &imageId, DWORD mask, DWORD value);
    bool HasImageFlags(const CString &imageId, DWORD mask, DWORD value);
    // Takes the record out and adds it again, so that the list's indexes follow a changed key or file.
    void ReindexImage(const CString &imageId);
    void SetImageKeyTo(const CString &imageId, const CString &key);
    // The several-images forms: each image's new own crop, when within the limits.
    void AdjustOwnCrop(const CString &imageId, const CImageCropScale &change, bool throughSetter);
    // The mask or background key of an image in `keys` (m_pictures' links, of `topic`), with the event.
    void SetImageKeyed(CObjectLinksOneMany &keys, GqvTopic topic, const CString &imageId, const CString &key);
    void RemoveImageKeyed(CObjectLinksOneMany &keys, GqvTopic topic, const CString &imageId);

public:
    // ---- Store internals ----
    INT32 GetOpenCount() override;
    CUsageRecord GetCreatedUsage() override;
    CUsageRecord GetSavedUsage() override;
    CString GetWorkspaceCode() override;
    CString GetWorkspaceText2() override;
    CString GetWorkspaceText3() override;
    CString GetJobTemplateFolder() override;

    // ---- Designs ----
    // The job's design set, made by the host on first use; null without a host.
    CDesigns *CreateDesigns() override;

    // ==== Structure: detail definitions, job details, folders, subjects (the "@Details" tree) ====
    // Unknown folder ids raise CMyException E_INVALIDARG (source folderslist) and change nothing.
    // Every change marks the job modified and "@Details" for the next save.

    // ---- Detail definitions ----
    DetailLevels &GetDetailFieldSet() override;
    // Replace one level's definitions; a definition without id gets a new one. Two definitions of
    // one name or special raise CMyException E_INVALIDARG and leave the level as it was. They raise
    // no event (EditDetailFields does) but mark the job modified, so that a merged set is saved.
    void SetFileDetailFields(const CDetailsFields &fields) override;
    void SetFolderDetailFields(const CDetailsFields &fields) override;
    void SetItemDetailFields(const CDetailsFields &fields) override;
    void SetFamilyDetailFields(const CDetailsFields &fields) override;
    void SetImageDetailFields(const CDetailsFields &fields) override;
    // Replace one level's tags (the subject tags also reset the subject indexes); no event, modified.
    void SetFolderDetailTags(const CDetailsTags &tags) override;
    void SetItemDetailTags(const CDetailsTags &tags) override;
    void SetFamilyDetailTags(const CDetailsTags &tags) override;
    void SetImageDetailTags(const CDetailsTags &tags) override;
    // The detail-fields sheet (through the host) over copies of the definitions. On OK stores each
    // changed level with its event (job, folders, subjects, families, images), then each changed tag
    // set with its event, then DetailFieldsChangedEvent and DetailTagsChangedEvent when any of theirs
    // changed; modified only when something changed. Without a host nothing happens.
    void EditDetailFields(QWidget *parent) override;

    // ---- Job details and tags (no events) ----
    CDetailsValues GetJobDetails() override;
    void SetJobDetails(const CDetailsValues &values) override;
    // An equal value changes nothing, not even the modified flag; an empty value removes the field's.
    void SetJobDetailValue(const CString &fieldId, const VARIANT &value) override;
    // The tags text split at TAB (an empty text: no tags).
    TagSet GetJobTags() override;
    // Joins the tags in set order with single TABs.
    void SetJobTags(const TagSet &tags) override;

    // ---- Folders ----
    // A new root or child folder with a fresh 22-character id; AddFolderEvent, FolderEvent.
    CString AddFolder(const CString &parentId, const CString &name, const CDetailsValues &details) override;
    // Removes the folder and every link that names it; its children become root folders when the
    // job is next opened, its subjects and families stay. RemoveFolderEvent, FolderEvent.
    void DeleteFolder(const CString &folderId) override;
    // Moves the folder; to its own parent nothing happens. A move that would make it its own
    // ancestor raises CMyException E_INVALIDARG and changes nothing. MoveFolderEvent, FolderEvent.
    void SetFolderParent(const CString &folderId, const CString &newParentId) override;
    // False for the folder itself, a folder below it, or its current parent.
    bool CanSetFolderParent(const CString &folderId, const CString &newParentId) override;
    // Whether `ancestorId` is a folder above `folderId`.
    bool IsFolderInside(const CString &folderId, const CString &ancestorId) override;
    IdList GetFolders() override;
    bool FolderExists(const CString &folderId) override;
    // Children in link order ("" gives the root folders); never fails.
    IdList GetChildFolders(const CString &parentId) override;
    // "" for a root folder or an unknown id.
    CString GetFolderParent(const CString &folderId) override;
    IdList GetTopLevelFolders() override { return GetChildFolders(CString()); }
    FolderRecord GetFolderRecord(const CString &folderId) override;
    // The id itself when it has 22 characters, else a digest of it; kept with the folder (not
    // marking the job modified) so that FindFolderByGID finds it.
    std::string GetFolderGID(const CString &folderId) override;
    CString FindFolderByGID(const std::string &gid) override;
    // The key, made (8 characters) and stored with FolderChangedEvent when the folder has none.
    CString EnsureFolderKey(const CString &folderId) override;
    // A new random key replaces the old one; FolderChangedEvent.
    CString SetFolderKey(const CString &folderId) override;
    CString GetFolderKey(const CString &folderId) override;
    // Without regard to case; "" when none.
    CString FindFolderByKey(const CString &key) override;
    CString GetFolderName(const CString &folderId) override;
    CDetailsValues GetFolderDetails(const CString &folderId) override;
    Variant GetFolderDetailValue(const CString &folderId, const CString &fieldId) override;
    // RenameFolderEvent, FolderEvent.
    void SetFolderName(const CString &folderId, const CString &name) override;
    // Stores the given key; ChangeFolderEvent, FolderEvent.
    void AssignFolderKey(const CString &folderId, const CString &key) override;
    // FolderChangedEvent.
    void SetFolderDetails(const CString &folderId, const CDetailsValues &details) override;
    // An equal value changes nothing; otherwise FolderChangedEvent.
    void SetFolderDetailValue(const CString &folderId, const CString &fieldId, const VARIANT &value) override;
    TagSet GetFolderTags(const CString &folderId) override;
    // FolderTagsEvent, FolderEvent.
    void SetFolderTags(const CString &folderId, const TagSet &tags) override;
    // FolderChangedEvent, FolderEvent.
    void SetFolderExcludeOnline(const CString &folderId, UINT32 flags) override;
    UINT32 GetFolderExcludeOnline(const CString &folderId) override;
    // Adds the record under its own id below the parent; an id the list holds raises CMyException
    // E_INVALIDARG. AddFolderEvent, FolderEvent.
    CString InsertFolder(const FolderRecord &record, const CString &parentId) override;

    // ---- Subjects ----
    // Unknown subject ids raise CMyException E_INVALIDARG (source itemslist) and change nothing.
    // Membership and home folder are kept apart: only InsertItem sets both.
    // A new subject with a fresh id and key: AddItemEvent, ItemEvent, and FolderEvent with a home.
    CString AddItemFlagged(const CString &homeFolderId, bool flag) override;
    CString AddItem(const CString &homeFolderId, const CString &label, const CDetailsValues &details) override;
    // Folder "": nothing. ItemAddFolderEvent, ItemFolderEvent, ItemEvent, FolderEvent.
    void AddItemToFolder(const CString &subjectId, const CString &folderId) override;
    // Whether the subject is a member of the folder.
    bool GetItemFolders(const CString &subjectId, const CString &folderId) override;
    // Folder "": nothing. Leaving the home folder clears the home too. ItemRemoveFolderEvent,
    // ItemFolderEvent, ItemEvent, FolderEvent.
    void RemoveItemFromFolder(const CString &subjectId, const CString &folderId) override;
    IdList GetItemMemberFolders(const CString &subjectId) override;
    // Relates the pair, keeping an existing text. ItemAddRelationshipEvent, ItemRelationshipEvent,
    // ItemEvent, FolderEvent.
    void SetItemRelatedFolder(const CString &subjectId, const CString &folderId) override;
    // ItemSetRelationshipEvent, ItemRelationshipEvent, ItemEvent, FolderEvent.
    void SetItemFolderRelationship(const CString &subjectId, const CString &folderId,
                                   const CString &relationship) override;
    bool HasItemFolderRelationship(const CString &subjectId, const CString &folderId) override;
    // "" when the pair is not related.
    CString GetItemFolderRelationship(const CString &subjectId, const CString &folderId) override;
    // ItemRemoveRelationshipEvent, ItemFolderEvent, ItemEvent, FolderEvent.
    void RemoveItemRelationship(const CString &subjectId, const CString &folderId) override;
    // As RemoveItemRelationship for every folder, the events once with an empty folder id.
    void ClearItemRelationships(const CString &subjectId) override;
    IdList GetItemRelationships(const CString &subjectId) override;
    // Removes the subject and every link naming it (match entries stay). RemoveItemEvent, ItemEvent,
    // FolderEvent.
    void DeleteItem(const CString &subjectId) override;
    IdList GetItems() override;
    IdList GetFolderItems(const CString &folderId) override;
    IdList GetHomeFolderItems(const CString &folderId) override;
    IdList GetFolderRelationships(const CString &folderId) override;
    // In list order, the subjects without a home folder.
    IdList GetItemsWithoutFolder() override;
    bool ItemExists(const CString &subjectId) override;
    // ChangeItemEvent, ItemEvent.
    void SetItemFlag(const CString &subjectId, bool flag) override;
    // False for an unknown id.
    bool GetItemFlag(const CString &subjectId) override;
    ItemRecord GetItem(const CString &subjectId) override { return ItemOf(subjectId); }
    std::string GetItemGID(const CString &subjectId) override { return ItemOf(subjectId).gid; }
    CString FindItemByGID(const std::string &gid) override;
    // A new random key; ChangeItemEvent.
    CString SetItemKey(const CString &subjectId) override;
    CString GetItemKey(const CString &subjectId) override { return ItemOf(subjectId).key; }
    // Without regard to case; "" when none.
    CString FindItemByKey(const CString &key) override;
    CString GetItemLabel(const CString &subjectId) override { return ItemOf(subjectId).label; }
    IdList FindItemByLabel(const CString &label) override;
    CDetailsValues GetItemDetails(const CString &subjectId) override { return ItemOf(subjectId).values; }
    Variant GetItemDetailValue(const CString &subjectId, const CString &fieldId) override;
    // The next three: ChangeItemEvent, ItemEvent; the detail setters drop the subject's lookups (an
    // equal value changes nothing).
    void AssignItemKey(const CString &subjectId, const CString &key) override;
    void SetItemLabel(const CString &subjectId, const CString &label) override;
    void SetItemDetails(const CString &subjectId, const CDetailsValues &details) override;
    void SetItemDetailValue(const CString &subjectId, const CString &fieldId, const VARIANT &value) override;
    // Last, first and middle name joined by TABs, without spaces, dots and dashes; cached.
    CString GetItemNameKey(const CString &subjectId) override;
    IdList GetItemFolderIds(const CString &subjectId) override { return GetItemMemberFolders(subjectId); }
    IdList GetItemRelatedFolders(const CString &subjectId) override;
    // Folder "": no home. ItemFolderEvent. Memberships stay as they are.
    void SetItemHomeFolder(const CString &subjectId, const CString &folderId) override;
    CString GetItemHomeFolder(const CString &subjectId) override;
    // The subjects whose id field reads the text, without regard to case, in list order.
    IdList GetItemJob(const CString &idText) override;
    // The included subjects in id order, and those of them without an image.
    ItemSelection SelectItems(const IdList &includedFolders, const IdList &excludedFolders,
                              const IdList &includedSubjects, const IdList &excludedSubjects) override;
    HeightIndicators GetHeightIndicators() override;
    // HeightSettingsChangeEvent.
    void SetHeightIndicators(const HeightIndicators &indicators) override;
    // Adds the record under its own id (an id the list holds raises E_INVALIDARG), a member of its
    // home folder when one is given. AddItemEvent, ItemEvent, and FolderEvent with a home.
    CString InsertItem(const ItemRecord &record, const CString &homeFolderId) override;

    // ==== Families and family sets (documentfamiliesgqv.cpp) ====
    // Unknown family ids raise CMyException E_INVALIDARG (source familieslist) in a record read or
    // change, unknown family-set ids the same; nothing changes. Link queries and finds never fail:
    // they answer "" or nothing. A family has one set entry ("" for no set), any number of member
    // folders, at most one home folder and any number of member subjects; each change marks the job
    // modified and "@Details" for the next save.

    // ---- Family sets ----
    // The set ids in id order.
    IdList GetFamilySets() override;
    // A new set with a fresh id and key; AddFamilySetEvent.
    CString AddFamilySet(const CString &name) override;
    // Removes the set record; its families keep their link to it. RemoveFamilySetEvent.
    void DeleteFamilySet(const CString &setId) override;
    // RenameFamilySetEvent.
    void RenameFamilySet(const CString &setId, const CString &name) override;
    CString GetFamilySetName(const CString &setId) override;
    CFamilySet GetFamilySetRecord(const CString &setId) override;
    // A new random key replaces the old one (also for FindFamilySetByKey); no event.
    CString SetFamilySetKey(const CString &setId) override;
    CString GetFamilySetKey(const CString &setId) override;
    // Case-sensitive; "" when none.
    CString FindFamilySetByKey(const CString &key) override;
    // Adds the record under its own id (an id the table holds raises E_INVALIDARG). AddFamilySetEvent.
    CString InsertFamilySet(const CFamilySet &record) override;

    // ---- Families ----
    // A new family with a fresh id and key in the set and with the home folder given, either ""
    // for none: AddFamilyEvent, FamilyEvent.
    CString AddFamily(const CString &setId, const CString &homeFolderId, const CString &name,
                      const CDetailsValues &details) override;
    // Adds the record under its own id (an id the list holds raises E_INVALIDARG), linked to the set
    // and home folder even when they are "" (an entry under the empty id). AddFamilyEvent, FamilyEvent.
    CString InsertFamily(const FamilyRecord &record, const CString &setId, const CString &homeFolderId) override;
    // Removes the family with every link naming it (set, folders, home, members) and its member
    // attributes; its subjects stay. RemoveFamilyEvent, FamilyEvent.
    void DeleteFamily(const CString &familyId) override;
    // To the current set (exact text) nothing happens; otherwise MoveFamilyEvent (family, old set,
    // new set), FamilyEvent.
    void SetFamilySet(const CString &familyId, const CString &setId) override;
    // The job file holds nothing these would check: both answer true, as the database store does.
    bool FamilyCheck(const CString &) override { return true; }
    bool FamilyPairCheck(const CString &, const CString &) override { return true; }
    // Folder "": nothing. FamilyAddFolderEvent, FamilyFolderEvent, FamilyEvent, FolderEvent.
    void AddFamilyToFolder(const CString &familyId, const CString &folderId) override;
    // Whether the family is a member of the folder.
    bool IsFamilyInFolder(const CString &familyId, const CString &folderId) override;
    // Folder "": nothing. Leaving the home folder clears the home too. FamilyRemoveFolderEvent,
    // FamilyFolderEvent, FamilyEvent, FolderEvent.
    void RemoveFamilyFromFolder(const CString &familyId, const CString &folderId) override;
    IdList GetFamilyFolders(const CString &familyId) override;
    // In list order.
    IdList GetFamilies() override;
    // The families linked to the set ("" gives those in no set), also after the set was deleted.
    IdList GetFamiliesInSet(const CString &setId) override;
    // The families whose home folder is the folder.
    IdList GetFolderFamilies(const CString &folderId) override;
    // In list order, the families without a home folder.
    IdList GetFamiliesWithoutFolder() override;
    bool FamilyExists(const CString &familyId) override;
    // "" when the family is in no set.
    CString GetFamilySet(const CString &familyId) override;
    FamilyRecord GetFamily(const CString &familyId) override { return FamilyOf(familyId); }
    // As GetFolderGID, kept with the family so that FindFamilyByGID finds it.
    std::string GetFamilyGID(const CString &familyId) override;
    CString FindFamilyByGID(const std::string &gid) override;
    // The key, made and stored with ChangeFamilyEvent when the family has none.
    CString EnsureFamilyKey(const CString &familyId) override;
    // A new random key replaces the old one; ChangeFamilyEvent.
    CString SetFamilyKey(const CString &familyId) override;
    CString GetFamilyKey(const CString &familyId) override { return FamilyOf(familyId).key; }
    // Without regard to case; "" when none.
    CString FindFamilyByKey(const CString &key) override;
    CString GetFamilyLabel(const CString &familyId) override { return FamilyOf(familyId).label; }
    // Without regard to case.
    IdList FindFamilyByLabel(const CString &label) override;
    CString GetFamilyName(const CString &familyId) override { return FamilyOf(familyId).name; }
    CDetailsValues GetFamilyDetails(const CString &familyId) override { return FamilyOf(familyId).details; }
    // Empty when the family has no value of the field.
    Variant GetFamilyDetailValue(const CString &familyId, const CString &fieldId) override;
    // RenameFamilyEvent, FamilyEvent.
    void SetFamilyName(const CString &familyId, const CString &name) override;
    // The next two: ChangeFamilyEvent, FamilyEvent.
    void AssignFamilyKey(const CString &familyId, const CString &key) override;
    void SetFamilyLabel(const CString &familyId, const CString &label) override;
    // The next two: ChangeFamilyEvent; the id-text lookup follows at once (an equal value changes
    // nothing).
    void SetFamilyDetails(const CString &familyId, const CDetailsValues &details) override;
    void SetFamilyDetailValue(const CString &familyId, const CString &fieldId, const VARIANT &value) override;
    TagSet GetFamilyTags(const CString &familyId) override;
    // FamilyTagsEvent, FamilyEvent.
    void SetFamilyTags(const CString &familyId, const TagSet &tags) override;
    // Ids of the families whose id field reads the text, without regard to case, in list order.
    IdList FindFamiliesByIdText(const CString &idText) override;
    // Folder "": no home. FamilyFolderEvent. Memberships stay as they are.
    void SetFamilyHomeFolder(const CString &familyId, const CString &folderId) override;
    // "" when none.
    CString GetFamilyHomeFolder(const CString &familyId) override;

    // ---- Members ----
    // In the order of adding.
    IdList GetFamilyMembers(const CString &familyId) override;
    // The next two: FamilyItemsEvent, FamilyEvent.
    void AddFamilyMember(const CString &familyId, const CString &subjectId) override;
    void RemoveFamilyMember(const CString &familyId, const CString &subjectId) override;
    // The member's sort-order text and responsible mark (empty for a pair never stored).
    CFamilyMemberAttribute GetFamilyMember(const CString &familyId, const CString &subjectId) override;
    // Stores the attributes; the responsible mark set on one member clears it on every other member.
    // FamilyItemsEvent, FamilyEvent.
    void SetFamilyMemberOrder(const CString &familyId, const CString &subjectId,
                              const CFamilyMemberAttribute &info) override;
    // The families of which the subject is a member.
    IdList GetItemFamilies(const CString &subjectId) override;
    // Those of them in the set (exact text), ordered by name followed by id, ordinally.
    IdList GetItemFamiliesInSet(const CString &subjectId, const CString &setId) override;

private:
    // The family's record; unknown ids raise E_INVALIDARG (familieslist).
    const FamilyRecord &FamilyOf(const CString &familyId) const;
    // Unknown set ids raise E_INVALIDARG (familieslist).
    CFamilySet FamilySetOf(const CString &setId) const;
    // Raises the events in order and marks the job modified and "@Details" for the next save.
    template <class... E> void RaiseStructureChange(E &&...events)
    {
        (RaiseEvent(std::forward<E>(events)), ...);
        SetDetailsChanged();
    }

public:
    // ---- The "@Details" tree (what the read, write and clear passes of the file call) ----
    // Reads "@Details" when the file has it, repairing dangling links, unrooted folders and tree
    // cycles (a repair marks the topic for the next save). Raises Archive::BadSchema for a version
    // it does not know and the record readers' failures.
    void ReadDetails();
    // Writes the tree (when marked, or when the file lacks it); raises storage failures.
    void WriteDetails();
    void ClearDetails();
    // Takes a whole set of definitions (a new job's defaults), giving ids to those without.
    void SetDetailFieldSet(const DetailLevels &levels);
    void ResetSubjectIndexes();
    void DropSubjectIndexes(const CString &subjectId);
    // The holdings, for the tests of the stored form.
    const gqv::StructureHoldings &Structure() const;
    // The subjects' list's stamp (CItemsList::Stamp).
    quint64 ItemsStamp() const;

    // ---- The whole file (what OpenJob and SaveJob use; public for the tests of the layout) ----
    // Reads the open file into memory. An unreadable header or a short read raises
    // "Cannot open file as it is invalid.", an unknown version "... more recent version ...".
    void ReadJobFile();
    // Writes the header, "@Usage", the file-level streams and the marked or absent topics, each
    // stream cut at its end, then commits. A failure raises; memory and marks stay as they were.
    void WriteJobFile();
    // Takes `root` (an open compound file, also one over memory) as the job's file and reads it as
    // OpenJob does; a failure empties the store and passes on.
    void ReadJobStorage(ComPtr<IStorage> root, bool readOnly);
    // Empties every topic, releases the file and deletes an untitled job's temporary file.
    void ClearAll();

    // ---- Elements of the file ----
    // Open an element, creating it when asked and the job is writable; raise "hr" failures (a
    // missing element that may not be created, a null parent: E_POINTER).
    ComPtr<IStorage> OpenStorage(IStorage *parent, const CString &name, bool create);
    ComPtr<IStream> OpenStream(IStorage *parent, const CString &name, bool create);
    // Whether the element exists; one that exists but cannot be opened raises (damage:
    // "Cannot open file as it is invalid.").
    static bool StorageExists(IStorage *parent, const CString &name);
    static bool StreamExists(IStorage *parent, const CString &name);
    // Reads the schema word of a list the reader skips when a newer program wrote it: true for
    // version 1; a newer version answers false, notes `topic` (its name's string) among the skipped
    // ones and makes the job read-only, so that no save writes over the list; damage raises
    // Archive::BadSchema.
    bool KnownListSchema(Archive &ar, UINT topic, const char *source, int line);
    static HRESULT DestroyElementIfAny(IStorage *parent, const CString &name);

private:
    class Busy;

    // Marks the job changed: the modified flag and, with a topic, its writer step.
    void SetModified(std::optional<GqvTopic> topic = std::nullopt);
    void RaiseEvent(Event &&event);
    // The events that end a create or open: the lifetime event, then queue, pack set and template
    // folder events.
    void RaiseStartEvents(Event &&lifetime, const CString &oldPackSet, const CString &oldTemplateFolder);

    // Lifetime steps.
    CString MakeTemporaryJobFile();
    void CreateRoot(const CString &target, UINT32 flags);
    void SetUpNewJob(const CString &workspaceCode, const JobParameters &params, bool setUpTemplates);
    void OpenRoot(const CString &path, UINT32 flags);
    void SetUpTemplateSource(const CString &folder, bool setUp);
    bool SaveAsTo(const CString &chosen);
    // Notes `path` (links resolved) as the file the job is held in, with its identity now.
    void HoldFile(const CString &path);
    // Whether the held file's name still leads to the file the job was opened or saved in.
    bool FileStillHeld() const;

    // File-level streams.
    void ReadHeader();
    void WriteHeader();
    void ReadUsage();
    void WriteUsage();
    void ReadAttributes();
    void WriteAttributes();
    void ReadFileSettings();
    void WriteFileSettings();
    void ReadNotes();
    void WriteNotes();
    void ClearNotes();

    // ---- Structure ----
    // Marks the job modified and "@Details" for the next save.
    void SetDetailsChanged() { SetModified(GqvTopic::Details); }
    // The folder's record; unknown ids raise E_INVALIDARG (folderslist).
    const FolderRecord &FolderOf(const CString &folderId) const;
    // The subject's record; unknown ids raise E_INVALIDARG (itemslist).
    const ItemRecord &ItemOf(const CString &subjectId) const;
    // ChangeItemEvent, with `general` then ItemEvent; marks the job modified.
    void RaiseItemChange(const CString &subjectId, bool general);
    // The specific event, the folder or relationship event, ItemEvent, FolderEvent; marks modified.
    void RaiseItemFolderChange(Event &&specific, Event &&folderEvent);
    void StoreDetailFields(CDetailsFields DetailLevels::*level, const CDetailsFields &fields);
    // Each answers whether a stream it read is due to be rewritten in the current stored form.
    bool ReadFolderLinks(IStorage *folders);
    bool ReadFamilyStorage(IStorage *details);
    void WriteFolderStorage(IStorage *details);
    void WriteSubjectStorage(IStorage *details);
    void WriteFamilyStorage(IStorage *details);

    // ==== Orders, pre-orders and identification ====
    // Held in memory while the job is open ("@Orders2" and "@Orders" of the file). Every change marks
    // the job modified and the orders for the next save. Objects are CObjectID: 2 subject, 4 family,
    // 1 folder; the empty set key is the job's own pre-order set, the empty customer key the default
    // customer.
public:
    // ---- Orders ----
    // Keys in the order list's sorted order.
    IdList GetOrderKeys() override;
    // The keys of the orders that pass the host's orders filter (kind 1 paper, 2 paper of the filter's
    // set, 3 online, 4 Trunvel, anything else all), in list order.
    IdList FindPreOrderOrders() override;
    // A copy; the empty order (kind -1) for an unknown key.
    COrder GetOrder(const CString &orderKey) override;
    // A copy of the item of that key from any order; an empty item when none holds it.
    COrderItem GetOrderItemOrderKey(const CString &orderItemKey) override;
    // Appends the order between ProcessOrdersBeginEvent and ProcessOrdersEndEvent.
    void ImportOrder(const COrder &order) override;
    // Removes the order (an unknown key changes nothing) between the same two events.
    void DeleteOrder(const CString &orderKey) override;
    // In a job file an order's and an item's key is its identifier: these answer their argument.
    CString GetOrderKey(const CString &orderId) override { return orderId; }
    CString GetOrderItemKey(const CString &orderItemId) override { return orderItemId; }
    CString FindOrderByKey(const CString &orderKey) override { return orderKey; }
    CString FindOrderItemByKey(const CString &orderItemKey) override { return orderItemKey; }
    // A job file keeps no item texts apart from the items: does nothing.
    void SetOrderItemText(const CString &, const CString &, const CString &, const CString &) override {}
    // The items whose target names the object, ordered by order key then position, with their order
    // keys; an empty source or destination list lets every order pass.
    QList<OrderItemWithKey> GetObjectOrderItems(const CObjectID &object, const QList<INT32> &sources,
                                                const QList<INT32> &destinations) override;
    // The object's paper and online items ("*": of every set, else of that set only) described as
    // "[P1] (A; B) / [P2] x 3": groups by package code and option values, copies added up.
    CString GetObjectOrdersDescription(const CObjectID &object, const CString &setKey) override;
    // The order's items described as above; empty for an unknown key.
    CString GetOrderDescription(const CString &orderKey) override;

    // ---- Identification ----
    // Stores or replaces the look-up under the signature (compared as plain text).
    void AddIdentifiedLookup(const CString &signature, const CObjectID &object) override;
    std::map<CString, CObjectID> GetIdentifiedLookups() override;
    // The subjects whose last name, first name, id text and home folder name begin with the
    // identification's texts (the locale's collation, without case), sorted by their display text
    // "%1, %2 (%3) [%4]" and then id. Null for family and folder identifications and for one without
    // data; an iterator without candidates for any other kind.
    std::unique_ptr<COrderItemIdentifyIterator>
    FindIdentifyCandidates(const COrderItemIdentifiyObject &identification) override;
    // Points the item's target at the object (8: the job itself), stores the status and raises
    // OrderItemIdentifiedEvent, also for a key that names no item (then nothing changes).
    void IdentifyOrderItem(const CString &orderItemKey, INT32 status, const CObjectID &object) override;

    // ---- Retouch: a flag on each subject ----
    // One request per flagged subject in id order: the subject (type 2 and its id), the rest empty.
    RetouchList GetRetouchList(int statusFlags) override;
    // Nothing is locked: "{code}".
    CString LockRetouch(const CString &, const CString &, bool) override { return CString("{code}"); }
    bool ReleaseRetouch(const CString &, const CString &, bool) override { return true; }
    // Sets the subject's flag: ObjectRetouchChangeEvent, ChangeItemEvent, ItemEvent. An unknown
    // subject raises CMyException E_INVALIDARG (itemslist) and changes nothing. The status is unused.
    void SetRetouchPending(const CObjectID &object, bool pending, int status = 0) override;
    // False for an id that names no subject.
    bool IsRetouchPending(const CObjectID &object) override;

    // ---- Pre-order sets ----
    // The named sets' keys in IdLess order (never the default set).
    IdList GetPreOrderSets() override;
    // A key never given before in this job (keys only grow, and reading sets them above every set
    // key in the file); AddOrderSetEvent.
    CString AddPreOrderSet(const CString &name) override;
    // Copies every pre-order of the source to the target for the same customers, replacing what the
    // target held for those objects, and unlists the source; MoveOrderSetEvent.
    void MovePreOrdersToSet(const CString &targetSetKey, const CString &sourceSetKey) override;
    // Unlists the set; its pre-orders stay under its key. RemoveOrderSetEvent.
    void DeletePreOrderSet(const CString &setKey) override;
    // Names the set, listing it when new; RenameOrderSetEvent.
    void RenamePreOrderSet(const CString &setKey, const CString &name) override;
    // Empty for a key that names no set.
    CString GetPreOrderSetName(const CString &setKey) override;

    // ---- Pre-orders (the objects are not checked: reading drops those of deleted objects) ----
    // Adds a pre-order under a new key and answers the key; ObjectOrderChangeEvent. A failure to
    // store it raises and leaves the pre-orders as they were.
    CString AddPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries, const CString &customerKey,
                        const CString &setKey) override;
    // As AddPreOrder after dropping the object's pre-orders under that set and customer.
    CString SetPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries, const CString &customerKey,
                        const CString &setKey) override;
    // A copy; empty when there are none.
    CPreOrders GetPreOrders(const CObjectID &object, const CString &customerKey, const CString &setKey) override;
    // The object's pre-orders under every (set, customer) pair that holds some.
    PreOrderOwners GetPreOrderOwners(const CObjectID &object) override;
    // Every object with pre-orders of any customer in the set, once each, in CObjectIDLess order.
    QList<CObjectID> GetPreOrderObjects(const CString &setKey) override;
    // Drops the object's pre-orders of every customer in the set and the orders made from them (same
    // set and identification), then ObjectOrderChangeEvent.
    void DeletePreOrders(const CObjectID &object, const CString &setKey) override;
    // Whether the object has pre-orders in the set ("*": in any set).
    bool HasPreOrders(const CObjectID &object, const CString &setKey) override;
    // Replaces the entries of the pre-order of that key in the default set and customer; a key held
    // elsewhere or nowhere changes nothing.
    void UpdatePreOrder(const CString &preOrderKey, const QList<PreOrderItem> &entries) override;
    // Template keys (plain text) with their copies over all the object's pre-orders; empty on failure.
    std::map<CString, int> GetOrderItemTemplates(const CObjectID &object, INT32 productType) override;
    // Option values (without case) with their copies under the empty version; empty on failure.
    std::map<CString, std::map<CString, int>> GetOrderItemComponents(const CObjectID &object,
                                                                     INT32 productType) override;
    // The price of the object's pre-orders in the set ("*": every set) from the job's packages;
    // prices that are not valid count as zero. A failure answers the total reached so far.
    COleCurrency GetPreOrderPrice(const CObjectID &object, const CString &setKey) override;

    // ---- The orders in the file (what the read, write and clear passes call) ----
    // Reads "@Orders2" and "@Orders" after the structure, with the repairs of an open: legacy paper
    // orders identified from their items, old-form pre-orders missing from the new form added under
    // new keys, pre-orders of objects that no longer exist dropped, the key counters set above every
    // key found. A version other than 1 raises Archive::BadSchema, a short read Archive::EndOfFile.
    void ReadOrders();
    // Writes both storages when marked or when the file lacks them; raises storage failures.
    void WriteOrders();
    void ClearOrders();
    const gqv::OrdersHoldings &Orders() const;

    class CMyOrderItemIdentifyIterator;

private:
    void SetOrdersChanged() { SetModified(GqvTopic::Orders); }
    // The object an item's target names (type 0 when the target is not indexed).
    CObjectID TargetObject(const COrderItem &item) const;
    void IndexOrder(const COrder &order, bool add);
    void RebuildItemIndex();
    CString DescribeItems(const QList<OrderItemWithKey> &items);
    bool ObjectExists(const CObjectID &object);
    void ReadPreOrders(IStorage *orders);
    void RepairPreOrders(std::vector<std::pair<CObjectID, PreOrderItemList>> oldFormOnly);
    void WritePreOrders(IStorage *orders);
    // Every entry list of the object's pre-orders under every pair.
    std::vector<PreOrderItemList> EntriesOf(const CObjectID &object);

    // Images
    friend class gqv::ImageStorage;
    struct StoredPictures;
    StoredPictures StoreNewImagePictures(int kind, const ImageSource &source, bool keepAsFile, bool reduceDraft,
                                         const ImageAdjustments &adjustments);
    // The next three take the image and mask files of `files`; an image without a picture gets flag
    // 0x0001, one kept as a file flag 0x8000 and the adjustments.
    CString InsertImageAt(int kind, int position, const CString &id, const CString &key, const ImageSource &files,
                          bool hasPicture, bool keptAsFile, const ImageAdjustments &adjustments);
    // newFiles: a replaced image also takes the files.
    CString StoreImageRecordAt(int kind, int number, const CString &id, const CString &key, const ImageSource &files,
                               bool hasPicture, bool keptAsFile, const ImageAdjustments &adjustments, bool newFiles);
    CImageRecord NewImageRecord(int number, const CString &id, const CString &key, const ImageSource &files,
                                bool hasPicture, bool keptAsFile, const ImageAdjustments &adjustments);
    // Moves the records from `position` on up by one number (no events).
    void MakeRoomAt(CImagesList &list, int position);
    // Removes one image; answers its kind and the number it had.
    std::pair<int, LONG> RemoveImage(const CString &imageId);
    // Numbers the kind's records 1, 2, 3 ... and raises ImageChangedEvent for each changed one.
    int RenumberImages(int kind);
    // After removals: renumbers unless the kind keeps its numbers, lowering the import's position by
    // the removed images that stood before it.
    void RenumberAfterRemoval(int kind, const std::vector<LONG> &removedNumbers);
    void RaiseImageAdded(const CString &id, LONG number, bool follow);
    // The image's record; an unknown id raises E_INVALIDARG (imageslist).
    CImageRecord &ImageOf(const CString &imageId);
    // The same record to read, found with one look-up and without making a shared list this
    // document's own; an unknown id raises the same error.
    const CImageRecord &ReadImage(const CString &imageId) const;
    // Null for an unknown id.
    const CImageRecord *FindImage(const CString &imageId) const;
    // Drops the folder links of images the lists do not hold (a repair while reading "@Details").
    bool DropLinksOfMissingImages();

    // ---- Match table ----
    // Entries in table order, each tying an individual image (by its number) to a target: 1 folder,
    // 2 subject, 3 miscellaneous text, 4 family. An entry is empty without image and target; a locked
    // one stops a shift; at most one entry of a target is primary. Unknown entry ids raise
    // CMyException E_INVALIDARG (source matchtable) unless said otherwise; every change raises its
    // match events, marks the job modified and the table for the next save. Only individual images
    // have entries: another kind's image is never matched.
public:
    bool IsMatchTableLocked() override;
    // Advisory: no operation refuses a change while it is set. A change raises MatchTableLockEvent.
    void SetMatchTableLocked(bool locked) override;
    // In table order.
    IdList GetMatches() override;
    // The image number's entry gets the target (UnmatchImage: the empty one). The entry of that
    // number is changed and unlocked (MatchChangedEvent); else an empty entry just before its place
    // is reused (MatchChangedEvent); else one is inserted or appended in number order
    // (MatchAddedEvent).
    void UnmatchImage(int imageNumber) override;
    void MatchImageToItem(int imageNumber, const CString &subjectId) override;
    void MatchImageToFamily(int imageNumber, const CString &familyId) override;
    void MatchImageToFolder(int imageNumber, const CString &folderId) override;
    void MatchImageToMiscellaneous(int imageNumber, const CString &text) override;
    bool MatchHasImage(const CString &entry) override;
    // False also for an unknown entry.
    bool IsMatched(const CString &entry) override;
    bool IsMatchedToFolder(const CString &entry) override;
    bool IsMatchedToItem(const CString &entry) override;
    bool IsMatchedToFamily(const CString &entry) override;
    bool IsMatchedToMiscellaneous(const CString &entry) override;
    bool IsMatchLocked(const CString &entry) override;
    // Whether the entry is its target's primary image.
    bool IsMatchFlagged(const CString &entry) override;
    // -1 when the entry has no image.
    int GetMatchImageNumber(const CString &entry) override;
    // The individual image of the entry's number; "" when there is none.
    CString GetMatchImage(const CString &entry) override;
    // The target id; an entry of another target type raises CMyException E_FAIL (documentmatchgqv).
    CString GetMatchFolder(const CString &entry) override;
    CString GetMatchItem(const CString &entry) override;
    CString GetMatchFamily(const CString &entry) override;
    // Stores the text, keeping the target type; MatchChangedEvent.
    void SetMatchMiscellaneous(const CString &entry, const CString &text) override;
    CString GetMatchMiscellaneous(const CString &entry) override;
    // Entry "": appends an entry without image (MatchAddedEvent, MatchedWithEvent). Otherwise, with
    // the option InsertOnMatch and an entry that has a target, shifts the targets on from the entry
    // carrying the new one; else the entry takes the target (MatchChangedEvent, MatchedWithEvent).
    void MatchToFolder(const CString &entry, const CString &folderId) override;
    void MatchToItem(const CString &entry, const CString &subjectId) override;
    void MatchToFamily(const CString &entry, const CString &familyId) override;
    void MatchToMiscellaneous(const CString &entry, const CString &text) override;
    // The entry keeps its id and target and loses its image, flags and poses; MatchChangedEvent.
    void RemoveMatchImage(const CString &entry) override;
    // UnmatchingWithEvent, then the entry loses its target, flags and poses (keeping its image),
    // MatchChangedEvent. ClearAllMatches does so for every entry in table order.
    void ClearMatch(const CString &entry) override;
    void ClearAllMatches() override;
    // MatchChangedEvent when the flag changes.
    void SetMatchLocked(const CString &entry, bool locked) override;
    // Making an entry of a folder, subject or family primary first clears the mark of the target's
    // other entries; MatchChangedEvent for each entry whose mark changes.
    void SetMatchPrimary(const CString &entry, bool primary) override;
    // Removes every empty entry (MatchRemovedEvent each); answers false whatever it removed.
    bool RemoveEmptyMatches() override;
    // Removes the entry when it is empty (MatchRemovedEvent) and answers whether it did.
    bool RemoveMatchIfEmpty(const CString &entry) override;
    // The shifts carry the empty target along the table ("" stands for the end), opening a gap. On:
    // from the entry (MatchesOn), or from the start of the matched run that holds it (RunOn), towards
    // the end. Back: from the entry before the entry (MatchesBack), or before the first entry after
    // the run that starts at it (RunBack), towards the start. Targets move until an entry without
    // target takes the carried one; at a locked entry, or past either end, a new entry beside it
    // takes it. MatchMovingEvent, MatchChangedEvent and MatchAddedEvent, MatchMovedEvent. Refused
    // (false, nothing raised): on from the end or a locked entry; back when no entry, or a locked
    // one, lies before the place. Each Can answers whether its shift would run.
    bool CanShiftMatchesBack(const CString &entry) override;
    bool CanShiftRunBack(const CString &entry) override;
    bool CanShiftMatchesOn(const CString &entry) override;
    bool CanShiftRunOn(const CString &entry) override;
    bool ShiftMatchesBack(const CString &entry) override;
    bool ShiftRunBack(const CString &entry) override;
    bool ShiftMatchesOn(const CString &entry) override;
    bool ShiftRunOn(const CString &entry) override;

    // ---- Match queries ----
    // Whether the image has an entry / the entry's id ("" when none).
    bool IsImageMatched(const CString &imageId) override { return !GetImageMatchKey(imageId).IsEmpty(); }
    CString GetImageMatchKey(const CString &imageId) override;
    // The entries of a target in the order of the table's target index; never fail.
    IdList GetItemMatches(const CString &subjectId) override;
    IdList GetFamilyMatches(const CString &familyId) override;
    IdList GetFolderMatches(const CString &folderId) override;
    bool ItemHasMatches(const CString &subjectId) override { return !GetItemMatches(subjectId).isEmpty(); }
    bool FamilyHasMatches(const CString &familyId) override { return !GetFamilyMatches(familyId).isEmpty(); }
    bool FolderHasMatches(const CString &folderId) override { return !GetFolderMatches(folderId).isEmpty(); }

    // ---- Images of subjects, families and folders, from their entries ----
    // Whether an entry has an image.
    bool ItemHasImages(const CString &subjectId) override;
    bool HasFamilyImage(const CString &familyId) override;
    bool HasFolderImages(const CString &folderId) override;
    // Walking the entries from the last: each with an image counts, the first primary one ends the
    // walk (primaryFound); one without image sets missingImage.
    ImageSummary GetItemImageInfo(const CString &subjectId) override;
    ImageSummary GetFamilyImageInfo(const CString &familyId) override;
    ImageSummary GetFolderImageInfo(const CString &folderId) override;
    // The main image: with primary-image-first the first primary entry's image, else the first
    // entry's; without it the same from the last entry. "" when that entry has no image.
    CString GetItemImage(const CString &subjectId) override;
    CString GetFamilyImage(const CString &familyId) override;
    CString GetFolderImage(const CString &folderId) override;
    // The images of the entries, each once, in number order (numbers without an image left out).
    IdList GetItemImages(const CString &subjectId) override;
    IdList GetFamilyImages(const CString &familyId) override;
    IdList GetFolderImages(const CString &folderId) override;
    // Clears the primary mark of each entry (MatchChangedEvent where one was set).
    void ClearItemPrimaryImages(const CString &subjectId) override;
    void ClearFamilyPrimaryImages(const CString &familyId) override;
    void ClearFolderPrimaryImages(const CString &folderId) override;

    // ---- Poses and primary image ----
    // A pose text holds each pose name followed by a TAB; reading it stops at the first empty name.
    // The pose names of every entry of subjects / families / folders.
    PoseSet GetSubjectPoses() override;
    PoseSet GetFamilyPoses() override;
    PoseSet GetFolderPoses() override;
    // The poses of the image's entry (none without one).
    PoseSet GetImagePose(const CString &imageId) override;
    // Gives the pose to the image's entry, taking it from the other entries of the same folder,
    // subject or family (MatchChangedEvent for each entry changed). Nothing happens for an image
    // without entry or target, or one that holds the pose already.
    void SetImagePose(const CString &imageId, const CString &pose) override;
    // Empties the poses of the image's entry; MatchChangedEvent.
    void ClearImagePoses(const CString &imageId) override;
    // Makes the image's entry the only primary one of its folder, subject or family.
    void MakeImagePrimary(const CString &imageId) override;

    // ---- The table in the file (what the read, write and clear passes call) ----
    // Reads "@Details/@Match/@Table" (store word version 1, else Archive::BadSchema from
    // documentdetailsgqv) when the file has it, else builds the table.
    void ReadMatchTableStream(IStorage *details);
    // One empty entry per individual image in list order, keeping the table lock; marks the table.
    // The entries are made at the table's first use, from the images the job has now.
    void BuildMatchTableFromImages();
    // Writes "@Details/@Match/@Table" when the table is marked; raises storage failures.
    void WriteMatchTableStream(IStorage *root);
    // Empties and unlocks the table (closing a job).
    void ClearMatchTable();
    const CMatchTable &Matches() const;

private:
    // The table, its entries made first when the read left them to its first use.
    CMatchTable &MatchTable() const;
    struct MatchTarget {
        LONG type = CMatchTable::ObjectNone;
        CString id;
        CString text;
    };
    void SetMatchesChanged() { SetModified(GqvTopic::Match); }
    void SetMatchTarget(LONG imageNumber, const MatchTarget &target);
    void MatchEntryOrAppend(const CString &entryId, const MatchTarget &target);
    // A new entry (new id, flags 0) of the number and target.
    static CMatchTable::ENTRY NewMatch(LONG imageNumber, const MatchTarget &target);
    // MatchAddedEvent with the next entry's id ("" when appended, as for a place that is not valid).
    void AppendMatch(const CMatchTable::ENTRY &entry);
    void InsertMatchBefore(const CMatchTable::Iterator &before, const CMatchTable::ENTRY &entry);
    // The entry before the place (the last one before the end); not valid before the first.
    CMatchTable::Iterator MatchBefore(const CMatchTable::Iterator &place) const;
    // Stores the entry (all members) and raises MatchChangedEvent.
    void UpdateMatch(const CMatchTable::Iterator &at, const CMatchTable::ENTRY &entry);
    void ShiftTargetsOn(CMatchTable::Iterator from, MatchTarget carried);
    void ShiftTargetsBack(CMatchTable::Iterator before, MatchTarget carried);
    // The start of each shift ("" the end), or nothing when it is refused.
    std::optional<CMatchTable::Iterator> MatchesOnStart(const CString &entry) const;
    std::optional<CMatchTable::Iterator> RunOnStart(const CString &entry) const;
    std::optional<CMatchTable::Iterator> MatchesBackPlace(const CString &entry) const;
    std::optional<CMatchTable::Iterator> RunBackPlace(const CString &entry) const;
    std::optional<CMatchTable::Iterator> BackPlace(const CMatchTable::Iterator &place) const;
    // The entry, or the end for "".
    CMatchTable::Iterator MatchPlace(const CString &entry) const;
    // The entries of the target with exactly that type and id, in index order.
    std::vector<CString> TargetEntries(LONG type, const CString &id) const;
    bool TargetHasImage(LONG type, const CString &id) const;
    ImageSummary TargetImageInfo(LONG type, const CString &id) const;
    CString TargetImage(LONG type, const CString &id);
    IdList TargetImages(LONG type, const CString &id);
    void ClearTargetPrimaryImages(LONG type, const CString &id);
    PoseSet TargetPoses(LONG type) const;
    // The individual image with the number ("" when none) / the number of an individual image (0
    // for another image or an unknown id).
    CString IndividualImageOf(LONG number);
    LONG IndividualNumberOf(const CString &imageId);

    // ==== Backgrounds, graphics, masks, group pages and composite pages ====
    // The lists live in memory (filestore/pages/pageholdings.h); every background, graphic and mask picture
    // lives in a stream of its own in "@Backgrounds", "@Graphics" or "@Masks" (filestore/
    // picturestreams.h), written when added and read when asked for. Changes of backgrounds, graphics
    // and masks mark their topic and raise no events; group and composite page changes raise theirs
    // and mark their topic.
public:
    // ---- Backgrounds (documentbackgroundsgqv.cpp): a background's id is its key ----
    // The picture file's bytes loaded and added as AddBackground; the source is not kept. Empty when
    // the bytes do not load (nothing is added).
    CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                    const QByteArray &fileBytes) override;
    // Stores the picture (draft and full) under the key, or under the digest of the picture
    // (ComputePictureKey) when no key is given, unless that key is present already (then nothing
    // changes). A null picture raises _com_error E_POINTER.
    CString AddBackground(IBitmap *picture, const CString &code, const CString &key = CString()) override;
    // The draft picture through the draft cache: kind 0 the picture as loaded, 2 and 4 the cache's
    // working picture; null for an unknown key or a picture that does not load; another kind raises
    // CMyException E_UNEXPECTED.
    IBitmapPtr GetBackgroundImage(const CString &backgroundId, int kind) override;
    // The full picture through the full cache; null for an unknown key. A missing stream raises
    // CMyException E_CANNOT_FIND_IMAGE_FILE, an unreadable one its failure.
    IBitmapPtr GetBackgroundFullImage(const CString &backgroundId) override;
    // Removes the record, its stream and its cached pictures; links of images to it stay. An unknown
    // key changes nothing; a failure to destroy the stream raises after the record is gone. Marks the
    // job modified only when something was removed.
    void DeleteBackground(const CString &backgroundId) override;
    CString GetBackgroundCode(const CString &backgroundId) override;
    CString GetBackgroundKey(const CString &backgroundId) override { return backgroundId; }
    IdList GetBackgroundIds() override;
    CString FindBackgroundByKey(const CString &key) override { return key; }
    std::map<CString, CString> GetBackgrounds() override;

    // ---- Graphics (documentgraphicsgqv.cpp) ----
    // Stores the value under the digest of its graphic stream unless present; with a file name only
    // its draft picture is kept, the full one being read from the file when asked for.
    CString AddGraphic(const CGraphicValue &value, const CString &sourceFile = CString()) override;
    // The graphic of a key through the caches (a key the list lacks is taken as a file name). A full
    // request of a graphic with a file name loads the file; one whose file cannot be found answers
    // the empty value and is not cached.
    CGraphicFile GetGraphic(const CString &keyOrFileName, bool full) override;
    // Removes the record, its stream and its draft cache entry; an unknown key changes nothing.
    // Storage failures raise.
    void RemoveGraphic(const CString &key) override;
    CString GetGraphicFileName(const CString &key) override;
    CString GetGraphicFilePath(const CString &key) override;
    IdList GetGraphics() override;
    // An existing file for the name: an absolute name itself; else its file part (then the whole
    // name) in each configured graphics folder ("@+" the job's title, "@\" the job's folder; relative
    // folders below the job's folder; neither for an untitled job), then in the job's folder, its
    // "<title>#graphics" and its "<title>#images" folders. Empty when none exists.
    CString FindGraphicFile(const CString &fileName) override;

    // ---- Masks (documentmasksgqv.cpp) ----
    // Stores the picture once under the digest of its graphic stream; a present key changes nothing.
    // A null picture raises _com_error E_POINTER; a failure to store raises and adds no record.
    CString AddMask(IBitmap *picture, const CString &code) override;
    // The mask turned by 1 to 3 quarter turns (other rotations: as stored), through the caches. Null
    // for an unknown key or a picture that cannot be read; a missing picture is cached as such.
    IBitmapPtr GetMaskImage(const CString &maskKey, int rotation, bool full) override;
    // Removes the record, its stream and its cached pictures; an unknown key changes nothing.
    // Failures raise; the job is marked modified only when something was removed.
    void DeleteMask(const CString &maskKey) override;
    CString GetMaskCode(const CString &maskKey) override;
    IdList GetMasks() override;
    // None when the image's mask is off; else its mask turned like the image, full when mode is not 0.
    IBitmapPtr GetImageMaskPicture(const CString &imageId, int mode) override;

    // ---- Group pages (documentgrouppagesgqv.cpp) ----
    // Unknown page ids raise CMyException E_INVALIDARG (groupslist.cpp). A folder has at most one
    // group page; the links from pages to folders are kept with the folders.
    IdList GetGroupPages() override;
    // A new page linked to the folder (taking the link from any page the folder had): AddGroupEvent,
    // then the events of setting the description, version, copies and images in that order.
    CString CreateGroupPage(const CString &folderId, const DescriptionPair &description, const CGroupVersions &versions,
                            const CGroupCopies &copies, const CGroupImages &images) override;
    // RemoveGroupEvent.
    void DeleteGroupPage(const CString &pageId) override;
    // The linked folder when it exists, else empty.
    CString GetGroupPageFolder(const CString &pageId) override;
    // The folder's page when exactly one is linked to it, else empty.
    CString GetFolderGroupPage(const CString &folderId) override;
    // The key code, made (8 characters) with GroupChangedEvent when there is none.
    CString EnsureGroupPageKey(const CString &pageId) override;
    // A new key code; GroupChangedEvent.
    CString RenewGroupPageKey(const CString &pageId) override;
    CString GetGroupPageStoredKey(const CString &pageId) override;
    // Case-sensitive; empty when none.
    CString FindGroupPageByKey(const CString &key) override;
    DescriptionPair GetGroupPageDescription(const CString &pageId) override;
    // GroupChangedEvent, GroupNameChangedEvent.
    void SetGroupPageDescription(const CString &pageId, const DescriptionPair &description) override;
    CGroupImages GetGroupPageImages(const CString &pageId) override;
    // GroupChangedEvent, GroupImagesChangedEvent.
    void SetGroupPageImage(const CString &pageId, const CGroupImages &images) override;
    CGroupNames GetGroupPageNames(const CString &pageId) override;
    // GroupNamesChangedEvent, GroupChangedEvent.
    void SetGroupPageRow(const CString &pageId, const CGroupNames &rows) override;
    CGroupCopies GetGroupPageCopies(const CString &pageId) override;
    // GroupChangedEvent.
    void SetGroupPageCopies(const CString &pageId, const CGroupCopies &copies) override;
    CGroupVersions GetGroupPageVersion(const CString &pageId) override;
    // GroupChangedEvent, GroupVersionsChangedEvent.
    void SetGroupPageVersion(const CString &pageId, const CGroupVersions &versions) override;
    IdList GetImageGroupPages(const CString &imageId) override;
    IdList GetGroupPageImageKeys(const CString &pageId) override;
    // The description, else the folder's name, else empty.
    CString GetGroupPageName(const CString &pageId) override;
    // Stores each page that holds the image without it (SetGroupPageImage, with its events).
    void RemoveImageFromGroupPages(const CString &imageId) override;
    IdList FindSubjectGroupPages(const CString &, const CString &) override { return IdList(); }
    IdList GetSubjectGroupPages(const CString &) override { return IdList(); }

    // ---- Composite pages (documentcompositegqv.cpp) ----
    // Unknown page ids raise CMyException E_INVALIDARG (compositeslist.cpp).
    IdList GetCompositePages() override;
    // AddCompositeEvent, then the events of setting the description, objects and versions.
    CString CreateCompositePage(const DescriptionPair &description, const CItemsSet &objects,
                                const CCompositeVersions &versions) override;
    // RemoveCompositeEvent; the page's tweaks stay.
    void DeleteCompositePage(const CString &pageId) override;
    // The key code, made quietly (no event) when there is none.
    CString EnsureCompositePageKey(const CString &pageId) override;
    // A new key code; CompositeChangedEvent.
    CString RenewCompositePageKey(const CString &pageId) override;
    // The key code, made with CompositeChangedEvent when there is none.
    CString GetCompositePageKey(const CString &pageId) override;
    CString FindCompositePageByKey(const CString &key) override;
    DescriptionPair GetCompositePageDescription(const CString &pageId) override;
    // CompositeChangedEvent, CompositeNameChangedEvent.
    void SetCompositePageDescription(const CString &pageId, const DescriptionPair &description) override;
    CItemsSet GetCompositeObjects(const CString &pageId) override;
    // CompositeChangedEvent, CompositeItemsChangedEvent.
    void SetCompositePageItems(const CString &pageId, const CItemsSet &objects) override;
    CCompositeVersions GetCompositePage(const CString &pageId) override;
    // CompositeChangedEvent, CompositeVersionsChangedEvent.
    void SetCompositePageVersions(const CString &pageId, const CCompositeVersions &versions) override;
    // The subjects the page covers, those of them without an image, and those with copies overrides.
    CompositeMembers GetCompositeSubjects(const CString &pageId) override;
    // The frames of the edited designs given become the key's static and rotated maps;
    // CompositeChangedEvent. The designs as made take no part.
    void SetCompositePageTweaks(const CompositeTweakKey &key, IImageItems *staticMade, IImageItems *staticEdited,
                                IImageItems *rotatedMade, IImageItems *rotatedEdited) override;
    // Puts the key's frames onto the designs given; no event.
    void ApplyCompositeTweaks(const CompositeTweakKey &key, IImageItems *staticDesign,
                              IImageItems *rotatedDesign) override;
    bool HasCompositePageTweaks(const CompositeTweakKey &key) override;
    // CompositeChangedEvent only when the key had tweaks.
    void DeleteCompositePageTweaks(const CompositeTweakKey &key) override;
    IdList FindSubjectCompositePages(const CString &, const CString &) override { return IdList(); }
    IdList GetSubjectCompositePages(const CString &) override { return IdList(); }

    // ---- What the read, write and clear passes call ----
    // The list readers raise Archive::BadSchema for a list or links version other than 1 (the group
    // and composite readers skip such a list instead) and Archive::EndOfFile for a short stream.
    void ReadBackgrounds();
    void ReadGraphics();
    void ReadMasks();
    // Converts pages of the earlier model (store word below 0x0110) and marks the structure and the
    // group pages for the next save.
    void ReadGroupPages();
    void ReadCompositePages();
    // The picture topics are written when marked, which the image operations that change their
    // links do too.
    void WriteBackgrounds();
    void WriteGraphics();
    // Purges unused masks first, when marked.
    void WriteMasks();
    void WriteGroupPages();
    // Destroys "@Tweaks" when no page has tweaks.
    void WriteCompositePages();
    void ClearBackgrounds();
    void ClearGraphics();
    void ClearMasks();
    void ClearGroupPages();
    void ClearCompositePages();
    // The graphic keys that the graphic-type detail values of the job, its folders, subjects,
    // families and images name.
    std::set<CString> CollectUsedGraphics();
    void InitUsedGraphics();
    // Deletes the graphics that were in use at the last check and are no longer.
    void PurgeUnusedGraphics();
    // Destroys the links of images that no longer exist, then every mask stream no image links to.
    void PurgeMasks();
    // Every graphic record's file name becomes its file-name part.
    void ReduceGraphicPathsToNames();
    // Takes a removed image out of the group pages and drops its mask and background links.
    void DetachImageFromPages(const CString &imageId);
    // The links the image operations keep (image id to key).
    CObjectLinksOneMany &BackgroundLinks();
    CObjectLinksOneMany &MaskLinks();
    const gqv::PictureHoldings &Pictures() const;
    const gqv::PageHoldings &Pages() const;
    IStorage *Root() const;

private:
    ComPtr<IStorage> OpenTopicStorage(const char *name, bool create);
    IBitmapPtr LoadBackgroundPicture(const CString &key, bool full);
    CGraphicValue ReadGraphic(const CString &key, bool full);
    CString ResolveGraphicPath(const CString &fileName);
    CGraphicFile LoadGraphicFile(const CString &key, const CString &fileName, const CString &path);
    IBitmapPtr LoadMaskPicture(const CString &key, bool full);
    // Raises the events in order and marks the job modified and the topic for the next save.
    template <class... E> void RaisePageChange(GqvTopic topic, E &&...events)
    {
        (RaiseEvent(std::forward<E>(events)), ...);
        SetModified(topic);
    }
    const CGroup &GroupPageOf(const CString &pageId) const;
    void StoreGroupPage(const CString &pageId, const CGroup &group);
    void ConvertEarlierGroupPages();
    const CComposite &CompositeOf(const CString &pageId) const;
    void StoreComposite(const CString &pageId, const CComposite &composite);
    // What group pages (Page CGroup) and composite pages (CComposite) share, defined in
    // filestore/pages/pagerecords.h: unknown page ids raise as GroupPageOf and CompositeOf do.
    // Changes a copy of the page's record with `change`, stores it back, raises `events` in order and
    // marks the page kind's topic.
    template <class Page, class Change, class... E>
    void ChangePageRecord(const CString &pageId, Change change, E &&...events);
    // ChangePageRecord setting one member of the record to `value`.
    template <class Page, class Field, class... E>
    void SetPageField(const CString &pageId, Field Page::*field, const Field &value, E &&...events);
    // A new random key for the page, with the kind's changed event.
    template <class Page> CString RenewPageKey(const CString &pageId);
    template <class Page> DescriptionPair PageDescription(const CString &pageId) const;
    // With the kind's changed and name-changed events.
    template <class Page> void SetPageDescription(const CString &pageId, const DescriptionPair &description);

    // ==== Print queues, queue pages and packs (documentpacksgqv.cpp) ====
    // Held while the job is open and kept in the root storage "@Queues" (see ReadQueues). A page
    // operation finds the page's queue through the page owners; a page no queue holds raises
    // CMyException E_INVALIDARG (source queuelist) and changes nothing. Unknown queue keys raise
    // E_INVALIDARG (source queues) in GetQueueName and GetQueuePackSet.
public:
    // A new 22-character key; QueuesAddedEvent, NewQueuesEvent; modified.
    CString AddQueue(const CString &description, const CString &packSetKey) override;
    // In creation order.
    IdList GetQueueKeys() override;
    CString GetQueueName(const CString &queueKey) override;
    CString GetQueuePackSet(const CString &queueKey) override;
    CString GetSelectedQueue() override;
    // QueuesSelectedEvent; not modified.
    void SelectQueue(const CString &queueKey) override;
    // A copy of the entry under a new page key in the queue the entry names; QueueAddEvent; modified.
    CString AddQueueEntry(const CQueueEntry &entry) override;
    // The next six change a copy of the entry and store it back: QueueChangeEvent; modified.
    void UpdateQueuePage(const CString &pageKey, const CQueueEntry &entry) override;
    void SetQueuePageCopies(const CString &pageKey, INT32 copies) override;
    // Sets the object the page is made for (the one the queue indexes it under).
    void ChangeInQueueObject(const CString &pageKey, const CObjectID &owner) override;
    // Appends the id to the page objects; their type becomes the object's when it is 0.
    void AddQueueEntryObject(const CString &pageKey, const CObjectID &object) override;
    void SetQueuePageObjects(const CString &pageKey, const PageObjects &objects) override;
    // Empties the ids; the type stays.
    void ClearQueueEntryObjects(const CString &pageKey) override;
    // QueueRemoveEvent; modified.
    void RemoveQueuePage(const CString &pageKey) override;
    // Every queue's pages, queue by queue in queue order.
    IdList GetAllQueuePages() override;
    IdList FindQueuePages(const CString &queueKey) override;
    // The object's pages in the queue; a filter with a type and a key keeps the pages made from that
    // design (kind code 4: the group page, 5: the composite page, else the layout).
    IdList FindObjectQueuePages(const CString &queueKey, const CObjectID &object,
                                const CObjectID &filter = CObjectID()) override;
    IdList FindObjectPagesInQueues(const CObjectID &object, const CObjectID &filter = CObjectID()) override;
    // The pages of every queue whose order key equals the key exactly.
    IdList FindOrderQueuePages(const CString &orderKey) override;
    CQueueEntry GetQueueEntry(const CString &pageKey) override;
    // The pack's name (its description), "unknown layout" for a layout key that names no pack.
    CString GetQueueEntryLayoutName(const CString &pageKey) override;
    PageObjects GetQueuePageObjects(const CString &pageKey) override;
    CSheetDesigns GetQueuePageSheetDesigns(const CString &pageKey) override;
    bool IsObjectQueued(const CObjectID &object) override;
    // No event; not modified.
    void SetQueuesFlag(BYTE flag) override;
    BYTE GetQueuesFlag() override;
    bool IsQueuePageHeld(const CString &pageKey) override;
    bool IsQueuePagePrinted(const CString &pageKey) override;
    // Set or clear the held (bit 0) or done (bit 1) status; only a change raises QueueStatusEvent
    // and marks the job modified.
    void SetQueuePageHeld(const CString &pageKey, bool held) override;
    void SetQueueEntryDone(const CString &pageKey, bool done) override;
    CString GetSelectedPackSet() override;
    // PackSetSelectedEvent; not modified.
    void SelectPackSet(const CString &packSetKey) override;
    CQueueSort GetQueueSort() override;
    // QueueSortChangeEvent; modified.
    void SetQueueSort(const CQueueSort &sort) override;
    // The pack definitions; the first call reads the pack sets of the profile value "General"/"Packs"
    // (a failed read keeps what was read and is not retried).
    CPacks &GetPacks() override;

    // ---- The queues in the file (what the read, write and clear passes call) ----
    // "@Queues": "@List" holds the store word 0x0100, the job's open count at the save, the queues
    // flag (byte), the selected queue (id form) and the queue definitions (WriteQueues); one stream
    // per queue, named by MakeKeyElementName, holds its pages in the page-list form. A "@Queues"
    // whose open count differs from the header's was left by a program that keeps no queues and
    // saved since: it is ignored. Without a valid "@Queues" the legacy "#Packs*" storage is taken
    // over (never written): a bad "@List" there raises Archive::BadSchema or EndOfFile, a bad queue
    // stream empties that queue only. Pages whose owner object no longer exists are dropped.
    void ReadQueues();
    // Rewrites "@Queues" whole at every save (the open count changes with every open).
    void WriteQueues();
    void ClearQueues();
    // Appends the queue "[default]" with an empty pack set (no event) when the job has no queue.
    void AddDefaultQueue();
    // The selected queue stays when it names a queue, else the first queue is selected; the selected
    // pack set becomes the first queue's pack set.
    void SelectStartQueue();
    const gqv::QueueHoldings &Queues() const;

private:
    // The page's queue key ("" when no queue holds it) and the entry; unknown pages raise.
    std::pair<CString, const CQueueEntry *> FindPage(const CString &pageKey);
    // Changes a copy of the page's entry with `change`, stores it back, QueueChangeEvent, modified.
    void ChangePage(const CString &pageKey, const std::function<void(CQueueEntry &)> &change);
    void SetPageStatus(const CString &pageKey, DWORD bit, bool on);
    // Removes the image's pages from every queue, one QueueRemoveEvent per page.
    void RemoveImagePages(const CString &imageId);
    // Drops from each list the pages of owners that are not empty and no longer exist.
    void DropPagesOfMissingOwners(CQueueList &list);
    bool ReadQueueStorage();
    void ReadLegacyQueues();

    // ==== Item sheets (documentsheetsgqv.cpp) ====
    // Unknown sheet keys raise CMyException E_INVALIDARG (source sheetslist) and change nothing.
public:
    IdList GetItemSheets() override;
    // A new 22-character key: AddSheetEvent, then the objects, layout and sort set as their setters
    // do (with their events); modified.
    CString AddItemSheet(const ItemSheetNames &names, const CItemsSet &objects, const CSheetDesigns &layout,
                         const CItemsSort &sort) override;
    // RemoveSheetEvent; modified.
    void RemoveItemSheet(const CString &sheetKey) override;
    ItemSheetNames GetItemSheetNames(const CString &sheetKey) override;
    // SheetChangedEvent, SheetNameChangedEvent; modified.
    void SetItemSheetNames(const CString &sheetKey, const ItemSheetNames &names) override;
    CItemsSet GetItemSheetObjects(const CString &sheetKey) override;
    // SheetChangedEvent, SheetItemsChangedEvent; modified.
    void SetItemSheetObjects(const CString &sheetKey, const CItemsSet &objects) override;
    CItemsSort GetItemSheetSort(const CString &sheetKey) override;
    // SheetChangedEvent; modified.
    void SetItemSheetSort(const CString &sheetKey, const CItemsSort &sort) override;
    CSheetDesigns GetItemSheet(const CString &sheetKey) override;
    // SheetChangedEvent; modified.
    void SetItemSheetLayout(const CString &sheetKey, const CSheetDesigns &layout) override;
    // The subjects the sheet's folder and subject lists select (SelectItems); empty for an unknown key.
    ItemSelection GetItemSheetSubjects(const CString &sheetKey) override;

    // "#Sheet"/"@List": store word 0x0100 and the sheet list, written even when empty. A version
    // other than 1 reads as no sheets.
    void ReadSheets();
    void WriteSheets();
    void ClearSheets();

private:
    // Changes a copy of the sheet and puts it back under its key.
    void ChangeSheet(const CString &sheetKey, const std::function<void(CSheet &)> &change);

    // ==== Colour profiles (documenticmgqv.cpp) ====
    // One entry per image kind (-2 individual, -1 group): a code (0 not set, -2 an embedded ICC
    // profile, -1 no colour space, else a colour-space code) kept in "@ICM" of the kind's image
    // storage (the code, then the profile bytes for -2). A changed profile waits in a temporary file
    // (mode 0600) until the next save. Failures raise CMyException with the source documenticmgqv.
public:
    // Reads the entry on first use (moving a root "@ICM" of an older file to the individual kind).
    int GetColorProfile(int imageType) override;
    // 0 and -2 are refused (false); the same code again changes nothing; else the code is stored,
    // the job marked modified and icmChanged() emitted.
    bool SetColorSpaceKind(int colourSpace, int imageType) override;
    // The file's bytes as the kind's profile; false when the file cannot be opened.
    bool SetColorProfile(const CString &profilePath, int imageType) override;
    // The embedded profile's bytes in pieces of at most 256 KB; false when the code is not -2, there
    // are no bytes or the sink stopped.
    bool GetColorProfileData(ColorProfileStreamOut &sink, int imageType) override;
    // The source's bytes as the kind's profile: marked modified, icmChanged(); true. A source without
    // bytes raises 0x800707DB and leaves the previous profile.
    bool SetColorProfileData(ColorProfileStreamIn &source, int imageType) override;
    // The program's default colour space for each kind (a new job; an open job when colour
    // management is on and the kind has none), with messages 1808 to 1810.
    void SetJobDefaultColorSpaces(bool newJob);
    // Drops the temporary files; the next GetColorProfile reads the file again.
    void ResetColorProfiles();
    // Writes each changed kind's "@ICM"; a failure destroys that "@ICM" and passes on.
    void WriteColorProfiles();

private:
    struct ColorProfileEntry {
        int state = 0; // 0 not read, 1 as in the file, 2 changed
        int code = 0;
        CString temporaryPath;
        int temporaryFile = -1;
    };
    ColorProfileEntry &ProfileEntry(int imageType);
    void DropTemporaryProfile(ColorProfileEntry &entry);
    bool MoveOldColorProfile(ColorProfileEntry &entry);
    void SetDefaultColorSpace(int imageType, bool markModified);

    // ==== Customers, offer, products, packages and payments ====
    // documentcustomersgqv.cpp, documentpackagesgqv.cpp, documentpaymentsgqv.cpp.
public:
    // ---- Customers (the id is the record's first text, the key its second) ----
    bool CustomerKeyExists(const CString &customerKey) override;
    // The id of the customer with that key; "" when none has it.
    CString FindCustomerByKey(const CString &customerKey) override;
    // The customers whose user name equals the text (none for an empty text), in list order.
    IdList FindCustomerByUsername(const CString &userName) override;
    // The customers whose key, last name or first name contains the text without regard to case.
    IdList FindCustomers(const CString &searchText) override;
    // Stores the record under a new 22-character id and answers it; modified. The flag is unused.
    CString AddCustomer(const CCustomer &record, bool ofThisJob = true) override;
    // Unknown ids raise CMyException E_INVALIDARG (customerslist).
    CCustomer GetCustomer(const CString &customerId) override;
    // Every field of the record, under the given id; CustomerChangeEvent; modified. Unknown ids raise.
    void UpdateCustomer(const CString &customerId, const CCustomer &record) override;
    // An unknown id changes nothing.
    void DeleteCustomer(const CString &customerId) override;
    // In the order of adding.
    IdList GetCustomers() override;

    // ---- Offer and products (the file-level streams "@Offer" and "@Products") ----
    // The first product of that code (case-sensitive); an empty record when none.
    COfferProduct GetProduct(const CString &product) override;
    QList<COfferProduct> GetProducts() override;
    // Replaces the products; modified (no event).
    void SaveProduct(const QList<COfferProduct> &products) override;
    COffer GetOffer() override;
    // Replaces the offer and renews the package look-up; modified (no event). The keys are unused.
    bool SaveOffer(const COffer &offer, const CString &seasonKey = CString(), const CString &workspaceKey = CString(),
                   const CString &accountKey = CString()) override;
    CString GetOfferDescription(const CString &offerKey = CString()) override;
    // From the offer's packages; a key none has answers "", "", "Package #<key>" and 0.
    CString GetPackageCode(const CString &packageKey) override;
    CString GetPackageName(const CString &packageKey) override;
    CString GetPackageTitle(const CString &packageKey) override;
    int GetPackageSequence(const CString &packageKey) override;

    // ---- Packages ----
    CPackages &GetPackages() override;
    // A copy; modified (no event).
    void SetPackages(const CPackages &packages) override;
    // The packages dialog; OK raises PackagesChangeEvent and marks the job modified.
    bool EditPackages(QWidget *parent) override;

    // ---- Payments (one state per object: the set key is unused) ----
    bool IsJobPrePaid() override;
    // PaymentAssumedChangeEvent; modified.
    void SetJobPrePaid(bool prePaid) override;
    bool GetPaidState(const CObjectID &object, const CString &setKey = CString()) override;
    // ObjectPaymentChangeEvent; modified.
    void SetPaidState(const CObjectID &object, bool paid, const CString &setKey = CString()) override;
    CString GetPaymentComment(const CObjectID &object, const CString &setKey = CString()) override;
    // ObjectPaymentChangeEvent; modified.
    void SetPaymentComment(const CObjectID &object, const CString &comment, const CString &setKey = CString()) override;

    // "@Customers2"/"@List", "@Packages"/"@Table" and "@Payments"/"@Table": the store word 0x0100
    // and the record; another version raises Archive::BadSchema. A file without "@Packages" takes
    // the program's default packages (GetDefaultPackages).
    void ReadCustomers();
    void WriteCustomers();
    void ReadPackages();
    void WritePackages();
    void ReadPayments();
    void WritePayments();
    // Empties customers, packages and payments; the package look-up is renewed at its next use.
    void ClearSalesTopics();

private:
    struct PackageLookup {
        CString code, name, title;
        int sequence = 0;
    };
    const PackageLookup &LookUpPackage(const CString &packageKey);

    // The job's state (filestore/documentgqvdata.h), private to the store's parts.
    // Final image size that keeps imported images whole.
    static constexpr UINT32 kNoImageReduction = 0;

    // The file the job is held in, links resolved, and its identity when it was opened or saved.
    struct HeldFile {
        CString path;
        quint64 device = 0;
        quint64 inode = 0;
    };

    class DATA;
    std::unique_ptr<DATA> d;
};
