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

    // The storage operations every store implements (document/storageoperations.def) are declared at
    // the end of the class; what this store does in each is said at its body. The shared operations
    // it overrides are declared in their topics below.

    // ---- Job lifetime and identity ----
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
    bool SupportsPreOrders() override { return true; }

    // ---- Images: see the "// Images" block below ----
    // The keep-image-numbers flag for individual images; false for other kinds.
    bool KeepsImageNumbers(int kind) override;

    // ---- Aspect-ratio guides: the job has one set, whatever the image type ----
    // Acts only for the job (-1): copies, raises AspectRatiosChangeEvent, marks the job modified.
    void SetAspectRatios(int imageType, const CAspectRatios &ratios) override;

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
    // The outside files of the image as one picture (the mask file as its mask), with the record's
    // adjustments when asked. No image path raises E_CANNOT_FIND_IMAGE_FILE, an image file that does
    // not load E_CANNOT_OPEN_IMAGE_FILE (documentimagesgqv); a mask file that does not load gives
    // null.
    IBitmapPtr LoadPictureFromFile(const CString &imageId, bool applyAdjustments);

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

    // ==== Structure: detail definitions, job details, folders, subjects (the "@Details" tree) ====
    // Unknown folder ids raise CMyException E_INVALIDARG (source folderslist) and change nothing.
    // Every change marks the job modified and "@Details" for the next save.

    // ==== Families and family sets (documentfamiliesgqv.cpp) ====
    // Unknown family ids raise CMyException E_INVALIDARG (source familieslist) in a record read or
    // change, unknown family-set ids the same; nothing changes. Link queries and finds never fail:
    // they answer "" or nothing. A family has one set entry ("" for no set), any number of member
    // folders, at most one home folder and any number of member subjects; each change marks the job
    // modified and "@Details" for the next save.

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
    // ---- Graphics (documentgraphicsgqv.cpp) ----
    // The graphic of a key through the caches (a key the list lacks is taken as a file name). A full
    // request of a graphic with a file name loads the file; one whose file cannot be found answers
    // the empty value and is not cached.
    CGraphicFile GetGraphic(const CString &keyOrFileName, bool full) override;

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
    // ---- Offer and products (the file-level streams "@Offer" and "@Products") ----
    CString GetOfferDescription(const CString &offerKey = CString()) override;

    // ---- Payments (one state per object: the set key is unused) ----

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

public:
    // The storage operations every store implements. Last in the class, where the directives leave
    // the formatting of no member behind.
#define STORAGE_OP(result, name, params, args) result name params override;
#define STORAGE_OP_SHARED(result, name, params, args)
#include "document/storageoperations.def"
};
