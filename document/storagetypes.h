#pragma once
// The small value types of the storage interface's operations: id lists and sets, the records an
// operation hands back when it has several results, and the few callback interfaces a store is
// given. Records that have an owner elsewhere (images, details, subjects, orders, packs) keep their
// owner's name and header.
#include "imaging/include/hvz/bitmap.h"
#include "model/joblist.h"
#include "model/objectid.h"
#include "model/images/chromakey.h"
#include "model/orders/order.h"
#include "model/orders/preorderitems.h"
#include "model/orders/retouchrequest.h"
#include "model/subjects/itemsset.h"
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

#include <QByteArray>
#include <QList>

#include <map>
#include <set>
#include <utility>

using IBitmapPtr = ComPtr<IBitmap>;

// The kinds of store a document can hold (CTheDocument::RegisterStoreKind).
constexpr int kSqlStoreKind = 1;  // a job in the shared SQL database
constexpr int kFileStoreKind = 2; // a job file (".gqv")

// The flags of OpenJob and ReopenJob, combined with |.
constexpr UINT32 kOpenByApplication = 1;   // the start-up and recent-file opens; no store acts on it
constexpr UINT32 kOpenReadOnly = 2;        // open for reading only
constexpr UINT32 kOpenSkipColourCheck = 4; // do not check the job's colour-space settings
constexpr UINT32 kOpenLoadDesigns = 8;     // load the job's design templates into its designs list

// Ids in the order a store gives them; copies share until one changes.
using IdList = QList<CString>;
// Tags, each once, in ordinal order.
using TagSet = std::set<CString>;

// The order of pose names: names that are decimal numbers first, by value; then all others without
// regard to case.
struct PoseLess {
    bool operator()(const CString &a, const CString &b) const;
};
using PoseSet = std::set<CString, PoseLess>;

// View-set name -> view-set id, names without regard to case.
using ImageViewSets = std::map<CString, CString, NoCaseLess>;

// Named values given to a new job, names without regard to case.
using JobParameters = std::map<CString, Variant, NoCaseLess>;

// What a new image is made from: a picture (may be null), the files it came from, and the id and
// key it should get (empty: the store chooses).
struct ImageSource {
    ImageSource() = default;
    ImageSource(IBitmap *picture) : picture(picture) {}

    IBitmapPtr picture;
    CString imageFile;
    CString maskFile;
    CString id;
    CString key;
};

struct ImageFileNames {
    CString image;
    CString mask;
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Answers the chroma-key settings of an image whose own key is off. The store does not own it.
class ChromaKeyProvider {
public:
    virtual ~ChromaKeyProvider() = default;
    virtual ChromaKeyParameters GetChromaKey(const CString &imageId) = 0;
};

// How many images an object has matched, whether one of them is primary and whether one of them has
// no picture.
struct ImageSummary {
    INT32 count = 0;
    bool primaryFound = false;
    bool missingImage = false;
};

struct ItemSelection {
    CIdSet selected;
    CIdSet withoutImage;
};

struct OrderItemWithKey {
    COrderItem item;
    CString orderKey;
};

// Pre-order id -> its items.
using CPreOrders = std::map<CString, QList<PreOrderItem>>;
// (set key, customer key) -> the pre-orders held there.
using PreOrderOwners = std::map<std::pair<CString, CString>, CPreOrders>;

// Signature -> the object an order item of that signature was identified as.
using IdentifiedLookups = std::map<CString, CObjectID>;
// A template key or a version -> the copies ordered.
using OrderItemCounts = std::map<CString, int>;
// Option value -> version -> copies ordered.
using OrderItemComponents = std::map<CString, OrderItemCounts>;

// Background key -> background id.
using BackgroundIdsByKey = std::map<CString, CString>;

// (job id, request) pairs.
using RetouchList = QList<std::pair<CString, CRetouchRequest>>;

// A page's description and sub type.
using DescriptionPair = std::pair<CString, CString>;

struct CompositeMembers {
    CIdSet all;
    CIdSet withoutImage;
    CIdSet overridden;
};

// A composite page's tweaks are kept per page and version; an empty version key is the page's own.
struct CompositeTweakKey {
    CompositeTweakKey() = default;
    CompositeTweakKey(const CString &pageId) : pageId(pageId) {}
    CompositeTweakKey(const CString &pageId, const CString &versionKey) : pageId(pageId), versionKey(versionKey) {}

    CString pageId;
    CString versionKey;
};

// The objects of a queue page: their type code and ids.
struct PageObjects {
    INT32 objectType = 0;
    IdList ids;
};

struct ItemSheetNames {
    CString description;
    CString imagePose;
    CString imageView;
};

// The two height marks a job shows beside its subjects: a code letter and a height text each.
struct HeightIndicators {
    char16_t code1 = 0;
    CString height1;
    char16_t code2 = 0;
    CString height2;
};

// Where a colour profile's bytes go to, and come from, in pieces.
class ColorProfileStreamOut {
public:
    virtual ~ColorProfileStreamOut() = default;
    // False stops the transfer.
    virtual bool Write(const QByteArray &piece) = 0;
};
class ColorProfileStreamIn {
public:
    virtual ~ColorProfileStreamIn() = default;
    // The next piece of at most maxBytes; empty at the end.
    virtual QByteArray Read(int maxBytes) = 0;
};
