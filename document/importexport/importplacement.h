#pragma once
// Where imported pictures go among the job's group images, and whether the windows follow them: the
// process-wide placement values that the images import panel sets and the document reads each time
// it adds an imported picture. They live while the program runs and are never saved.
struct ImportPlacement {
    // ImportIncomingMode values.
    enum Mode { ToEnd = 0, Insert = 1, Replace = 2 };

    int ImportIncomingMode = ToEnd;
    // Incoming pictures are placed in reverse order.
    bool ImportReverseOrder = false;
    // The 0-based index at which the next picture is inserted or replaced; -1 none.
    int ImportInsertIndex = 0;
    // The windows follow each newly imported image (the job stores mark its added event).
    bool ImportFollowImages = false;
};

// The one record of the process.
ImportPlacement &GetImportPlacement();
