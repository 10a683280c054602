#pragma once
// The document of the open job. It holds one storage implementation (the job file store or the SQL
// job store, made by a factory the store's library registers for its kind), forwards the storage
// operations to it, relays its three signals, raises the job's events to its subscribers, answers
// template fields as an info source, and keeps the undo history of image chroma keys. It is a
// command target: its message map holds the job's File commands and the enabling rules of the job
// commands (documentcommands.cpp), whose lifetime steps live in jobcommands.cpp. Work composed of
// storage operations lives beside it as free functions taking the document: the job copy and merge
// (merge/jobmerge.h), the order texts and order-code entry (orders/preordertexts.h), the details and
// group names imports and the job file dialogs (importexport/).
#include "document/images/chromakeyhistory.h"
#include "document/documentimpl.h"
#include "document/subjects/infosource.h"
#include "document/subjects/objectsorting.h"
#include "document/images/onerror.h"
#include "document/subjects/populate.h"
#include "foundation/events/events.h"
#include "foundation/events/eventsource.h"
#include "platform/ui/window/cmdtarget.h"

#include <QSharedPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QWidget;

class CTheDocument : public QObject, public EventSource, public CInfoSource, public ui::CmdTarget {
    Q_OBJECT

public:
    // Makes a store for the document: null when it cannot.
    using StoreFactory = std::function<std::unique_ptr<CTheDocumentImpl>(CTheDocument *owner)>;
    // Whether a store of the kind can be made now (kind 1: the shared SQL connection is connected).
    using StoreAvailable = std::function<bool()>;
    // Lets the user choose a job of the kind: `isNew` false picks an existing job, true defines a
    // new one and fills `params`. True with `path` set; false when cancelled.
    using JobChooser =
        std::function<bool(QWidget *parent, const CString &title, bool isNew, CString &path, JobParameters &params)>;
    // The stamp of a store's subjects' records as CItemsList::Stamp tells it; none from a store that
    // keeps none.
    using ItemsStampReader = std::function<std::optional<quint64>(CTheDocumentImpl &store)>;
    // Registers the store of a kind (1 SQL job, 2 job file); a later registration replaces the
    // earlier one and the old entry is returned, so tests can put it back. Without a registration
    // the kind cannot be made, and kind 1 acts as "not connected".
    struct StoreKind {
        StoreFactory make;
        StoreAvailable available;
        // Without one the kind's Open and New commands that choose a job stop as if cancelled.
        JobChooser choose = {};
        // Without one the kind's subjects have no stamp.
        ItemsStampReader itemsStamp = {};
    };
    static StoreKind RegisterStoreKind(int kind, StoreKind store);

    // The configured kind from the "JobTypes" option: 0 or 2 give 1 (SQL job), 1 or 3 give 2 (job
    // file), anything else 0.
    static int KindFromJobTypes(int jobTypes);

    // Makes the store of `kind` (none when the kind is not registered); `jobTypes` is the option
    // value the configured kind comes from.
    explicit CTheDocument(int kind, int jobTypes = 0);
    ~CTheDocument() override;

    int GetConfiguredKind() const { return m_configuredKind; }
    // 0 without a store, else the kind its store was made for.
    int GetImplementationKind() const { return m_impl ? m_implKind : 0; }
    // A store is attached (the storage operations then reach it).
    bool HasStore() const { return !m_impl.isNull(); }
    // True and nothing changes when the store already is of that kind (an open job stays open). Else
    // makes the new store and attaches it; false, keeping the old store, for a kind other than 1 or
    // 2, kind 1 while it is not available, or any failure on the way. The caller closes the old job.
    bool SetImplementationKind(int kind);
    // The current store; null without one. A copy keeps the store alive.
    QSharedPointer<CTheDocumentImpl> GetImplementation() const { return m_impl; }

    // Raises a job event to the subscribers.
    void RaiseEvent(Event &&event) { Broadcast(event); }

    // Every operation below that reaches the store raises CMyException E_POINTER when the document
    // has none.
    // The storage operations (document/storageoperations.def) are declared at the end of the class;
    // each answers what the store's operation of the same name answers. Those the document answers
    // itself (marked _OWN there) are declared below.

    // ---- Job lifetime (jobcommands.cpp) ----
    // A path beginning with "SQL:" (case-sensitive) names a database job, any other a job file.
    static bool IsJobFilePath(const CString &path);
    // Whether two job paths name the same job: "SQL:" references equal without regard to case;
    // job files the same file on disk (device and inode), else the same text.
    static bool IsSameJob(const CString &a, const CString &b);
    // Opens the job in a store of the path's kind (the current store when it is of that kind, else a
    // new one, which stays attached even when the open fails) and answers the store's OpenJob. The
    // caller has closed the previous job. A relative job file path is made absolute first. Flags: 8
    // sets up the job's designs, 2 read-only, 4 no colour-space check.
    bool OpenJob(const CString &path, UINT32 flags);
    // The store's CloseJob; when it closed, the chroma-key undo history is emptied. False, nothing
    // cleared, when the store refused.
    bool CloseJob();
    // A store exists and has a job open.
    bool IsOpen() const;
    // The application's open-by-name (recent list, command line): unless FileOnNew, the save
    // question (false on Cancel); the open job itself answers true at once; else closes it, opens
    // `path` with flags 8, changes to the job's folder, shows the read-only message and the notes.
    // True when the job is open afterwards. Failures are reported (then commandFailed), not raised
    // (true when the open had already succeeded).
    bool OpenDocumentFile(const CString &path);

    // ---- Job lifetime: the commands (jobcommands.cpp). Each reports its failures, then emits
    // commandFailed. What shows the job (the frame's caption, CJobCaption) follows the job events. ----
    void OnFileNew();
    void OnFileOpen();
    void OnFileNewJobFile();
    void OnFileOpenJobFile();
    void OnFileNewSqlJob();
    void OnFileOpenSqlJob();
    void OnFileClose();
    void OnFileCloseAndCompact();
    void OnFileSave();
    void OnFileSaveAs();

    // ---- Properties, notes, packages (documentcommands.cpp) ----
    // The store's properties sheet over the main window.
    void OnJobProperties();
    // The notes dialog over the job's notes, editable; OK stores the text (even unchanged).
    void OnJobNotes();
    // The store's packages dialog; nothing for a database job. True when the user changed them.
    bool EditJobPackages(QWidget *parent);
    // Raises PostPrintEvent to the subscribers (after a print run).
    void RaisePostPrintEvent();

    // ---- Object identifiers (type 1 folder, 2 subject, 4 family, 6 image) ----
    // The object's key; empty for another type.
    CString GetObjectKey(const CObjectID &id);
    // The object's home folder (a folder's parent, an image's folder); empty for another type.
    CString GetObjectHomeFolder(const CObjectID &id);
    // The object with the key, tried as subject, family, folder, then image; type 0 and an empty id
    // when none has it.
    CObjectID FindObjectByKey(const CString &key);
    // The object's identifying text: the display name of a folder, subject, family or image, the key
    // of a customer (type 7); empty for another type.
    CString GetObjectName(const CObjectID &id);

    // ---- Info source ----
    // The job-level fields, answered by the store's GetInfo.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    bool GetDetailValue(const CDetails &details, const CString &fieldName, UINT32 options, VARIANT *result,
                        int requestKind);

    // ---- Images (documentimages.cpp) ----
    // False for an empty id without asking the store.
    bool ImageExists(const CString &imageId) { return !imageId.IsEmpty() && store().ImageExists(imageId); }

    // ---- Images: composed operations (documentimages.cpp) ----
    // The image kinds in the order every walk over them takes: individual (-2), then group (-1).
    static std::set<int> ImageKinds() { return {-2, -1}; }
    // Adds a picture from a hot source to the group images (kind -1). With a mask picture the image
    // gets a copy of the picture carrying that mask. When the store keeps group image numbers the
    // picture is stored under `number` (nothing for 0 or less); otherwise the import placement
    // (importplacement.h) says where it goes and is moved on: to the end (before the first image in
    // reverse order); inserted at the insertion index, which then grows by one (in reverse order at
    // the first image, the index kept); or replacing the image at the index, which then moves one on
    // (one back in reverse order) and, once past the last image (before the first), the placement
    // returns to the end with index -1. The image then gets what of the new-image settings
    // (newimagesettings.h) differs from the defaults. The id of the new or replaced image; empty when nothing was
    // added (also for an unknown mode, or a new picture that cannot be asked for IBitmapFileStream).
    // The component's COM errors and the store's failures pass on.
    CString AddImageFromPicture(int number, IBitmap *picture, const CString &imageFile, IBitmap *mask,
                                const CString &maskFile, UINT32 flags, const ImageAdjustments &adjustments);
    CString AddImageFromPicture(int number, IBitmap *picture, const CString &imageFile, UINT32 flags,
                                const ImageAdjustments &adjustments)
    {
        return AddImageFromPicture(number, picture, imageFile, nullptr, CString(), flags, adjustments);
    }
    // Hands the images to the external editing program (CEditImage) over the main window: an image
    // kept as a file as its file, any other as its full picture. An image kept as a file without a
    // file name stops everything before the editor runs, after message 912 in a warning box. Each
    // picture the editor reports changed replaces the image's picture and is counted as a retouch.
    void EditImages(const IdList &imageIds);
    // An external editing program is configured.
    static bool CanEditImages();
    // The draft picture of the image's background when its background is on and set; else null.
    IBitmapPtr GetImageBackgroundImage(const CString &imageId);
    // The same with the background's full picture, read as GetBackgroundPicture reads it (null when
    // the callback gives up).
    IBitmapPtr GetImageBackgroundFullImage(const CString &imageId, OnError &retry);
    // Selects the group image numbered `number` in the windows (ImageSelectEvent: kind 0, the id,
    // flags 2): true when it exists.
    bool SelectImageByNumber(int number);
    // Selects the group images of that file name (ImageSelectEvent: kind 1, their ids, flags 2, when
    // there are any); the number of images.
    int SelectImagesByFilename(const CString &fileName);
    // The image's own crop scaled so that the subjects of a composite cell stand at their relative
    // heights: the cell spans `top` to `bottom`, `subjectImages` pairs each subject of the composite
    // with its image. The image's own crop unchanged when the image lacks a head or feet mark, the
    // cell is not taller than 0, no subject has a height, or the head is not above the feet. An image
    // that no pair names has height 0 (the smallest scale).
    CImageCropScale GetHeightScaledCrop(double top, double bottom,
                                        const std::vector<std::pair<CString, CString>> &subjectImages,
                                        const CString &imageId);
    // The image's label: the image level's identifying text (its second detail tag), when set,
    // expanded over the image's info source (MakeObjectInfoSource, object type 6); otherwise the
    // image's detail values formatted by "@<>[, ]" with the image fields.
    CString GetImageLabel(const CString &imageId);
    // An image's identifying text: its label.
    CString GetImageDisplayName(const CString &imageId) { return GetImageLabel(imageId); }
    // The same for no image: the identifying text over the source of an empty image id, else the
    // format over no values. A label equal to it says nothing about its image.
    CString GetBlankImageLabel();
    // The draft picture is wider than high.
    bool IsImageLandscape(const CString &imageId);
    // The image's file name (first of GetImageFileNames).
    CString GetImageFileName(const CString &imageId, bool withExtension)
    {
        return store().GetImageFileNames(imageId, withExtension).image;
    }
    // The image's tag as template fields show it: its file name as GetImageFileName gives it (the
    // title, or with the extension when the record keeps the file name as the tag).
    CString GetImageTag(const CString &imageId, bool withExtension) { return GetImageFileName(imageId, withExtension); }
    // The store is the SQL job store.
    bool UsesDatabaseStore() const { return GetImplementationKind() == kSqlStoreKind; }
    // Turn the image a quarter left, a half, a quarter right; the store's SetImageOrientation answer.
    int RotateImageLeft(const CString &imageId) { return store().SetImageOrientation(imageId, 1); }
    int RotateImage180(const CString &imageId) { return store().SetImageOrientation(imageId, 2); }
    int RotateImageRight(const CString &imageId) { return store().SetImageOrientation(imageId, 3); }
    // Runs the images export dialog over `parent`; the images layer registers it.
    using ImagesExportDialog = std::function<void(QWidget *parent, CTheDocument &document)>;
    // Installs the dialog (empty: none; the export command then does nothing) and answers the one it
    // replaces.
    static ImagesExportDialog RegisterImagesExportDialog(ImagesExportDialog dialog);
    // The export command: the registered dialog over the main window; failures are reported.
    void OnExportImages();
    // The path of an image file of that name: the store's graphic file search, else the name with
    // ".JPG", ".JPEG", ".PNG" and ".TIF" in that order; empty when none is found.
    CString LocateImageFile(const CString &name) { return store().ResolveGraphicFile(name); }

    // ---- Sending the job to a laboratory (documentsendtolab.cpp) ----
    // The body of the send command; the printing layer registers it.
    using SendToLabCommand = std::function<void(CTheDocument &document)>;
    // Installs the body (empty: none; the command is then grey) and answers the one it replaces.
    static SendToLabCommand RegisterSendToLab(SendToLabCommand command);
    // The command: the save question, the warning that the lab gets the job as last saved (Yes
    // saves, Cancel ends), then the registered body; failures are reported.
    void OnSendToLab();
    // A body is registered, a job is open and it has a path.
    bool CanSendToLab();

    // ---- Commands whose bodies a higher layer registers (registeredcommands.cpp) ----
    // The body of such a command: the printing layer registers the reports, the groups layer the
    // group names export, the orders layer the online orders commands, the packs layer the queue
    // statistics, each under its command's id.
    using CommandBody = std::function<void(CTheDocument &document)>;
    // Installs the body of command `id` (empty: none; the command is then grey) and answers the one
    // it replaces.
    static CommandBody RegisterCommandBody(UINT id, CommandBody command);
    // The command: the registered body; failures are reported.
    void OnRegisteredCommand(UINT id);
    // A body is registered for `id` and a job is open; the folder orders report asks a database job,
    // the orders export a job file.
    bool CanRunRegisteredCommand(UINT id);

    // ---- Match table (documentmatches.cpp). An entry is a match-entry id. ----
    // Whether the subject has been photographed: one of its match entries has an image (an image id
    // or number); false for a subject without entries.
    bool IsItemPhotographed(const CString &subjectId);

    // ---- Match queries (documentmatches.cpp). Objects: 1 folder, 2 subject, 4 family, 6 image; a
    // matched target is answered as type 1, 2 or 4 with its id, 3 (miscellaneous text) or 0 (none)
    // with an empty id. Any other type raises std::invalid_argument "Invalid object type in <name>()".
    // The store's failures pass on. ----
    // The object's main image, or with a pose the first of its images having that pose (empty when
    // none has); an image object answers its own id.
    CString GetImageForObject(const CObjectID &object, const CString &pose);
    // The images matched to a folder, subject or family.
    IdList GetObjectImages(const CObjectID &object);
    // The match entries that target a folder, subject or family.
    IdList GetMatchesForObject(const CObjectID &object);
    // What the image's match entry targets; type 0 when the image has no entry.
    CObjectID GetImageMatchedObject(const CString &imageId);
    // What the entry targets, tested as subject, family, folder, then miscellaneous.
    CObjectID GetMatchTarget(const CString &entry);

    // ---- Image chroma keys, with their undo history ----
    // Stores the image's new settings unless they key alike with its current ones; a real change is
    // recorded in the open undo step first (not while a step is replayed).
    void SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &settings);
    // Closes the open undo step when it holds changes.
    void CloseUndoStep() { m_chromaKeyHistory.CloseStep(); }
    bool CanUndo() const { return m_chromaKeyHistory.CanUndo(); }
    bool CanRedo() const { return m_chromaKeyHistory.CanRedo(); }
    // Puts back the settings before the last closed step, its last change first.
    void Undo();
    // Applies again the step last undone, its first change first.
    void Redo();

    // ---- Detail definitions: addresses inside the store's record ----
    CDetailsFields *GetFileDetailFields() { return &store().GetDetailFieldSet().fileFields; }
    CDetailsFields *GetFolderDetailFields() { return &store().GetDetailFieldSet().folderFields; }
    CDetailsFields *GetItemDetailFields() { return &store().GetDetailFieldSet().itemFields; }
    CDetailsFields *GetFamilyDetailFields() { return &store().GetDetailFieldSet().familyFields; }
    CDetailsFields *GetImageDetailFields() { return &store().GetDetailFieldSet().imageFields; }
    CDetailsTags *GetFolderDetailTags() { return &store().GetDetailFieldSet().folderTags; }
    CDetailsTags *GetItemDetailTags() { return &store().GetDetailFieldSet().itemTags; }
    CDetailsTags *GetFamilyDetailTags() { return &store().GetDetailFieldSet().familyTags; }
    CDetailsTags *GetImageDetailTags() { return &store().GetDetailFieldSet().imageTags; }

    // ---- Folders: texts, sorting, details from text (documentfolders.cpp) ----
    // Templates are the folder tags' slots 1 (label), 2 (caption) and 3 (sort); a slot marked
    // use-default, or with an empty text, has none. Each text is empty for a folder that does not
    // exist. Info sources come from MakeObjectInfoSource (objectinfosource.h).
    // The label template filled from the folder's details, name and key; without one, the name.
    CString GetFolderLabel(const CString &folderId);
    // A folder's identifying text: its label.
    CString GetFolderDisplayName(const CString &folderId) { return GetFolderLabel(folderId); }
    // The caption template expanded for the folder (and `imageId` when not empty); else the label.
    CString GetFolderCaption(const CString &folderId, const CString &imageId = CString());
    // The sort template expanded for the folder, else the text of its sort field's value (empty
    // without one), as MakeLeadingNumberSortKey: with `withKey` of that text, the label and the key;
    // without, of that text (the label when it is empty) and two empty texts.
    CString GetFolderSortText(const CString &folderId, bool withKey);
    // The folders in display order: by sort text without key (collated without case), by name
    // without regard to case, then by sort text with key.
    IdList SortFolderIds(const CIdSet &folderIds);
    // A text "reference%value" read against the folder fields: the reference names a field by name
    // (without regard to case) or else by its 1-based position; the value is the text after the
    // first "%" as a text VARIANT. An empty or unknown reference gives an empty field and value.
    struct FieldValueText {
        CString field; // the field's id (a name for ParseFamilyFieldAssignment), or a pseudo-field
        Variant value;
    };
    FieldValueText ParseFieldValueText(const CString &text);
    // Stores the parsed value with SetFolderDetailValue (an empty field is ignored by the store).
    void SetFolderDetailText(const CString &folderId, const CString &text);

    // ---- Subjects (documentsubjects.cpp) ----
    // The stamp of the subjects' records, read by the store kind's ItemsStampReader.
    std::optional<quint64> GetItemsStamp();

    // ---- Subjects: texts, sorting, initials, details from text (documentsubjects.cpp) ----
    // Templates are the subject tags' slots 1 (label), 2 (caption) and 3 (sort), as for folders.
    // Each text is empty for a subject that does not exist.
    CString GetItemIdText(const CString &subjectId);
    // The label template expanded for the subject; without one "@<>[, ]" filled from its details
    // with its key.
    CString GetItemLabelText(const CString &subjectId);
    // A subject's identifying text: its label text.
    CString GetItemDisplayName(const CString &subjectId) { return GetItemLabelText(subjectId); }
    // Name forms of GetItemNameAs.
    static constexpr int kNameLastFirst = 1;   // "Lee, Ann"
    static constexpr int kNameFirstLast = 256; // "Ann Lee"
    // The subject's first and last names in the form; a missing name leaves out its separator.
    CString GetItemNameAs(const CString &subjectId, int form);
    // The caption template expanded for the subject (and `imageId` when not empty); else the label.
    CString GetItemCaption(const CString &subjectId, const CString &imageId = CString());
    // The sort template expanded, else the text of the sort field's value (empty without one), as
    // MakeLeadingNumberSortKey: mode 0 of that text; 256 of it, the label text and the key; any
    // other mode of that text, or of the label text when it is empty.
    CString GetItemSortText(const CString &subjectId, int mode);
    // As ParseFieldValueText over the subject fields; a reference "height" (any case) that names no
    // field gives the pseudo-field "{height}".
    FieldValueText ParseItemFieldValueText(const CString &text);
    // Stores the parsed value: "{height}" through SetItemHeight (the value's text), else through
    // SetItemDetailValue.
    void SetItemDetailText(const CString &subjectId, const CString &text);
    // Type 1 keys against the subject fields and pseudo-fields, type 2 against the folder fields.
    ResolvedSort ResolveItemSort(const CItemsSort &sort);
    // Negative, 0 or positive as subject a sorts before, with or after b: the sort's keys, then
    // unless `noTieBreak` the tie-breaks (sort text mode 0, name texts unless a key compared them,
    // sort text mode 256). Missing subjects, images and folders never raise.
    int CompareItems(const CString &a, const CString &b, const CItemsSort &sort, const ResolvedSort &resolved,
                     const ObjectComparison &compare, bool noTieBreak);
    // The subjects in the order of CompareItems with tie-breaks, Shell-sorted from the set's order;
    // each subject's values are read once. A sort without keys that take part answers the order it
    // last gave the same subjects while nothing that order is made of has changed.
    IdList SortItemIds(const CIdSet &subjectIds, const CItemsSort &sort, const ObjectComparison &compare = {});
    // Initials (first letters of first and last name, upper-cased) per subject that has either
    // name; initials several subjects share get "1", "2", ... in the order of initials, last name,
    // first name and id.
    std::map<CString, CString> MakeUniqueInitials(const CIdSet &subjectIds);

    // ---- Families and family sets (documentfamilies.cpp) ----
    // The member's sort order within the family, as the decimal text it is kept as.
    CString GetFamilyMemberOrder(const CString &familyId, const CString &subjectId)
    {
        return GetFamilyMember(familyId, subjectId).sortOrder;
    }
    // The id of the first family the subject belongs to (the first of the store's GetItemFamilies);
    // empty when it belongs to none.
    CString GetItemFamily(const CString &subjectId)
    {
        const IdList families = store().GetItemFamilies(subjectId);
        return families.isEmpty() ? CString() : families.first();
    }

    // ---- Families: creation, texts, sorting, details from text (documentfamilies.cpp) ----
    // A family named after its members' distinct last names in order, joined by ", " (at most 255
    // characters), with the subjects added in the given order. Answers the new id.
    CString CreateFamilyFromMembers(const CString &setId, const CString &folderId, const IdList &subjectIds,
                                    const CDetailsValues &details);
    // Templates are the family tags' slots 1 (identifying), 2 (matching) and 3 (sorting). Each text
    // is empty for a family that does not exist.
    // The identifying template expanded; without one "@<>[, ]" of its details, name and key.
    CString GetFamilyDisplayName(const CString &familyId);
    // The identifying template expanded for the family (and `imageId` when not empty); without one
    // the display name.
    CString GetFamilyCaption(const CString &familyId, const CString &imageId = CString());
    // The matching template expanded (for `imageId` when not empty); without one the display name.
    CString GetFamilyMatchingText(const CString &familyId, const CString &imageId = CString());
    // As GetFolderSortText, with the display name in place of the label.
    CString GetFamilySortText(const CString &familyId, bool withKey);
    // Type 1 keys against the family fields and pseudo-fields, type 2 against the folder fields.
    ResolvedSort ResolveFamilySort(const CFamiliesSort &sort);
    // The families in the order of CompareFamilies with tie-breaks, Shell-sorted from the set's
    // order; each family's values are read once.
    IdList SortFamilies(const CIdSet &familyIds, const CFamiliesSort &sort, const ObjectComparison &compare = {});
    // As CompareItems for families; `keysOnly` skips the tie-breaks (sort text without key, names
    // unless a key compared them, sort text with key).
    int CompareFamilies(const CString &a, const CString &b, const CFamiliesSort &sort, const ObjectComparison &compare,
                        bool keysOnly, const ResolvedSort &resolved);
    // As ParseFieldValueText over the family fields, answering the field's name.
    FieldValueText ParseFamilyFieldAssignment(const CString &text);
    // A text "reference%value" read against the family fields as ParseFieldValueText reads it;
    // stores the value with SetFamilyDetailValue (an empty field is ignored by the store).
    void SetFamilyDetailText(const CString &familyId, const CString &text);
    // Stores the parsed value under the id of the named family field (nothing for an empty name).
    void SetFamilyFieldFromText(const CString &familyId, const CString &text);

    // ---- Populating a subject field (populate.cpp) ----
    // Gives each subject, in order, a value of the settings' field: a sequential number, a random
    // text or number, or the fixed text (expanded per subject when it holds "@"), leaving filled
    // values unless overwriteAll. Numbers and random values are unique among the subjects' values.
    // Raises ItemMultipleBeginEvent and, on every way out, ItemMultipleEndEvent. CMyException
    // E_INVALIDARG for a name no subject field has (nothing changed); CMyException E_FAIL when no
    // free value turns up within the values in use plus 1000 candidates (earlier subjects keep
    // theirs).
    void PopulateItemDetailField(const IdList &subjectIds, const PopulateSettings &settings = GetPopulateSettings());

    // ---- Backgrounds ----
    // Holds its own reference to the picture while the store adds it.
    CString AddBackground(IBitmap *picture, const CString &code, const CString &key = CString())
    {
        const IBitmapPtr held(picture);
        return store().AddBackground(held.get(), code, key);
    }
    // The background's full picture. When its file cannot be read (0x80040202, 0x80040203) the
    // callback is asked with "Cannot access background image file <code>" (the background's code):
    // true tries again, false answers null. Other failures pass on.
    IBitmapPtr GetBackgroundPicture(const CString &backgroundId, OnError &retry);

    // ---- Subject heights (documentruntime.cpp) ----
    // The height in centimetres a height text gives: 0 for an empty text. One character, while both
    // of the job's height marks (GetHeightIndicators) have a letter and a height text, is read off
    // the straight line through the two marks (integer steps, truncated toward zero), and is 0 when
    // either mark's height reads as 0, the two heights are equal or the two letters are. Any other
    // text as ParseHeightText (documentruntime.h) reads it. The store's failures pass on.
    int GetHeightFromText(const CString &text);

    // ---- Print queues and packs (documentqueues.cpp) ----
    // Raises QueueKeyEvent with the character upper-cased, the Shift state (1 down) and the count.
    void RaiseQueueKeyEvent(char16_t key, bool shift, int count);

    // ---- Composite pages ----
    // Holds its own reference to each design while the store applies the tweaks.
    void ApplyCompositeTweaks(const CompositeTweakKey &key, IImageItems *staticDesign, IImageItems *rotatedDesign)
    {
        const ComPtr<IImageItems> heldStatic(staticDesign), heldRotated(rotatedDesign);
        store().ApplyCompositeTweaks(key, heldStatic.get(), heldRotated.get());
    }

    // Whether both documents hold the same kind of store (copies then keep ids the target has).
    bool HasSameStoreKind(const CTheDocument &other) const
    {
        return GetImplementationKind() == other.GetImplementationKind();
    }

    // ---- Merging, importing and exporting jobs (documentimportexport.cpp) ----
    // The file dialogs and the database look-up these use are registered through
    // document/importexport/jobfiledialogs.h.

    // Merges (or, with `copyMode`, copies) the job at `path` into this open job, opened read-only in
    // a second document. This store is frozen and the main frame disabled for the run, and a busy
    // box with Cancel is shown. False when no job is open or the store did not open the job; a
    // store that cannot open it raises its message. The copies' failures pass on; what was copied
    // before stays.
    bool MergeFromPath(const CString &path, bool copyMode, bool newKeys, bool matchImageKeys, bool importOffer,
                       bool importAspectRatios);
    // Closes this job and makes a new job of the current kind from the job file, keeping its keys
    // and job key unless `newKeys`, with the import options (offer, aspect ratios, image keys). The
    // option DefaultDraftSize is 0 while the job is made and its old value again on every way out.
    // A store that cannot open the file raises its message. False when the job is locked, the store
    // did not open the file ("Cannot open file." shown), the
    // database job chooser is cancelled, or the copy failed: the half-made job is then deleted, an
    // abandoned copy (E_ABORT) unreported, other failures reported, except a CMyException of the
    // store, which passes on.
    bool NewJobFromJobFile(const CString &path, bool newKeys);
    // Makes a job file at `path` holding a copy of this job, with its key, images, orders and offer
    // as asked. False, and no file left, when the file cannot be made (reported), the copy is
    // abandoned (E_ABORT) or the file cannot be saved; other failures of the copy pass on after the
    // file is removed.
    bool ExportToJobFile(const CString &path, bool includeImages, bool includeOrders, bool includeOffer);
    // The import of one job file into the database: the file opened read-only, the database job it
    // belongs to found (ImportLookup), and the choice dialog of that case (815 or 816) carried out.
    // False when nothing was imported: locked job, file not opened, no database connection,
    // cancelled, or the chosen action failed.
    bool ImportJobFile(const CString &path);

    // ---- Merging, importing and exporting jobs: the commands (documentimportexport.cpp). Each
    // reports its failures, then emits commandFailed. ----
    void OnFileMerge();
    void OnFileMergeJobFile();
    void OnFileImportJobFile();
    void OnFileExportToJobFile();
    void OnFileNewFromJobFile();
    // Backs the open job up to a job file, checks the backup by reopening it, then deletes the job.
    void OnFileDeleteJob();

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();
    // A command's failure has been reported: the job may be in a state no job event announced, so
    // what shows it reads it again.
    void commandFailed();

private:
    // Whether the job file at `path`, opened read-only, has as many subjects, images and orders as
    // this job (documentimportexport.cpp).
    bool BackupHoldsJob(const CString &path);
    // Fills the message map (documentcommands.cpp).
    void BuildMessageMap();
    // Adds the document's texts to the string table, once (jobcommands.cpp).
    static void RegisterStrings();
    // Runs a command's body; a failure is reported by its kind, then commandFailed is emitted.
    void RunCommand(const std::function<void()> &body);
    // The registration of a kind; null when there is none.
    static const StoreKind *FindStoreKind(int kind);
    // The kind's chooser over the main window; false without one.
    static bool ChooseJob(int kind, const CString &title, bool isNew, CString &path, JobParameters &params);
    // SaveModified of the store; true without one (nothing to save).
    bool SaveModifiedJob();
    // New job file and New SQL job; Open job file and Open SQL job.
    void NewJob(int kind);
    void OpenChosenJob(int kind);
    // After a job file opened: change to its folder, the read-only message, the notes.
    void AfterJobOpened();
    // The notes dialog over the main window: true with `notes` edited when it ended with OK.
    static bool RunNotesDialog(CString &notes, bool editable);

    // Attaches the store: connects each of its signals to this object's signal of the same
    // signature, then replaces the old store (whose connections are dropped). On failure every
    // connection from the new store is removed and the exception passes on.
    void ConnectSource(QSharedPointer<CTheDocumentImpl> impl, int kind);
    CTheDocumentImpl &store() const;

    // ---- Image helpers (documentimages.cpp) ----
    // AddImageFromPicture's placing of the picture: the image's id, empty when nothing was added.
    CString placeImageFromPicture(int number, IBitmap *picture, const CString &imageFile, IBitmap *mask,
                                  const CString &maskFile, UINT32 flags, const ImageAdjustments &adjustments);
    // Gives the image what of the new-image settings differs from an image's defaults.
    void applyNewImageSettings(const CString &imageId);

    int m_configuredKind = 0;
    int m_implKind = 0;
    QSharedPointer<CTheDocumentImpl> m_impl;
    ChromaKeyHistory m_chromaKeyHistory;

public:
    // The storage operations' forwarders (documentforwarders.cpp). Last in the class, where the
    // directives leave the formatting of no member behind.
#define STORAGE_OP(result, name, params, args) result name params;
#define STORAGE_OP_OWN(result, name, params, args)
#define STORAGE_OP_SHARED_OWN(result, name, params, args)
#include "document/storageoperations.def"
};

// Freezes the document's store for its lifetime.
class CDocumentFreeze {
public:
    explicit CDocumentFreeze(CTheDocument &document, int reason = 0) : m_document(document), m_reason(reason)
    {
        m_document.Freeze(m_reason);
    }
    ~CDocumentFreeze() { m_document.Unfreeze(m_reason); }
    CDocumentFreeze(const CDocumentFreeze &) = delete;
    CDocumentFreeze &operator=(const CDocumentFreeze &) = delete;

private:
    CTheDocument &m_document;
    int m_reason;
};
