#pragma once
// A sheet page showing a list of job images: ordered by image number (an image whose number came
// before is left out), spread over the blocks of as many sheets (parts) as needed, one part shown at
// a time. Each page mode composes its picture once per selected part: mode 0 with empty cells that
// the preparation steps fill with draft pictures, mode 1 with the final pictures, mode 2 with holes
// bound to the page's image access. Its fields: "sheet", the common folder of the part's images
// ("folder", "folders", the folder picture) and the job's ("file"). Main thread only.
#include "packs/sheets/sheetpage.h"
#include "document/storagetypes.h"
#include "imaging/include/hvz/holes.h"

#include <map>
#include <memory>
#include <vector>

class CSheetPageImages : public CSheetPage {
public:
    using ImageList = std::shared_ptr<const IdList>;

    CSheetPageImages(CTheDocument *document, const CString &sheetName, ImageList images, const CSheetDesigns &designs);
    ~CSheetPageImages() override;

    // The first and last image of the part: "%d" or "%d - %d" of their numbers or tags; empty while
    // no part is selected.
    CString GetDescription() override;
    CString GetObjectNumber() override;
    CString GetObjectTag() override;
    // The parts; -1 while none is selected.
    INT32 GetVariantCount() override { return INT32(m_parts.size()); }
    INT32 GetVariantIndex() override { return m_currentPart; }
    // Another index (a part, or -1 for none; anything else selects none) makes every mode place its
    // cells again on the next picture request.
    void SelectVariant(INT32 index) override;
    // Modes 0 to 2; another raises CMyException E_UNEXPECTED. A sheet without a layout picture
    // raises E_FAIL in every mode.
    ComPtr<IImage> GetComposition(INT32 mode) override;
    bool NeedsPreparation() override { return true; }
    // Builds the mode 0 picture; its errors are swallowed.
    void StartPreparation() override;
    // True while some cell of the selected part has no draft picture yet.
    bool HasPendingFill() override;
    // Whether the mode 0 picture builds.
    bool IsPrepared() override;
    // The first step only starts; each further step gives one cell its draft picture.
    bool FillStep(INT32 *progress) override;
    // Every step that is left.
    void FinishPreparation() override;
    // Mode 0 with a block number (1 to the number of blocks) draws that block alone; any other
    // request draws the whole page.
    void DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record, const hvzImage::THvzFrame *frame,
                        const hvzImage::THvzRegion *region, INT32 flags, INT32 blockNumber) override;
    bool RefreshSheets() override;
    void InvalidateSheets() override { m_stale = true; }
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    // Every listed image and the images the page's info sources noted (of ids that rank equal, the
    // listed one), worked out on each request.
    ImageKeySet GetInfoSourceImages() override;

    // Spreads the ordered images over the blocks; with `raise`, a sheet without blocks raises
    // CMyException E_FAIL and other errors pass on, else the answer is false.
    bool Distribute(bool raise);
    const std::vector<IdList> &GetParts() const { return m_parts; }
    const IdList &GetOrderedImages() const { return m_ordered; }
    // Pixel budgets of the draft and final cell pictures; -1 without blocks.
    LONG GetDraftBudget() const { return m_draftBudget; }
    LONG GetFinalBudget() const { return m_finalBudget; }
    // The selected part's ids without repeated neighbours: the multiple-object source's list.
    IdList GetPartImagesForFields() const;

    class CPageObjectInfoSource;
    class CMultipleObjectInfoSource;

private:
    struct Cell {
        ComPtr<IImage> hole;
        ComPtr<IHoleItem> holeItem; // the same hole, as the preparation steps fill it
        ComPtr<IImage> item;
    };
    struct ModeRecord {
        INT32 mode = 0;
        bool load = false;
        int state = 0; // 0 nothing built, 2 picture built, 3 cells placed
        bool failed = false;
        ComPtr<IImage> picture;
        std::map<IdKey, Cell, IdLess> cells;
        std::vector<Cell *> placed; // the selected part's cells by block, while state is 3
    };

    void orderImages();
    // Every mode places its cells again on its next picture request; the field state is reloaded.
    void forgetPlacedCells();
    ComPtr<IImage> composition(ModeRecord &record);
    ComPtr<IImage> buildPagePicture(ModeRecord &record);
    void addBlockHoles(IImage &picture);
    Cell &cellOf(ModeRecord &record, const CString &imageId);
    void fillCellItem(ModeRecord &record, const CString &imageId, IImage &item, IImage *hole);
    Cell &placeCell(ModeRecord &record, size_t block, const CString &imageId);
    // The screen cell of a preparation step of the part: its placed cell, else the one kept for its image.
    const Cell &stepCell(const IdList &part, INT32 step);
    // The mode 0 picture, or false when it does not build.
    bool screenBuilds();
    void loadFieldState();
    // The field in the folder and its parents: true at the first value that is set.
    bool folderChainValue(const CString &folderId, const CString &field, UINT32 flags, VARIANT *value, int kind);
    bool folderPictureValue(UINT32 flags, VARIANT *value);
    const IdList *currentPart() const;

    CString m_sheetName;
    ImageList m_images;
    IdList m_ordered;
    std::vector<IdList> m_parts;
    INT32 m_currentPart = -1;
    INT32 m_step = -1;
    LONG m_draftBudget = -1;
    LONG m_finalBudget = -1;
    bool m_distributed = false;
    bool m_stale = true;
    ModeRecord m_modes[3];
    // The common folder of the selected part's images, with its details and the job's.
    bool m_fieldsLoaded = false;
    CString m_commonFolder;
};
