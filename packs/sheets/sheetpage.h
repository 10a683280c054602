#pragma once
// The page of an item sheet: its size, its blocks (one per cell: the grid items of a sheet layout
// template, or the regular grid of the form) and the pictures it is built from (the sheet layout,
// or a blank page of the sheet's size, and the item design, halved for a duplex sheet). Subclasses
// decide which images go into the blocks. Pictures are made on first request and kept for the
// page's life. Main thread only.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/records.h"
#include "model/packs/sheetdesigns.h"
#include "render/pages/page.h"

#include <array>
#include <vector>

class CSheetPage : public CPage {
public:
    CSheetPage(CTheDocument *document, const CSheetDesigns &designs);
    ~CSheetPage() override;

    // DuplicateCount when the copies are whole pages (DuplicatePlace 1), else 1.
    INT32 GetRepeatCount() override;
    // The sheet size in inches at single precision (millimetres rounded before and after the
    // division); other units 0 x 0.
    hvzImage::THvzSize GetPageSize() override;
    // The layout template's cut marks; the defaults for a form or a layout the job lacks.
    CCutMarks GetCutMarks() override;

    // Redistributes the images when marked stale; whether they are distributed.
    virtual bool RefreshSheets() = 0;
    // Marks the distribution stale; nothing here.
    virtual void InvalidateSheets() {}
    // Whether the page shows the back face of a duplex item design.
    virtual bool IsBackSide() { return false; }

    const CSheetDesign &GetDesign() const { return m_designs.Design; }
    const CSheetDesigns &GetSheetDesigns() const { return m_designs; }
    // Block frames in FormUnits, rotation 0, in block order.
    const std::vector<hvzImage::THvzFrame> &GetBlocks() const { return m_blocks; }
    size_t GetBlockCount() const { return m_blocks.size(); }
    // "block%d" of the 0-based index.
    static CString GetBlockName(size_t index);

    // The layout picture's size; a blank form's FormWidth x FormHeight when explicit; else computed
    // from the item design. Units 3 and 0 x 0 when the template it needs is missing.
    PageSize GetSheetSize();
    // The layout template's main picture, or one blank page of the sheet size for a form; null when
    // the layout template is missing.
    ComPtr<IImage> GetLayoutPicture(bool load);
    // The item design in the cell's orientation, of the back face when the page shows it; null when
    // the job lacks the item design.
    ComPtr<IImage> GetItemPicture(bool load, bool landscape);
    // One image as a holder item: its draft (size code 4) or prepared (2) picture, reduced to
    // `budget` pixels unless the budget is -1, with its mask, background, placement, colour type
    // and an identity of its own. Null when the image has no picture.
    ComPtr<IImage> MakeCellPicture(const CString &imageId, bool draft, LONG budget);
    // MakeCellPicture in two halves: the picture alone (null when the image has none), then the
    // holder of that picture.
    ComPtr<IBitmap> MakeCellBitmap(const CString &imageId, bool draft, LONG budget);
    ComPtr<IImage> MakeCellHolder(const CString &imageId, bool draft, LONG budget, IBitmap *picture);
    // Adds the output mark over a holder of the picture: a centred text in a band across the lower
    // part of the holder's frame, turned with it.
    static void DrawOverlayMark(IImageItems *items, IImage *holder);

private:
    // face 1 is the back of a duplex design (and the whole design otherwise).
    ComPtr<IImage> itemPicture(int face, bool load, bool landscape);
    // The item design's width and height in FormUnits, the longer side across for landscape cells.
    bool cellSize(double &width, double &height);
    void buildBlocks();
    void addLayoutBlocks(IImage &layout);
    void addFormBlocks();
    // Adds across x down blocks of the size from the first centre, stepping by the steps.
    void addGrid(int across, int down, double firstX, double firstY, double stepX, double stepY, double width,
                 double height);

    CSheetDesigns m_designs;
    std::array<ComPtr<IImage>, 2> m_layoutPictures;
    // By face, load flag and landscape cell.
    std::array<ComPtr<IImage>, 8> m_itemPictures;
    std::vector<hvzImage::THvzFrame> m_blocks;
};
