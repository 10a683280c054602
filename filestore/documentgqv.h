#pragma once
// CTheDocumentGQV: the job file store. It keeps a whole job in one transacted compound file (".gqv")
// that stays open from create or open to close, holds every topic in memory while the job is open,
// reads the file whole on open and writes what changed on save, committing once.
//
// Parts: documentfilegqv.cpp (container and lifetime), jobfilelayout.cpp (header, file-level
// streams, the read, write and clear passes), documentsettingsgqv.cpp (identity, template folder,
// aspect ratios, properties, default detail fields), documentnotesgqv.cpp (notes),
// documentdetailsgqv.cpp (the "@Details" tree), documentfoldersgqv.cpp (folders),
// documentsubjectsgqv.cpp (subjects), documentfamiliesgqv.cpp (families and family sets),
// documentfieldsgqv.cpp (detail definitions, job details and tags), documentimagesgqv.cpp (images
// and their pictures), documentordersgqv.cpp (orders, retouch, identification),
// documentpreordersgqv.cpp (pre-orders and sets), documentpacksgqv.cpp (print queues, pages and
// packs), documentsheetsgqv.cpp (item sheets), documenticmgqv.cpp (colour profiles),
// documentcustomersgqv.cpp, documentpackagesgqv.cpp (offer, products, packages) and
// documentpaymentsgqv.cpp. Operations of topics not stored yet come from GqvPendingOperations and
// raise E_NOTIMPL.
#include "filestore/imagestorage.h"
#include "filestore/ordersholdings.h"
#include "filestore/queueholdings.h"
#include "filestore/pendingoperations.h"
#include "filestore/structureholdings.h"
#include "foundation/events.h"
#include "model/images/aspectratios.h"
#include "model/images/imagecache.h"
#include "model/images/imageslist.h"
#include "model/orders/customerslist.h"
#include "model/orders/offer.h"
#include "model/orders/payments.h"
#include "model/packs/packages.h"
#include "model/packs/sheetslist.h"
#include "model/usagerecord.h"
#include "platform/storageinterfaces.h"

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Registers the job file store as the document's store of kind 2 with the job-file open dialog as
// its chooser, and its texts.
void StartFileStore();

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
    Sheets,
    Customers,
    Packages,
    Payments,
    Count
};

// No Q_OBJECT of its own: the store adds no signals, and the document relays those of the
// interface's meta-object.
class CTheDocumentGQV : public GqvPendingOperations {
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
    bool IsOpen() override { return m_open; }
    bool IsUntitled() override { return m_path.IsEmpty(); }
    bool IsReadOnly() override { return m_readOnly; }
    bool ShowNotesOnOpen() override { return false; }
    bool IsCloseBlocked() override { return false; }
    bool IsModified() override { return m_modified; }
    CString EnsureJobKey() override;
    CString RenewJobKey() override;
    CString GetJobKey() override { return m_jobKey; }
    // The GID as 22 characters of URL-safe base64.
    CString GetJobGID() override;
    bool HasPendingImages() override { return false; }
    bool GetPrimaryIsFirst() override { return m_primaryIsFirst; }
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
    CString GetJobNotes() override { return m_notes; }
    // Stores the notes (even when unchanged), marks them for the next save and the job modified.
    void SetJobNotes(const CString &notes) override;

    // ---- Job settings ----
    // Stores a different folder (case-sensitive), raises TemplateFolderEvent and marks the job
    // modified, since the folder is saved with it.
    void SetTemplateFolder(const CString &folder) override;
    CString GetTemplateFolder() override { return m_templateFolder; }
    // The properties sheet over the final and draft sizes; on OK stores them, raises
    // PropertiesChangeEvent and marks the job modified.
    void ShowJobProperties(QWidget *parent) override;
    bool CanEditJobProperties() override { return IsOpen(); }

    // ---- Aspect-ratio guides: the job has one set, whatever the image type ----
    const CAspectRatios &GetAspectRatios(int imageType) override;
    // Acts only for the job (-1): copies, raises AspectRatiosChangeEvent, marks the job modified.
    void SetAspectRatios(int imageType, const CAspectRatios &ratios) override;
    void EditAspectRatios(QWidget *parent) override;

    // The program's default aspect ratios, loaded on first use (a failed load keeps the defaults
    // as constructed and is not retried).
    static CAspectRatios &GetDefaultAspectRatios();
    // The default dialog: when the user changes them, saves them and answers the save's result.
    static bool EditDefaultAspectRatios(QWidget *parent);
    static bool SetDefaultAspectRatios(const CAspectRatios &ratios);

    // ---- Default detail fields ----
    // The program's default detail definitions that new job files start from: the process-wide
    // record of GetDefaultDetailLevels (model/details/defaultdetails.h), read from the profile on the
    // first call that succeeds.
    static DetailLevels &GetDefaultDetailFields();
    // Runs the detail-fields sheet (through the host) on a copy of the defaults; on OK they become the
    // defaults and are saved to the profile.
    static void EditDefaultDetailFields(QWidget *parent);

    // Images
    // The image lists (one per kind, records in number order), the pictures in the image storages
    // (filestore/imagestorage.h) and the picture cache. Part documentimagesgqv.cpp. An image id that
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
    // The kind of the image.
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
    // The image file paths, searched as filestore/imagefiles.h says from this job's file and the
    // program's image folders.
    CString FindImageFile(const CString &name);
    CString ResolveImageFile(const CString &name);
    // The picture cache, for the picture operations and their tests.
    CImageCache &GetPictureCache() { return m_pictureCache; }
    // The lists of the file: read while opening (no lock), written at each save, emptied at close.
    void ReadImageLists();
    void WriteImageLists();
    void ClearImages();

    // ---- Store internals ----
    INT32 GetOpenCount() override { return INT32(m_openCount); }
    CUsageRecord GetCreatedUsage() override { return m_createdUsage; }
    CUsageRecord GetSavedUsage() override { return m_savedUsage; }
    CString GetWorkspaceCode() override { return m_workspaceCode; }
    CString GetWorkspaceText2() override { return m_workspaceText2; }
    CString GetWorkspaceText3() override { return m_workspaceText3; }
    CString GetJobTemplateFolder() override { return m_templateFolder; }

    // ---- Designs ----
    // The job's design set, made by the host on first use; null without a host.
    CDesigns *CreateDesigns() override;

    // ==== Structure: detail definitions, job details, folders, subjects (the "@Details" tree) ====
    // Unknown folder ids raise CMyException E_INVALIDARG (source folderslist) and change nothing.
    // Every change marks the job modified and "@Details" for the next save.

    // ---- Detail definitions ----
    DetailLevels &GetDetailFieldSet() override { return m_structure.fields; }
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
    CDetailsValues GetJobDetails() override { return m_structure.jobValues; }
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
    bool FolderExists(const CString &folderId) override { return m_structure.folders.Contains(folderId); }
    // Children in link order ("" gives the root folders); never fails.
    IdList GetChildFolders(const CString &parentId) override;
    // "" for a root folder or an unknown id.
    CString GetFolderParent(const CString &folderId) override { return m_structure.folderTree.Get(folderId); }
    IdList GetTopLevelFolders() override { return GetChildFolders(CString()); }
    FolderRecord GetFolderRecord(const CString &folderId) override;
    // The id itself when it has 22 characters, else a digest of it; kept with the folder (not
    // marking the job modified) so that FindFolderByGID finds it.
    std::string GetFolderGID(const CString &folderId) override;
    CString FindFolderByGID(const std::string &gid) override { return m_structure.folders.FindByGlobalId(gid); }
    // The key, made (8 characters) and stored with FolderChangedEvent when the folder has none.
    CString EnsureFolderKey(const CString &folderId) override;
    // A new random key replaces the old one; FolderChangedEvent.
    CString SetFolderKey(const CString &folderId) override;
    CString GetFolderKey(const CString &folderId) override;
    // Without regard to case; "" when none.
    CString FindFolderByKey(const CString &key) override { return m_structure.folders.FindByKey(key); }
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
    void SetItemFolderRelationship(const CString &subjectId, const CString &folderId, const CString &relationship) override;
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
    bool ItemExists(const CString &subjectId) override { return m_structure.items.Contains(subjectId); }
    // ChangeItemEvent, ItemEvent.
    void SetItemFlag(const CString &subjectId, bool flag) override;
    // False for an unknown id.
    bool GetItemFlag(const CString &subjectId) override;
    ItemRecord GetItem(const CString &subjectId) override { return ItemOf(subjectId); }
    std::string GetItemGID(const CString &subjectId) override { return ItemOf(subjectId).gid; }
    CString FindItemByGID(const std::string &gid) override { return m_structure.items.FindByGid(gid); }
    // A new random key; ChangeItemEvent.
    CString SetItemKey(const CString &subjectId) override;
    CString GetItemKey(const CString &subjectId) override { return ItemOf(subjectId).key; }
    // Without regard to case; "" when none.
    CString FindItemByKey(const CString &key) override { return m_structure.items.FindByKey(key); }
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
    CString GetItemHomeFolder(const CString &subjectId) override { return m_structure.itemHomes.Get(subjectId); }
    // The subjects whose id field reads the text, without regard to case, in list order.
    IdList GetItemJob(const CString &idText) override;
    // The included subjects in id order, and those of them without an image.
    ItemSelection SelectItems(const IdList &includedFolders, const IdList &excludedFolders,
                              const IdList &includedSubjects, const IdList &excludedSubjects) override;
    HeightIndicators GetHeightIndicators() override { return m_heights; }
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
    bool FamilyExists(const CString &familyId) override { return m_structure.families.Contains(familyId); }
    // "" when the family is in no set.
    CString GetFamilySet(const CString &familyId) override { return m_structure.familySetLinks.Get(familyId); }
    FamilyRecord GetFamily(const CString &familyId) override { return FamilyOf(familyId); }
    // As GetFolderGID, kept with the family so that FindFamilyByGID finds it.
    std::string GetFamilyGID(const CString &familyId) override;
    CString FindFamilyByGID(const std::string &gid) override { return m_structure.families.FindByGlobalId(gid); }
    // The key, made and stored with ChangeFamilyEvent when the family has none.
    CString EnsureFamilyKey(const CString &familyId) override;
    // A new random key replaces the old one; ChangeFamilyEvent.
    CString SetFamilyKey(const CString &familyId) override;
    CString GetFamilyKey(const CString &familyId) override { return FamilyOf(familyId).key; }
    // Without regard to case; "" when none.
    CString FindFamilyByKey(const CString &key) override { return m_structure.families.FindByKey(key); }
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
    CString GetFamilyHomeFolder(const CString &familyId) override { return m_structure.familyHomes.Get(familyId); }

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
    void SetFamilyMemberOrder(const CString &familyId, const CString &subjectId, const CFamilyMemberAttribute &info) override;
    // The families of which the subject is a member.
    IdList GetItemFamilies(const CString &subjectId) override;
    // Those of them in the set (exact text), ordered by name followed by id, ordinally.
    IdList GetItemFamiliesInSet(const CString &subjectId, const CString &setId) override;

private:
    // The family's record; unknown ids raise E_INVALIDARG (familieslist).
    const FamilyRecord &FamilyOf(const CString &familyId) const { return m_structure.families.GetFamily(familyId); }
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
    void ResetSubjectIndexes() { m_structure.indexes.Reset(); }
    void DropSubjectIndexes(const CString &subjectId) { m_structure.indexes.Drop(subjectId); }
    // The holdings, for the tests of the stored form.
    const gqv::StructureHoldings &Structure() const { return m_structure; }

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
    static bool StorageExists(IStorage *parent, const CString &name);
    static bool StreamExists(IStorage *parent, const CString &name);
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

    // State.
    bool m_modified = false;
    CString m_path;
    CString m_temporaryPath;
    std::array<BYTE, 16> m_gid{};
    CString m_jobKey;
    UINT32 m_openCount = 0;
    CUsageRecord m_createdUsage;
    CUsageRecord m_savedUsage;
    bool m_open = false;
    bool m_readOnly = false;
    ComPtr<IStorage> m_root;
    CString m_workspaceCode;
    CString m_workspaceText2;
    CString m_workspaceText3;
    CString m_templateFolder;
    bool m_keepImageNumbers = false;
    bool m_primaryIsFirst = false;
    UINT32 m_finalImageSize = 0;
    UINT32 m_draftSize = 0;
    CString m_selectedQueue;
    CString m_selectedPackSet;
    std::unique_ptr<CDesigns, void (*)(CDesigns *)> m_designs;

    // Job-wide settings of the file-level streams.
    CAspectRatios m_aspectRatios;
    ImageViewSets m_imageViews;
    HeightIndicators m_heights;
    std::vector<COfferProduct> m_products;
    COffer m_offer;

    CString m_notes;
    std::bitset<size_t(GqvTopic::Count)> m_changed;

    // ---- Structure ----
    // Marks the job modified and "@Details" for the next save.
    void SetDetailsChanged() { SetModified(GqvTopic::Details); }
    // The folder's record; unknown ids raise E_INVALIDARG (folderslist).
    const FolderRecord &FolderOf(const CString &folderId) const { return m_structure.folders.GetFolder(folderId); }
    // The subject's record; unknown ids raise E_INVALIDARG (itemslist).
    const ItemRecord &ItemOf(const CString &subjectId) const { return m_structure.items.GetItem(subjectId); }
    // ChangeItemEvent, with `general` then ItemEvent; marks the job modified.
    void RaiseItemChange(const CString &subjectId, bool general);
    // The specific event, the folder or relationship event, ItemEvent, FolderEvent; marks modified.
    void RaiseItemFolderChange(Event &&specific, Event &&folderEvent);
    void StoreDetailFields(CDetailsFields DetailLevels::*level, const CDetailsFields &fields);
    void ReadFolderLinks(IStorage *folders);
    void ReadFamilyStorage(IStorage *details);
    void WriteFolderStorage(IStorage *details);
    void WriteSubjectStorage(IStorage *details);
    void WriteFamilyStorage(IStorage *details);

    gqv::StructureHoldings m_structure;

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
    std::map<CString, CObjectID> GetIdentifiedLookups() override { return m_orders.lookups; }
    // The subjects whose last name, first name, id text and home folder name begin with the
    // identification's texts (the locale's collation, without case), sorted by their display text
    // "%1, %2 (%3) [%4]" and then id. Null for family and folder identifications and for one without
    // data; an iterator without candidates for any other kind.
    std::unique_ptr<COrderItemIdentifyIterator> FindIdentifyCandidates(const COrderItemIdentifiyObject &identification) override;
    // Points the item's target at the object (8: the job itself), stores the status and raises
    // OrderItemIdentifiedEvent, also for a key that names no item (then nothing changes).
    void IdentifyOrderItem(const CString &orderItemKey, INT32 status, const CObjectID &object) override;

    // ---- Retouch: a flag on each subject ----
    // One request per flagged subject in id order: type 2 and the subject's key, the rest empty.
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
    std::map<CString, std::map<CString, int>> GetOrderItemComponents(const CObjectID &object, INT32 productType) override;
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
    const gqv::OrdersHoldings &Orders() const { return m_orders; }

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

    gqv::OrdersHoldings m_orders;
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
    // Drops the folder links of images the lists do not hold (a repair while reading "@Details").
    bool DropLinksOfMissingImages();

    std::map<int, CImagesList> m_imageLists;
    gqv::ImageStorage m_imageStorage{*this};
    CImageCache m_pictureCache{32};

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
    CString GetSelectedQueue() override { return m_selectedQueue; }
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
    void SetQueuesFlag(BYTE flag) override { m_queues.flag = flag; }
    BYTE GetQueuesFlag() override { return m_queues.flag; }
    bool IsQueuePageHeld(const CString &pageKey) override;
    bool IsQueuePagePrinted(const CString &pageKey) override;
    // Set or clear the held (bit 0) or done (bit 1) status; only a change raises QueueStatusEvent
    // and marks the job modified.
    void SetQueuePageHeld(const CString &pageKey, bool held) override;
    void SetQueueEntryDone(const CString &pageKey, bool done) override;
    CString GetSelectedPackSet() override { return m_selectedPackSet; }
    // PackSetSelectedEvent; not modified.
    void SelectPackSet(const CString &packSetKey) override;
    CQueueSort GetQueueSort() override { return m_queues.sort; }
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
    const gqv::QueueHoldings &Queues() const { return m_queues; }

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

    gqv::QueueHoldings m_queues;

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

    CSheetsList m_sheets;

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

    std::map<int, ColorProfileEntry> m_profiles;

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
    COffer GetOffer() override { return m_offer; }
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
    CPackages &GetPackages() override { return m_packages; }
    // A copy; modified (no event).
    void SetPackages(const CPackages &packages) override;
    // The packages dialog; OK raises PackagesChangeEvent and marks the job modified.
    bool EditPackages(QWidget *parent) override;

    // ---- Payments (one state per object: the set key is unused) ----
    bool IsJobPrePaid() override { return m_payments.GetAssumedPaid(); }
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

    CCustomersList m_customers;
    CPackages m_packages;
    CPayments m_payments;
    std::map<CString, PackageLookup> m_packageLookup;
    bool m_packageLookupStale = true;
};
