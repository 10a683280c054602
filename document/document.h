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
#include "document/mergedata.h"
#include "document/onerror.h"
#include "foundation/events.h"
#include "foundation/eventsource.h"
#include "platform/ui/cmdtarget.h"

#include <QSharedPointer>

#include <functional>
#include <memory>
#include <set>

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

    // ---- Group pages, composite pages and item sheets (documentpages.cpp) ----
    IdList GetGroupPages() { return store().GetGroupPages(); }
    CString CreateGroupPage(const CString &folderId, const DescriptionPair &description, const CGroupVersions &versions,
                            const CGroupCopies &copies, const CGroupImages &images)
    {
        return store().CreateGroupPage(folderId, description, versions, copies, images);
    }
    void DeleteGroupPage(const CString &pageId) { store().DeleteGroupPage(pageId); }
    bool FolderHasGroupPage(const CString &folderId) { return store().FolderHasGroupPage(folderId); }
    CString GetGroupPageFolder(const CString &pageId) { return store().GetGroupPageFolder(pageId); }
    CString GetFolderGroupPage(const CString &folderId) { return store().GetFolderGroupPage(folderId); }
    CString FindGroupPageByKey(const CString &key) { return store().FindGroupPageByKey(key); }
    DescriptionPair GetGroupPageDescription(const CString &pageId) { return store().GetGroupPageDescription(pageId); }
    void SetGroupPageDescription(const CString &pageId, const DescriptionPair &description)
    {
        store().SetGroupPageDescription(pageId, description);
    }
    CGroupImages GetGroupPageImages(const CString &pageId) { return store().GetGroupPageImages(pageId); }
    void SetGroupPageImage(const CString &pageId, const CGroupImages &images) { store().SetGroupPageImage(pageId, images); }
    CGroupNames GetGroupPageNames(const CString &pageId) { return store().GetGroupPageNames(pageId); }
    void SetGroupPageRow(const CString &pageId, const CGroupNames &rows) { store().SetGroupPageRow(pageId, rows); }
    CGroupCopies GetGroupPageCopies(const CString &pageId) { return store().GetGroupPageCopies(pageId); }
    void SetGroupPageCopies(const CString &pageId, const CGroupCopies &copies) { store().SetGroupPageCopies(pageId, copies); }
    CGroupVersions GetGroupPageVersion(const CString &pageId) { return store().GetGroupPageVersion(pageId); }
    void SetGroupPageVersion(const CString &pageId, const CGroupVersions &versions)
    {
        store().SetGroupPageVersion(pageId, versions);
    }
    IdList GetImageGroupPages(const CString &imageId) { return store().GetImageGroupPages(imageId); }
    CString GetGroupPageName(const CString &pageId) { return store().GetGroupPageName(pageId); }
    // The names of the page's folder and its parents, the top folder first, separated by ", ".
    CString GetGroupPageFolderPath(const CString &pageId) { return store().GetGroupPageFolderPath(pageId); }
    IdList FindSubjectGroupPages(const CString &subjectId, const CString &subType)
    {
        return store().FindSubjectGroupPages(subjectId, subType);
    }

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

    IdList GetCompositePages() { return store().GetCompositePages(); }
    CString FindCompositePageByKey(const CString &key) { return store().FindCompositePageByKey(key); }
    CString GetCompositePageKey(const CString &pageId) { return store().GetCompositePageKey(pageId); }
    DescriptionPair GetCompositePageDescription(const CString &pageId) { return store().GetCompositePageDescription(pageId); }
    CItemsSet GetCompositeObjects(const CString &pageId) { return store().GetCompositeObjects(pageId); }
    CCompositeVersions GetCompositePage(const CString &pageId) { return store().GetCompositePage(pageId); }
    CompositeMembers GetCompositeSubjects(const CString &pageId) { return store().GetCompositeSubjects(pageId); }
    IdList FindSubjectCompositePages(const CString &subjectId, const CString &subType)
    {
        return store().FindSubjectCompositePages(subjectId, subType);
    }
    CString GetCompositeArrangement(const CString &arrangementKey) { return store().GetCompositeArrangement(arrangementKey); }
    void AddCompositeArrangement(const CString &arrangementKey, const CString &arrangementText)
    {
        store().AddCompositeArrangement(arrangementKey, arrangementText);
    }
    // Holds its own reference to each design while the store applies the tweaks.
    void ApplyCompositeTweaks(const CompositeTweakKey &key, IImageItems *staticDesign, IImageItems *rotatedDesign)
    {
        const ComPtr<IImageItems> heldStatic(staticDesign), heldRotated(rotatedDesign);
        store().ApplyCompositeTweaks(key, heldStatic.get(), heldRotated.get());
    }

    IdList GetItemSheets() { return store().GetItemSheets(); }
    CSheetDesigns GetItemSheet(const CString &sheetKey) { return store().GetItemSheet(sheetKey); }

    // ---- Customers (documentcustomers.cpp) ----
    bool CustomerKeyExists(const CString &customerKey) { return store().CustomerKeyExists(customerKey); }
    CString FindCustomerByKey(const CString &customerKey) { return store().FindCustomerByKey(customerKey); }
    IdList FindCustomerByUsername(const CString &userName) { return store().FindCustomerByUsername(userName); }
    IdList FindCustomers(const CString &searchText) { return store().FindCustomers(searchText); }
    CString AddCustomer(const CCustomer &record, bool ofThisJob = true) { return store().AddCustomer(record, ofThisJob); }
    CCustomer GetCustomer(const CString &customerId) { return store().GetCustomer(customerId); }
    void UpdateCustomer(const CString &customerId, const CCustomer &record) { store().UpdateCustomer(customerId, record); }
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
    // hold the same kind of store), the same GID, the same key, then the same id or match text; a
    // found object takes the source's details, label and home folder by MergeOptions::detailsMode,
    // a new one is stored from the source's record (its key emptied when `newKeys` is 1). Detail
    // values go to the target fields of the names in the field maps; a graphic value brings its
    // graphic into this job. Store failures pass on; what was copied before stays.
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
    // The family in its mapped set, with its folders, tags and members (each once; none removed);
    // its identity text is its id field's text, else its name, matched within the target set.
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
    bool HasSameStoreKind(const CTheDocument &other) const { return GetImplementationKind() == other.GetImplementationKind(); }

    // ---- Merge of pre-orders, orders and print queues (documentmergeorders.cpp) ----
    // The source is another open document; every write goes to this one. The stores' failures pass
    // on and what was copied before stays.
    CString AddQueue(const CString &description, const CString &packSetKey) { return store().AddQueue(description, packSetKey); }
    CString GetQueueName(const CString &queueKey) { return store().GetQueueName(queueKey); }
    CString AddQueueEntry(const CQueueEntry &entry) { return store().AddQueueEntry(entry); }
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
    void MergeOrders(CTheDocument &source, MergeData &data);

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
    // reports its failures and updates the title after a report. ----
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

private:
    // Whether the job file at `path`, opened read-only, has as many subjects, images and orders as
    // this job (documentimportexport.cpp).
    bool BackupHoldsJob(const CString &path);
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

    // ---- Copy helpers (documentmerge.cpp, documentmergefamilies.cpp) ----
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
