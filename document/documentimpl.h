#pragma once
// The storage interface of a job: every operation that the job file store and the SQL job store
// implement, grouped by topic in a fixed order, one line per topic. Most are pure; the base holds the
// bodies both stores share (the freeze counter with its events, the info fields, object-id checks,
// the default graphic loading with its two caches, and the few operations whose answers are the same
// in both stores). Failures are raised as CMyException unless an operation says otherwise; a store
// raises its own layer's errors unchanged.
#include "document/storagetypes.h"
#include "imaging/include/hvz/image.h"
#include "model/composite/composite.h"
#include "model/details/details.h"
#include "model/graphics/graphicvalue.h"
#include "model/groups/group.h"
#include "model/groups/groupimages.h"
#include "model/groups/groupnames.h"
#include "model/images/aspectratios.h"
#include "model/images/colourcorrection.h"
#include "model/images/cropscale.h"
#include "model/images/imageadjustments.h"
#include "model/images/imagerecord.h"
#include "model/objectssort.h"
#include "model/orders/customer.h"
#include "model/orders/offer.h"
#include "model/orders/orderidentification.h"
#include "model/packs/packages.h"
#include "model/packs/packs.h"
#include "model/packs/queueentry.h"
#include "model/packs/sheetdesigns.h"
#include "model/subjects/familieslist.h"
#include "model/subjects/familymemberattributes.h"
#include "model/subjects/familysets.h"
#include "model/subjects/folderslist.h"
#include "model/subjects/itemslist.h"
#include "model/usagerecord.h"
#include "platform/text/olecurrency.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CTheDocument;
class CDesigns;
class CImageInfoSource;
class CGraphicsCache;
class QWidget;

// The local time now, read by the date and time fields; tests replace it. Answers the clock it replaced.
using LocalClock = std::function<QDateTime()>;
LocalClock SetLocalClock(LocalClock clock);

// The identity of a graphic loaded from a file: the MD5 digest of "graphic/" with its zero byte,
// then the path's UTF-16 code units (little-endian, no terminator).
CGraphicValue::Key GraphicFileIdentity(const CString &path);

// A crop/scale record from values: rounded to hundredths (half away from zero) when the rounded scale
// lies in 0.15..5 and both rounded offsets in -1.5..1.5; otherwise the values as given, clamped to
// those ranges. The aspect flag is clear.
CImageCropScale MakeCropScale(double x, double y, double scale);

class CTheDocumentImpl : public QObject {
    Q_OBJECT

public:
    // The owner raises the store's events; it may be null (a store used on its own).
    explicit CTheDocumentImpl(CTheDocument *owner);
    // Frees the graphic caches.
    virtual ~CTheDocumentImpl();

    CTheDocument *GetOwner() const { return m_owner; }

    // True when the object exists: type 1 folder, 2 subject, 4 family, 6 image. Any other type raises
    // std::invalid_argument "Invalid object type in IsValidObjectID()".
    bool IsValidObjectID(const CObjectID &id);

    // The job-level field provider. A qualifier "" or "*" asks the date and time fields, "file" the
    // file fields, any other qualifier answers false. Without a qualifier: date and time, then the
    // file fields, then the job's detail value of that field name, then (when a picture is asked,
    // requestKind 1; options bit 0x10 the full form) the design item of the graphic of that name,
    // as VT_UNKNOWN given the graphic's identity. True when result was set.
    bool GetInfo(const CString *qualifier, const CString &fieldName, UINT32 options, VARIANT *result, int requestKind);
    // The value of the named field (by name, without regard to case) of one object's details:
    // requestKind 0 its value, 1 the design item of the graphic the value names (as GetInfo; a
    // graphic that cannot be loaded answers true leaving the result, so no later source is asked).
    // False when the field is unknown, the value empty, or the graphic has no design item.
    bool GetDetailValue(const CDetails &details, const CString &fieldName, UINT32 options, VARIANT *result,
                        int requestKind);

    // The path of a graphic file: FindGraphicFile(name), else the name with ".JPG", ".JPEG", ".PNG"
    // and ".TIF" in that order; empty when none is found.
    CString ResolveGraphicFile(const CString &name);
    // The provider's chroma key for the image, else the neutral settings.
    ChromaKeyParameters GetDefaultChromaKey(const CString &imageId);

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

public:
    // ---- Info fields ----
    virtual bool GetDateTimeInfo(const CString &fieldName, VARIANT *result, int requestKind);
    virtual bool GetFileInfo(const CString &fieldName, VARIANT *result, int requestKind);

    // ---- Job lifetime and identity ----
    virtual bool CreateJob(const std::optional<CString> &path, UINT32 flags, const JobParameters &params,
                           bool setUpTemplates) = 0;
    virtual bool OpenJob(const CString &path, UINT32 flags) = 0;
    virtual bool ReopenJob(UINT32 flags) = 0;
    virtual bool SaveJob();
    virtual bool SaveJobAs();
    virtual bool CloseJob();
    virtual bool CloseAndCompactJob();
    virtual bool DeleteJob();
    virtual bool SaveCopyToFile(const CString &path);
    virtual void ReduceFilePathsToNames() = 0;
    virtual void SetJobActive(bool active);
    virtual void RefreshJob();
    virtual bool SaveModified() = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsUntitled() = 0;
    virtual bool IsReadOnly() = 0;
    virtual bool ShowNotesOnOpen() = 0;
    virtual bool IsCloseBlocked() = 0;
    virtual bool IsModified() = 0;
    virtual CString EnsureJobKey() = 0;
    virtual CString RenewJobKey() = 0;
    virtual CString GetJobKey() = 0;
    virtual CString GetJobGID() = 0;
    virtual bool HasPendingImages() = 0;
    virtual bool GetPrimaryIsFirst() = 0;
    virtual CString GetJobPath() = 0;
    virtual CString GetJobName() = 0;
    virtual CString GetJobTitle() = 0;
    virtual bool IsDatabaseJob();
    virtual bool SupportsPreOrders();

    // ---- Offer and products ----
    virtual COfferProduct GetProduct(const CString &product) = 0;
    virtual QList<COfferProduct> GetProducts() = 0;
    virtual void SaveProduct(const QList<COfferProduct> &products) = 0;
    virtual COffer GetOffer() = 0;
    virtual bool SaveOffer(const COffer &offer, const CString &seasonKey = CString(),
                           const CString &workspaceKey = CString(), const CString &accountKey = CString()) = 0;

    // ---- Images ----
    virtual UINT32 GetImageDraftSize(int kind) = 0;
    virtual bool IsPrimaryImageFirst() = 0;
    virtual bool KeepsImageNumbers(int kind);
    virtual int GetImageCount(int kind) = 0;
    virtual CImageRecord GetImageRecord(const CString &imageId) = 0;
    virtual std::string GetImageGID(const CString &imageId) = 0;
    virtual CString FindImageByGID(const std::string &gid) = 0;
    virtual CString EnsureImageKey(const CString &imageId) = 0;
    virtual CString SetImageKey(const CString &imageId) = 0;
    virtual CString GetImageKey(const CString &imageId) = 0;
    virtual CString FindImageByKey(const CString &key) = 0;
    virtual void ReplaceImagePicture(const CString &imageId, IBitmap *picture) = 0;
    virtual CString StoreImageAt(int kind, int number, const ImageSource &source, UINT32 flags,
                                 const ImageAdjustments &adjustments) = 0;
    virtual CString InsertImage(int kind, int position, const ImageSource &source, UINT32 flags = 0,
                                const ImageAdjustments &adjustments = ImageAdjustments()) = 0;
    virtual CString UpdateImage(int kind, int index, const ImageSource &source, UINT32 flags,
                                const ImageAdjustments &adjustments) = 0;
    virtual CString ImportImage(int position, CTheDocumentImpl *sourceStore, const CString &imageId, bool newKey) = 0;
    virtual void DeleteImages(const IdList &imageIds) = 0;
    virtual void DeleteImage(const CString &imageId) = 0;
    virtual CString DuplicateImage(const CString &imageId, bool copyDetails) = 0;
    virtual bool IsImageDuplicate(const CString &imageId) = 0;
    virtual IdList GetAllImages();
    virtual IdList GetImages(int kind) = 0;
    virtual bool ImageExists(const CString &imageId) = 0;
    virtual bool ImageNumberExists(int number, int kind) = 0;
    virtual void SetChromaKeyProvider(ChromaKeyProvider *provider);
    virtual IBitmapPtr GetImagePicture(const CString &imageId, int mode) = 0;
    virtual IBitmapPtr GetCachedImagePicture(const CString &imageId, int mode) = 0;
    virtual HRESULT CheckImagePicture(const CString &imageId) = 0;
    virtual IBitmapPtr GetImageFullPicture(const CString &imageId) = 0;
    virtual IBitmapPtr GetImageFinalPicture(const CString &imageId) = 0;
    virtual int GetImageType(const CString &imageId) = 0;
    virtual PictureSize GetImagePictureSize(const CString &imageId, bool fullPicture) = 0;
    virtual bool IsImageMissing(const CString &imageId) = 0;
    virtual bool ImageHasTransparency(const CString &imageId) = 0;
    virtual bool SetImageFile(const CString &imageId, const CString &imageFile,
                              const std::optional<CString> &maskFile = std::nullopt) = 0;
    virtual ImageFileNames GetImageFileNames(const CString &imageId, bool withExtension) = 0;
    virtual IdList FindImageByFilename(const CString &fileName, int kind) = 0;
    virtual int GetImageNumber(const CString &imageId) = 0;
    virtual CString FindImageByNumber(int number, int kind) = 0;
    virtual ImageViewSets GetImageViewSets() = 0;
    virtual CString AddImageViewSet(const CString &name) = 0;
    virtual void RenameImageViewSet(const CString &viewSetId, const CString &newName) = 0;
    virtual void DeleteImageViewSet(const CString &viewSetId) = 0;
    virtual CImageCropScale GetImageCropScale(const CString &imageId, const CString &viewSetId = CString());
    virtual CImageCropScale GetImageViewCrop(const CString &imageId, const CString &viewSetId) = 0;
    virtual CImageMarks GetImageMarks(const CString &imageId) = 0;
    virtual ColourCorrection GetImageColourCorrection(const CString &imageId) = 0;
    virtual ChromaKeyParameters GetImageChromaKey(const CString &imageId) = 0;
    virtual int GetImageRotation(const CString &imageId) = 0;
    virtual ImageAdjustments GetImageAdjustments(const CString &imageId) = 0;
    virtual void SetImageCropScale(const CString &imageId, const CImageCropScale &crop,
                                   const CString &viewSetId = CString()) = 0;
    virtual void AdjustImagesCropScale(const IdList &imageIds, const CImageCropScale &change,
                                       const CString &viewSetId = CString()) = 0;
    virtual void SetImageViewCrop(const CString &imageId, const CString &viewSetId, const CImageCropScale &crop) = 0;
    virtual void AdjustImagesViewCrop(const IdList &imageIds, const CString &viewSetId,
                                      const CImageCropScale &change) = 0;
    virtual void SetImageColourCorrection(const CString &imageId, const ColourCorrection &steps) = 0;
    virtual void AdjustImagesColourCorrection(const IdList &imageIds, const ColourCorrection &change) = 0;
    virtual void SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &key) = 0;
    virtual void SetImagesChromaKey(const IdList &imageIds, const ChromaKeyParameters &key) = 0;
    virtual void SetImageRotation(const CString &imageId, int change) = 0;
    virtual void AdjustImagesRotation(const IdList &imageIds, int change) = 0;
    virtual void SetImageMarks(const CString &imageId, const CImageMarks &marks) = 0;
    virtual bool IsImageOff(const CString &imageId) = 0;
    virtual void SetImageOff(const CString &imageId, bool off) = 0;
    virtual bool IsImageTagged(const CString &imageId) = 0;
    virtual void SetImageTagged(const CString &imageId, bool tagged) = 0;
    virtual bool IsImageInLab(const CString &imageId) = 0;
    virtual void SetImageInLab(const CString &imageId, bool inLab) = 0;
    virtual bool IsImagePreference0(const CString &imageId) = 0;
    virtual void SetImagePreference0(const CString &imageId) = 0;
    virtual bool IsImagePreference1(const CString &imageId) = 0;
    virtual void SetImagePreference1(const CString &imageId) = 0;
    virtual bool IsImagePreference2(const CString &imageId) = 0;
    virtual void SetImagePreference2(const CString &imageId) = 0;
    virtual bool IsImagePreference3(const CString &imageId) = 0;
    virtual void SetImagePreference3(const CString &imageId) = 0;
    virtual bool IsImageKeptAsFile(const CString &imageId) = 0;
    virtual CString GetImageFile(const CString &imageId) = 0;
    virtual ImageFileNames GetImageFiles(const CString &imageId) = 0;
    virtual CString GetImageFilePath(const CString &imageId);
    virtual bool RefreshImage(const CString &imageId) = 0;
    virtual bool RefreshRenamedImage(const CString &imageId) = 0;
    virtual int SetImageOrientation(const CString &imageId, int quarterTurns) = 0;
    virtual PoseSet GetSubjectPoses() = 0;
    virtual PoseSet GetFamilyPoses() = 0;
    virtual PoseSet GetFolderPoses() = 0;
    virtual PoseSet GetImagePose(const CString &imageId) = 0;
    virtual void SetImagePose(const CString &imageId, const CString &pose) = 0;
    virtual void ClearImagePoses(const CString &imageId) = 0;
    virtual void MakeImagePrimary(const CString &imageId) = 0;
    virtual bool IsImageMaskOn(const CString &imageId) = 0;
    virtual void SetImageMaskOn(const CString &imageId, bool on) = 0;
    virtual void SetImageMask(const CString &imageId, const CString &maskKey) = 0;
    virtual CString GetImageMask(const CString &imageId) = 0;
    virtual void RemoveImageMask(const CString &imageId) = 0;
    virtual IBitmapPtr GetImageMaskPicture(const CString &imageId, int mode) = 0;
    virtual bool IsImageBackgroundOn(const CString &imageId) = 0;
    virtual void SetImageBackgroundOn(const CString &imageId, bool on) = 0;
    virtual void SetImageBackground(const CString &imageId, const CString &backgroundKey) = 0;
    virtual CString GetImageBackground(const CString &imageId) = 0;
    virtual void RemoveImageBackground(const CString &imageId) = 0;
    virtual void AddImageRetouch(const CString &imageId) = 0;
    virtual int GetImageRetouchCount(const CString &imageId) = 0;

    // ---- Detail definitions ----
    virtual DetailLevels &GetDetailFieldSet() = 0;
    virtual void SetFileDetailFields(const CDetailsFields &fields) = 0;
    virtual void SetFolderDetailFields(const CDetailsFields &fields) = 0;
    virtual void SetItemDetailFields(const CDetailsFields &fields) = 0;
    virtual void SetFamilyDetailFields(const CDetailsFields &fields) = 0;
    virtual void SetImageDetailFields(const CDetailsFields &fields) = 0;
    virtual void SetFolderDetailTags(const CDetailsTags &tags) = 0;
    virtual void SetItemDetailTags(const CDetailsTags &tags) = 0;
    virtual void SetFamilyDetailTags(const CDetailsTags &tags) = 0;
    virtual void SetImageDetailTags(const CDetailsTags &tags) = 0;
    virtual void EditDetailFields(QWidget *parent) = 0;

    // ---- Image details, tags and folder links ----
    virtual CDetailsValues GetImageDetails(const CString &imageId) = 0;
    virtual Variant GetImageDetailValue(const CString &imageId, const CString &fieldId) = 0;
    virtual void SetImageDetails(const CString &imageId, const CDetailsValues &values) = 0;
    virtual void SetImageDetailValue(const CString &imageId, const CString &fieldId, const VARIANT &value) = 0;
    virtual void SetImageExtras(const CString &imageId, const CDetails &extras) = 0;
    virtual CDetails GetImageOwnDetails(const CString &imageId) = 0;
    virtual void SetImageFolder(const CString &imageId, const CString &folderId) = 0;
    virtual bool IsImageInFolder(const CString &imageId) = 0;
    virtual CString GetImageFolder(const CString &imageId) = 0;
    virtual IdList GetFolderImagesList(const CString &folderId) = 0;
    virtual void SetFolderImage(const CString &folderId, const CString &imageId) = 0;
    virtual bool HasFolderImageLink(const CString &folderId) = 0;
    virtual CString GetImageForFolder(const CString &folderId) = 0;
    virtual bool IsImageForFolder(const CString &imageId) = 0;
    virtual CString GetFolderOfFolderImage(const CString &imageId) = 0;

    // ---- Job details and tags ----
    virtual CDetailsValues GetJobDetails() = 0;
    virtual void SetJobDetails(const CDetailsValues &values) = 0;
    virtual void SetJobDetailValue(const CString &fieldId, const VARIANT &value) = 0;
    virtual TagSet GetJobTags() = 0;
    virtual void SetJobTags(const TagSet &tags) = 0;

    // ---- Folders ----
    virtual CString AddFolder(const CString &parentId, const CString &name, const CDetailsValues &details) = 0;
    virtual void DeleteFolder(const CString &folderId) = 0;
    virtual void SetFolderParent(const CString &folderId, const CString &newParentId) = 0;
    virtual bool CanSetFolderParent(const CString &folderId, const CString &newParentId) = 0;
    virtual bool IsFolderInside(const CString &folderId, const CString &ancestorId) = 0;
    virtual IdList GetFolders() = 0;
    virtual bool FolderExists(const CString &folderId) = 0;
    virtual IdList GetChildFolders(const CString &parentId) = 0;
    virtual CString GetFolderParent(const CString &folderId) = 0;
    virtual IdList GetTopLevelFolders() = 0;
    virtual FolderRecord GetFolderRecord(const CString &folderId) = 0;
    virtual std::string GetFolderGID(const CString &folderId) = 0;
    virtual CString FindFolderByGID(const std::string &gid) = 0;
    virtual CString EnsureFolderKey(const CString &folderId) = 0;
    virtual CString SetFolderKey(const CString &folderId) = 0;
    virtual CString GetFolderKey(const CString &folderId) = 0;
    virtual CString FindFolderByKey(const CString &key) = 0;
    virtual CString GetFolderName(const CString &folderId) = 0;
    virtual CDetailsValues GetFolderDetails(const CString &folderId) = 0;
    virtual Variant GetFolderDetailValue(const CString &folderId, const CString &fieldId) = 0;
    virtual void SetFolderName(const CString &folderId, const CString &name) = 0;
    virtual void AssignFolderKey(const CString &folderId, const CString &key) = 0;
    virtual void SetFolderDetails(const CString &folderId, const CDetailsValues &details) = 0;
    virtual void SetFolderDetailValue(const CString &folderId, const CString &fieldId, const VARIANT &value) = 0;
    virtual TagSet GetFolderTags(const CString &folderId) = 0;
    virtual void SetFolderTags(const CString &folderId, const TagSet &tags) = 0;
    virtual void SetFolderExcludeOnline(const CString &folderId, UINT32 flags) = 0;
    virtual UINT32 GetFolderExcludeOnline(const CString &folderId) = 0;
    virtual bool HasFolderImages(const CString &folderId) = 0;
    virtual ImageSummary GetFolderImageInfo(const CString &folderId) = 0;
    virtual CString GetFolderImage(const CString &folderId) = 0;
    virtual IdList GetFolderImages(const CString &folderId) = 0;
    virtual void ClearFolderPrimaryImages(const CString &folderId) = 0;
    virtual PoseSet GetFolderImagePoses(const CString &folderId);
    virtual CString GetFolderPoseImage(const CString &folderId, const CString &pose);

    // ---- Items, that is subjects ----
    virtual CString AddItemFlagged(const CString &homeFolderId, bool flag) = 0;
    virtual CString AddItemWithId(const CString &homeFolderId, const VARIANT &idValue, const CString &label);
    virtual CString AddItem(const CString &homeFolderId, const CString &label, const CDetailsValues &details) = 0;
    virtual void AddItemToFolder(const CString &subjectId, const CString &folderId) = 0;
    virtual bool GetItemFolders(const CString &subjectId, const CString &folderId) = 0;
    virtual void RemoveItemFromFolder(const CString &subjectId, const CString &folderId) = 0;
    virtual IdList GetItemMemberFolders(const CString &subjectId) = 0;
    virtual void SetItemRelatedFolder(const CString &subjectId, const CString &folderId) = 0;
    virtual void SetItemFolderRelationship(const CString &subjectId, const CString &folderId,
                                           const CString &relationship) = 0;
    virtual bool HasItemFolderRelationship(const CString &subjectId, const CString &folderId) = 0;
    virtual CString GetItemFolderRelationship(const CString &subjectId, const CString &folderId) = 0;
    virtual void RemoveItemRelationship(const CString &subjectId, const CString &folderId) = 0;
    virtual void ClearItemRelationships(const CString &subjectId) = 0;
    virtual IdList GetItemRelationships(const CString &subjectId) = 0;
    virtual void DeleteItem(const CString &subjectId) = 0;
    virtual IdList GetItems() = 0;
    virtual IdList GetFolderItems(const CString &folderId) = 0;
    virtual IdList GetHomeFolderItems(const CString &folderId) = 0;
    virtual IdList GetFolderRelationships(const CString &folderId) = 0;
    virtual IdList GetItemsWithoutFolder() = 0;
    virtual bool ItemExists(const CString &subjectId) = 0;
    virtual void SetItemFlag(const CString &subjectId, bool flag) = 0;
    virtual bool GetItemFlag(const CString &subjectId) = 0;
    virtual ItemRecord GetItem(const CString &subjectId) = 0;
    virtual std::string GetItemGID(const CString &subjectId) = 0;
    virtual CString FindItemByGID(const std::string &gid) = 0;
    virtual CString SetItemKey(const CString &subjectId) = 0;
    virtual CString GetItemKey(const CString &subjectId) = 0;
    virtual CString FindItemByKey(const CString &key) = 0;
    virtual CString GetItemLabel(const CString &subjectId) = 0;
    virtual IdList FindItemByLabelInFolder(const CString &folderId, const CString &label);
    virtual IdList FindItemByLabel(const CString &label) = 0;
    virtual CDetailsValues GetItemDetails(const CString &subjectId) = 0;
    virtual Variant GetItemDetailValue(const CString &subjectId, const CString &fieldId) = 0;
    virtual void AssignItemKey(const CString &subjectId, const CString &key) = 0;
    virtual void SetItemLabel(const CString &subjectId, const CString &label) = 0;
    virtual void SetItemDetails(const CString &subjectId, const CDetailsValues &details) = 0;
    virtual void SetItemDetailValue(const CString &subjectId, const CString &fieldId, const VARIANT &value) = 0;
    virtual CString GetItemLastName(const CString &subjectId);
    virtual CString GetItemFirstName(const CString &subjectId);
    virtual CString GetItemMiddleName(const CString &subjectId);
    virtual CString GetItemNameKey(const CString &subjectId) = 0;
    virtual IdList GetItemFolderIds(const CString &subjectId) = 0;
    virtual IdList GetItemRelatedFolders(const CString &subjectId) = 0;
    virtual void SetItemHomeFolder(const CString &subjectId, const CString &folderId) = 0;
    virtual CString GetItemHomeFolder(const CString &subjectId) = 0;
    virtual bool HasItemHomeFolder(const CString &subjectId);
    virtual bool ItemHasImages(const CString &subjectId) = 0;
    virtual ImageSummary GetItemImageInfo(const CString &subjectId) = 0;
    virtual CString GetItemImage(const CString &subjectId) = 0;
    virtual IdList GetItemImages(const CString &subjectId) = 0;
    virtual void ClearItemPrimaryImages(const CString &subjectId) = 0;
    virtual IdList GetItemJob(const CString &idText) = 0;
    virtual ItemSelection SelectItems(const IdList &includedFolders, const IdList &excludedFolders,
                                      const IdList &includedSubjects, const IdList &excludedSubjects) = 0;
    virtual PoseSet GetItemPoses(const CString &subjectId);
    virtual CString GetItemImageForPose(const CString &subjectId, const CString &pose);
    virtual HeightIndicators GetHeightIndicators() = 0;
    virtual void SetHeightIndicators(const HeightIndicators &indicators) = 0;
    virtual bool SetItemHeight(const CString &subjectId, const CString &heightText);
    virtual CString GetItemHeight(const CString &subjectId);

    // ---- Families and family sets ----
    virtual IdList GetFamilySets() = 0;
    virtual CString AddFamilySet(const CString &name) = 0;
    virtual void DeleteFamilySet(const CString &setId) = 0;
    virtual void RenameFamilySet(const CString &setId, const CString &name) = 0;
    virtual CString GetFamilySetName(const CString &setId) = 0;
    virtual CFamilySet GetFamilySetRecord(const CString &setId) = 0;
    virtual CString SetFamilySetKey(const CString &setId) = 0;
    virtual CString GetFamilySetKey(const CString &setId) = 0;
    virtual CString FindFamilySetByKey(const CString &key) = 0;
    virtual CString AddFamily(const CString &setId, const CString &homeFolderId, const CString &name,
                              const CDetailsValues &details) = 0;
    virtual void DeleteFamily(const CString &familyId) = 0;
    virtual void SetFamilySet(const CString &familyId, const CString &setId) = 0;
    virtual bool FamilyCheck(const CString &familyId) = 0;
    virtual bool FamilyPairCheck(const CString &familyId, const CString &subjectId) = 0;
    virtual void AddFamilyToFolder(const CString &familyId, const CString &folderId) = 0;
    virtual bool IsFamilyInFolder(const CString &familyId, const CString &folderId) = 0;
    virtual void RemoveFamilyFromFolder(const CString &familyId, const CString &folderId) = 0;
    virtual IdList GetFamilyFolders(const CString &familyId) = 0;
    virtual IdList GetFamilies() = 0;
    virtual IdList GetFamiliesInSet(const CString &setId) = 0;
    virtual IdList GetFolderFamilies(const CString &folderId) = 0;
    virtual IdList GetFamiliesWithoutFolder() = 0;
    virtual bool FamilyExists(const CString &familyId) = 0;
    virtual CString GetFamilySet(const CString &familyId) = 0;
    virtual FamilyRecord GetFamily(const CString &familyId) = 0;
    virtual std::string GetFamilyGID(const CString &familyId) = 0;
    virtual CString FindFamilyByGID(const std::string &gid) = 0;
    virtual CString EnsureFamilyKey(const CString &familyId) = 0;
    virtual CString SetFamilyKey(const CString &familyId) = 0;
    virtual CString GetFamilyKey(const CString &familyId) = 0;
    virtual CString FindFamilyByKey(const CString &key) = 0;
    virtual CString GetFamilyLabel(const CString &familyId) = 0;
    virtual IdList FindFamilyByLabelInFolder(const CString &folderId, const CString &label);
    virtual IdList FindFamilyByLabel(const CString &label) = 0;
    virtual CString GetFamilyName(const CString &familyId) = 0;
    virtual CDetailsValues GetFamilyDetails(const CString &familyId) = 0;
    virtual Variant GetFamilyDetailValue(const CString &familyId, const CString &fieldId) = 0;
    virtual void SetFamilyName(const CString &familyId, const CString &name) = 0;
    virtual void AssignFamilyKey(const CString &familyId, const CString &key) = 0;
    virtual void SetFamilyLabel(const CString &familyId, const CString &label) = 0;
    virtual void SetFamilyDetails(const CString &familyId, const CDetailsValues &details) = 0;
    virtual void SetFamilyDetailValue(const CString &familyId, const CString &fieldId, const VARIANT &value) = 0;
    virtual TagSet GetFamilyTags(const CString &familyId) = 0;
    virtual void SetFamilyTags(const CString &familyId, const TagSet &tags) = 0;
    virtual IdList GetFamilyMembers(const CString &familyId) = 0;
    virtual void AddFamilyMember(const CString &familyId, const CString &subjectId) = 0;
    virtual void RemoveFamilyMember(const CString &familyId, const CString &subjectId) = 0;
    virtual CFamilyMemberAttribute GetFamilyMember(const CString &familyId, const CString &subjectId) = 0;
    virtual void SetFamilyMemberOrder(const CString &familyId, const CString &subjectId,
                                      const CFamilyMemberAttribute &info) = 0;
    virtual IdList GetItemFamilies(const CString &subjectId) = 0;
    virtual IdList GetItemFamiliesInSet(const CString &subjectId, const CString &setId) = 0;
    virtual CString GetItemFamilyWithoutSet(const CString &subjectId);
    virtual bool HasItemFamilyWithoutSet(const CString &subjectId);
    virtual void SetFamilyHomeFolder(const CString &familyId, const CString &folderId) = 0;
    virtual CString GetFamilyHomeFolder(const CString &familyId) = 0;
    virtual bool FamilyHasHomeFolder(const CString &familyId);
    virtual bool HasFamilyImage(const CString &familyId) = 0;
    virtual ImageSummary GetFamilyImageInfo(const CString &familyId) = 0;
    virtual CString GetFamilyImage(const CString &familyId) = 0;
    virtual IdList GetFamilyImages(const CString &familyId) = 0;
    virtual void ClearFamilyPrimaryImages(const CString &familyId) = 0;
    virtual IdList FindFamiliesByIdText(const CString &idText) = 0;
    virtual PoseSet GetFamilyImagePoses(const CString &familyId);
    virtual CString GetFamilyPoseImage(const CString &familyId, const CString &pose);

    // ---- Orders, pre-orders, packages, payments and retouch ----
    virtual IdList GetPreOrderSets() = 0;
    virtual CString AddPreOrderSet(const CString &name) = 0;
    virtual void MovePreOrdersToSet(const CString &targetSetKey, const CString &sourceSetKey) = 0;
    virtual void DeletePreOrderSet(const CString &setKey) = 0;
    virtual void RenamePreOrderSet(const CString &setKey, const CString &name) = 0;
    virtual CString GetPreOrderSetName(const CString &setKey) = 0;
    virtual IdList GetOrderKeys() = 0;
    virtual IdList FindPreOrderOrders() = 0;
    virtual COrder GetOrder(const CString &orderKey) = 0;
    virtual COrderItem GetOrderItemOrderKey(const CString &orderItemKey) = 0;
    virtual void ImportOrder(const COrder &order) = 0;
    virtual void DeleteOrder(const CString &orderKey) = 0;
    virtual CString GetOrderKey(const CString &orderId) = 0;
    virtual CString GetOrderItemKey(const CString &orderItemId) = 0;
    virtual CString FindOrderByKey(const CString &orderKey) = 0;
    virtual CString FindOrderItemByKey(const CString &orderItemKey) = 0;
    virtual void SetOrderItemText(const CString &orderItemKey, const CString &name, const CString &value,
                                  const CString &orderKey = CString()) = 0;
    virtual void AddIdentifiedLookup(const CString &signature, const CObjectID &object) = 0;
    virtual std::map<CString, CObjectID> GetIdentifiedLookups() = 0;
    virtual std::unique_ptr<COrderItemIdentifyIterator>
    FindIdentifyCandidates(const COrderItemIdentifiyObject &identification) = 0;
    virtual void IdentifyOrderItem(const CString &orderItemKey, INT32 status, const CObjectID &object) = 0;
    virtual QList<OrderItemWithKey> GetObjectOrderItems(const CObjectID &object, const QList<INT32> &sources,
                                                        const QList<INT32> &destinations) = 0;
    virtual CString GetObjectOrdersDescription(const CObjectID &object, const CString &setKey) = 0;
    virtual CString GetOrderDescription(const CString &orderKey) = 0;
    virtual bool ValidatePreOrderEntries(const QList<PreOrderItem> &entries);
    virtual CString AddPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries, const CString &customerKey,
                                const CString &setKey) = 0;
    virtual CString SetPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries, const CString &customerKey,
                                const CString &setKey) = 0;
    virtual CPreOrders GetPreOrders(const CObjectID &object, const CString &customerKey, const CString &setKey) = 0;
    virtual PreOrderOwners GetPreOrderOwners(const CObjectID &object) = 0;
    virtual QList<CObjectID> GetPreOrderObjects(const CString &setKey) = 0;
    virtual void DeletePreOrders(const CObjectID &object, const CString &setKey) = 0;
    virtual bool HasPreOrders(const CObjectID &object, const CString &setKey) = 0;
    virtual void UpdatePreOrder(const CString &preOrderKey, const QList<PreOrderItem> &entries) = 0;
    virtual void CreateRetouchRequests();
    virtual bool CountUnprocessedPreOrders(const CString &setKey);
    virtual void PreOrderHook();
    virtual void RetouchHook();
    virtual RetouchList GetRetouchList(int statusFlags) = 0;
    virtual CString LockRetouch(const CString &retouchKey, const CString &lockedBy, bool force) = 0;
    virtual bool ReleaseRetouch(const CString &retouchKey, const CString &lockCode, bool completed) = 0;
    virtual CString GetOfferDescription(const CString &offerKey = CString());
    virtual CString GetPackageCode(const CString &packageKey) = 0;
    virtual CString GetPackageName(const CString &packageKey) = 0;
    virtual CString GetPackageTitle(const CString &packageKey) = 0;
    virtual int GetPackageSequence(const CString &packageKey) = 0;
    virtual COleCurrency GetPackageSellPrice(const CString &packageKey, int quantity);
    virtual QList<PreOrderItem> GetPackageTemplates(const QList<PreOrderItem> &items);
    virtual std::map<CString, int> GetOrderItemTemplates(const CObjectID &object, INT32 productType) = 0;
    virtual std::map<CString, std::map<CString, int>> GetOrderItemComponents(const CObjectID &object,
                                                                             INT32 productType) = 0;
    virtual COleCurrency GetPreOrderPrice(const CObjectID &object, const CString &setKey) = 0;
    virtual void SetJobPrePaid(bool prePaid) = 0;
    virtual bool IsJobPrePaid() = 0;
    virtual void SetPaidState(const CObjectID &object, bool paid, const CString &setKey = CString()) = 0;
    virtual bool GetPaidState(const CObjectID &object, const CString &setKey = CString()) = 0;
    virtual void SetPaymentComment(const CObjectID &object, const CString &comment,
                                   const CString &setKey = CString()) = 0;
    virtual CString GetPaymentComment(const CObjectID &object, const CString &setKey = CString()) = 0;
    virtual void SetRetouchPending(const CObjectID &object, bool pending, int status = 0) = 0;
    virtual bool IsRetouchPending(const CObjectID &object) = 0;

    // ---- Customers ----
    virtual bool CustomerKeyExists(const CString &customerKey) = 0;
    virtual CString FindCustomerByKey(const CString &customerKey) = 0;
    virtual IdList FindCustomerByUsername(const CString &userName) = 0;
    virtual IdList FindCustomers(const CString &searchText) = 0;
    virtual CString AddCustomer(const CCustomer &record, bool ofThisJob = true) = 0;
    virtual CCustomer GetCustomer(const CString &customerId) = 0;
    virtual void UpdateCustomer(const CString &customerId, const CCustomer &record) = 0;
    virtual void DeleteCustomer(const CString &customerId) = 0;
    virtual IdList GetCustomers() = 0;

    // ---- Notes ----
    virtual CString GetJobNotes() = 0;
    virtual void SetJobNotes(const CString &notes) = 0;

    // ---- Graphics ----
    virtual CString AddGraphic(const CGraphicValue &value, const CString &sourceFile = CString()) = 0;
    virtual CGraphicFile GetGraphic(const CString &keyOrFileName, bool full);
    virtual void RemoveGraphic(const CString &key) = 0;
    virtual CString GetGraphicFileName(const CString &key) = 0;
    virtual CString GetGraphicFilePath(const CString &key) = 0;
    virtual IdList GetGraphics() = 0;
    virtual CString FindGraphicFile(const CString &fileName) = 0;

    // ---- Masks ----
    virtual CString AddMask(IBitmap *picture, const CString &code) = 0;
    virtual IBitmapPtr GetMaskImage(const CString &maskKey, int rotation, bool full) = 0;
    virtual void DeleteMask(const CString &maskKey) = 0;
    virtual CString GetMaskCode(const CString &maskKey) = 0;
    virtual IdList GetMasks() = 0;

    // ---- Backgrounds ----
    virtual CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                            const QByteArray &fileBytes) = 0;
    virtual CString AddBackground(IBitmap *picture, const CString &code, const CString &key = CString()) = 0;
    virtual IBitmapPtr GetBackgroundImage(const CString &backgroundId, int kind) = 0;
    virtual IBitmapPtr GetBackgroundFullImage(const CString &backgroundId) = 0;
    virtual void DeleteBackground(const CString &backgroundId) = 0;
    virtual CString GetBackgroundCode(const CString &backgroundId) = 0;
    virtual CString GetBackgroundKey(const CString &backgroundId) = 0;
    virtual IdList GetBackgroundIds() = 0;
    virtual CString FindBackgroundByKey(const CString &key) = 0;
    virtual std::map<CString, CString> GetBackgrounds() = 0;
    virtual CImageInfoSource *GetImageInfoSource();

    // ---- Match table ----
    virtual bool IsMatchTableLocked() = 0;
    virtual void SetMatchTableLocked(bool locked) = 0;
    virtual IdList GetMatches() = 0;
    virtual void UnmatchImage(int imageNumber) = 0;
    virtual void MatchImageToItem(int imageNumber, const CString &subjectId) = 0;
    virtual void MatchImageToFamily(int imageNumber, const CString &familyId) = 0;
    virtual void MatchImageToFolder(int imageNumber, const CString &folderId) = 0;
    virtual void MatchImageToMiscellaneous(int imageNumber, const CString &text) = 0;
    virtual bool MatchHasImage(const CString &entry) = 0;
    virtual bool IsMatched(const CString &entry) = 0;
    virtual bool IsMatchedToFolder(const CString &entry) = 0;
    virtual bool IsMatchedToItem(const CString &entry) = 0;
    virtual bool IsMatchedToFamily(const CString &entry) = 0;
    virtual bool IsMatchedToMiscellaneous(const CString &entry) = 0;
    virtual bool IsMatchLocked(const CString &entry) = 0;
    virtual bool IsMatchFlagged(const CString &entry) = 0;
    virtual int GetMatchImageNumber(const CString &entry) = 0;
    virtual CString GetMatchImage(const CString &entry) = 0;
    virtual CString GetMatchFolder(const CString &entry) = 0;
    virtual CString GetMatchItem(const CString &entry) = 0;
    virtual CString GetMatchFamily(const CString &entry) = 0;
    virtual void SetMatchMiscellaneous(const CString &entry, const CString &text) = 0;
    virtual CString GetMatchMiscellaneous(const CString &entry) = 0;
    virtual void MatchToFolder(const CString &entry, const CString &folderId) = 0;
    virtual void MatchToItem(const CString &entry, const CString &subjectId) = 0;
    virtual void MatchToFamily(const CString &entry, const CString &familyId) = 0;
    virtual void MatchToMiscellaneous(const CString &entry, const CString &text) = 0;
    virtual void RemoveMatchImage(const CString &entry) = 0;
    virtual void ClearMatch(const CString &entry) = 0;
    virtual void ClearAllMatches() = 0;
    virtual void SetMatchLocked(const CString &entry, bool locked) = 0;
    virtual void SetMatchPrimary(const CString &entry, bool primary) = 0;
    virtual bool RemoveEmptyMatches() = 0;
    virtual bool RemoveMatchIfEmpty(const CString &entry) = 0;
    virtual bool CanShiftMatchesBack(const CString &entry) = 0;
    virtual bool CanShiftRunBack(const CString &entry) = 0;
    virtual bool CanShiftMatchesOn(const CString &entry) = 0;
    virtual bool CanShiftRunOn(const CString &entry) = 0;
    virtual bool ShiftMatchesBack(const CString &entry) = 0;
    virtual bool ShiftRunBack(const CString &entry) = 0;
    virtual bool ShiftMatchesOn(const CString &entry) = 0;
    virtual bool ShiftRunOn(const CString &entry) = 0;
    virtual bool IsImageMatched(const CString &imageId) = 0;
    virtual CString GetImageMatchKey(const CString &imageId) = 0;
    virtual bool FolderHasMatches(const CString &folderId) = 0;
    virtual IdList GetItemMatches(const CString &subjectId) = 0;
    virtual bool FamilyHasMatches(const CString &familyId) = 0;
    virtual IdList GetFamilyMatches(const CString &familyId) = 0;
    virtual bool ItemHasMatches(const CString &subjectId) = 0;
    virtual IdList GetFolderMatches(const CString &folderId) = 0;

    // ---- Group pages ----
    virtual IdList GetGroupPages() = 0;
    virtual CString CreateGroupPage(const CString &folderId, const DescriptionPair &description,
                                    const CGroupVersions &versions, const CGroupCopies &copies,
                                    const CGroupImages &images) = 0;
    virtual void DeleteGroupPage(const CString &pageId) = 0;
    virtual bool FolderHasGroupPage(const CString &folderId);
    virtual CString GetGroupPageFolder(const CString &pageId) = 0;
    virtual CString GetFolderGroupPage(const CString &folderId) = 0;
    virtual CString EnsureGroupPageKey(const CString &pageId) = 0;
    virtual CString RenewGroupPageKey(const CString &pageId) = 0;
    virtual CString GetGroupPageStoredKey(const CString &pageId) = 0;
    virtual CString FindGroupPageByKey(const CString &key) = 0;
    virtual DescriptionPair GetGroupPageDescription(const CString &pageId) = 0;
    virtual void SetGroupPageDescription(const CString &pageId, const DescriptionPair &description) = 0;
    virtual CGroupImages GetGroupPageImages(const CString &pageId) = 0;
    virtual void SetGroupPageImage(const CString &pageId, const CGroupImages &images) = 0;
    virtual CGroupNames GetGroupPageNames(const CString &pageId) = 0;
    virtual void SetGroupPageRow(const CString &pageId, const CGroupNames &rows) = 0;
    virtual CGroupCopies GetGroupPageCopies(const CString &pageId) = 0;
    virtual void SetGroupPageCopies(const CString &pageId, const CGroupCopies &copies) = 0;
    virtual CGroupVersions GetGroupPageVersion(const CString &pageId) = 0;
    virtual void SetGroupPageVersion(const CString &pageId, const CGroupVersions &versions) = 0;
    virtual IdList GetImageGroupPages(const CString &imageId) = 0;
    virtual IdList GetGroupPageImageKeys(const CString &pageId) = 0;
    virtual CString GetGroupPageName(const CString &pageId) = 0;
    virtual CString GetGroupPageFolderPath(const CString &pageId);
    virtual void RemoveImageFromGroupPages(const CString &imageId) = 0;
    virtual IdList FindSubjectGroupPages(const CString &subjectId, const CString &subType) = 0;
    virtual IdList GetSubjectGroupPages(const CString &subjectId) = 0;

    // ---- Composite pages ----
    virtual IdList GetCompositePages() = 0;
    virtual CString CreateCompositePage(const DescriptionPair &description, const CItemsSet &objects,
                                        const CCompositeVersions &versions) = 0;
    virtual void DeleteCompositePage(const CString &pageId) = 0;
    virtual CString EnsureCompositePageKey(const CString &pageId) = 0;
    virtual CString RenewCompositePageKey(const CString &pageId) = 0;
    virtual CString GetCompositePageKey(const CString &pageId) = 0;
    virtual CString FindCompositePageByKey(const CString &key) = 0;
    virtual DescriptionPair GetCompositePageDescription(const CString &pageId) = 0;
    virtual void SetCompositePageDescription(const CString &pageId, const DescriptionPair &description) = 0;
    virtual CItemsSet GetCompositeObjects(const CString &pageId) = 0;
    virtual void SetCompositePageItems(const CString &pageId, const CItemsSet &objects) = 0;
    virtual CCompositeVersions GetCompositePage(const CString &pageId) = 0;
    virtual void SetCompositePageVersions(const CString &pageId, const CCompositeVersions &versions) = 0;
    virtual CompositeMembers GetCompositeSubjects(const CString &pageId) = 0;
    virtual void SetCompositePageTweaks(const CompositeTweakKey &key, IImageItems *staticMade,
                                        IImageItems *staticEdited, IImageItems *rotatedMade,
                                        IImageItems *rotatedEdited) = 0;
    virtual void ApplyCompositeTweaks(const CompositeTweakKey &key, IImageItems *staticDesign,
                                      IImageItems *rotatedDesign) = 0;
    virtual bool HasCompositePageTweaks(const CompositeTweakKey &key) = 0;
    virtual void DeleteCompositePageTweaks(const CompositeTweakKey &key) = 0;
    virtual CString GetCompositeArrangement(const CString &arrangementKey);
    virtual void AddCompositeArrangement(const CString &arrangementKey, const CString &arrangementText);
    virtual IdList FindSubjectCompositePages(const CString &subjectId, const CString &subType) = 0;
    virtual IdList GetSubjectCompositePages(const CString &subjectId) = 0;

    // ---- Print queues and packs ----
    virtual CString AddQueue(const CString &description, const CString &packSetKey) = 0;
    virtual IdList GetQueueKeys() = 0;
    virtual CString GetQueueName(const CString &queueKey) = 0;
    virtual CString GetQueuePackSet(const CString &queueKey) = 0;
    virtual CString GetSelectedQueue() = 0;
    virtual void SelectQueue(const CString &queueKey) = 0;
    virtual void QueueHook();
    virtual CString AddQueueEntry(const CQueueEntry &entry) = 0;
    virtual void UpdateQueuePage(const CString &pageKey, const CQueueEntry &entry) = 0;
    virtual void SetQueuePageCopies(const CString &pageKey, INT32 copies) = 0;
    virtual void ChangeInQueueObject(const CString &pageKey, const CObjectID &owner) = 0;
    virtual void AddQueueEntryObject(const CString &pageKey, const CObjectID &object) = 0;
    virtual void SetQueuePageObjects(const CString &pageKey, const PageObjects &objects) = 0;
    virtual void ClearQueueEntryObjects(const CString &pageKey) = 0;
    virtual void RemoveQueuePage(const CString &pageKey) = 0;
    virtual IdList GetAllQueuePages() = 0;
    virtual IdList FindQueuePages(const CString &queueKey) = 0;
    virtual IdList FindObjectQueuePages(const CString &queueKey, const CObjectID &object,
                                        const CObjectID &filter = CObjectID()) = 0;
    virtual IdList FindObjectPagesInQueues(const CObjectID &object, const CObjectID &filter = CObjectID()) = 0;
    virtual IdList FindOrderQueuePages(const CString &orderKey) = 0;
    virtual CQueueEntry GetQueueEntry(const CString &pageKey) = 0;
    virtual CString GetQueueEntryLayoutName(const CString &pageKey) = 0;
    virtual PageObjects GetQueuePageObjects(const CString &pageKey) = 0;
    virtual CSheetDesigns GetQueuePageSheetDesigns(const CString &pageKey) = 0;
    virtual bool IsObjectQueued(const CObjectID &object) = 0;
    virtual void SetQueuesFlag(BYTE flag) = 0;
    virtual BYTE GetQueuesFlag() = 0;
    virtual bool IsQueuePageHeld(const CString &pageKey) = 0;
    virtual bool IsQueuePagePrinted(const CString &pageKey) = 0;
    virtual void SetQueuePageHeld(const CString &pageKey, bool held) = 0;
    virtual void SetQueueEntryDone(const CString &pageKey, bool done) = 0;
    virtual bool QueueDigitalDelivery(const CString &pageKey);
    virtual bool HasPackLayout(const CString &packKey);
    virtual bool HasPackPlate(const CString &plateKey);
    virtual CString GetSelectedPackSet() = 0;
    virtual void SelectPackSet(const CString &packSetKey) = 0;
    virtual CQueueSort GetQueueSort() = 0;
    virtual void SetQueueSort(const CQueueSort &sort) = 0;

    // ---- Item sheets ----
    virtual IdList GetItemSheets() = 0;
    virtual CString AddItemSheet(const ItemSheetNames &names, const CItemsSet &objects, const CSheetDesigns &layout,
                                 const CItemsSort &sort) = 0;
    virtual void RemoveItemSheet(const CString &sheetKey) = 0;
    virtual ItemSheetNames GetItemSheetNames(const CString &sheetKey) = 0;
    virtual void SetItemSheetNames(const CString &sheetKey, const ItemSheetNames &names) = 0;
    virtual CItemsSet GetItemSheetObjects(const CString &sheetKey) = 0;
    virtual void SetItemSheetObjects(const CString &sheetKey, const CItemsSet &objects) = 0;
    virtual CItemsSort GetItemSheetSort(const CString &sheetKey) = 0;
    virtual void SetItemSheetSort(const CString &sheetKey, const CItemsSort &sort) = 0;
    virtual CSheetDesigns GetItemSheet(const CString &sheetKey) = 0;
    virtual void SetItemSheetLayout(const CString &sheetKey, const CSheetDesigns &layout) = 0;
    virtual ItemSelection GetItemSheetSubjects(const CString &sheetKey) = 0;

    // ---- Look-up and preview commands ----
    virtual bool CanLookupImage();
    virtual bool LookupImage();
    virtual bool CanLookupSubject();
    virtual bool LookupSubject();
    virtual bool CanShowImagePreviews();
    virtual bool ShowImagePreviews(int kind);

    // ---- Job settings and packs ----
    virtual void SetTemplateFolder(const CString &folder) = 0;
    virtual CString GetTemplateFolder() = 0;
    virtual void ShowJobProperties(QWidget *parent) = 0;
    virtual bool CanEditJobProperties() = 0;
    virtual CPacks &GetPacks() = 0;

    // ---- Aspect-ratio guides ----
    virtual const CAspectRatios &GetAspectRatios(int imageType) = 0;
    virtual void SetAspectRatios(int imageType, const CAspectRatios &ratios);
    virtual void EditAspectRatios(QWidget *parent) = 0;

    // ---- Packages ----
    virtual CPackages &GetPackages() = 0;
    virtual void SetPackages(const CPackages &packages) = 0;
    virtual bool EditPackages(QWidget *parent) = 0;

    // ---- Colour profiles ----
    virtual int GetColorProfile(int imageType) = 0;
    virtual bool SetColorSpaceKind(int colourSpace, int imageType) = 0;
    virtual bool SetColorProfile(const CString &profilePath, int imageType) = 0;
    virtual bool GetColorProfileData(ColorProfileStreamOut &sink, int imageType) = 0;
    virtual bool SetColorProfileData(ColorProfileStreamIn &source, int imageType) = 0;

    // ---- Store internals ----
    virtual void EmptyBitmapCache() = 0;
    virtual void EmptyObjectCaches() = 0;
    virtual CString CopyImageFromStore(CTheDocumentImpl *sourceStore, const CImageRecord &record) = 0;
    virtual CString InsertFolder(const FolderRecord &record, const CString &parentId) = 0;
    virtual CString InsertItem(const ItemRecord &record, const CString &homeFolderId) = 0;
    virtual CString InsertFamilySet(const CFamilySet &record) = 0;
    virtual CString InsertFamily(const FamilyRecord &record, const CString &setId, const CString &homeFolderId) = 0;
    virtual INT32 GetOpenCount();
    virtual CUsageRecord GetCreatedUsage();
    virtual CUsageRecord GetSavedUsage();
    virtual CString GetWorkspaceCode();
    virtual CString GetWorkspaceText2();
    virtual CString GetWorkspaceText3();
    virtual CString GetJobTemplateFolder();

    // ---- Designs and freeze ----
    virtual CDesigns *GetDesigns();
    virtual CDesigns *CreateDesigns() = 0;
    virtual void Freeze(int reason);
    virtual bool Unfreeze(int reason);

protected:
    // The freeze counter: 0 when not frozen. Freeze and Unfreeze keep it.
    INT32 m_freezeCount = 0;
    ChromaKeyProvider *m_chromaKeyProvider = nullptr;

private:
    CGraphicsCache &graphicsCache(bool full);

    CTheDocument *m_owner;
    // Graphics loaded by file name, one cache per picture form (draft, full); made on first use.
    std::unique_ptr<CGraphicsCache> m_graphicsCaches[2];
};
