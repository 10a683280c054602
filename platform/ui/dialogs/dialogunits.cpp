/*
 * Turns dialog units into pixels by measuring the dialog font at a DPI and scaling with the two
 * base units that result. SetLogicalDpi overrides the screen's DPI for everything computed
 * afterwards. For reads the DPI on each call and keys its cache with it, so a changed DPI gives
 * new units while references handed out earlier stay valid.
 */
#include "platform/ui/dialogs/dialogunits.h"

#include "platform/graphics/dc.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

namespace ui {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added to the magnitude and the sign put back afterwards, so both signs
    // round alike: 5 * 6 / 4 gives (30 + 2) / 4 = 8, and -5 gives -8.
    const long long half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(c);
    const long long result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

CString GetDialogFontName()
{
    return CString("MS Shell Dlg 2");
}

QFont DialogFont(const CString &face, int points, int dpi)
{
    QFont font(ResolveFontFace(face));
    // Windows asks for a character height of points * dpi / 72 pixels.
    font.setPixelSize(MulDiv(points, dpi, 72));
    return font;
}

namespace {
int g_dpi = 0;
}

int SetLogicalDpi(int dpi)
{
    const int previous = g_dpi;
    g_dpi = dpi;
    return previous;
}

int LogicalDpi()
{
    if (g_dpi > 0)
        return g_dpi;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

DialogUnits::DialogUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Integer division throughout: 312 pixels for the 52 letters give 312 / 26 = 12, then (12 + 1)
    // / 2 = 6.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.ascent() + metrics.descent();
}

const DialogUnits &DialogUnits::For(const CString &face, int points)
{
    static std::map<std::tuple<QString, int, int>, DialogUnits> cache;
    const int dpi = LogicalDpi();
    const auto key = std::make_tuple(face.qstring(), points, dpi);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, DialogUnits(DialogFont(face, points, dpi))).first;
    return it->second;
}

CRect DialogUnits::Map(const CRect &dlu) const
{
    // A mapped width can differ from X(width): with base x 6, edges 1 and 2 map to 2 and 3, one
    // pixel apart, while X(1) is 2.
    return CRect(X(dlu.left), Y(dlu.top), X(dlu.right), Y(dlu.bottom));
}

long GetDialogBaseUnits()
{
    const DialogUnits &units = DialogUnits::Standard();
    return long(units.BaseX() & 0xFFFF) | (long(units.BaseY() & 0xFFFF) << 16);
}

} // namespace ui
