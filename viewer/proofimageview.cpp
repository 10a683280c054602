/*
 * Loads pictures and paints them, reusing the last full paint while its inputs are the same. A
 * load, from the command or at creation, replaces the picture and raises a serial number; that
 * number, the window size and the settings form the key of the kept image. OnPaint first compares
 * this key, and otherwise draws through an off-screen context and may keep the result. Code that
 * changes the settings can call Refresh to drop the kept image and ask for a repaint.
 */
#include "viewer/proofimageview.h"

#include "foundation/errors/errorreport.h"
#include "foundation/graphics/bitmapobject.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/paintdc.h"
#include "viewer/proofmemdc.h"
#include "viewer/proofpaint.h"
#include "viewer/viewerresources.h"

#include <QFileInfo>
#include <QPainter>

namespace {

// The load flags: 24-bit colour.
constexpr LONG kLoadColour = 24;
constexpr char kLoadFilter[] = "JPEG Files (*.jpg)|*.jpg|Bitmap Files (*.bmp)|*.bmp|TIFF Files (*.tif)|*.tif|"
                               "TGA Files (*.tif)|*.tga|PNG Files (*.png)|*.png|All Files (*.*)|*.*||";

// Compares the settings that affect the drawn pixels. Window placement, topmost state and the file
// paths are left out, so changing them does not discard the kept image.
bool sameSettings(const ViewerSettings &a, const ViewerSettings &b)
{
    return a.displayMode == b.displayMode && a.icmEnabled == b.icmEnabled && a.icmImageProfile == b.icmImageProfile &&
           a.icmIntent == b.icmIntent && a.icmProofing == b.icmProofing && a.icmPrinterProfile == b.icmPrinterProfile;
}

} // namespace

bool CProofImageView::PaintInputs::operator==(const PaintInputs &o) const
{
    return picture == o.picture && client == o.client && sameSettings(settings, o.settings);
}

CProofImageView::CProofImageView(QWidget *parent) : ui::Wnd(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint covers the whole client area
    setCursor(Qt::ArrowCursor);
    OnCommand(ID_VIEWER_LOAD, [this] { onLoad(); });
}

int CProofImageView::OnCreate()
{
    const CString last = GetViewerSettings().lastFile;
    if (last.IsEmpty())
        return 0;
    try {
        LoadPicture(last);
    } catch (...) {
        // The view still opens, empty; the user can load another picture.
        LogCurrentException("Loading the last picture");
    }
    return 0;
}

void CProofImageView::LoadPicture(const CString &path)
{
    // The old picture goes first, so a failed load leaves none. Raising the serial before anything
    // can throw makes the kept image stale even if Refresh is not reached.
    m_picture = nullptr;
    ++m_pictureSerial;
    m_failureLogged = false;
    ComPtr<IBitmap> picture = CreateBitmapObject();
    if (!picture)
        RaiseComError(E_NOINTERFACE);
    picture->Initialize(0);
    if (picture->LoadFile(path, kLoadColour) == S_OK)
        m_picture = picture;
    Refresh();
}

void CProofImageView::Refresh()
{
    m_kept = QImage();
    Invalidate();
}

void CProofImageView::onLoad()
{
    ViewerSettings &settings = GetViewerSettings();
    ui::FileDialog dialog(true, CString(), CString(), OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                          CString(kLoadFilter), window());
    dialog.SetTitle(CString("Load File"));
    dialog.SetInitialFolder(settings.filesPath);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // Keeps the folder with a closing slash: "/p/pics/a.jpg" gives "/p/pics/". Both paths are
    // noted before the load, so they stay changed even when the file does not load.
    settings.filesPath = CString(QFileInfo(path.qstring()).path() + QLatin1Char('/'));
    settings.lastFile = path;
    LoadPicture(path);
}

CProofImageView::PaintInputs CProofImageView::currentInputs() const
{
    return {m_pictureSerial, size(), GetViewerSettings()};
}

void CProofImageView::OnPaint()
{
    ui::PaintDC dc(*this);
    const CRect client = GetClientRect();
    const CRect update = dc.m_ps.rcPaint;
    const PaintInputs inputs = currentInputs();
    if (!m_kept.isNull() && inputs == m_keptFor) {
        if (QPainter *painter = GetDCPainter(dc.m_hDC)) {
            // A kept image covers the whole client area from its origin, so the same rectangle is
            // both source and target: an update at (10, 20) is copied from (10, 20).
            const QRect area(update.left, update.top, update.Width(), update.Height());
            painter->drawImage(area.topLeft(), m_kept, area);
            return;
        }
    }
    const ComPtr<IBitmap> picture = m_picture; // this paint's reference
    // Declared after dc so that it is destroyed first: its destructor copies the pixels into dc,
    // which must still exist then.
    CProofMemDC memory(dc, update);
    try {
        PaintProofed(memory.Drawing(), client, picture.get(), inputs.settings);
    } catch (...) {
        // A picture that cannot be measured or drawn shows as grey; no box opens from a paint.
        memory.Drawing().FillSolidRect(client, kViewBackground);
        if (!m_failureLogged)
            LogCurrentException("Drawing the picture");
        m_failureLogged = true;
    }
    // A partial update holds only part of the window and cannot be kept. A grey result after a
    // failure is kept too, so the failing draw is not repeated until an input changes or Refresh
    // is called.
    if (memory.IsOffscreen() && update == client) {
        m_kept = memory.Pixels();
        m_keptFor = inputs;
    }
}
