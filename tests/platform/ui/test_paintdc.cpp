/*
 * Tests drawing contexts by drawing and then reading the result back. DrawingTest gives each test
 * a white bitmap of 200 x 60 pixels selected into a memory context, and its tests compare single
 * pixels or the bounds of the dark ones with Qt's own font metrics. Printing is checked through
 * the PDF it leaves, read with the pdfinfo and pdftotext programs, and painting through a small
 * window that records its paint area. Several tests expect given font families, so those fonts
 * must be installed.
 */
#include "platform/ui/window/paintdc.h"

#include "platform/ui/window/wnd.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QFontMetrics>
#include <cmath>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shared canvas for the drawing tests. SetUp selects the bitmap before the first fill, so whatever
// is drawn through `dc` can be read from `bitmap`. A failed assertion there keeps the test body
// from running.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::App();
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 200, 60));
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
    }
    // Drops the alpha byte so that a pixel compares with a plain 0xRRGGBB number. Expected values
    // are in that order, whereas a COLORREF keeps red in its lowest byte.
    QRgb pixel(int x, int y) const { return bitmap.GetImage().pixel(x, y) & 0xFFFFFF; }
    // The columns and rows that hold dark pixels.
    QRect inked() const
    {
        const QImage &image = bitmap.GetImage();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    // Declared before `dc` so that the context, which still has the bitmap selected, is destroyed
    // first.
    CBitmap bitmap;
    CDC dc;
};

TEST_F(DrawingTest, DrawTextTable)
{
    CFont font;
    LOGFONTW log;
    // A negative height asks for the character height, here 13 pixels, and a positive one for the
    // whole cell.
    log.lfHeight = -13;
    const char16_t face[] = u"MS Shell Dlg 2";
    // The range of the array includes its closing zero, so the name is terminated in lfFaceName.
    std::copy(std::begin(face), std::end(face), log.lfFaceName);
    ASSERT_TRUE(font.CreateFontIndirect(&log));
    EXPECT_EQ(font.GetQFont().family(), "DejaVu Sans");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const QFontMetrics metrics(font.GetQFont());
    const CString longText("alpha beta gamma delta epsilon zeta");
    // Room for three of the six words and four pixels more, so every ellipsis format has something
    // to cut.
    const int narrow = metrics.horizontalAdvance("alpha beta gamma") + 4;

    struct Case {
        const char *what;
        CString text;
        UINT format;
        int width;
        // Expected ink: left edge relation, and whether the end of the text was cut.
        enum { Left, Centre, Right } align;
        bool vcentred;
    };
    const Case cases[] = {
        {"left", "Ready", DT_LEFT | DT_SINGLELINE, 200, Case::Left, false},
        {"centre", "Ready", DT_CENTER | DT_SINGLELINE, 200, Case::Centre, false},
        {"right", "Ready", DT_RIGHT | DT_SINGLELINE, 200, Case::Right, false},
        {"vertical centre", "Ready", DT_SINGLELINE | DT_VCENTER, 200, Case::Left, true},
        {"end ellipsis", longText, DT_SINGLELINE | DT_END_ELLIPSIS, narrow, Case::Left, false},
        {"path ellipsis", longText, DT_SINGLELINE | DT_PATH_ELLIPSIS, narrow, Case::Left, false},
        {"word ellipsis", longText, DT_SINGLELINE | DT_WORD_ELLIPSIS, narrow, Case::Left, false},
        {"no prefix", "&File", DT_SINGLELINE | DT_NOPREFIX, 200, Case::Left, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the text of the case before, which would otherwise count as ink of this one.
        dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
        CRect rect(0, 0, c.width, 60);
        const int height = dc.DrawText(c.text, rect, c.format);
        const QRect ink = inked();
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LE(ink.right(), c.width) << "text stays inside its rectangle";
        switch (c.align) {
        case Case::Left:
            EXPECT_LE(ink.left(), 2);
            break;
        case Case::Centre:
            // The middle of a 200 pixel rectangle is 100. The tolerance allows for the blank
            // margins that belong to the glyphs.
            EXPECT_NEAR(ink.left() + ink.width() / 2, 100, 3);
            break;
        case Case::Right:
            // The last column is 199, and the few pixels of slack again cover the blank margin
            // beside the last letter.
            EXPECT_GE(ink.right(), 196);
            break;
        }
        if (c.vcentred) {
            // With DT_VCENTER the answer counts from the top of the rectangle. A text 16 pixels
            // high in 60 would start at 22 and end at 38, hence more than 30. In the other cases
            // the answer is just the text height.
            EXPECT_NEAR(ink.top() + ink.height() / 2, 30, 4);
            EXPECT_GT(height, 30) << "the offset from the top to the bottom of the text";
        } else {
            EXPECT_LT(ink.top(), 10);
            EXPECT_EQ(height, metrics.height());
        }
    }

    // What each ellipsis keeps, measured with DT_CALCRECT on the same text.
    auto shownWidth = [&](UINT format) {
        // Starts from a clean bitmap and draws with the chosen ellipsis, so that the ink shows how
        // much of the text was kept.
        dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
        CRect rect(0, 0, narrow, 60);
        dc.DrawText(longText, rect, DT_SINGLELINE | format);
        return inked();
    };
    const QRect end = shownWidth(DT_END_ELLIPSIS);
    const QRect word = shownWidth(DT_WORD_ELLIPSIS);
    EXPECT_LE(word.width(), end.width()) << "a word ellipsis cuts at a word boundary, so never later";
    // "&File" without DT_NOPREFIX shows "File" with an underline instead of the ampersand.
    CRect calc(0, 0, 0, 0);
    // DT_CALCRECT draws nothing and sizes the rectangle to the text, which is why an empty one can
    // be passed in.
    dc.DrawText("&File", calc, DT_SINGLELINE | DT_CALCRECT);
    CRect calcNoPrefix(0, 0, 0, 0);
    dc.DrawText("&File", calcNoPrefix, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(calc.Width(), metrics.horizontalAdvance("File"));
    EXPECT_EQ(calcNoPrefix.Width(), metrics.horizontalAdvance("&File"));
    EXPECT_EQ(calc.Height(), metrics.height());
}

TEST_F(DrawingTest, TextAsWideAsItsExtentIsNotCut)
{
    // Qt lays text out in fractions of a pixel; a rectangle as wide as GetTextExtent answers must
    // still show the whole text, as GDI's whole-pixel widths do.
    for (int height : {9, 10, 11, 13}) {
        CFont font;
        LOGFONTW log;
        log.lfHeight = height;
        const char16_t face[] = u"MS Shell Dlg 2";
        std::copy(std::begin(face), std::end(face), log.lfFaceName);
        ASSERT_TRUE(font.CreateFontIndirect(&log));
        dc.SelectObject(&font);
        for (const char16_t *text : {u"Front", u"Smile \u00B7 Side", u"dark.png", u"Retouching"}) {
            SCOPED_TRACE(testing::Message() << height << " " << CString(text).toUtf8());
            const CSize extent = dc.GetTextExtent(text);
            CRect whole(0, 0, 0, 0);
            // The width without any ellipsis flag is the reference for both comparisons below.
            dc.DrawText(text, whole, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
            for (UINT ellipsis : {DT_END_ELLIPSIS, DT_PATH_ELLIPSIS, DT_WORD_ELLIPSIS}) {
                CRect shown(0, 0, extent.cx, 40);
                dc.DrawText(text, shown, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT | ellipsis);
                // With DT_CALCRECT the rectangle takes the width of the text as it would be shown,
                // so an equal width means that nothing was cut.
                EXPECT_EQ(shown.Width(), whole.Width()) << ellipsis;
                // The counter-check: two pixels less must lead to a cut. Otherwise the comparison
                // above would also pass if the ellipsis flags had no effect.
                CRect narrower(0, 0, extent.cx - 2, 40);
                dc.DrawText(text, narrower, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT | ellipsis);
                EXPECT_LT(narrower.Width(), whole.Width()) << ellipsis << " cuts a narrower one";
            }
        }
    }
}

TEST_F(DrawingTest, OpaqueBackgroundAndTextColour)
{
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 0, 255));
    dc.SetTextColor(RGB(255, 0, 0));
    CRect rect(0, 0, 200, 60);
    dc.DrawText("W", rect, DT_SINGLELINE);
    // The corner lies in the cell of the "W" but not on its strokes, so it shows the background
    // colour.
    EXPECT_EQ(pixel(0, 0), 0x0000FFu) << "the text cell is filled with the background colour";
    EXPECT_EQ(pixel(150, 50), 0xFFFFFFu) << "outside the text nothing changes";
}

TEST_F(DrawingTest, EdgesFocusRectanglesAndInversion)
{
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    CRect rect(10, 10, 30, 30);
    ASSERT_TRUE(dc.DrawEdge(&rect, EDGE_RAISED, BF_RECT | BF_ADJUST));
    // BF_ADJUST moves each side in by the two pixels of the edge, from 10 to 12 and from 30 to 28.
    EXPECT_EQ(rect, CRect(12, 12, 28, 28));
    struct Probe {
        const char *what;
        int x, y;
        COLORREF colour;
    };
    // The right and bottom sides of a rectangle are exclusive, so 30 means that the outer ring
    // ends at pixel 29 and the inner one at 28. The two corners where light and dark sides meet
    // belong to the dark ones.
    const Probe probes[] = {
        {"outer top", 15, 10, light},
        {"outer left", 10, 15, light},
        {"outer bottom", 15, 29, dark},
        {"outer right", 29, 15, dark},
        {"outer bottom-left corner", 10, 29, dark},
        {"outer top-right corner", 29, 10, dark},
        {"inner top", 15, 11, highlight},
        {"inner bottom", 15, 28, shadow},
        {"inside untouched", 20, 20, RGB(255, 255, 255)},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        // Goes through ColorRefToQColor because a COLORREF and an image pixel hold red and blue in
        // opposite places.
        EXPECT_EQ(pixel(p.x, p.y), ColorRefToQColor(p.colour).rgb() & 0xFFFFFF);
    }

    dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
    dc.DrawFocusRect(CRect(40, 10, 50, 20));
    EXPECT_EQ(pixel(40, 10), 0x000000u) << "the corner is inverted";
    EXPECT_EQ(pixel(41, 10), 0xFFFFFFu) << "the next pixel is not";
    EXPECT_EQ(pixel(42, 10), 0x000000u);
    EXPECT_EQ(pixel(45, 15), 0xFFFFFFu) << "the inside stays";
    // The dotted frame is an inversion, so the same call both draws and removes it, provided the
    // rectangle is the same.
    dc.DrawFocusRect(CRect(40, 10, 50, 20));
    EXPECT_TRUE(inked().isEmpty()) << "drawing it again restores the picture";

    dc.FillSolidRect(60, 0, 10, 10, RGB(0x12, 0x34, 0x56));
    dc.InvertRect(CRect(60, 0, 70, 10));
    // Each byte is subtracted from 0xFF: 0x12 gives 0xED, 0x34 gives 0xCB and 0x56 gives 0xA9.
    EXPECT_EQ(pixel(65, 5), 0xEDCBA9u & 0xFFFFFF);

    // Lines end before their last point.
    dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
    dc.MoveTo(100, 40);
    dc.LineTo(110, 40);
    // From 100 to 110 the line covers columns 100 to 109, ten pixels in one row.
    EXPECT_EQ(inked(), QRect(100, 40, 10, 1));
}

TEST_F(DrawingTest, AnisotropicMappingScalesAndSaveRestoreKeepsIt)
{
    // The mode is set before the extents, as GDI ignores extents while the mode is MM_TEXT.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(100, 50);
    dc.SetViewportOrg(10, 5);
    CPoint p(500, 400);
    dc.LPtoDP(&p);
    // x is 500 * 100 / 1000 + 10 = 60 and y is 400 * 50 / 1000 + 5 = 25. The way back must give
    // the same point again.
    EXPECT_EQ(p, CPoint(60, 25));
    dc.DPtoLP(&p);
    EXPECT_EQ(p, CPoint(500, 400));

    const int level = dc.SaveDC();
    // Spoils the mode and the origin on purpose, so that the fill below lands in the right place
    // only if RestoreDC brought both back.
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportOrg(0, 0);
    EXPECT_TRUE(dc.RestoreDC(level));
    dc.FillSolidRect(CRect(0, 0, 200, 200), RGB(0, 0, 0));
    EXPECT_EQ(inked(), QRect(10, 5, 20, 10)) << "logical 200 x 200 at (0,0) lands at (10,5), 20 x 10 pixels";
    CRect clip;
    EXPECT_EQ(dc.GetClipBox(&clip), SIMPLEREGION);
    // The bitmap's corners taken back through the mapping: (0 - 10) * 10 = -100 and (200 - 10) *
    // 10 = 1900 across, (0 - 5) * 20 = -100 and (60 - 5) * 20 = 1100 down.
    EXPECT_EQ(clip, CRect(-100, -100, 1900, 1100)) << "the whole bitmap in logical units";
}

TEST(PrinterDC, APagePrintedToPdf)
{
    uitest::App();
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Declared after the printer it draws on, and so destroyed before it.
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    EXPECT_TRUE(dc.IsPrinting());
    // The order is fixed: a document is opened, each page is started and ended inside it, and
    // EndDoc closes it. An answer above 0 means success.
    ASSERT_GT(dc.StartDoc("Test page"), 0);
    ASSERT_GT(dc.StartPage(), 0);
    CFont font;
    // The size is in tenths of a point, so 120 is a 12 point font.
    ASSERT_TRUE(font.CreatePointFont(120, "Arial", &dc));
    dc.SelectObject(&font);
    CRect rect(0, 0, dc.GetDeviceCaps(HORZRES), 600);
    dc.DrawText("Printed by the grid", rect, DT_SINGLELINE | DT_CENTER);
    dc.EndPage();
    ASSERT_GT(dc.StartPage(), 0);
    dc.TextOut(100, 100, "Second page");
    dc.EndPage();
    // The file is complete only after this, so the external programs must not read it earlier.
    ASSERT_GT(dc.EndDoc(), 0);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), printer.resolution());

    QProcess info;
    info.start("pdfinfo", {path});
    // Also fails when pdfinfo cannot be started, so the program has to be on the search path.
    ASSERT_TRUE(info.waitForFinished(30000));
    const QByteArray pages = info.readAllStandardOutput() + info.readAllStandardError();
    // The line break in the pattern makes sure that the number is exactly 2 and not, say, 20.
    EXPECT_TRUE(QString::fromUtf8(pages).contains(QRegularExpression("Pages:\\s+2\\n"))) << pages.constData();
    QProcess text;
    // The "-" sends the extracted text to standard output instead of a file.
    text.start("pdftotext", {path, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QByteArray words = text.readAllStandardOutput();
    EXPECT_TRUE(words.contains("Printed by the grid")) << words.constData();
    EXPECT_TRUE(words.contains("Second page"));
}

// A window that paints through a PaintDC, and tries to draw outside its paint.
class Painted : public ui::Wnd {
public:
    CRect paintRect;
    CRect clipBox;
    // Starts as true so that the later check can pass only if DrawOutsidePaint really ran and got
    // no device context.
    bool drewOutside = true;

    void DrawOutsidePaint()
    {
        ui::PaintDC dc(*this);
        drewOutside = dc.m_hDC != nullptr;
    }

protected:
    void OnPaint() override
    {
        ui::PaintDC dc(*this);
        // Overwritten by every paint, so a test sees the values of the latest one.
        paintRect = dc.m_ps.rcPaint;
        dc.GetClipBox(&clipBox);
        dc.FillSolidRect(GetClientRect(), RGB(0, 128, 0));
    }
};

TEST(PaintDC, DrawsOnlyInsideThePaint)
{
    uitest::App();
    Painted window;
    window.resize(30, 20);
    window.DrawOutsidePaint();
    EXPECT_FALSE(window.drewOutside);
    // Grabbing renders the window although it is not shown yet, which makes OnPaint run for the
    // whole 30 x 20 area.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixel(15, 10) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(window.paintRect, CRect(0, 0, 30, 20));

    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    // Lets the paints caused by showing the window finish, so they cannot mix with the partial one
    // below.
    QCoreApplication::processEvents();
    const CRect part(5, 6, 15, 12);
    // The paint has to happen before this returns, since the recorded rectangle is read straight
    // away.
    window.RedrawNow(&part);
    EXPECT_EQ(window.paintRect, part);
    EXPECT_EQ(window.clipBox, part) << "the clip box is the area being painted";
}

} // namespace

namespace {

TEST(Fonts, FacesAndHeights)
{
    uitest::App();
    struct Case {
        const char16_t *face;
        LONG height;
        const char *family;
    };
    const Case cases[] = {
        {u"MS Shell Dlg", -11, "DejaVu Sans"},
        {u"Tahoma", -11, "Liberation Sans"},
        {u"helv", -11, "Liberation Sans"},
        {u"MS Sans Serif", 16, "Liberation Sans"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CString(c.face).toUtf8());
        LOGFONTW log;
        log.lfHeight = c.height;
        log.lfWeight = FW_BOLD;
        std::copy(c.face, c.face + std::char_traits<char16_t>::length(c.face), log.lfFaceName);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&log));
        // QFontInfo tells which font was really found, whereas the QFont only repeats what was
        // asked for.
        const QFontInfo info(font.GetQFont());
        EXPECT_EQ(info.family(), c.family);
        EXPECT_TRUE(info.bold());
        const QFontMetrics metrics(font.GetQFont());
        // The sign picks the meaning: -11 must give a pixel size of 11, while 16 is compared with
        // ascent plus descent. That sum may be off by one, as a cell height seldom matches a font
        // size exactly.
        if (c.height < 0)
            EXPECT_EQ(font.GetQFont().pixelSize(), -c.height) << "a character height";
        else
            EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.height, 1) << "a cell height";
    }
}

TEST_F(DrawingTest, TextExtentAndMetricsFollowTheSelectedFont)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, "Tahoma", &dc));
    const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
    // 100 tenths are 10 points of 1/72 inch. At 96 dots per inch that is 13.33, rounded to 13
    // pixels.
    EXPECT_EQ(font.GetQFont().pixelSize(), int(std::lround(10.0 * dpi / 72)))
        << "10 points at the context's resolution";
    CFont *old = dc.SelectObject(&font);
    // Even the first selection answers a font, the one the context started with, so callers can
    // always put it back.
    ASSERT_NE(old, nullptr);
    const QFontMetrics metrics(font.GetQFont());
    EXPECT_EQ(dc.GetTextExtent("Sample"), CSize(metrics.horizontalAdvance("Sample"), metrics.height()));
    TEXTMETRICW tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmAscent, metrics.ascent());
    EXPECT_EQ(tm.tmHeight, metrics.ascent() + metrics.descent());
    // Putting the old font back also matters for lifetime: `font` ends with this test body, before
    // the fixture's context does.
    EXPECT_EQ(dc.SelectObject(old), &font) << "the selected font is answered back";
}

TEST_F(DrawingTest, FrameControlsDrawThroughTheStyle)
{
    // Draws one control on a white bitmap and returns a copy of just its 30 x 20 rectangle. The
    // copy stays as it is when the next call draws over the bitmap.
    auto drawn = [&](UINT type, UINT state) {
        dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
        CRect rect(10, 10, 40, 30);
        EXPECT_TRUE(dc.DrawFrameControl(&rect, type, state));
        return bitmap.GetImage().copy(10, 10, 30, 20);
    };
    const QImage push = drawn(DFC_BUTTON, DFCS_BUTTONPUSH);
    EXPECT_NE(push.pixel(15, 10) & 0xFFFFFF, 0xFFFFFFu) << "the button face is painted";
    // Reads the bitmap itself, so it has to come before the next call of `drawn`, which clears it.
    EXPECT_EQ(bitmap.GetImage().pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu) << "nothing outside its rectangle";
    EXPECT_NE(drawn(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED), drawn(DFC_BUTTON, DFCS_BUTTONCHECK));
    EXPECT_NE(drawn(DFC_SCROLL, DFCS_SCROLLUP), drawn(DFC_SCROLL, DFCS_SCROLLDOWN));
    CRect rect(0, 0, 10, 10);
    // An unknown control type is answered with false.
    EXPECT_FALSE(dc.DrawFrameControl(&rect, 99, 0));
}

} // namespace
