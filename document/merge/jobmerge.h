#pragma once
// The copy of one job into another, for the merge, the import and the export: free functions that
// copy from the `source` document into `document` ("this job" below), topic by topic, mapping every
// source object they handle in the run's MergeData.
#include "document/merge/mergedata.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

class CTheDocument;

// ---- Images and colour profiles (documentimagecopy.cpp) ----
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
void CopyImagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// CopyImagesFrom as a merge runs it: between the images' and the matches' multiple-change events
// and the image import's start and stop (finished 1, or 0 when the copy throws, which passes on).
void MergeImagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// The images of one kind (-2 individual, -1 group) as CopyImagesFrom copies them.
void CopyImagesOfKind(CTheDocument &document, CTheDocument &source, MergeData &data, int kind);
// Copies the details, extras, home folder, folder-image link, background and mask of the source
// image to the image `images` maps it to (nothing when it maps to none). A background or mask
// is added to this job once per source background or mask (`backgrounds`, `masks`). A missing
// background picture is asked about as GetBackgroundPicture asks (Abort raises the COM error
// E_ABORT); a missing mask picture with Abort, Retry, Ignore (Abort raises CMyException E_ABORT).
void CopyImageAttributes(CTheDocument &document, CTheDocument &source, const CString &sourceImageId, MergeData &data);
// Copies the colour profile of each image kind: an embedded profile by its bytes, another by its
// identifier. A failure of one kind is ignored and the next kind follows.
void _CopyColorProfiles(CTheDocument &document, CTheDocument &source);

// ---- Copies of group pages, composite pages and item sheets (documentpages.cpp) ----
// A folder, subject or image id that the run did not translate
// is left out of what a copied page names; an empty id (every folder, every subject) stays.
// The stores' failures pass on; what was copied before stays.
// Copies every source group page in GetGroupPages order with CopyGroupPage.
void CopyGroupPagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// Copies a group page whose folder was copied onto that folder's group page (made when it has
// none): the description and version are overwritten, the translated images the page does not
// show yet appended, the name rows replaced by the source's (a subject not copied leaves its
// place with the name only), and the copies record set when it is all 0. `groupPages` takes the
// source page to the target page.
void CopyGroupPage(CTheDocument &document, CTheDocument &source, const CString &sourcePageId, MergeData &data);
// Maps each source composite page to a page of this job with its key, else to one whose content
// (with the items translated) has the same fingerprint as it had before the copy, else to a new
// page made from it without its key; `queueType5` takes the source page to the target page.
void CopyCompositePagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// Adds each source item sheet whose content (with the objects translated; labels kept for the
// subjects kept) has no fingerprint among the sheets this job had before the copy.
void CopySheetsFrom(CTheDocument &document, CTheDocument &source, MergeData &data);

// ---- Customers (documentcustomers.cpp) ----
// Copies every customer of the source (in its GetCustomers order) with CopyCustomer.
void CopyCustomersFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// Copies one source customer and answers its id here. A customer of the same key takes the
// source's non-empty fields after the key (user name to notes; the password as the stores keep
// it); else the record is added as a customer not tied to this job. `type7` takes the source key
// to the target key. The stores' failures pass on; customers copied before stay.
CString CopyCustomer(CTheDocument &document, CTheDocument &source, const CString &customerId, MergeData &data);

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
void CopyFoldersFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// Copies the folder's parents first, so it lands under the copy of its own parent; a parent
// already being copied (a cycle in an older file) counts as the root. An id the source does not
// hold maps to itself in a store of the same kind that has it, else to a new empty top folder.
CString CopyFolder(CTheDocument &document, CTheDocument &source, const CString &folderId, MergeData &data);
// Every source subject in GetItems order.
void CopyItemsFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// The subject with its home folder, memberships and relationships through `folders`; an id text
// counts only when exactly one target subject has it. An id the source does not hold becomes an
// empty subject under the root (or itself, as for folders).
CString CopyItem(CTheDocument &document, CTheDocument &source, const CString &subjectId, MergeData &data);
// Maps every source family set: by key (unless new keys), else by name (without regard to case),
// else a new set.
void CopyFamilySetsFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// The families in no set, then those of each mapped set.
void CopyFamiliesFrom(CTheDocument &document, CTheDocument &source, MergeData &data);
// The family in its mapped set, with its folders, tags and members (each once; none removed). A
// family is found by id, GID or key only: a name would join different households of one surname.
CString CopyFamily(CTheDocument &document, CTheDocument &source, const CString &familyId, MergeData &data);

// ---- Job copy and merge (documentmerge.cpp) ----
// Each raises MergeBeginEvent first and MergeEndEvent last, also when a step throws (the
// exception then passes on and what was copied so far stays).
// Copies the source job into this new, empty job. `newKeys` true gives the copied objects new
// keys; false keeps them and this job takes the source's job key. `scope` (MergeData::Scope) says
// whether images, orders and the offer come along. Every level's detail definitions and tag
// definitions but the image level's, the packages and the colour profiles are copied.
void CopyJobFrom(CTheDocument &document, CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyAspectRatios,
                 UINT32 scope);
// Merges the source job into this open job, matching existing objects, everything in scope but
// the offer unless `copyOffer`. The source's job, folder, subject and family definitions that
// this job lacks are added (the job level's only to map its values).
void MergeJobFrom(CTheDocument &document, CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyOffer,
                  bool copyAspectRatios);
// Copies every topic of the source in the fixed order in which each finds the objects it refers
// to already mapped: pre-order sets, job details, customers, folders, subjects, families, then the
// topics in scope. Each topic runs between its multiple-change events.
void MergeDocument(CTheDocument &document, CTheDocument &source, MergeData &data);
// The source's job detail values merge into this job's by MergeOptions::detailsMode (graphic
// values bring their graphic along), and its job tags (0 leave, 1 replace, 2 only into a job
// without tags, 3 add).
void MergeJobDetails(CTheDocument &document, CTheDocument &source, MergeData &data);

// ---- Merge of pre-orders, orders and print queues (documentmergeorders.cpp) ----
// Fills `preOrderSets` before any object is copied. A merge (matchExisting 1) maps the source's
// default set (the empty key) only with pre-order set mode 3 (to a new set named by the merge
// options' set name) or with the named set in use (this job's first set of that name without
// regard to case, else a new one); every named source set goes to this job's first set of the same
// name, else a new one. A copy into a new job gives every named source set a new set.
void MergePreOrderSets(CTheDocument &document, CTheDocument &source, MergeData &data);
// With pre-orders in scope, copies the pre-orders of one source subject (2), family (4) or folder
// (1) to the object it became: the default set with the merge options' pre-order set mode, then
// every other mapped set with mode 1.
void MergeObjectPreOrders(CTheDocument &document, CTheDocument &source, const CObjectID &object, MergeData &data);
// Copies the object's pre-orders of one source set to its target set (preOrderSets; an unmapped
// set is the default set), each customer's to its copy (type7), noting each new pre-order key in
// orderMap. Mode 1 replaces the target's pre-orders of that set (all customers' together) and takes
// the source's paid state and comment; 2 adds them and the target stays paid or becomes so; 0 and
// 3 copy them only into an object that had none in that set, taking the source's paid state, and
// the source's comment of the default set where the target's is empty. A pending retouch of an
// object with pre-orders in the set is set pending. Nothing for an object that was not copied.
void MergePreOrders(CTheDocument &document, CTheDocument &source, const CObjectID &object, const CString &setKey,
                    int mode, MergeData &data);
// Copies the source's print queues: the first into this job's first queue (made, under the source
// queue's name, when this job has none), each later one into the first queue here of the same name
// (case-sensitive), else a new one. With orders in scope only entries of selection (source) 1 are
// taken; else those that are neither output kind 1 with a DPI nor kind 2 with both sizes -1, and
// have a size of 0 or less. Object ids are translated: objects of types 3 and 5 stay as they are;
// an entry whose object, owner, subject, group page (kind 4) or composite page (kind 5) was not
// copied is dropped, and so is a page object that was not.
void MergeQueues(CTheDocument &document, CTheDocument &source, MergeData &data);
// With orders in scope, imports every source order whose key this job does not have: its customer
// and pre-order set translated (a set that was not mapped becomes the default set), each item's
// pre-order key through orderMap (empty when unknown), new order and item keys when `newKeys` is 1.
// Each background the items' images name comes along once (OrderBackgroundFrom).
void MergeOrders(CTheDocument &document, CTheDocument &source, MergeData &data);
// The background of that key in the source, added here under the same key and code the first time
// (its picture asked for with Abort, Retry and Ignore; Abort raises E_ABORT); `backgrounds` then
// takes the source background's id to the key here, empty when no picture came (not asked again).
void OrderBackgroundFrom(CTheDocument &document, CTheDocument &source, const CString &backgroundKey, MergeData &data);
