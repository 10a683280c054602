#pragma once
// The document of the open job. It holds one storage implementation (the job file store or the SQL
// job store, made by a factory the store's library registers for its kind), forwards the storage
// operations to it, relays its three signals, raises the job's events to its subscribers, answers
// template fields as an info source, and keeps the undo history of image chroma keys. It is a
// command target: its message map holds the job's File commands and the enabling rules of the job
// commands (documentcommands.cpp), whose lifetime steps live in jobcommands.cpp.
#include "document/chromakeyhistory.h"
#include "document/documentimpl.h"
#include "document/infosource.h"
#include "document/objectsorting.h"
#include "document/onerror.h"
#include "document/populate.h"
#include "foundation/events.h"
#include "foundation/eventsource.h"
#include "platform/ui/cmdtarget.h"

#include <QSharedPointer>

#include <functional>
#include <map>
#include <memory>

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
    using JobChooser = std::function<bool(QWidget *parent, const CString &title, bool isNew, CString &path,
                                          JobParameters &params)>;
    // Registers the store of a kind (1 SQL job, 2 job file); a later registration replaces the
    // earlier one and the old entry is returned, so tests can put it back. Without a registration
    // the kind cannot be made, and kind 1 acts as "not connected".
    struct StoreKind {
        StoreFactory make;
        StoreAvailable available;
        // Without one the kind's Open and New commands that choose a job stop as if cancelled.
        JobChooser choose = {};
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
    // The current store; CMyException E_POINTER without one.
    CTheDocumentImpl *operator->() const { return &store(); }

    // Raises a job event to the subscribers.
    void RaiseEvent(Event &&event) { Broadcast(event); }

    // Every operation below that reaches the store raises CMyException E_POINTER when the document
    // has none. The plain forwarders answer what the store's operation of the same name
    // answers (see documentimpl.h).

    // ---- Job lifetime and identity ----
    bool HasPendingImages() { return store().HasPendingImages(); }
    bool GetPrimaryIsFirst() { return store().GetPrimaryIsFirst(); }
    CString GetJobPath() { return store().GetJobPath(); }
    CString GetJobName() { return store().GetJobName(); }
    CString GetJobTitle() { return store().GetJobTitle(); }
    bool IsDatabaseJob() { return store().IsDatabaseJob(); }
    bool SupportsPreOrders() { return store().SupportsPreOrders(); }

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
    // `path` with flags 8, changes to the job's folder, shows the read-only message and the notes,
    // and updates the title. True when the job is open afterwards. Failures are reported, not
    // raised (true when the open had already succeeded).
    bool OpenDocumentFile(const CString &path);
    // Sets the main frame's caption to its title, " - " and the job's title.
    void UpdateTitle();

    // ---- Job lifetime: the commands (jobcommands.cpp). Each reports its failures and updates the
    // title after a report. ----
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

    // ---- Plain forwarders of the job lifetime ----
    bool CreateJob(const std::optional<CString> &path, UINT32 flags, const JobParameters &params,
                   bool setUpTemplates)
    {
        return store().CreateJob(path, flags, params, setUpTemplates);
    }
    bool SaveModified() { return store().SaveModified(); }
    bool SaveJob() { return store().SaveJob(); }
    bool SaveJobAs() { return store().SaveJobAs(); }
    bool SaveCopyToFile(const CString &path) { return store().SaveCopyToFile(path); }
    void ReduceFilePathsToNames() { store().ReduceFilePathsToNames(); }
    bool IsReadOnly() { return store().IsReadOnly(); }
    bool IsUntitled() { return store().IsUntitled(); }
    bool IsModified() { return store().IsModified(); }
    bool IsCloseBlocked() { return store().IsCloseBlocked(); }
    bool ShowNotesOnOpen() { return store().ShowNotesOnOpen(); }
    CString GetJobKey() { return store().GetJobKey(); }

    // ---- Notes, offer, packages, payments, colour profiles ----
    CString GetJobNotes() { return store().GetJobNotes(); }
    void SetJobNotes(const CString &notes) { store().SetJobNotes(notes); }
    void ShowJobProperties(QWidget *parent) { store().ShowJobProperties(parent); }
    COffer GetOffer() { return store().GetOffer(); }
    COfferProduct GetProduct(const CString &product) { return store().GetProduct(product); }
    QList<COfferProduct> GetProducts() { return store().GetProducts(); }
    bool SaveOffer(const COffer &offer, const CString &seasonKey = CString(), const CString &workspaceKey = CString(),
                   const CString &accountKey = CString())
    {
        return store().SaveOffer(offer, seasonKey, workspaceKey, accountKey);
    }
    void SaveProduct(const QList<COfferProduct> &products) { store().SaveProduct(products); }
    CPackages &GetPackages() { return store().GetPackages(); }
    void SetPackages(const CPackages &packages) { store().SetPackages(packages); }
    bool IsJobPrePaid() { return store().IsJobPrePaid(); }
    void SetJobPrePaid(bool prePaid) { store().SetJobPrePaid(prePaid); }
    bool GetPaidState(const CObjectID &object, const CString &setKey = CString())
    {
        return store().GetPaidState(object, setKey);
    }
    void SetPaidState(const CObjectID &object, bool paid, const CString &setKey = CString())
    {
        store().SetPaidState(object, paid, setKey);
    }
    CString GetPaymentComment(const CObjectID &object, const CString &setKey = CString())
    {
        return store().GetPaymentComment(object, setKey);
    }
    void SetPaymentComment(const CObjectID &object, const CString &comment, const CString &setKey = CString())
    {
        store().SetPaymentComment(object, comment, setKey);
    }
    int GetColorProfile(int imageType) { return store().GetColorProfile(imageType); }
    bool SetColorSpaceKind(int colourSpace, int imageType) { return store().SetColorSpaceKind(colourSpace, imageType); }
    bool SetColorProfile(const CString &profilePath, int imageType) { return store().SetColorProfile(profilePath, imageType); }
    bool GetColorProfileData(ColorProfileStreamOut &sink, int imageType) { return store().GetColorProfileData(sink, imageType); }
    bool SetColorProfileData(ColorProfileStreamIn &source, int imageType) { return store().SetColorProfileData(source, imageType); }

    // ---- Object identifiers (type 1 folder, 2 subject, 4 family, 6 image) ----
    // The object's key; empty for another type.
    CString GetObjectKey(const CObjectID &id);
    // The object's home folder (a folder's parent, an image's folder); empty for another type.
    CString GetObjectHomeFolder(const CObjectID &id);
    // The object with the key, tried as subject, family, folder, then image; type 0 and an empty id
    // when none has it.
    CObjectID FindObjectByKey(const CString &key);

    // ---- Info source ----
    // The job-level fields, answered by the store's GetInfo.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    bool GetDetailValue(const CDetails &details, const CString &fieldName, UINT32 options, VARIANT *result,
                        int requestKind);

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
    void SetFileDetailFields(const CDetailsFields &fields) { store().SetFileDetailFields(fields); }
    void SetFolderDetailFields(const CDetailsFields &fields) { store().SetFolderDetailFields(fields); }
    void SetItemDetailFields(const CDetailsFields &fields) { store().SetItemDetailFields(fields); }
    void SetFamilyDetailFields(const CDetailsFields &fields) { store().SetFamilyDetailFields(fields); }
    void SetImageDetailFields(const CDetailsFields &fields) { store().SetImageDetailFields(fields); }
    void SetFolderDetailTags(const CDetailsTags &tags) { store().SetFolderDetailTags(tags); }
    void SetItemDetailTags(const CDetailsTags &tags) { store().SetItemDetailTags(tags); }
    void SetFamilyDetailTags(const CDetailsTags &tags) { store().SetFamilyDetailTags(tags); }
    void SetImageDetailTags(const CDetailsTags &tags) { store().SetImageDetailTags(tags); }

    // ---- Job details and tags ----
    CDetailsValues GetJobDetails() { return store().GetJobDetails(); }
    void SetJobDetails(const CDetailsValues &values) { store().SetJobDetails(values); }
    TagSet GetJobTags() { return store().GetJobTags(); }
    void SetJobTags(const TagSet &tags) { store().SetJobTags(tags); }

    // ---- Folders (documentfolders.cpp) ----
    // Folder ids are texts; the empty id is the root, parent of the top-level folders.
    CString AddFolder(const CString &parentId, const CString &name, const CDetailsValues &details)
    {
        return store().AddFolder(parentId, name, details);
    }
    void DeleteFolder(const CString &folderId) { store().DeleteFolder(folderId); }
    // The store refuses a parent that is the folder itself or inside its subtree.
    void SetFolderParent(const CString &folderId, const CString &newParentId)
    {
        store().SetFolderParent(folderId, newParentId);
    }
    // False when the candidate is the folder, inside the folder's subtree, or already its parent.
    bool CanSetFolderParent(const CString &folderId, const CString &newParentId)
    {
        return store().CanSetFolderParent(folderId, newParentId);
    }
    IdList GetFolders() { return store().GetFolders(); }
    bool FolderExists(const CString &folderId) { return store().FolderExists(folderId); }
    IdList GetChildFolders(const CString &parentId) { return store().GetChildFolders(parentId); }
    CString GetFolderParent(const CString &folderId) { return store().GetFolderParent(folderId); }
    IdList GetTopLevelFolders() { return store().GetTopLevelFolders(); }
    FolderRecord GetFolderRecord(const CString &folderId) { return store().GetFolderRecord(folderId); }
    CString GetFolderKey(const CString &folderId) { return store().GetFolderKey(folderId); }
    CString FindFolderByKey(const CString &key) { return store().FindFolderByKey(key); }
    CString GetFolderName(const CString &folderId) { return store().GetFolderName(folderId); }
    CDetailsValues GetFolderDetails(const CString &folderId) { return store().GetFolderDetails(folderId); }
    Variant GetFolderDetailValue(const CString &folderId, const CString &fieldId)
    {
        return store().GetFolderDetailValue(folderId, fieldId);
    }
    void SetFolderName(const CString &folderId, const CString &name) { store().SetFolderName(folderId, name); }
    void AssignFolderKey(const CString &folderId, const CString &key) { store().AssignFolderKey(folderId, key); }
    void SetFolderDetails(const CString &folderId, const CDetailsValues &details)
    {
        store().SetFolderDetails(folderId, details);
    }
    void SetFolderDetailValue(const CString &folderId, const CString &fieldId, const VARIANT &value)
    {
        store().SetFolderDetailValue(folderId, fieldId, value);
    }
    TagSet GetFolderTags(const CString &folderId) { return store().GetFolderTags(folderId); }
    void SetFolderTags(const CString &folderId, const TagSet &tags) { store().SetFolderTags(folderId, tags); }
    void SetFolderExcludeOnline(const CString &folderId, UINT32 flags) { store().SetFolderExcludeOnline(folderId, flags); }
    UINT32 GetFolderExcludeOnline(const CString &folderId) { return store().GetFolderExcludeOnline(folderId); }
    CString GetFolderImage(const CString &folderId) { return store().GetFolderImage(folderId); }
    IdList GetFolderImages(const CString &folderId) { return store().GetFolderImages(folderId); }
    CString GetFolderPoseImage(const CString &folderId, const CString &pose)
    {
        return store().GetFolderPoseImage(folderId, pose);
    }

    // ---- Folders: texts, sorting, details from text (documentfolders.cpp) ----
    // Templates are the folder tags' slots 1 (label), 2 (caption) and 3 (sort); a slot marked
    // use-default, or with an empty text, has none. Each text is empty for a folder that does not
    // exist. Info sources come from MakeObjectInfoSource (objectinfosource.h).
    // The label template filled from the folder's details, name and key; without one, the name.
    CString GetFolderLabel(const CString &folderId);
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
    CString AddItem(const CString &homeFolderId, const CString &label, const CDetailsValues &details)
    {
        return store().AddItem(homeFolderId, label, details);
    }
    void AddItemToFolder(const CString &subjectId, const CString &folderId) { store().AddItemToFolder(subjectId, folderId); }
    // Whether the subject is a member of the folder.
    bool GetItemFolders(const CString &subjectId, const CString &folderId)
    {
        return store().GetItemFolders(subjectId, folderId);
    }
    void RemoveItemFromFolder(const CString &subjectId, const CString &folderId)
    {
        store().RemoveItemFromFolder(subjectId, folderId);
    }
    void SetItemRelatedFolder(const CString &subjectId, const CString &folderId)
    {
        store().SetItemRelatedFolder(subjectId, folderId);
    }
    void SetItemFolderRelationship(const CString &subjectId, const CString &folderId, const CString &relationship)
    {
        store().SetItemFolderRelationship(subjectId, folderId, relationship);
    }
    bool HasItemFolderRelationship(const CString &subjectId, const CString &folderId)
    {
        return store().HasItemFolderRelationship(subjectId, folderId);
    }
    CString GetItemFolderRelationship(const CString &subjectId, const CString &folderId)
    {
        return store().GetItemFolderRelationship(subjectId, folderId);
    }
    void RemoveItemRelationship(const CString &subjectId, const CString &folderId)
    {
        store().RemoveItemRelationship(subjectId, folderId);
    }
    void ClearItemRelationships(const CString &subjectId) { store().ClearItemRelationships(subjectId); }
    void DeleteItem(const CString &subjectId) { store().DeleteItem(subjectId); }
    IdList GetItems() { return store().GetItems(); }
    IdList GetFolderItems(const CString &folderId) { return store().GetFolderItems(folderId); }
    IdList GetHomeFolderItems(const CString &folderId) { return store().GetHomeFolderItems(folderId); }
    IdList GetFolderRelationships(const CString &folderId) { return store().GetFolderRelationships(folderId); }
    IdList GetItemsWithoutFolder() { return store().GetItemsWithoutFolder(); }
    bool ItemExists(const CString &subjectId) { return store().ItemExists(subjectId); }
    CString GetItemKey(const CString &subjectId) { return store().GetItemKey(subjectId); }
    CString FindItemByKey(const CString &key) { return store().FindItemByKey(key); }
    CString GetItemLabel(const CString &subjectId) { return store().GetItemLabel(subjectId); }
    IdList FindItemByLabelInFolder(const CString &folderId, const CString &label)
    {
        return store().FindItemByLabelInFolder(folderId, label);
    }
    IdList FindItemByLabel(const CString &label) { return store().FindItemByLabel(label); }
    CDetailsValues GetItemDetails(const CString &subjectId) { return store().GetItemDetails(subjectId); }
    Variant GetItemDetailValue(const CString &subjectId, const CString &fieldId)
    {
        return store().GetItemDetailValue(subjectId, fieldId);
    }
    void AssignItemKey(const CString &subjectId, const CString &key) { store().AssignItemKey(subjectId, key); }
    void SetItemLabel(const CString &subjectId, const CString &label) { store().SetItemLabel(subjectId, label); }
    void SetItemDetails(const CString &subjectId, const CDetailsValues &details) { store().SetItemDetails(subjectId, details); }
    void SetItemDetailValue(const CString &subjectId, const CString &fieldId, const VARIANT &value)
    {
        store().SetItemDetailValue(subjectId, fieldId, value);
    }
    CString GetItemFirstName(const CString &subjectId) { return store().GetItemFirstName(subjectId); }
    CString GetItemLastName(const CString &subjectId) { return store().GetItemLastName(subjectId); }
    CString GetItemMiddleName(const CString &subjectId) { return store().GetItemMiddleName(subjectId); }
    CString GetItemNameKey(const CString &subjectId) { return store().GetItemNameKey(subjectId); }
    IdList GetItemFolderIds(const CString &subjectId) { return store().GetItemFolderIds(subjectId); }
    void SetItemHomeFolder(const CString &subjectId, const CString &folderId) { store().SetItemHomeFolder(subjectId, folderId); }
    CString GetItemHomeFolder(const CString &subjectId) { return store().GetItemHomeFolder(subjectId); }
    bool HasItemHomeFolder(const CString &subjectId) { return store().HasItemHomeFolder(subjectId); }
    bool ItemHasImages(const CString &subjectId) { return store().ItemHasImages(subjectId); }
    CString GetItemImage(const CString &subjectId) { return store().GetItemImage(subjectId); }
    IdList GetItemImages(const CString &subjectId) { return store().GetItemImages(subjectId); }
    // The subjects whose id-field value equals the text.
    IdList GetItemJob(const CString &idText) { return store().GetItemJob(idText); }
    CString GetItemImageForPose(const CString &subjectId, const CString &pose)
    {
        return store().GetItemImageForPose(subjectId, pose);
    }
    HeightIndicators GetHeightIndicators() { return store().GetHeightIndicators(); }
    // False when the subject level has no height field.
    bool SetItemHeight(const CString &subjectId, const CString &heightText)
    {
        return store().SetItemHeight(subjectId, heightText);
    }
    CString GetItemHeight(const CString &subjectId) { return store().GetItemHeight(subjectId); }

    // ---- Subjects: texts, sorting, initials, details from text (documentsubjects.cpp) ----
    // Templates are the subject tags' slots 1 (label), 2 (caption) and 3 (sort), as for folders.
    // Each text is empty for a subject that does not exist.
    CString GetItemIdText(const CString &subjectId);
    // The label template expanded for the subject; without one "@<>[, ]" filled from its details
    // with its key.
    CString GetItemLabelText(const CString &subjectId);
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
    // each subject's values are read once.
    IdList SortItemIds(const CIdSet &subjectIds, const CItemsSort &sort, const ObjectComparison &compare = {});
    // Initials (first letters of first and last name, upper-cased) per subject that has either
    // name; initials several subjects share get "1", "2", ... in the order of initials, last name,
    // first name and id.
    std::map<CString, CString> MakeUniqueInitials(const CIdSet &subjectIds);

    // ---- Families and family sets (documentfamilies.cpp) ----
    CString AddFamily(const CString &setId, const CString &homeFolderId, const CString &name,
                      const CDetailsValues &details)
    {
        return store().AddFamily(setId, homeFolderId, name, details);
    }
    void AddFamilyMember(const CString &familyId, const CString &subjectId) { store().AddFamilyMember(familyId, subjectId); }
    void AddFamilyToFolder(const CString &familyId, const CString &folderId) { store().AddFamilyToFolder(familyId, folderId); }
    CString AddFamilySet(const CString &name) { return store().AddFamilySet(name); }
    bool FamilyHasHomeFolder(const CString &familyId) { return store().FamilyHasHomeFolder(familyId); }
    IdList GetFamilies() { return store().GetFamilies(); }
    IdList GetFamiliesInSet(const CString &setId) { return store().GetFamiliesInSet(setId); }
    IdList FindFamilyByLabelInFolder(const CString &folderId, const CString &label)
    {
        return store().FindFamilyByLabelInFolder(folderId, label);
    }
    IdList FindFamilyByLabel(const CString &label) { return store().FindFamilyByLabel(label); }
    CString GetFamilyHomeFolder(const CString &familyId) { return store().GetFamilyHomeFolder(familyId); }
    CString GetFamilyImage(const CString &familyId) { return store().GetFamilyImage(familyId); }
    IdList GetFamilyImages(const CString &familyId) { return store().GetFamilyImages(familyId); }
    CFamilyMemberAttribute GetFamilyMember(const CString &familyId, const CString &subjectId)
    {
        return store().GetFamilyMember(familyId, subjectId);
    }
    IdList GetFamilyMembers(const CString &familyId) { return store().GetFamilyMembers(familyId); }
    CString GetFamilyKey(const CString &familyId) { return store().GetFamilyKey(familyId); }
    CString GetFamilyLabel(const CString &familyId) { return store().GetFamilyLabel(familyId); }
    CString GetFamilyName(const CString &familyId) { return store().GetFamilyName(familyId); }
    CString GetFamilyPoseImage(const CString &familyId, const CString &pose)
    {
        return store().GetFamilyPoseImage(familyId, pose);
    }
    CString GetFamilySetName(const CString &setId) { return store().GetFamilySetName(setId); }
    IdList GetFamilySets() { return store().GetFamilySets(); }
    TagSet GetFamilyTags(const CString &familyId) { return store().GetFamilyTags(familyId); }
    Variant GetFamilyDetailValue(const CString &familyId, const CString &fieldId)
    {
        return store().GetFamilyDetailValue(familyId, fieldId);
    }
    CDetailsValues GetFamilyDetails(const CString &familyId) { return store().GetFamilyDetails(familyId); }
    CString FindFamilyByKey(const CString &key) { return store().FindFamilyByKey(key); }
    IdList GetFolderFamilies(const CString &folderId) { return store().GetFolderFamilies(folderId); }
    CString GetItemFamilyWithoutSet(const CString &subjectId) { return store().GetItemFamilyWithoutSet(subjectId); }
    IdList GetFamiliesWithoutFolder() { return store().GetFamiliesWithoutFolder(); }
    CString GetFamilySet(const CString &familyId) { return store().GetFamilySet(familyId); }
    bool IsFamilyInFolder(const CString &familyId, const CString &folderId)
    {
        return store().IsFamilyInFolder(familyId, folderId);
    }
    bool FamilyExists(const CString &familyId) { return store().FamilyExists(familyId); }
    void DeleteFamily(const CString &familyId) { store().DeleteFamily(familyId); }
    void RemoveFamilyMember(const CString &familyId, const CString &subjectId)
    {
        store().RemoveFamilyMember(familyId, subjectId);
    }
    void RemoveFamilyFromFolder(const CString &familyId, const CString &folderId)
    {
        store().RemoveFamilyFromFolder(familyId, folderId);
    }
    void DeleteFamilySet(const CString &setId) { store().DeleteFamilySet(setId); }
    void SetFamilyHomeFolder(const CString &familyId, const CString &folderId)
    {
        store().SetFamilyHomeFolder(familyId, folderId);
    }
    void SetFamilyMemberOrder(const CString &familyId, const CString &subjectId, const CFamilyMemberAttribute &info)
    {
        store().SetFamilyMemberOrder(familyId, subjectId, info);
    }
    void AssignFamilyKey(const CString &familyId, const CString &key) { store().AssignFamilyKey(familyId, key); }
    void SetFamilyLabel(const CString &familyId, const CString &label) { store().SetFamilyLabel(familyId, label); }
    void SetFamilyName(const CString &familyId, const CString &name) { store().SetFamilyName(familyId, name); }
    void RenameFamilySet(const CString &setId, const CString &name) { store().RenameFamilySet(setId, name); }
    void SetFamilyTags(const CString &familyId, const TagSet &tags) { store().SetFamilyTags(familyId, tags); }
    void SetFamilyDetailValue(const CString &familyId, const CString &fieldId, const VARIANT &value)
    {
        store().SetFamilyDetailValue(familyId, fieldId, value);
    }
    void SetFamilyDetails(const CString &familyId, const CDetailsValues &details)
    {
        store().SetFamilyDetails(familyId, details);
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
    CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                    const QByteArray &fileBytes)
    {
        return store().AddBackgroundWithSource(key, code, sourcePath, fileBytes);
    }
    // Holds its own reference to the picture while the store adds it.
    CString AddBackground(IBitmap *picture, const CString &code, const CString &key = CString())
    {
        const IBitmapPtr held(picture);
        return store().AddBackground(held.get(), code, key);
    }
    IBitmapPtr GetBackgroundImage(const CString &backgroundId, int kind)
    {
        return store().GetBackgroundImage(backgroundId, kind);
    }
    // The background's full picture. When its file cannot be read (0x80040202, 0x80040203) the
    // callback is asked with "Cannot access background image file <code>" (the background's code):
    // true tries again, false answers null. Other failures pass on.
    IBitmapPtr GetBackgroundPicture(const CString &backgroundId, OnError &retry);
    CString GetBackgroundCode(const CString &backgroundId) { return store().GetBackgroundCode(backgroundId); }
    CString GetBackgroundKey(const CString &backgroundId) { return store().GetBackgroundKey(backgroundId); }
    CString FindBackgroundByKey(const CString &key) { return store().FindBackgroundByKey(key); }
    std::map<CString, CString> GetBackgrounds() { return store().GetBackgrounds(); }

    // ---- Job settings ----
    void SetTemplateFolder(const CString &folder) { store().SetTemplateFolder(folder); }
    CString GetTemplateFolder() { return store().GetTemplateFolder(); }

    // ---- Aspect-ratio guides ----
    const CAspectRatios &GetAspectRatios(int imageType) { return store().GetAspectRatios(imageType); }
    void SetAspectRatios(int imageType, const CAspectRatios &ratios) { store().SetAspectRatios(imageType, ratios); }
    void EditAspectRatios(QWidget *parent) { store().EditAspectRatios(parent); }

    // ---- Designs ----
    CDesigns *GetDesigns() { return store().GetDesigns(); }

    // ---- Subject heights (documentruntime.cpp) ----
    // The height in centimetres a height text gives: 0 for an empty text. One character, while both
    // of the job's height marks (GetHeightIndicators) have a letter and a height text, is read off
    // the straight line through the two marks (integer steps, truncated toward zero), and is 0 when
    // either mark's height reads as 0, the two heights are equal or the two letters are. Any other
    // text as ParseHeightText (documentruntime.h) reads it. The store's failures pass on.
    int GetHeightFromText(const CString &text);

    // ---- Orders, pre-orders and retouch (documentorders.cpp) ----
    // Objects are subjects (2), families (4) and folders (1); the empty set key is the job's own
    // pre-order set, "*" every set; the empty customer key the default customer.
    IdList GetPreOrderSets() { return store().GetPreOrderSets(); }
    CString AddPreOrderSet(const CString &name) { return store().AddPreOrderSet(name); }
    void DeletePreOrderSet(const CString &setKey) { store().DeletePreOrderSet(setKey); }
    void RenamePreOrderSet(const CString &setKey, const CString &name) { store().RenamePreOrderSet(setKey, name); }
    CString GetPreOrderSetName(const CString &setKey) { return store().GetPreOrderSetName(setKey); }
    void DeletePreOrders(const CObjectID &object, const CString &setKey) { store().DeletePreOrders(object, setKey); }
    IdList FindPreOrderOrders() { return store().FindPreOrderOrders(); }
    PreOrderOwners GetPreOrderOwners(const CObjectID &object) { return store().GetPreOrderOwners(object); }
    CPreOrders GetPreOrders(const CObjectID &object, const CString &customerKey, const CString &setKey)
    {
        return store().GetPreOrders(object, customerKey, setKey);
    }
    CString AddPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries, const CString &customerKey,
                        const CString &setKey)
    {
        return store().AddPreOrder(object, entries, customerKey, setKey);
    }
    // Replaces the object's pre-orders of that customer and set by one of the entries.
    CString SetPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries, const CString &customerKey,
                        const CString &setKey)
    {
        return store().SetPreOrder(object, entries, customerKey, setKey);
    }
    bool HasPreOrders(const CObjectID &object, const CString &setKey) { return store().HasPreOrders(object, setKey); }
    COleCurrency GetPreOrderPrice(const CObjectID &object, const CString &setKey)
    {
        return store().GetPreOrderPrice(object, setKey);
    }
    IdList GetOrderKeys() { return store().GetOrderKeys(); }
    COrder GetOrder(const CString &orderKey) { return store().GetOrder(orderKey); }
    void ImportOrder(const COrder &order) { store().ImportOrder(order); }
    void DeleteOrder(const CString &orderKey) { store().DeleteOrder(orderKey); }
    CString GetOrderKey(const CString &orderId) { return store().GetOrderKey(orderId); }
    CString GetOrderItemKey(const CString &orderItemId) { return store().GetOrderItemKey(orderItemId); }
    CString FindOrderByKey(const CString &orderKey) { return store().FindOrderByKey(orderKey); }
    CString FindOrderItemByKey(const CString &orderItemKey) { return store().FindOrderItemByKey(orderItemKey); }
    COrderItem GetOrderItemOrderKey(const CString &orderItemKey) { return store().GetOrderItemOrderKey(orderItemKey); }
    void SetOrderItemText(const CString &orderItemKey, const CString &name, const CString &value,
                          const CString &orderKey = CString())
    {
        store().SetOrderItemText(orderItemKey, name, value, orderKey);
    }
    void IdentifyOrderItem(const CString &orderItemKey, INT32 status, const CObjectID &object)
    {
        store().IdentifyOrderItem(orderItemKey, status, object);
    }
    // The store's candidates for the identification, which the caller keeps; the caller owns the
    // iterator. Null when the store searches no candidates of that kind.
    std::unique_ptr<COrderItemIdentifyIterator> FindIdentifyCandidates(const COrderItemIdentifiyObject &identification)
    {
        return store().FindIdentifyCandidates(identification);
    }
    CString GetObjectOrdersDescription(const CObjectID &object, const CString &setKey)
    {
        return store().GetObjectOrdersDescription(object, setKey);
    }
    CString GetOrderDescription(const CString &orderKey) { return store().GetOrderDescription(orderKey); }
    // The ordered composites (component kind 2) and traditional groups (kind 3) of the object.
    std::map<CString, std::map<CString, int>> GetCompositeOrderComponents(const CObjectID &object)
    {
        return store().GetOrderItemComponents(object, 2);
    }
    std::map<CString, std::map<CString, int>> GetGroupOrderComponents(const CObjectID &object)
    {
        return store().GetOrderItemComponents(object, 3);
    }
    CString GetPackageCode(const CString &packageKey) { return store().GetPackageCode(packageKey); }
    CString GetPackageName(const CString &packageKey) { return store().GetPackageName(packageKey); }
    CString GetPackageTitle(const CString &packageKey) { return store().GetPackageTitle(packageKey); }
    int GetPackageSequence(const CString &packageKey) { return store().GetPackageSequence(packageKey); }
    COleCurrency GetPackageSellPrice(const CString &packageKey, int quantity)
    {
        return store().GetPackageSellPrice(packageKey, quantity);
    }
    RetouchList GetRetouchList(int statusFlags) { return store().GetRetouchList(statusFlags); }
    CString LockRetouch(const CString &retouchKey, const CString &lockedBy, bool force)
    {
        return store().LockRetouch(retouchKey, lockedBy, force);
    }
    bool ReleaseRetouch(const CString &retouchKey, const CString &lockCode, bool completed)
    {
        return store().ReleaseRetouch(retouchKey, lockCode, completed);
    }
    void SetRetouchPending(const CObjectID &object, bool pending, int status = 0)
    {
        store().SetRetouchPending(object, pending, status);
    }
    bool IsRetouchPending(const CObjectID &object) { return store().IsRetouchPending(object); }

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
    // Amendments and "$" codes are accepted without parsing; another code when it parses and the
    // store's ValidatePreOrderEntries accepts its entries.
    bool CheckPreOrderCode(const CString &code);
    // The keys of the objects of `objectType` with pre-orders in the set, in GetPreOrderObjects order.
    IdList GetPreOrderObjectKeys(DWORD objectType, const CString &setKey);
    // A box over the main window with the context text, an empty line and the error's text, in the
    // MB_* style; answers the button pressed. A framework exception stays the caller's to delete.
    static int ShowOrderError(const CString &context, std::exception_ptr error, UINT style);

    // ---- Print queues and packs (documentqueues.cpp) ----
    IdList GetQueueKeys() { return store().GetQueueKeys(); }
    IdList FindQueuePages(const CString &queueKey) { return store().FindQueuePages(queueKey); }
    CQueueEntry GetQueueEntry(const CString &pageKey) { return store().GetQueueEntry(pageKey); }
    PageObjects GetQueuePageObjects(const CString &pageKey) { return store().GetQueuePageObjects(pageKey); }
    CSheetDesigns GetQueuePageSheetDesigns(const CString &pageKey) { return store().GetQueuePageSheetDesigns(pageKey); }
    bool IsQueuePageHeld(const CString &pageKey) { return store().IsQueuePageHeld(pageKey); }
    bool IsQueuePagePrinted(const CString &pageKey) { return store().IsQueuePagePrinted(pageKey); }
    CPacks &GetPacks() { return store().GetPacks(); }
    // Whether the job's packs have a pack layout, or a pack plate, of that key (the empty plate key
    // counts as present).
    bool HasPackLayout(const CString &packKey) { return store().HasPackLayout(packKey); }
    bool HasPackPlate(const CString &plateKey) { return store().HasPackPlate(plateKey); }
    // Raises QueueKeyEvent with the character upper-cased, the Shift state (1 down) and the count.
    void RaiseQueueKeyEvent(char16_t key, bool shift, int count);

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

private:
    // Fills the message map (documentcommands.cpp).
    void BuildMessageMap();
    // Adds the document's texts to the string table, once (jobcommands.cpp).
    static void RegisterStrings();
    // Runs a command's body; a failure is reported by its kind and the title updated after it.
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

    int m_configuredKind = 0;
    int m_implKind = 0;
    QSharedPointer<CTheDocumentImpl> m_impl;
    ChromaKeyHistory m_chromaKeyHistory;
};

// Freezes the document's store for its lifetime.
class CDocumentFreeze {
public:
    explicit CDocumentFreeze(CTheDocument &document, int reason = 0) : m_document(document), m_reason(reason)
    {
        m_document->Freeze(m_reason);
    }
    ~CDocumentFreeze() { m_document->Unfreeze(m_reason); }
    CDocumentFreeze(const CDocumentFreeze &) = delete;
    CDocumentFreeze &operator=(const CDocumentFreeze &) = delete;

private:
    CTheDocument &m_document;
    int m_reason;
};
