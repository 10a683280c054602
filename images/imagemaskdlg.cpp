/*
 * Prepares a grey mask picture in a modal dialog and shows it in an owner-drawn preview. The steps
 * work on one picture, m_mask, where null means no mask. Load and Make build a new picture and put
 * it in place only once it is complete, while Invert, the turns and the flips change the held
 * picture directly. Steps that may create or drop the mask end in changed(), which repaints and
 * sets the buttons again; turns and flips only repaint.
 */
#include "images/imagemaskdlg.h"

#include "controls/options/options.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/errorreport.h"
#include "foundation/graphics/fitsize.h"
#include "foundation/text/localetext.h"
#include "foundation/graphics/memdc.h"
#include "foundation/text/pathtexts.h"
#include "images/imagesstrings.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/filedialog.h"
#include "render/devices/renderdevice.h"

namespace {

constexpr int kDefaultPercent = 50;
constexpr int kPercentMax = 100;
constexpr int kWhiteLevel = 255;
constexpr int kPixelBits = 24;
constexpr COLORREF kPreviewBackground = 0xC0C0C0;
// The preview keeps a twentieth of its size free on each side.
constexpr int kMarginDivisor = 20;
// A quarter turn counter-clockwise, and three (one clockwise).
constexpr double kQuarterCcw = 0.25;
constexpr double kQuarterCw = 0.75;
constexpr UINT kLoadFlags =
    OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT | OFN_EXPLORER;

// A null result becomes an E_OUTOFMEMORY failure here, so callers can use the picture without
// testing it.
ComPtr<IBitmap> newPicture()
{
    ComPtr<IBitmap> picture = CreateBitmapObject();
    if (!picture)
        ComCheck(E_OUTOFMEMORY);
    return picture;
}

} // namespace

const ui::DialogTemplate &CImageMaskDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    constexpr int kButtonX = 140, kButtonW = 56, kButtonH = 14;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Set Mask"),
        204,
        174,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_PREVIEW, K::Custom, CString(), 7, 7, 126, 160, WS_BORDER, CString("hvzOwnerCtl")},
            {IDC_LOAD, K::PushButton, CString("&Load"), kButtonX, 7, kButtonW, kButtonH, tab},
            {IDC_PERCENT, K::Edit, CString(), kButtonX, 26, 30, 12, tab | ES_AUTOHSCROLL | ES_NUMBER},
            {0xFFFF, K::Static, CString("%"), kButtonX + 33, 28, 10, 8, SS_LEFT},
            {IDC_MAKE, K::PushButton, CString("&Make"), kButtonX, 42, kButtonW, kButtonH, tab},
            {IDC_NONE, K::PushButton, CString("&None"), kButtonX, 60, kButtonW, kButtonH, tab},
            {IDC_INVERT, K::PushButton, CString("&Invert"), kButtonX, 78, kButtonW, kButtonH, tab},
            {IDC_ROTATE_CW, K::PushButton, CString("&Rotate CW"), kButtonX, 96, kButtonW, kButtonH, tab},
            {IDC_ROTATE_CCW, K::PushButton, CString("Rotate &CCW"), kButtonX, 112, kButtonW, kButtonH, tab},
            {IDC_FLIP_X, K::PushButton, CString("Flip &X"), kButtonX, 128, 27, kButtonH, tab},
            {IDC_FLIP_Y, K::PushButton, CString("Flip &Y"), kButtonX + 29, 128, 27, kButtonH, tab},
            {IDOK, K::DefPushButton, CString("OK"), kButtonX, 153, 27, kButtonH, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), kButtonX + 29, 153, 27, kButtonH, tab},
        }};
    return tpl;
}

CImageMaskDlg::CImageMaskDlg(IBitmap *mask, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_preview(new COwnerCtl(this)), m_percent(kDefaultPercent)
{
    // The deep copy matters because Invert, Rotate and the flips work in place: sharing the
    // caller's picture would alter it even when the user cancels.
    if (mask) {
        m_mask = newPicture();
        ComCheck(m_mask->CopyFrom(mask));
    }
    OnBnClicked(IDC_LOAD, [this] { reported([this] { load(); }); });
    OnBnClicked(IDC_MAKE, [this] { reported([this] { make(); }); });
    OnBnClicked(IDC_NONE, [this] { none(); });
    OnBnClicked(IDC_INVERT, [this] { reported([this] { invert(); }); });
    OnBnClicked(IDC_ROTATE_CW, [this] { turn(kQuarterCw); });
    OnBnClicked(IDC_ROTATE_CCW, [this] { turn(kQuarterCcw); });
    OnBnClicked(IDC_FLIP_X, [this] { flip(true); });
    OnBnClicked(IDC_FLIP_Y, [this] { flip(false); });
}

bool CImageMaskDlg::OnInitDialog()
{
    m_preview->SubclassOwnerCtl(IDC_PREVIEW, this);
    ui::Dialog::OnInitDialog();
    updateControls();
    return true;
}

void CImageMaskDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_TextEmptyAsDefault(dx, IDC_PERCENT, m_percent, 0, false);
    // The range is checked only when reading the edit. It keeps the grey worked out in make()
    // within 0 to 255.
    if (dx.m_bSaveAndValidate)
        ui::DDV_MinMaxInt(dx, m_percent, 0, kPercentMax);
}

void CImageMaskDlg::OnOK()
{
    // The percentage matters only to make(), which reads it itself, so a number out of range left
    // in the edit does not hold up OK.
    EndDialog(IDOK);
}

void CImageMaskDlg::OwnerDraw(ownerctl::Core *, CDC *dc, const CRect &client, const CRect &)
{
    // Everything is drawn into the memory DC and reaches the screen at Flush, which avoids
    // flicker. Without a mask only the background shows.
    CMemDC memory(dc, client);
    memory.FillSolidRect(client, kPreviewBackground);
    LONG width = 0, height = 0;
    // A picture with no width or height is not drawn, as there is no proportion to fit.
    if (m_mask && SUCCEEDED(m_mask->GetWidth(&width)) && SUCCEEDED(m_mask->GetHeight(&height)) && width > 0 &&
        height > 0) {
        // A client area 200 wide leaves 200 / 20 = 10 free on each side, so the box is 180 wide.
        // Below 20 the integer division gives no margin.
        const QRect box(client.left + client.Width() / kMarginDivisor, client.top + client.Height() / kMarginDivisor,
                        client.Width() - 2 * (client.Width() / kMarginDivisor),
                        client.Height() - 2 * (client.Height() / kMarginDivisor));
        const QRect fitted = FitSizeInside(box, int(width), int(height));
        // QRect::right() is the last column inside, but a CRect ends one past it. With left 10 and
        // width 180, right() is 189 and the CRect needs 190.
        const CRect destination(fitted.left(), fitted.top(), fitted.right() + 1, fitted.bottom() + 1);
        const CRect whole(0, 0, width, height);
        DisplayDevice device(memory.GetSafeHdc());
        sRgbSourceSpace source;
        device.DrawImage(source, m_mask.get(), &destination, &whole, SRCCOPY);
    }
    memory.Flush();
}

void CImageMaskDlg::reported(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        ReportCurrentException();
    }
    // Reached after a failure too, because the exception ends in the catch above; the preview and
    // buttons then match whatever mask is held.
    changed();
}

void CImageMaskDlg::changed()
{
    m_preview->RedrawCtl();
    updateControls();
}

void CImageMaskDlg::updateControls()
{
    // These steps need a mask to work on. Load and Make stay enabled, as they are the ways to get
    // one.
    for (const UINT id : {IDC_NONE, IDC_INVERT, IDC_ROTATE_CW, IDC_ROTATE_CCW, IDC_FLIP_X, IDC_FLIP_Y})
        GetDlgItem(id)->setEnabled(m_mask != nullptr);
}

void CImageMaskDlg::load()
{
    const CString filter = ImagesString(kBitmapFilesText) +
                           CString(" (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|") +
                           ImagesString(kAllFilesText) + CString(" (*.*)|*.*||");
    ui::FileDialog dialog(true, CString(), CString(), kLoadFlags, filter, this);
    dialog.SetInitialFolder(ImageMasksFolder);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // Remembered as soon as a file is chosen, even if that file then fails to load, so the next
    // Load starts in the same folder.
    ImageMasksFolder = GetDirectory(path);
    // The mask is replaced only by a picture that loaded and turned grey: a file that cannot be
    // read keeps the mask the user had.
    ComPtr<IBitmap> loaded = newPicture();
    // Comparing with S_OK also turns away other success codes such as S_FALSE. Nothing is thrown
    // here, so a refused file brings no error report.
    if (loaded->LoadFile(path.GetString(), 0) == S_OK && loaded->MakeGrey() == S_OK)
        m_mask = loaded;
}

void CImageMaskDlg::make()
{
    // False means the percentage failed its check; the present mask then stays.
    if (!UpdateData(true))
        return;
    ComPtr<IBitmap> picture = newPicture();
    ComCheck(picture->Create(1, 1, kPixelBits, 0));
    // More percent gives a darker grey: 0 gives 255 (white), 100 gives 0 (black), and 50 gives 255
    // - 12750 / 100 = 128. Multiplying first matters, since 50 / 100 alone would be 0 in integers.
    const int grey = kWhiteLevel - m_percent * kWhiteLevel / kPercentMax;
    HDC hdc = nullptr;
    ComCheck(picture->GetDC(&hdc));
    {
        CDC dc;
        dc.Attach(hdc);
        dc.FillSolidRect(CRect(0, 0, 1, 1), RGB(grey, grey, grey));
        // The handle belongs to the picture. Detaching keeps the CDC destructor from deleting it
        // before ReleaseDC hands it back.
        dc.Detach();
    }
    ComCheck(picture->ReleaseDC(hdc));
    ComCheck(picture->MakeGrey());
    // Assigned last, so a failure in an earlier step leaves the old mask in place.
    m_mask = picture;
}

void CImageMaskDlg::none()
{
    m_mask.reset();
    changed();
}

void CImageMaskDlg::invert()
{
    if (m_mask)
        ComCheck(m_mask->Invert());
}

// `turns` is a fraction of a full counter-clockwise turn, so clockwise is 0.75. The buttons depend
// only on whether a mask exists, which a turn does not change, so repainting is enough.
void CImageMaskDlg::turn(double turns)
{
    if (!m_mask)
        return;
    ComCheck(m_mask->Rotate(turns));
    m_preview->RedrawCtl();
}

void CImageMaskDlg::flip(bool across)
{
    if (!m_mask)
        return;
    // The transform interface is queried from the mask itself, so the flip changes m_mask in place
    // and nothing has to be assigned back.
    ComPtr<IBitmapTransform> transform;
    ComCheck(m_mask.query(transform));
    ComCheck(across ? transform->FlipX() : transform->FlipY());
    m_preview->RedrawCtl();
}
