#pragma once
// The document of the open job. It holds one storage implementation (the job file store or the SQL
// job store, made by a factory the store's library registers for its kind), forwards the storage
// operations to it, relays its three signals, raises the job's events to its subscribers, answers
// template fields as an info source, and keeps the undo history of image chroma keys. It is a
// command target: its message map holds the job's File commands and the enabling rules of the job
// commands (documentcommands.cpp), whose lifetime steps live in jobcommands.cpp.
#include "document/images/chromakeyhistory.h"
#include "document/documentimpl.h"
#include "document/subjects/infosource.h"
#include "document/merge/mergedata.h"
#include "document/subjects/objectsorting.h"
#include "document/images/onerror.h"
#include "document/importexport/groupnamesplacer.h"
#include "document/subjects/populate.h"
#include "foundation/events.h"
#include "foundation/eventsource.h"
#include "platform/ui/cmdtarget.h"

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
    // ---- Subject details import from a text file (detailsimport.cpp) ----
    // The command: the import file dialog (its "&Setup" opens the import settings), the pre-order set
    // (ChooseImportOrderSet), then ImportDetailsFile of the chosen file. Cancel changes nothing.
    void OnDetailsItemsImport();
    // When the import takes the order column and the store keeps pre-orders: "Order set" proposes a
    // new set named by today's date; "no set" gives the empty id, a new set the id of the set made
    // for the typed name, an existing set its id. False on Cancel.
    bool ChooseImportOrderSet(CString &orderSetId);
    // Imports the subject lines of the text file at `path` by the details import settings, storing
    // order texts in the pre-order set `orderSetId`, and keeps the file's folder as the settings'
    // Path. A file that cannot be opened changes nothing. The main frame is disabled meanwhile; the
    // folder and subject multiple-change events bracket the import on every way out. The store's
    // failures pass on, with what was imported before kept.
    void ImportDetailsFile(const CString &path, const CString &orderSetId);
    // The path of an image file of that name: the store's graphic file search, else the name with
    // ".JPG", ".JPEG", ".PNG" and ".TIF" in that order; empty when none is found.
    CString LocateImageFile(const CString &name) { return store().ResolveGraphicFile(name); }

    // ---- Group names import from a text file (groupnamesimport.cpp) ----
    // The command: the import file dialog (its "&Setup" opens the group names import settings), then
    // ImportGroupNamesFile of the chosen file with lines cut by the settings; the file's folder is
    // kept as the settings' Path. Cancel changes nothing.
    void OnGroupNamesImport();
    using GroupNameLineReader = std::function<GroupNameLine(const CString &line)>;
    // Places the subjects of the lines of the text file at `path`, each line cut by `read`, into
    // the name rows of group pages (GroupNamesPlacer), the first line passed over when
    // `skipFirstLine`. A file that cannot be opened changes nothing. The main frame is disabled
    // meanwhile; GroupNameMultipleBeginEvent and, on every way out, GroupNameMultipleEndEvent
    // bracket the lines. The store's failures pass on, with the lines placed before kept.
    void ImportGroupNamesFile(const CString &path, bool skipFirstLine, const GroupNamesPlacer::Options &options,
                              const GroupNameLineReader &read);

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

    // ---- Orders, pre-orders and retouch (documentorders.cpp) ----
    // The keys of the sets in which the object has pre-orders, each once, in key order.
    IdList GetPreOrderSets(const CObjectID &object);
    // The ordered composites (component kind 2) and traditional groups (kind 3) of the object.
    std::map<CString, std::map<CString, int>> GetCompositeOrderComponents(const CObjectID &object)
    {
        return store().GetOrderItemComponents(object, 2);
    }
    std::map<CString, std::map<CString, int>> GetGroupOrderComponents(const CObjectID &object)
    {
        return store().GetOrderItemComponents(object, 3);
    }

    // The object's orders within the set filter (empty: the default set, "*": every set) as the
    // template fields show them. A job's orders are its pre-orders: the summary and codes are
    // GetPreOrderSummary and GetPreOrderCodes, the cost GetPreOrderPrice.
    CString GetOrderSummary(const CObjectID &object, const CString &setKey)
    {
        return GetPreOrderSummary(object, setKey);
    }
    CString GetOrderCodes(const CObjectID &object, const CString &setKey) { return GetPreOrderCodes(object, setKey); }
    bool HasOrders(const CObjectID &object, const CString &setKey) { return HasPreOrders(object, setKey); }
    COleCurrency GetOrdersCost(const CObjectID &object, const CString &setKey)
    {
        return GetPreOrderPrice(object, setKey);
    }

    // The object's pre-orders in the set ("*": every set) as text. Each walks the object's
    // (set, customer) pairs in GetPreOrderOwners order and each pair's pre-orders in IdLess order of
    // their keys, and answers an empty text on any failure.
    // The order-code text: entries joined by "//", each "CODE[.copies]" with its image choices as
    // "/P", "/C" or "/G" and the key ("[.copies]" after a selection) — a text ParsePreOrderCodes
    // reads back.
    CString GetPreOrderCodes(const CObjectID &object, const CString &setKey);
    // One line: pre-orders joined by " | ", entries by " / ", each "[CODE].copies pp(...) cmp(...)"
    // with "%" shown as U+2022 and, for a customer whose user name is "Order#" and a number, "#"
    // and the number first. With "*" the default set's summary comes first, then each named set with
    // a summary as its name, ": " and the summary, separated by a space.
    CString GetPreOrderSummary(const CObjectID &object, const CString &setKey);
    // Readable: entries joined by " / ", a package by its description in GetPackages (else
    // "Package CODE"), choices without a package as "Portrait Pack key", "Composite Group",
    // "Traditional Group" with " x copies".
    CString GetPreOrderDescription(const CObjectID &object, const CString &setKey);
    // The order's date in the user's short date form (nothing for date 0), " #" and its key. The
    // store's error for a key the job lacks passes on.
    CString GetOrderText(const CString &orderKey);
    // The subject, family or folder whose key is the identification's identifier, looked up by the
    // identification's kind; type 0 with an empty id when it names none (or has no kind).
    CObjectID ResolveIdentifyKey(const COrderItemIdentifiyObject &identification);
    // The object's order items that pass the source and destination lists (empty: all): for each
    // new order key "#KEY" (orders separated by " / "), then per item " [product]" and " x copies"
    // when not 1. The product is the offer's package code of the item's product key when the job has
    // an offer, else the item's package name. The store's failures pass on.
    CString GetOrderItemsSummary(const CObjectID &object, const QList<INT32> &sources,
                                 const QList<INT32> &destinations);
    // Enters an order code for the object. An amendment ("+/", "%") changes the object's pre-order
    // with the lowest key under that customer and set and answers its key; any other code adds a new
    // pre-order and answers its key. Empty, nothing changed, when the code does not parse, there is
    // nothing to amend, or the store did not take the amendment. The store's failures pass on.
    CString EnterPreOrderCode(const CObjectID &object, const CString &code, const CString &customerKey,
                              const CString &setKey);
    // Replaces the object's pre-orders under that customer and set by the code's; the new key, or
    // empty (nothing changed) when the code does not parse.
    CString ReplacePreOrderCode(const CObjectID &object, const CString &code, const CString &customerKey,
                                const CString &setKey);
    // Stores the parsed order-code text as a new pre-order of the object under that customer and
    // set (which marks the job modified) and answers its key; empty, nothing stored, when the text
    // does not parse.
    CString SetPreOrderFromText(const CObjectID &object, const CString &text, const CString &customerKey,
                                const CString &setKey);
    // The subject's forms of SetPreOrderFromText (no customer) and of DeletePreOrders.
    CString SetItemPreOrderText(const CString &subjectId, const CString &text, const CString &setKey)
    {
        return SetPreOrderFromText(CObjectID(2, subjectId), text, CString(), setKey);
    }
    void DeleteItemPreOrders(const CString &subjectId, const CString &setKey)
    {
        DeletePreOrders(CObjectID(2, subjectId), setKey);
    }
    // Amendments and "$" codes are accepted without parsing; another code when it parses and the
    // store's ValidatePreOrderEntries accepts its entries.
    bool CheckPreOrderCode(const CString &code);
    // The keys of the objects of `objectType` with pre-orders in the set, in GetPreOrderObjects order.
    IdList GetPreOrderObjectKeys(DWORD objectType, const CString &setKey);
    // A box over the main window with the context text, an empty line and the error's text, in the
    // MB_* style; answers the button pressed. A framework exception stays the caller's to delete.
    static int ShowOrderError(const CString &context, std::exception_ptr error, UINT style);

    // ---- Print queues and packs (documentqueues.cpp) ----
    // Raises QueueKeyEvent with the character upper-cased, the Shift state (1 down) and the count.
    void RaiseQueueKeyEvent(char16_t key, bool shift, int count);

    // ---- Image copy of a merge or import, colour profiles (documentimagecopy.cpp) ----
    // Copies the source's image view sets (recorded in `imageViewSets`), then its individual and its
    // group images into this job, in the source's list order, with their attributes, matches, poses
    // and corrections. `images` takes each source image to the one it became, also to a target image
    // that matching (`matchExisting`: the same id between stores of one kind, the same GID, else the
    // same key) found, which is left as it is. Between job files an image is imported with its stored
    // pictures; otherwise it is rebuilt from the source's record and picture. Pending window messages
    // and idle work run between images. A source picture file that cannot be found or opened is
    // asked about (Abort, Retry, Ignore; Shift held at Ignore skips such files for the rest of the
    // run); Abort raises CMyException E_ABORT, leaving the images copied before. The stores' other
    // failures pass on.
    void CopyImagesFrom(CTheDocument &source, MergeData &data);
    // CopyImagesFrom as a merge runs it: between the images' and the matches' multiple-change events
    // and the image import's start and stop (finished 1, or 0 when the copy throws, which passes on).
    void MergeImagesFrom(CTheDocument &source, MergeData &data);
    // The images of one kind (-2 individual, -1 group) as CopyImagesFrom copies them.
    void CopyImagesOfKind(CTheDocument &source, MergeData &data, int kind);
    // Copies the details, extras, home folder, folder-image link, background and mask of the source
    // image to the image `images` maps it to (nothing when it maps to none). A background or mask
    // is added to this job once per source background or mask (`backgrounds`, `masks`). A missing
    // background picture is asked about as GetBackgroundPicture asks (Abort raises the COM error
    // E_ABORT); a missing mask picture with Abort, Retry, Ignore (Abort raises CMyException E_ABORT).
    void CopyImageAttributes(CTheDocument &source, const CString &sourceImageId, MergeData &data);
    // Copies the colour profile of each image kind: an embedded profile by its bytes, another by its
    // identifier. A failure of one kind is ignored and the next kind follows.
    void _CopyColorProfiles(CTheDocument &source);

    // ---- Group pages, composite pages and item sheets (documentpages.cpp) ----

    // Who receives copies of a group page: copies per subject and per product or version text (empty
    // for a plain copy), and copies that belong to no subject.
    struct GroupPageRecipients {
        std::map<CString, std::map<CString, int>, IdLess> bySubject;
        std::map<CString, int> nameless;
    };
    // Mode 0 counts the page's name rows (a subject place gives its subject one copy, any other place
    // one nameless copy); 1 gives every subject of the page's folder one copy; 2 adds up the ordered
    // group components of the folder's subjects: those whose text is the page's sub type (without
    // regard to case), or all of them when the page has none; any other mode uses the page's own
    // setting, and a setting outside 0-2 gives the explicit copies as nameless copies (with the
    // extra copies added for -1). The store's failures pass on.
    GroupPageRecipients GetGroupPageRecipients(const CString &pageId, int mode);
    // Same rows in order, each with the same caption, type and places; places of the same type with
    // the same prefix and suffix, and the same name (typed-in) or subject (subject place).
    static bool GroupRowsEqual(const CGroupNames &a, const CGroupNames &b);

    // Holds its own reference to each design while the store applies the tweaks.
    void ApplyCompositeTweaks(const CompositeTweakKey &key, IImageItems *staticDesign, IImageItems *rotatedDesign)
    {
        const ComPtr<IImageItems> heldStatic(staticDesign), heldRotated(rotatedDesign);
        store().ApplyCompositeTweaks(key, heldStatic.get(), heldRotated.get());
    }

    // The copies of a merge or import. A folder, subject or image id that the run did not translate
    // is left out of what a copied page names; an empty id (every folder, every subject) stays.
    // The stores' failures pass on; what was copied before stays.
    // Copies every source group page in GetGroupPages order with CopyGroupPage.
    void CopyGroupPagesFrom(CTheDocument &source, MergeData &data);
    // Copies a group page whose folder was copied onto that folder's group page (made when it has
    // none): the description and version are overwritten, the translated images the page does not
    // show yet appended, the name rows replaced by the source's (a subject not copied leaves its
    // place with the name only), and the copies record set when it is all 0. `groupPages` takes the
    // source page to the target page.
    void CopyGroupPage(CTheDocument &source, const CString &sourcePageId, MergeData &data);
    // Maps each source composite page to a page of this job with its key, else to one whose content
    // (with the items translated) has the same fingerprint as it had before the copy, else to a new
    // page made from it without its key; `queueType5` takes the source page to the target page.
    void CopyCompositePagesFrom(CTheDocument &source, MergeData &data);
    // Adds each source item sheet whose content (with the objects translated; labels kept for the
    // subjects kept) has no fingerprint among the sheets this job had before the copy.
    void CopySheetsFrom(CTheDocument &source, MergeData &data);

    // ---- Customers (documentcustomers.cpp) ----
    // Copies every customer of the source (in its GetCustomers order) with CopyCustomer.
    void CopyCustomersFrom(CTheDocument &source, MergeData &data);
    // Copies one source customer and answers its id here. A customer of the same key takes the
    // source's non-empty fields after the key (user name to notes; the password as the stores keep
    // it); else the record is added as a customer not tied to this job. `type7` takes the source key
    // to the target key. The stores' failures pass on; customers copied before stay.
    CString CopyCustomer(CTheDocument &source, const CString &customerId, MergeData &data);

    // ---- Folder, subject and family copies of a merge (documentmergefolders.cpp,
    // documentmergeitems.cpp, documentmergefamilies.cpp) ----
    // Each copy maps every source object it handles in `data` and answers the target id. With
    // `matchExisting` it first looks for the same object here: the same id (only when both documents
    // hold the same kind of store), the same GID, the same key, then (folders and subjects) the same
    // match or id text; a found object takes the source's details, label and home folder by
    // MergeOptions::detailsMode, a new one is stored from the source's record (its key emptied when
    // `newKeys` is 1). Detail values go to the target fields of the names in the field maps; a
    // graphic value brings its graphic into this job. Store failures pass on; what was copied
    // before stays.
    // Match texts of both jobs' folders (id field's text, else the name), then every source folder.
    void CopyFoldersFrom(CTheDocument &source, MergeData &data);
    // Copies the folder's parents first, so it lands under the copy of its own parent; a parent
    // already being copied (a cycle in an older file) counts as the root. An id the source does not
    // hold maps to itself in a store of the same kind that has it, else to a new empty top folder.
    CString CopyFolder(CTheDocument &source, const CString &folderId, MergeData &data);
    // Every source subject in GetItems order.
    void CopyItemsFrom(CTheDocument &source, MergeData &data);
    // The subject with its home folder, memberships and relationships through `folders`; an id text
    // counts only when exactly one target subject has it. An id the source does not hold becomes an
    // empty subject under the root (or itself, as for folders).
    CString CopyItem(CTheDocument &source, const CString &subjectId, MergeData &data);
    // Maps every source family set: by key (unless new keys), else by name (without regard to case),
    // else a new set.
    void CopyFamilySetsFrom(CTheDocument &source, MergeData &data);
    // The families in no set, then those of each mapped set.
    void CopyFamiliesFrom(CTheDocument &source, MergeData &data);
    // The family in its mapped set, with its folders, tags and members (each once; none removed). A
    // family is found by id, GID or key only: a name would join different households of one surname.
    CString CopyFamily(CTheDocument &source, const CString &familyId, MergeData &data);

    // ---- Job copy and merge (documentmerge.cpp) ----
    // Each raises MergeBeginEvent first and MergeEndEvent last, also when a step throws (the
    // exception then passes on and what was copied so far stays).
    // Copies the source job into this new, empty job. `newKeys` true gives the copied objects new
    // keys; false keeps them and this job takes the source's job key. `scope` (MergeData::Scope) says
    // whether images, orders and the offer come along. Every level's detail definitions and tag
    // definitions but the image level's, the packages and the colour profiles are copied.
    void CopyJobFrom(CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyAspectRatios, UINT32 scope);
    // Merges the source job into this open job, matching existing objects, everything in scope but
    // the offer unless `copyOffer`. The source's job, folder, subject and family definitions that
    // this job lacks are added (the job level's only to map its values).
    void MergeJobFrom(CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyOffer, bool copyAspectRatios);
    // Copies every topic of the source in the fixed order in which each finds the objects it refers
    // to already mapped: pre-order sets, job details, customers, folders, subjects, families, then the
    // topics in scope. Each topic runs between its multiple-change events.
    void MergeDocument(CTheDocument &source, MergeData &data);
    // The source's job detail values merge into this job's by MergeOptions::detailsMode (graphic
    // values bring their graphic along), and its job tags (0 leave, 1 replace, 2 only into a job
    // without tags, 3 add).
    void MergeJobDetails(CTheDocument &source, MergeData &data);
    // Whether both documents hold the same kind of store (copies then keep ids the target has).
    bool HasSameStoreKind(const CTheDocument &other) const
    {
        return GetImplementationKind() == other.GetImplementationKind();
    }

    // ---- Merge of pre-orders, orders and print queues (documentmergeorders.cpp) ----
    // Fills `preOrderSets` before any object is copied. A merge (matchExisting 1) maps the source's
    // default set (the empty key) only with pre-order set mode 3 (to a new set named by the merge
    // options' set name) or with the named set in use (this job's first set of that name without
    // regard to case, else a new one); every named source set goes to this job's first set of the same
    // name, else a new one. A copy into a new job gives every named source set a new set.
    void MergePreOrderSets(CTheDocument &source, MergeData &data);
    // With pre-orders in scope, copies the pre-orders of one source subject (2), family (4) or folder
    // (1) to the object it became: the default set with the merge options' pre-order set mode, then
    // every other mapped set with mode 1.
    void MergeObjectPreOrders(CTheDocument &source, const CObjectID &object, MergeData &data);
    // Copies the object's pre-orders of one source set to its target set (preOrderSets; an unmapped
    // set is the default set), each customer's to its copy (type7), noting each new pre-order key in
    // orderMap. Mode 1 replaces the target's pre-orders of that set (all customers' together) and takes
    // the source's paid state and comment; 2 adds them and the target stays paid or becomes so; 0 and
    // 3 copy them only into an object that had none in that set, taking the source's paid state, and
    // the source's comment of the default set where the target's is empty. A pending retouch of an
    // object with pre-orders in the set is set pending. Nothing for an object that was not copied.
    void MergePreOrders(CTheDocument &source, const CObjectID &object, const CString &setKey, int mode,
                        MergeData &data);
    // Copies the source's print queues: the first into this job's first queue (made, under the source
    // queue's name, when this job has none), each later one into the first queue here of the same name
    // (case-sensitive), else a new one. With orders in scope only entries of selection (source) 1 are
    // taken; else those that are neither output kind 1 with a DPI nor kind 2 with both sizes -1, and
    // have a size of 0 or less. Object ids are translated: objects of types 3 and 5 stay as they are;
    // an entry whose object, owner, subject, group page (kind 4) or composite page (kind 5) was not
    // copied is dropped, and so is a page object that was not.
    void MergeQueues(CTheDocument &source, MergeData &data);
    // With orders in scope, imports every source order whose key this job does not have: its customer
    // and pre-order set translated (a set that was not mapped becomes the default set), each item's
    // pre-order key through orderMap (empty when unknown), new order and item keys when `newKeys` is 1.
    // Each background the items' images name comes along once (OrderBackgroundFrom).
    void MergeOrders(CTheDocument &source, MergeData &data);
    // The background of that key in the source, added here under the same key and code the first time
    // (its picture asked for with Abort, Retry and Ignore; Abort raises E_ABORT); `backgrounds` then
    // takes the source background's id to the key here, empty when no picture came (not asked again).
    void OrderBackgroundFrom(CTheDocument &source, const CString &backgroundKey, MergeData &data);

    // ---- Merging, importing and exporting jobs (documentimportexport.cpp) ----
    // The file dialogs of these commands, which the job file store's library registers. Each runs
    // over `parent` with the title and answers false when cancelled.
    struct JobFileDialogs {
        // A job file to open (`save` false) or to save to.
        std::function<bool(QWidget *parent, const CString &title, bool save, CString &path)> chooseFile;
        // Files to merge, several at a time, appended to `paths`.
        std::function<bool(QWidget *parent, const CString &title, QList<CString> &paths)> chooseFiles;
        // A job file to export to; its three boxes set the options ExportToGQVInclude*.
        std::function<bool(QWidget *parent, const CString &title, CString &path)> chooseExportFile;
        // A job file to make a new job from; its box sets the option JobIndependentFromFrom.
        std::function<bool(QWidget *parent, const CString &title, CString &path)> chooseNewFromFile;
    };
    // Answers the dialogs it replaces. Without a dialog the command stops as if cancelled.
    static JobFileDialogs RegisterJobFileDialogs(JobFileDialogs dialogs);
    // Whether a job file belongs to a database job, and which: the database store's look-ups, which
    // that store's library registers. `connect` makes the database connection (false: none);
    // `findJob` answers the reference of the job the file's job, subject, family or folder keys
    // belong to, empty for none.
    struct ImportLookup {
        std::function<bool(QWidget *parent)> connect;
        std::function<CString(CTheDocument &jobFile)> findJob;
    };
    static ImportLookup RegisterImportLookup(ImportLookup lookup);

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

    // ---- Copy helpers (documentmerge*.cpp) ----
    // The source's graphic of that key added to this job: its new key, or empty when the source has
    // no picture for it.
    CString CopyGraphicFrom(CTheDocument &source, const CString &key);
    // The source values of the mapped fields under the ids of this job's fields of those names
    // (`target`); empty values are left out, graphics are copied into this job.
    CDetailsValues TranslateDetailValues(CTheDocument &source, const MergeData::FieldMap &fields,
                                         const CDetailsFields &sourceFields, const CDetailsFields &target,
                                         const CDetailsValues &values);
    CString CopyFolderOnce(CTheDocument &source, const CString &folderId, MergeData &data,
                           std::set<CString, IdLess> &inProgress);
    CString CopyFamilySet(CTheDocument &source, const CString &setId, MergeData &data);
    void CopyFamiliesOfSet(CTheDocument &source, const CString &setId, MergeData &data);
    // Detail definitions of one level merged in (MapDetailFields); true when the level gained some.
    bool MergeDetailLevel(CTheDocument &source, CDetailsFields *(CTheDocument::*level)(), MergeData::FieldMap &map,
                          CDetailsFields &merged);
    // Raises `begin`, runs the step and raises `end`, also when the step throws.
    template <class Begin, class End, class Step> void RunBracketed(Step &&step);
    // The offer and the products when the scope asks for them.
    void CopyOfferFrom(CTheDocument &source, const MergeData &data);
    void CopyAspectRatiosFrom(CTheDocument &source);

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
