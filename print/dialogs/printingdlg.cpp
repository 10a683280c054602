/*
 * Keeps the user informed during a print run and carries an abort back to the printing code
 * through one flag shared by the whole process. The text setters change a member and then push the
 * members to the controls through the data exchange. A preview is rendered into a memory bitmap
 * first, and the picture control keeps its own copy, so it can repaint at any time without the
 * page.
 */
#include "print/dialogs/printingdlg.h"

#include "images/dialoglabel.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/paintdc.h"
#include "print/print.h"
#include "print/outputs/printoutputname.h"
#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

#include <QProgressBar>

#include <algorithm>

namespace {

constexpr int kProgressMax = 100;
// The preview's drawing rectangle lies this fraction of the client's size inside each edge.
constexpr int kInsetParts = 15;
// Preview pixels (24-bit, as the memory context holds them).
constexpr WORD kPreviewBits = 24;

bool g_cancelled = false;

} // namespace

CPrintingDlg::CImageCtl::CImageCtl(QWidget *parent) : ui::Wnd(parent) {}

// update() just queues a repaint, so the new picture appears once the event loop runs.
void CPrintingDlg::CImageCtl::SetPicture(QImage picture)
{
    m_picture = std::move(picture);
    update();
}

// Drawn unscaled at the corner, because ShowPreview makes the picture in the control's own size.
// Before the first preview there is nothing to draw.
void CPrintingDlg::CImageCtl::OnPaint()
{
    ui::PaintDC dc(*this);
    if (!m_picture.isNull())
        GetDCPainter(dc.GetSafeHdc())->drawImage(0, 0, m_picture);
}

const ui::DialogTemplate &CPrintingDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT group = WS_TABSTOP | WS_GROUP;
    constexpr UINT text = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Printing"),
        286,
        81,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("To"), 7, 4, 183, 34},
            {kLabel, K::Static, CString("Printer:"), 14, 15, 30, 8, SS_LEFT},
            {IDC_DESTINATION, K::Static, CString(), 46, 15, 139, 8, text},
            {kLabel, K::Static, CString("File:"), 14, 26, 30, 8, SS_LEFT},
            {IDC_FILE, K::Static, CString(), 46, 26, 139, 8, text},
            {kLabel, K::Static, CString("Page:"), 7, 44, 30, 8, SS_LEFT},
            {IDC_PAGE, K::Static, CString(), 39, 44, 151, 8, text},
            {IDC_PROGRESS, K::Custom, CString(), 7, 55, 183, 8, WS_BORDER, CString("msctls_progress32")},
            {IDC_ABORT, K::DefPushButton, CString("&Abort"), 140, 65, 50, 14, group},
            {IDC_PREVIEW, K::Static, CString(), 197, 7, 82, 68, SS_LEFT},
        }};
    return tpl;
}

CPrintingDlg::CPrintingDlg(QWidget *parent) : ui::Dialog(&Template(), parent), m_progress(new QProgressBar(this))
{
    m_progress->setRange(0, kProgressMax);
    m_progress->setTextVisible(false);
    // The click does no more than raise the flag; the run ends when the printing code next asks
    // IsCancelled.
    OnBnClicked(IDC_ABORT, [this] {
        g_cancelled = true;
        GetDlgItem(IDC_ABORT)->setEnabled(false);
    });
}

bool CPrintingDlg::OnInitDialog()
{
    EnsureBuilt();
    SubclassDlgItem(IDC_PROGRESS, m_progress);
    SubclassDlgItem(IDC_PREVIEW, &m_preview);
    m_destination = OutputName(CPrint::GetInstance());
    // Puts the two centres together: with the owner's centre at (500, 400) and a 400 by 200
    // dialog, whose centre is (199, 99), the corner goes to (301, 301).
    if (QWidget *owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    // Without this, an abort of the previous run would cancel the new one at once.
    g_cancelled = false;
    return ui::Dialog::OnInitDialog();
}

void CPrintingDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_DESTINATION, m_destination);
    ui::DDX_Text(dx, IDC_PAGE, m_page);
    ui::DDX_Text(dx, IDC_FILE, m_file);
}

bool CPrintingDlg::IsCancelled()
{
    return g_cancelled;
}

void CPrintingDlg::SetProgress(int percent)
{
    // QProgressBar ignores a value outside its range, so an unclamped 120 would leave the bar
    // where it was instead of full.
    m_progress->setValue(std::clamp(percent, 0, kProgressMax));
}

void CPrintingDlg::SetPageText(const CString &text)
{
    m_page = text;
    UpdateData(false);
}

void CPrintingDlg::SetFileText(const CString &path)
{
    const QString full = path.qstring();
    // With no separator the largest index is -1, so the cut starts at 0 and keeps the whole text;
    // "C:\out\a.tif" has its last one at 6 and gives "a.tif".
    const int cut = std::max(
        {full.lastIndexOf(QLatin1Char('/')), full.lastIndexOf(QLatin1Char(':')), full.lastIndexOf(QLatin1Char('\\'))});
    m_file = CString(full.mid(cut + 1));
    UpdateData(false);
}

void CPrintingDlg::ShowPreview(CPage &page, const hvzImage::THvzSize &size)
{
    const CRect client(0, 0, m_preview.width(), m_preview.height());
    if (client.IsRectEmpty())
        return;
    try {
        CDC dc;
        CBitmap pixels;
        BITMAPINFOHEADER header;
        header.biWidth = client.Width();
        header.biHeight = client.Height();
        header.biPlanes = 1;
        header.biBitCount = kPreviewBits;
        if (!dc.CreateCompatibleDC(nullptr) || !pixels.CreateDIBSection(header))
            return;
        CBitmap *previous = dc.SelectObject(&pixels);
        dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
        // A client 150 pixels wide gets 10 on each side, leaving 130 for the page; below 15 pixels
        // the division gives no inset.
        const int dx = client.Width() / kInsetParts, dy = client.Height() / kInsetParts;
        const RECT inset{client.left + dx, client.top + dy, client.right - dx, client.bottom - dy};
        {
            // The inner block ends the device's life before the frame is drawn and the bitmap is
            // taken out of the context.
            DisplayDevice device(dc.GetSafeHdc());
            DrawPageImageAt(device, inset, page, size, 0, 0, nullptr);
        }
        dc.Draw3dRect(client, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        dc.SelectObject(previous);
        // The deep copy is needed because the bitmap's memory goes away with `pixels` at the end
        // of the block.
        m_preview.SetPicture(pixels.GetImage().copy());
    } catch (...) {
        // A page that cannot be drawn leaves the last picture; printing goes on.
    }
}
