/*
 * Edits one graphic, raster or vector, around state whose meaning m_kind selects. The constructor
 * fills that state from the caller's value, the button handlers and a click on the preview alter
 * it, and GetGraphicValue turns it back into a value. Picking a colour drops the mask, and
 * choosing a mask drops the colour. Drawing and colour picking both place the picture with
 * GetPictureRect, so a click maps onto what is shown. m_previewDib caches the scaled pixels for
 * picking and has to be freed when the picture is replaced.
 */
#include "images/graphicdlg.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/files/editimage.h"
#include "foundation/graphics/fitsize.h"
#include "foundation/graphics/memdc.h"
#include "foundation/text/pathtexts.h"
#include "images/filegraphicopendlg.h"
#include "images/graphicssettings.h"
#include "images/imagemaskdlg.h"
#include "imaging/include/hvz/bitmapadjust.h"
#include "platform/com/globalmemory.h"
#include "platform/ui/messagebox.h"
#include "render/devices/renderdevice.h"

#include <cstring>

namespace {

constexpr COLORREF kPreviewBackground = 0xCCCCCC;
constexpr COLORREF kHatchColour = 0xC0C0C0;
constexpr COLORREF kPictureFill = 0xFFFFFF;
// The margin on each side of the preview is one twentieth of its width or height.
constexpr int kMarginDivisor = 20;
// RGB() yields 0 to 0xFFFFFF, so -1 can't be mistaken for a picked colour; black, which is 0,
// stays a valid key colour.
constexpr LONG kNoColour = -1;
constexpr LONG kPixelBits = 24;
constexpr int kPixelBytes = 3;
constexpr int kRowAlignment = 4;
constexpr SIZE_T kPaletteEntryBytes = 4;
// IBitmapAdjust::GetTransparencyKind: a key colour, a mask.
constexpr LONG kTransparencyColour = 2;
constexpr LONG kTransparencyMask = 3;
// The key under which the picture goes to the external editor.
const char16_t kEditKey[] = u"graphic";

// The colours of a palette picture's table when the header gives no count.
DWORD paletteEntries(const BITMAPINFOHEADER &header)
{
    // A non-zero count wins over the bit depth, because a palette may be shorter than its depth
    // allows. An 8-bit header with a count of 0 means the full 256 entries, or 1024 bytes of
    // table.
    if (header.biClrUsed != 0)
        return header.biClrUsed;
    switch (header.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

} // namespace

const ui::DialogTemplate &CGraphicDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    constexpr int kButtonX = 206, kButtonW = 62, kButtonH = 14;
    // Static, because the constructor hands the base class a pointer to it; it is built once and
    // outlives each dialog.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Graphic value"),
        276,
        196,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_SELECT_FILE, K::PushButton, CString("&Select file ..."), 7, 7, 62, kButtonH, tab},
            {IDC_NAME, K::Static, CString(), 74, 10, 126, 8, SS_LEFTNOWORDWRAP | SS_NOPREFIX},
            {IDC_PREVIEW, K::Custom, CString(), 7, 26, 192, 144, WS_BORDER, CString("hvzOwnerCtl")},
            {IDC_PICK_NOTE, K::Static, CString("Click on the bitmap to pick color for transparency mask"), 7, 174, 192,
             16, SS_LEFT},
            {IDOK, K::DefPushButton, CString("OK"), kButtonX, 7, kButtonW, kButtonH, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), kButtonX, 24, kButtonW, kButtonH, tab},
            {IDC_MASK_FILE, K::PushButton, CString("Mask &file ..."), kButtonX, 56, kButtonW, kButtonH, tab},
            {IDC_NO_MASK, K::PushButton, CString("&No mask"), kButtonX, 73, kButtonW, kButtonH, tab},
            {IDC_EDIT, K::PushButton, CString("E&dit"), kButtonX, 104, kButtonW, kButtonH, tab},
            {IDC_EMPTY, K::PushButton, CString("&Empty"), kButtonX, 121, kButtonW, kButtonH, tab},
        }};
    return tpl;
}

CGraphicDlg::CGraphicDlg(const CGraphicFile &graphic, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_preview(new COwnerCtl(this))
{
    const CGraphicValue &value = graphic.value;
    if (value.GetKind() == CGraphicValue::Raster)
        setRaster(value.GetPicture(), value.GetTransparencyColour(), value.GetMask(), true);
    else if (value.GetKind() == CGraphicValue::Vector)
        setVector(value.GetVector(), true);
    m_path = graphic.path;
    m_name = graphic.name;
    m_changed = false;
    OnBnClicked(IDC_SELECT_FILE, [this] { selectFile(); });
    OnBnClicked(IDC_MASK_FILE, [this] { maskFile(); });
    OnBnClicked(IDC_NO_MASK, [this] { noMask(); });
    OnBnClicked(IDC_EDIT, [this] { edit(); });
    OnBnClicked(IDC_EMPTY, [this] { empty(); });
}

CGraphicDlg::~CGraphicDlg()
{
    // The DIB is a plain global handle, which nothing releases on its own, unlike the ComPtr
    // members.
    freePreviewDib();
}

// With copy set, the picture is duplicated so that later mask changes act on the dialog's own
// bitmap; without it, the passed object itself is kept. The flag covers the picture only: the mask
// is held as passed. A null picture or a failed copy leaves the kind at KindEmpty.
void CGraphicDlg::setRaster(IBitmap *picture, LONG colour, IBitmap *mask, bool copy)
{
    // The cached pixels belong to the previous picture, and a later pick would read its colours
    // from them.
    freePreviewDib();
    m_kind = KindEmpty;
    m_transparencyColour = kNoColour;
    if (!picture)
        return;
    ComPtr<IBitmap> own(picture);
    if (copy) {
        own = CreateBitmapObject();
        if (!own || FAILED(own->CopyFrom(picture)))
            return;
    }
    m_picture = own;
    m_transparencyColour = colour;
    m_mask = ComPtr<IBitmap>(mask);
    // Set last, once m_picture is valid, since drawing and picking use the picture without a null
    // check when the kind is raster.
    m_kind = KindRaster;
}

void CGraphicDlg::setVector(IGraphic *vector, bool copy)
{
    m_kind = KindEmpty;
    if (!vector)
        return;
    ComPtr<IGraphic> own(vector);
    if (copy) {
        own = CreateImagingObject<IGraphic>(CLSID_Graphic);
        if (FAILED(own->CopyFrom(vector)))
            return;
    }
    m_vector = own;
    m_kind = KindVector;
}

bool CGraphicDlg::OnInitDialog()
{
    m_preview->SubclassOwnerCtl(IDC_PREVIEW, this);
    ui::Dialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_name);
    updateControls();
    return true;
}

void CGraphicDlg::updateControls()
{
    const bool raster = m_kind == KindRaster;
    GetDlgItem(IDC_EMPTY)->setEnabled(m_kind != KindEmpty);
    // Editing works on two sources: a raster picture without a name, which is handed over itself,
    // or a named graphic whose file path is known.
    GetDlgItem(IDC_EDIT)->setEnabled((raster && m_name.IsEmpty()) || (!m_name.IsEmpty() && !m_path.IsEmpty()));
    GetDlgItem(IDC_PICK_NOTE)->setEnabled(raster);
    GetDlgItem(IDC_MASK_FILE)->setEnabled(raster);
    GetDlgItem(IDC_NO_MASK)->setEnabled(raster && (m_transparencyColour != kNoColour || m_mask));
    GetDlgItem(IDOK)->setEnabled(m_changed);
}

void CGraphicDlg::changed()
{
    m_changed = true;
    m_preview->RedrawCtl();
    updateControls();
}

// Answers an empty rectangle when there is no graphic or its size isn't positive, and callers test
// for that. Otherwise the picture is fitted into the client area less its margins: a client of 200
// by 150 gives margins of 10 and 7, so a box of 180 by 136.
CRect CGraphicDlg::GetPictureRect(const CRect &client) const
{
    LONG width = 0, height = 0;
    if (m_kind == KindRaster) {
        m_picture->GetWidth(&width);
        m_picture->GetHeight(&height);
    } else if (m_kind == KindVector) {
        m_vector->GetWidth(&width);
        m_vector->GetHeight(&height);
    }
    if (width <= 0 || height <= 0)
        return CRect();
    const int dx = client.Width() / kMarginDivisor;
    const int dy = client.Height() / kMarginDivisor;
    const QRect box(client.left + dx, client.top + dy, client.Width() - 2 * dx, client.Height() - 2 * dy);
    const QRect fitted = FitSizeInside(box, int(width), int(height));
    // QRect::right() and bottom() name the last pixel inside, while a CRect ends one past it,
    // hence the added 1.
    return CRect(fitted.left(), fitted.top(), fitted.right() + 1, fitted.bottom() + 1);
}

void CGraphicDlg::OwnerDraw(ownerctl::Core *, CDC *dc, const CRect &client, const CRect &)
{
    CMemDC memory(dc, client);
    memory.FillSolidRect(client, kPreviewBackground);
    const CRect rect = m_kind == KindEmpty ? CRect() : GetPictureRect(client);
    if (!rect.IsRectEmpty()) {
        // The white fill and the hatch go down before the picture, so that they can show where it
        // is transparent.
        memory.FillSolidRect(rect, kPictureFill);
        CBrush hatch;
        hatch.CreateHatchBrush(HS_DIAGCROSS, kHatchColour);
        memory.FillRect(rect, &hatch);
        DisplayDevice device(memory.GetSafeHdc());
        if (m_kind == KindRaster) {
            LONG width = 0, height = 0;
            m_picture->GetWidth(&width);
            m_picture->GetHeight(&height);
            const CRect whole(0, 0, width, height);
            sRgbSourceSpace source;
            device.DrawImage(source, m_picture.get(), &rect, &whole, SRCCOPY);
        } else {
            RECT target;
            target.left = rect.left;
            target.top = rect.top;
            target.right = rect.right;
            target.bottom = rect.bottom;
            device.DrawGraphic(m_vector.get(), &target);
        }
    }
    memory.Flush();
}

void CGraphicDlg::freePreviewDib()
{
    if (m_previewDib)
        GlobalFree(m_previewDib);
    m_previewDib = nullptr;
}

// Scales a copy, so m_picture keeps its full size. On success m_previewDib owns the block; the
// caller must make sure that it held none before, or the old handle would be lost.
bool CGraphicDlg::makePreviewDib(const CSize &size)
{
    ComPtr<IBitmap> scaled = CreateBitmapObject();
    HGLOBAL block = nullptr;
    if (!scaled || FAILED(scaled->CopyFrom(m_picture.get())) || FAILED(scaled->Resize(size.cx, size.cy, kPixelBits)) ||
        FAILED(scaled->GetDIB(&block)) || !block)
        return false;
    m_previewDib = block;
    return true;
}

// Reads the colour from the scaled DIB rather than the screen, where the hatch may cover
// transparent parts. The DIB is made on the first click and reused until the picture is replaced.
void CGraphicDlg::OwnerLButtonDown(ownerctl::Core *, UINT, CPoint point)
{
    if (m_kind != KindRaster)
        return;
    const CRect rect = GetPictureRect(m_preview->GetClientRect());
    if (rect.IsRectEmpty() || (!m_previewDib && !makePreviewDib(CSize(rect.Width(), rect.Height()))))
        return;
    // A click in the margin picks nothing; this also keeps the row and column offsets below from
    // going negative.
    if (!rect.toQRect().contains(point.x, point.y))
        return;
    m_mask.reset();

    const auto *bytes = static_cast<const BYTE *>(GlobalLock(m_previewDib));
    BITMAPINFOHEADER header;
    // The header is copied out so that its fields can be read without relying on the alignment of
    // the block.
    std::memcpy(&header, bytes, sizeof(header));
    const WORD bits = header.biBitCount == 1 || header.biBitCount == 4 || header.biBitCount == 8 ? header.biBitCount
                                                                                                 : WORD(kPixelBits);
    // Rows of a DIB are padded to a multiple of 4 bytes: 101 pixels of 24 bits take 303 bytes,
    // which rounds up to 304.
    const LONG stride = (header.biWidth * bits / 8 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const SIZE_T pixels = header.biSize + paletteEntries(header) * kPaletteEntryBytes;
    // The rows are stored bottom-up, so the top line of the picture is the last in memory: with a
    // height of 80, a click on the top line reads row 79.
    const LONG row = header.biHeight - 1 - (point.y - rect.top);
    const BYTE *pixel = bytes + pixels + SIZE_T(row) * SIZE_T(stride) + SIZE_T(point.x - rect.left) * kPixelBytes;
    // A 24-bit DIB stores blue, green, red, so the bytes are passed to RGB in reverse.
    m_transparencyColour = LONG(RGB(pixel[2], pixel[1], pixel[0]));
    GlobalUnlock(m_previewDib);

    ui::WaitCursor wait;
    ComCheck(m_picture->SetMaskColor(m_transparencyColour));
    changed();
}

void CGraphicDlg::selectFile()
{
    GraphicsSettings &settings = GetGraphicsSettings();
    CFileGraphicOpenDlg dialog(CString("Open Graphic"), settings.Path, this);
    if (dialog.DoModal() != IDOK)
        return;
    update();
    ui::WaitCursor wait;
    const CString path = dialog.GetPathName();
    settings.Path = GetDirectory(path);

    ComPtr<IBitmap> picture = CreateBitmapObject();
    picture->Initialize(0);
    picture->PrepareLoad(1, 0);
    // The raster loader is tried first; a file it doesn't accept is then offered to the vector
    // loader.
    if (picture->LoadFile(path.GetString(), kPixelBits) == S_OK) {
        LONG colour = kNoColour;
        ComPtr<IBitmap> mask;
        ComPtr<IBitmapAdjust> adjust;
        if (SUCCEEDED(picture.query(adjust))) {
            LONG kind = 0;
            adjust->GetTransparencyKind(&kind);
            if (kind == kTransparencyColour)
                adjust->GetTransparencyColour(&colour);
            else if (kind == kTransparencyMask)
                adjust->GetTransparencyMask(mask.put());
        }
        if (colour == kNoColour && !mask)
            picture->ClearMask();
        // No copy is needed, as this picture was just created here and belongs to no caller.
        setRaster(picture.get(), colour, mask.get(), false);
        // For a reference, m_path holds the full path in either case and KeepPath affects only the
        // name. Otherwise both are emptied, which makes edit() hand over the picture instead of a
        // file.
        if (settings.Reference) {
            m_path = path;
            m_name = settings.KeepPath ? path : GetFileName(path);
        } else {
            m_path.Empty();
            m_name.Empty();
        }
        m_changed = true;
    } else {
        ComPtr<IGraphic> vector = CreateImagingObject<IGraphic>(CLSID_Graphic);
        if (vector->LoadFile(path.GetString()) == S_OK) {
            setVector(vector.get(), false);
            // A vector graphic always lives inside the job.
            m_path.Empty();
            m_name.Empty();
            m_changed = true;
        }
    }
    // Reached after a failed load too, which is why m_changed is set only in the branches that
    // succeeded and changed() isn't called here.
    SetDlgItemText(IDC_NAME, m_name);
    m_preview->RedrawCtl();
    updateControls();
}

void CGraphicDlg::maskFile()
{
    CImageMaskDlg dialog(m_mask.get(), this);
    if (dialog.DoModal() != IDOK)
        return;
    m_transparencyColour = kNoColour;
    m_mask = ComPtr<IBitmap>(dialog.GetMask());
    {
        ui::WaitCursor wait;
        ComCheck(m_picture->SetMask(m_mask.get()));
    }
    changed();
}

void CGraphicDlg::noMask()
{
    m_transparencyColour = kNoColour;
    m_mask.reset();
    ComCheck(m_picture->ClearMask());
    changed();
}

void CGraphicDlg::edit()
{
    CEditImage editor;
    if (!m_path.IsEmpty())
        editor.AddFile(kEditKey, m_path);
    else
        editor.AddImage(kEditKey, m_picture.get());
    // Ending without success leaves the picture, its cached DIB and m_changed as they were.
    if (!editor.DoIt(this))
        return;
    ComPtr<IBitmap> edited = editor.Reload(kEditKey);
    if (!edited)
        return;
    m_picture = edited;
    // The next colour pick has to scale the edited picture afresh.
    freePreviewDib();
    changed();
}

void CGraphicDlg::empty()
{
    // The pictures stay held; m_kind alone makes drawing and GetGraphicValue treat the graphic as
    // empty.
    m_kind = KindEmpty;
    m_path.Empty();
    SetDlgItemText(IDC_NAME, CString());
    changed();
}

void CGraphicDlg::OnOK()
{
    // The picture leaves without a mask of its own; GetGraphicValue passes the transparency beside
    // it, from m_transparencyColour or m_mask.
    if (m_kind == KindRaster)
        m_picture->ClearMask();
    EndDialog(IDOK);
}

void CGraphicDlg::GetGraphicValue(CGraphicValue &value) const
{
    const CGraphicValue::Key none{};
    if (m_kind == KindRaster)
        value = m_transparencyColour != kNoColour ? CGraphicValue(m_picture.get(), none, m_transparencyColour)
                                                  : CGraphicValue(m_picture.get(), none, kNoColour, m_mask.get());
    else if (m_kind == KindVector)
        value = CGraphicValue(m_vector.get(), none);
    else
        value = CGraphicValue();
}
