#pragma once
// Dialog units: the Windows rule that turns template coordinates into pixels. The base units come
// from the dialog font at the screen's logical DPI: x = average width of "A".."Z" "a".."z" (total
// width / 26, + 1, / 2), y = the font's height (ascent + descent). A DLU rectangle maps with
// x * baseX / 4 and y * baseY / 8, rounded as MulDiv rounds (half away from zero).
#include "platform/text/cstring.h"
#include "platform/graphics/rect.h"
#include "platform/types.h"

#include <QFont>

namespace ui {

// a * b / c over 64 bits rounded half away from zero; -1 for c 0 or a result beyond int (as Windows).
int MulDiv(int a, int b, int c);

// The face every template names ("MS Shell Dlg 2"); platform's font map resolves it.
CString GetDialogFontName();
// The dialog font: `face` at `points`, as a font of the pixel height Windows gives it at `dpi`.
QFont DialogFont(const CString &face, int points, int dpi);
// The logical DPI of the primary screen (96 without a screen), unless one was set.
int LogicalDpi();
// Sets the DPI that LogicalDpi answers (0: the screen's again); answers the one set before. Qt's
// offscreen screen reports 100, so tests that need Windows' 96 set it.
int SetLogicalDpi(int dpi);

class DialogUnits {
public:
    DialogUnits(const QFont &font);
    // The units of `face` at `points` at LogicalDpi() (cached per face, size and DPI).
    static const DialogUnits &For(const CString &face, int points);
    // The units of the standard dialog font.
    static const DialogUnits &Standard() { return For(GetDialogFontName(), 8); }

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int X(int dlu) const { return MulDiv(dlu, m_baseX, 4); }
    int Y(int dlu) const { return MulDiv(dlu, m_baseY, 8); }
    // MapDialogRect: every edge mapped on its own.
    CRect Map(const CRect &dlu) const;
    // A rectangle given as x, y, width, height in DLUs.
    CRect Map(int x, int y, int cx, int cy) const { return Map(CRect(x, y, x + cx, y + cy)); }

private:
    int m_baseX;
    int m_baseY;
};

// GetDialogBaseUnits: base x in the low word, base y in the high word (the standard dialog font).
long GetDialogBaseUnits();

} // namespace ui
