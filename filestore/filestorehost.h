#pragma once
// What the job file store needs of the layers above it: the workspaces and their selection dialog,
// the job's design set, the job properties sheet, the aspect-ratio dialog, the detail-fields sheet and
// the orders filter of the orders window. The application registers one host at start-up; tests register
// a fake. Without a host workspaces are off, the job has no design set, the dialogs change nothing
// and the orders filter shows every order.
#include "model/details/details.h"
#include "model/images/aspectratios.h"
#include "model/orders/ordersfilter.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <optional>

class CDesigns;
class QWidget;

// The parts of a workspace the job file store reads.
struct JobWorkspace {
    CString code;    // as the workspace list holds it
    UINT flags = 7;  // bit 1: program aspect ratios, 2: program detail fields, 4: program templates
    CAspectRatios aspectRatios; // the workspace's own, used when bit 1 is clear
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
    // job's own pre-order set, for a host without an orders window.
    virtual COrdersFilter GetOrdersFilter();
};

// Registers the host (null: none) and answers the one it replaces.
FileStoreHost *RegisterFileStoreHost(FileStoreHost *host);
// The registered host; null when there is none.
FileStoreHost *GetFileStoreHost();
