#pragma once
// What the image operations of the job file store read and keep of the images import, which lives
// in a higher layer: its "&Follow imported images" switch, which every added image's event carries,
// and its insertion position (the 0-based index where the next imported image goes), which
// deleting images before it lowers. The import registers itself at start-up; without it the
// switch is off and there is no position (-1).
class ImagesImportState {
public:
    virtual ~ImagesImportState() = default;
    virtual bool FollowsImportedImages() = 0;
    virtual int GetInsertPosition() = 0;
    virtual void SetInsertPosition(int position) = 0;
};

// Registers the state (null: none) and answers the one it replaces.
ImagesImportState *RegisterImagesImportState(ImagesImportState *state);
ImagesImportState *GetImagesImportState();
