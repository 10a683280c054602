#pragma once
// The options of importing a job file, process-wide: set by the check boxes of the import choice
// dialogs and by the offer setup, read by the import and new-job-from-file commands. They start
// false or empty and are kept only while the program runs (never in the profile).
#include "platform/text/cstring.h"

struct ImportOptions {
    bool importOffer = false;        // copy the job file's offer
    bool importAspectRatios = false; // copy the job file's aspect-ratio guides
    bool matchImageKeys = false;     // match source images to existing ones by key
    // Keys of the season, workspace and account under which an imported offer is created; empty
    // when none was chosen.
    CString offerSeason;
    CString offerWorkspace;
    CString offerAccount;
};

// The one set of the process.
ImportOptions &GetImportOptions();
