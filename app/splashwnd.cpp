/*
 * Shows one splash window and closes it by timer or by a press, with its state shared through
 * three file-level variables. ShowSplashScreen creates the window and resets the flags,
 * StartCloseTimer arms the timer, and WaitUntilClosed blocks in a local event loop until the
 * window object is destroyed. A timer that fires before anyone waits only sets a flag, and the
 * later wait then closes the window at once. Painting composes picture and version texts in a
 * buffer first.
 */
#include "app/splashwnd.h"

#include "app/appstrings.h"
#include "model/versioninfo.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/resources.h"
#include "platform/ui/strings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// A QPointer turns null by itself when the window is deleted, so the static functions can test it
// at any time.
QPointer<CSplashWnd> g_splash;
// Set when the timer fired while nobody was waiting; the window then stays up until
// WaitUntilClosed.
bool g_expired = false;
bool g_waiting = false;

bool isPress(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_KEYDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

CSplashWnd::CSplashWnd(QWidget *owner) : ui::Wnd(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // OnPaint covers the whole window with the picture, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

CSplashWnd *CSplashWnd::Current()
{
    return g_splash;
}

bool CSplashWnd::IsWaiting()
{
    return g_waiting;
}

void CSplashWnd::ShowSplashScreen(bool, QWidget *owner)
{
    if (g_splash)
        return;
    const QPixmap picture = ui::Resources::Bitmap(IDB_SPLASH);
    // Without a picture g_splash stays null, and the later timer and wait calls return at once.
    if (picture.isNull())
        return;
    auto *splash = new CSplashWnd(owner);
    splash->m_picture = picture;
    splash->setWindowTitle(ui::LoadString(IDS_PRODUCT_TITLE).qstring());
    splash->resize(picture.size());
    // Centred over the owner, else over the screen.
    const QRect area = owner && owner->isVisible()        ? owner->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 800, 600);
    QRect place(QPoint(0, 0), picture.size());
    place.moveCenter(area.center());
    splash->move(place.topLeft());
    g_splash = splash;
    splash->show();
    splash->repaint();
    g_expired = false;
    g_waiting = false;
}

void CSplashWnd::StartCloseTimer()
{
    if (!g_splash)
        return;
    g_splash->repaint();
    // Stopping the timer first makes a repeated call start the full interval again.
    g_splash->KillTimer(kCloseTimer);
    g_splash->SetTimer(kCloseTimer, kCloseMilliseconds);
}

void CSplashWnd::WaitUntilClosed()
{
    if (!g_splash)
        return;
    if (g_expired) {
        g_splash->DestroyWindow();
        return;
    }
    // Must be set before the loop runs, since OnTimer closes the window only while this flag is
    // set.
    g_waiting = true;
    QEventLoop loop;
    QObject::connect(g_splash.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // The connection is made before this test; entering the loop for a window already destroyed
    // could leave nothing to end it.
    if (g_splash && !g_splash->IsDestroyed())
        loop.exec();
    g_waiting = false;
}

bool CSplashWnd::PreTranslateAppMessage(const ui::Msg &msg)
{
    // Only the kind of message counts, not the window it was meant for, so a press anywhere in the
    // application closes the splash.
    if (!g_splash || g_splash->IsDestroyed() || !isPress(msg.message))
        return false;
    g_splash->DestroyWindow();
    return true;
}

void CSplashWnd::OnTimer(UINT_PTR id)
{
    if (id != kCloseTimer)
        return;
    KillTimer(kCloseTimer);
    if (g_waiting)
        DestroyWindow();
    else
        g_expired = true;
}

void CSplashWnd::OnDestroy()
{
    KillTimer(kCloseTimer);
    // Clears the pointer as soon as the window is destroyed, without waiting for the object's
    // deletion; the test leaves another splash's pointer alone.
    if (g_splash == this)
        g_splash = nullptr;
}

CSplashWnd::Texts CSplashWnd::ComposeTexts()
{
    CVersionInfo info;
    const bool loaded = info.Load(CString(QCoreApplication::applicationFilePath()));
    auto text = [&](const char16_t *name) { return loaded ? info.GetString(name) : CString(); };
    // The flags are read only when the version block was loaded; without one the build counts as
    // private.
    const bool privateBuild = !loaded || (info.GetFileFlags() & VersionBlock::kPrivateBuild);
    Texts texts;
    texts.notice = text(u"LegalCopyright");
    const CString version = text(u"ProductVersion");
    if (!version.IsEmpty())
        texts.title = text(u"ProductName") + CString(" Version ") + version;
    if (!privateBuild)
        return texts;
    // A private build says so, with its own text or date; never the machine or the person that built it.
    const CString mark = text(u"PrivateBuild");
    const CString date = text(u"BuildDate");
    if (!texts.title.IsEmpty())
        texts.title += CString(u" \u00B7 ");
    // With name "X", version "2.0", no mark and date "D" the title becomes "X Version 2.0 ·
    // Private build · D". Without a version block it is just "Private build", as the separator is
    // added only after existing text.
    texts.title += mark.IsEmpty() ? CString("Private build") : mark;
    if (!date.IsEmpty())
        texts.title += CString(u" \u00B7 ") + date;
    return texts;
}

void CSplashWnd::OnPaint()
{
    QPixmap buffer(m_picture.size());
    {
        QPainter painter(&buffer);
        painter.drawPixmap(0, 0, m_picture);
        // The width unit is in the low 16 bits and the height unit in the high 16. For units of 8
        // by 16, lineHeight is 15, side and bottom are 12, and gap is 1.6 cut to 1. On a picture
        // of height H the notice box then starts at H - 43 and the title box above it at H - 59.
        const long units = ui::GetDialogBaseUnits();
        const int x = int(units & 0xFFFF);
        const int y = int((units >> 16) & 0xFFFF);
        const int titleHeight = int(y * 9 * 0.125);
        const int lineHeight = int(y * 7.5 * 0.125);
        const int side = int(x * 6 * 0.25);
        const int bottom = int(y * 6 * 0.125);
        const int gap = int(y * 0.8 * 0.125);
        const int width = m_picture.width() - 2 * side;
        const int noticeBottom = m_picture.height() - bottom - lineHeight - gap;
        const QRect noticeBox(side, noticeBottom - lineHeight, width, lineHeight);
        const QRect titleBox(side, noticeBox.top() - gap - lineHeight, width, lineHeight);

        QFont titleFont(ResolveFontFace(CString("HELV")));
        titleFont.setPixelSize(titleHeight);
        titleFont.setWeight(QFont::Bold);
        QFont smallFont(ResolveFontFace(CString("HELV")));
        smallFont.setPixelSize(lineHeight);
        smallFont.setWeight(QFont::Normal);

        const Texts texts = ComposeTexts();
        painter.setPen(Qt::white);
        painter.setFont(titleFont);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, texts.title.qstring());
        painter.setFont(smallFont);
        painter.drawText(noticeBox, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, texts.notice.qstring());
    }
    // The block above has ended the buffer's painter by now, so the finished picture reaches the
    // window in one step, without flicker.
    QPainter(this).drawPixmap(0, 0, buffer);
}
