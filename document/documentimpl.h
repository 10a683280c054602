#pragma once
// The storage interface of a job: the abstract class that the job file store and the SQL job store
// derive from. Its operations are declared from document/storageoperations.def, which lists each with
// its contract. Most are pure; the base holds the bodies both stores share (the freeze counter with
// its events, the info fields, object-id checks, the default graphic loading with its two caches, and
// the few operations whose answers are the same in both stores).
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
    // The storage operations are declared at the end of the class.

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

protected:
    // The freeze counter: 0 when not frozen. Freeze and Unfreeze keep it.
    INT32 m_freezeCount = 0;
    ChromaKeyProvider *m_chromaKeyProvider = nullptr;

private:
    CGraphicsCache &graphicsCache(bool full);

    CTheDocument *m_owner;
    // Graphics loaded by file name, one cache per picture form (draft, full); made on first use.
    std::unique_ptr<CGraphicsCache> m_graphicsCaches[2];

public:
    // The storage operations, topic by topic: document/storageoperations.def lists each with its
    // contract. (Last in the class, where the directives leave the formatting of no member behind.)
#define STORAGE_OP(result, name, params, args) virtual result name params = 0;
#define STORAGE_OP_SHARED(result, name, params, args) virtual result name params;
#include "document/storageoperations.def"
};
