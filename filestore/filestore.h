#pragma once
// The job file store as the rest of the program sees it. The program starts it once; from then on the
// document makes it for jobs of kind kFileStoreKind and everyone reaches it through CTheDocument and
// the storage interface (document/documentimpl.h). Also here: what the store needs of the layers
// above it (FileStoreHost), the program-wide defaults new job files take, and MakeFileStore for tests
// and benchmarks that want a store without a document's registration.
//
// The host: the workspaces and their selection dialog, the job's design set, the job properties
// sheet, the aspect-ratio dialog, the detail-fields sheet and the orders filter of the orders window.
// The application registers one host at start-up; tests register a fake. Without a host workspaces
// are off, the job has no design set, the dialogs change nothing and the orders filter shows every
// order.
#include "model/details/details.h"
#include "model/images/aspectratios.h"
#include "model/orders/ordersfilter.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <functional>
#include <memory>
#include <optional>

class CDesigns;
class CPacks;
class CTheDocument;
struct IBitmap;
struct ImageAdjustments;
class CTheDocumentImpl;
class QWidget;

// Registers the job file store as the document's store of kind kFileStoreKind with the job-file open
// dialog as its chooser, and its texts. Call once at start-up, after the lower layers' start-ups.
void StartFileStore();

// A new job file store for `owner` (may be null) that holds no file.
std::unique_ptr<CTheDocumentImpl> MakeFileStore(CTheDocument *owner);

// What adding a picture to a job file computes before it writes, made ahead and thrown away so that
// the image component's derived-result cache holds it when the add runs and the add only copies and
// writes: the draft reduction to the job's draft size with the image's adjustments and its stored
// form, and with `withFinal` (an image stored whole, not kept as a reference to its file) the final
// picture within the job's final size with the adjustments and its stored form. Made on the main
// thread, which reads the job's sizes and the ResizeDraftOnly option; the answer may run on any
// thread and raises nothing: failures are the add's to report. Empty when the document's job is not
// held by a job file store.
std::function<void(IBitmap *)> MakeStoredImageWarmer(CTheDocument &document, int kind,
                                                     const ImageAdjustments &adjustments, bool withFinal);

// The parts of a workspace the job file store reads.
struct JobWorkspace {
    CString code;               // as the workspace list holds it
    UINT flags = 7;             // bit 1: program aspect ratios, 2: program detail fields, 4: program templates
    CAspectRatios aspectRatios; // the workspace's own, used when bit 1 is clear
    DetailLevels detailFields;  // the workspace's own, which a new job takes when bit 2 is clear
};

// The sizes the job properties sheet edits, in kilobytes; 0 final size keeps imported pictures whole.
struct JobPropertySizes {
    UINT32 finalSizeKB = 0;
    UINT32 draftSizeKB = 0;
};

class FileStoreHost {
public:
    virtual ~FileStoreHost() = default;

    virtual bool WorkspacesEnabled() = 0;
    // The workspace selection dialog: true with the chosen code on OK.
    virtual bool SelectWorkspace(QWidget *parent, CString &code) = 0;
    // The workspace of `code` (compared without case); none when there is no such workspace.
    virtual std::optional<JobWorkspace> FindWorkspace(const CString &code) = 0;

    // A new design set for a job (null when there is none); the store gives it back to DeleteDesigns.
    virtual CDesigns *CreateDesigns() = 0;
    virtual void DeleteDesigns(CDesigns *designs) = 0;
    // The pack catalogue the design set registers its pack layouts and plates in; null for a host
    // without design sets.
    virtual CPacks *GetDesignsPacks(CDesigns *designs) = 0;
    virtual void SetDesignsSourceFolder(CDesigns *designs, const CString &folder) = 0;
    virtual void SetDesignsSourceJob(CDesigns *designs, const CString &jobWorkspace, const CString &workspace,
                                     const CString &folder) = 0;

    // The aspect-ratio dialog over `ratios`: true when the user changed them.
    virtual bool EditAspectRatios(QWidget *parent, CAspectRatios &ratios) = 0;
    // The job properties sheet: true with the edited sizes when it ends with OK.
    virtual bool EditJobProperties(QWidget *parent, JobPropertySizes &sizes) = 0;
    // The detail-fields sheet over the five field lists and four tag sets: true with the edited
    // definitions when it ends with OK.
    virtual bool EditDetailFields(QWidget *parent, DetailLevels &levels) = 0;
    // Whether the host has the detail-fields sheet; without it the command is grey.
    virtual bool HasDetailFieldsSheet() { return false; }

    // The orders filter the orders window keeps; by default the "OrdersFilter" option's kind with the
    // pre-order set the orders filter bar chose (the job's own set until it chooses one).
    virtual COrdersFilter GetOrdersFilter();
};

// Registers the host (null: none) and answers the one it replaces.
FileStoreHost *RegisterFileStoreHost(FileStoreHost *host);
// The registered host; null when there is none.
FileStoreHost *GetFileStoreHost();

// ---- Program-wide defaults of new job files ----
// The program's default aspect ratios, loaded on first use (a failed load keeps the defaults as
// constructed and is not retried).
CAspectRatios &GetDefaultAspectRatios();
// The default dialog (through the host): when the user changes them, saves them and answers the
// save's result.
bool EditDefaultAspectRatios(QWidget *parent);
// Makes `ratios` the defaults and saves them; answers the save's result.
bool SetDefaultAspectRatios(const CAspectRatios &ratios);
// The program's default detail definitions that new job files start from: the process-wide record
// of GetDefaultDetailLevels (model/details/defaultdetails.h), read from the profile on the first call
// that succeeds.
DetailLevels &GetDefaultDetailFields();
// Runs the detail-fields sheet (through the host) on a copy of the defaults; on OK they become the
// defaults and are saved to the profile.
void EditDefaultDetailFields(QWidget *parent);
