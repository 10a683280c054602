// The retouch page's strip cells drawn offscreen into a bitmap through the owner interface, over
// pictures that Python's PIL writes: the background by mark state, the hatched letterbox of a
// cropped picture, the match and retouched flags, the lightened caption and the pose box; and the
// caption's lightening table against one built with exact fractions.
#include "tests/orders/retouchtest.h"

#include "controls/options/options.h"
#include "foundation/graphics/fitsize.h"
#include "orders/retouch/retouchcell.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QProcess>

#include <set>

namespace {

using namespace retouchtest;

// The cell's place in the bitmap: off its origin, so that the drawing's coordinates are checked.
const CRect kCell(10, 6, 10 + 260, 6 + 230);
const QSize kBitmap(290, 250);
const QRgb kDark = qRgb(20, 24, 36);
constexpr QRgb kHatchWhite = 0xFFFFFF;
constexpr QRgb kHatchLines = 0xC0C0C0;

bool isDark(QRgb c)
{
    return qRed(c) < 64 && qGreen(c) < 64 && qBlue(c) < 64;
}
bool isLight(QRgb c)
{
    return qRed(c) >= 224 && qGreen(c) >= 224 && qBlue(c) >= 224;
}
QRgb rgb(QRgb c)
{
    return c & 0xFFFFFF;
}

class RetouchCells : public RetouchPage {
protected:
    void SetUp() override
    {
        m_dpi = ui::SetLogicalDpi(kUnevenDpi);
        RetouchPage::SetUp();
        GetOptions().record.ViewImageTagExt = true;
        dark = image("dark.png");
        request("1", "P2", CObjectID(6, dark));
        page->Refresh();
        select({rowOf("P2", "1")});
        ASSERT_EQ(cells().size(), 1u);
        ASSERT_TRUE(page->GetStrip()->GetCellMark(0)) << "pre-marked";
    }
    void TearDown() override
    {
        RetouchPage::TearDown();
        GetOptions().record = m_options;
        ui::SetLogicalDpi(m_dpi);
    }

    // An image of a 300 x 200 dark picture that PIL writes as `name`, matched to the subject.
    CString image(const char *name)
    {
        const QString file = QString(path(name).qstring());
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys\nfrom PIL import Image\n"
                                     "Image.new('RGB', (300, 200), (%1, %2, %3)).save(sys.argv[1])\n")
                          .arg(qRed(kDark))
                          .arg(qGreen(kDark))
                          .arg(qBlue(kDark)),
                      file});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        IBitmapPtr picture;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(picture.put())),
                  S_OK);
        EXPECT_EQ(picture->LoadFile(reinterpret_cast<LPCWSTR>(file.utf16()), 24), S_OK);
        ImageSource source(picture.get());
        source.imageFile = path(name);
        const CString id = document->InsertImage(kIndividualImage, -1, source, 1 | 2);
        document->MatchImageToItem(document->GetImageNumber(id), ann);
        return id;
    }

    // Cell `index` of the strip drawn into a bitmap by the page, as the strip draws it; `drawn`
    // tells whether the picture was.
    QImage draw(int index = 0, bool *drawn = nullptr, int pass = CELLPASS_FULL)
    {
        CDC dc;
        CBitmap bitmap;
        BITMAPINFOHEADER header;
        header.biWidth = kBitmap.width();
        header.biHeight = kBitmap.height();
        header.biPlanes = 1;
        header.biBitCount = 24;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateDIBSection(header));
        dc.SelectObject(&bitmap);
        const bool done = page->OwnerDrawCell(page->GetStrip(), &dc, index, kCell, kCell, pass);
        if (drawn)
            *drawn = done;
        dc.SelectObject(static_cast<CBitmap *>(nullptr));
        return bitmap.GetImage().convertToFormat(QImage::Format_RGB32).copy();
    }

    // The picture area and the label area of the cell: a 4-unit inset, across in vertical units
    // and down in horizontal ones.
    static QRect pictureArea()
    {
        const int x4 = duy(4), y4 = dux(4);
        return CRect(kCell.left + x4, kCell.top + y4, kCell.right - x4, kCell.bottom - duy(9.5) - duy(2) - y4)
            .toQRect();
    }
    static QRect labelArea()
    {
        const int x4 = duy(4), y4 = dux(4);
        return CRect(kCell.left + x4, kCell.bottom - duy(9.5) - y4, kCell.right - x4, kCell.bottom - y4).toQRect();
    }
    // The frame F of the picture of size class 4.
    QRect frame()
    {
        const IBitmapPtr picture = document->GetImagePicture(dark, 4);
        LONG w = 0, h = 0;
        picture->GetWidth(&w);
        picture->GetHeight(&h);
        return FitSizeInside(pictureArea(), int(w), int(h));
    }
    static std::set<QRgb> coloursIn(const QImage &image, const QRect &r)
    {
        std::set<QRgb> seen;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                seen.insert(rgb(image.pixel(x, y)));
        return seen;
    }
    // The caption box, found from the frame's bottom row below the middle of F.
    static QRect captionBox(const QImage &image, const QRect &f)
    {
        const int bottom = f.top() + f.height() - duy(3) - 1;
        const QRgb border = 0xC4C4C4;
        int left = f.center().x(), right = left;
        while (left > f.left() && rgb(image.pixel(left - 1, bottom)) == border)
            --left;
        while (right < f.right() && rgb(image.pixel(right + 1, bottom)) == border)
            ++right;
        int top = bottom;
        while (top > f.top() && rgb(image.pixel(left, top - 1)) == border)
            --top;
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    // Whether the column x holds `colour` between rows y0 and y1.
    static bool columnHas(const QImage &image, int x, int y0, int y1, QRgb colour)
    {
        return coloursIn(image, QRect(QPoint(x, y0), QPoint(x, y1))).count(colour) != 0;
    }
    void crop(double x, double y, double scale)
    {
        CImageCropScale c;
        c.x = x;
        c.y = y;
        c.scale = scale;
        document->SetImageCropScale(dark, c);
    }

    CString dark;

private:
    COptions::Record m_options = GetOptions().record;
    int m_dpi = 0;
};

TEST(RetouchCaption, TheLighteningTableEqualsExactFractions)
{
    const std::array<BYTE, 256> &table = retouch::CaptionLightening();
    QString ours;
    for (BYTE v : table)
        ours += QString::number(v) + ' ';
    // MulDiv rounds the exact quotient half away from zero; the result is kept to 8 bits.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\nfrom fractions import Fraction\n"
                        "def muldiv(a, b, c):\n"
                        "    q = Fraction(a * b, c)\n"
                        "    n = int(abs(q) + Fraction(1, 2))\n"
                        "    return n if q >= 0 else -n\n"
                        "want = [(muldiv(v, 31, 256) - 32) % 256 for v in range(256)]\n"
                        "got = [int(t) for t in sys.argv[1].split()]\n"
                        "assert got == want, [(v, g, w) for v, (g, w) in enumerate(zip(got, want)) if g != w]\n"
                        "assert min(want) == 224 and max(want) == 255\n"),
         ours});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST_F(RetouchCells, TheBackgroundShowsTheMarkAndAloneWithoutAJobOrACell)
{
    const QPoint inside(kCell.left + 2, kCell.top + 2); // inside the frame, outside the picture
    const QPoint edge(kCell.left, kCell.top + kCell.Height() / 2);
    QImage marked = draw();
    EXPECT_EQ(rgb(marked.pixel(inside)), 0x909090u);
    EXPECT_EQ(rgb(marked.pixel(edge)), 0x808080u);
    page->OwnerCellClicked(page->GetStrip(), 0, 0);
    QImage unmarked = draw();
    EXPECT_EQ(rgb(unmarked.pixel(inside)), 0xD0D0D0u);
    EXPECT_EQ(rgb(unmarked.pixel(edge)), 0xA0A0A0u);
    EXPECT_TRUE(isDark(unmarked.pixel(frame().center())));

    EXPECT_EQ(coloursIn(draw(-1), kCell.toQRect()), std::set<QRgb>{0xE0E0E0});
    ASSERT_TRUE(document->CloseJob());
    EXPECT_EQ(coloursIn(draw(0), kCell.toQRect()), std::set<QRgb>{0xD0D0D0});
}

TEST_F(RetouchCells, ACellWithoutAPictureKeepsItsFrameAndLabels)
{
    request("2", "P2", CObjectID(6, portrait)); // an image without a picture, posed
    page->Refresh();
    select({rowOf("P2", "2")});
    ASSERT_EQ(cells().size(), 1u);
    bool drawn = true;
    const QImage cell = draw(0, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(coloursIn(cell, pictureArea()), std::set<QRgb>{0x909090});
    EXPECT_EQ(rgb(cell.pixel(kCell.left, kCell.top + kCell.Height() / 2)), 0x808080u) << "the frame";
    EXPECT_TRUE(coloursIn(cell, labelArea()).count(0xFFFFFF)) << "the pose box";
}

TEST_F(RetouchCells, TheFastPassDrawsOnlyCachedPictures)
{
    const CString job = document->GetJobPath();
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(job, 0));
    select({rowOf("P2", "1")});
    ASSERT_EQ(cells().size(), 1u);
    bool drawn = true;
    const QImage fast = draw(0, &drawn, CELLPASS_FIRST);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(coloursIn(fast, pictureArea()), std::set<QRgb>{0x909090});
    const QImage loaded = draw(0, &drawn, CELLPASS_COMPLETE);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(isDark(loaded.pixel(frame().center())));
    draw(0, &drawn, CELLPASS_FIRST);
    EXPECT_TRUE(drawn) << "cached by the full pass";
}

TEST_F(RetouchCells, TheCroppedPictureLiesInsideItsFrameOverTheHatch)
{
    struct Case {
        double x, y, scale;
    } cases[] = {{0.25, 0, 1}, {0, 0.25, 1}, {0, 0, 0.5}};
    const QRect f = frame();
    const QRect area = pictureArea();
    ASSERT_GT(f.top(), area.top()) << "a landscape picture leaves room above it";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.scale);
        crop(c.x, c.y, c.scale);
        const QImage cell = draw();
        // The drawing rectangle: F covered, moved by the offsets, shrunk about its centre.
        const QRectF cover(f);
        const QRectF moved = cover.translated(cover.width() * c.x, cover.height() * c.y);
        const double dx = (1 - c.scale) / 2 * cover.width(), dy = (1 - c.scale) / 2 * cover.height();
        const QRect d = moved.adjusted(dx, dy, -dx, -dy).toRect();
        const QRect shown = d.adjusted(2, 2, -2, -2) & f.adjusted(2, 2, -2, -2);
        EXPECT_TRUE(isDark(cell.pixel(shown.topLeft())));
        EXPECT_TRUE(isDark(cell.pixel(shown.center())));
        // The letterbox: the strip of F beside the picture, away from the caption.
        QRect hatch = (c.x > 0 ? QRect(f.left() + 1, f.top() + 1, d.left() - f.left() - 2, f.height() / 2)
                               : QRect(f.left() + 1, f.top() + 1, f.width() - 2, d.top() - f.top() - 2));
        EXPECT_EQ(coloursIn(cell, hatch), (std::set<QRgb>{kHatchWhite, kHatchLines}));
        // The 3-D frame; nothing of the picture or the hatch outside F.
        EXPECT_EQ(rgb(cell.pixel(f.left(), f.center().y())), 0x404040u);
        EXPECT_EQ(rgb(cell.pixel(f.center().x(), f.top())), 0x404040u);
        EXPECT_EQ(rgb(cell.pixel(f.right(), f.center().y())), 0xFFFFFFu);
        EXPECT_EQ(coloursIn(cell, QRect(area.left(), area.top(), area.width(), f.top() - area.top())),
                  std::set<QRgb>{0x909090});
    }
}

TEST_F(RetouchCells, TheMatchFlagShowsWhichMatchOfTheObjectIsFlagged)
{
    const QRect f = frame();
    const int s = dux(8.5), v = duy(8.5);
    const QPoint flag(f.right() - s / 3, f.bottom() - v / 3);
    const IdList matches = document->GetMatchesForObject(CObjectID(2, ann));
    ASSERT_EQ(matches.size(), 3);
    const CString own = document->GetImageMatchKey(dark);
    const CString other = document->GetImageMatchKey(portrait);
    // The first flagged entry of the two in list order.
    const CString first = matches.indexOf(own) < matches.indexOf(other) ? own : other;
    struct Case {
        const char *what;
        std::set<CString> flagged;
        bool fromFirst;
        QRgb colour;
    } cases[] = {
        {"none flagged", {}, true, qRgb(255, 96, 96)},
        {"own flagged", {own}, true, qRgb(32, 32, 32)},
        {"another flagged", {other}, false, qRgb(196, 196, 196)},
        {"both, from the first", {own, other}, true, first == own ? qRgb(32, 32, 32) : qRgb(196, 196, 196)},
        {"both, from the last", {own, other}, false, first == own ? qRgb(196, 196, 196) : qRgb(32, 32, 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scripted().flagged = c.flagged;
        scripted().primaryFirst = c.fromFirst;
        const QImage cell = draw();
        EXPECT_EQ(rgb(cell.pixel(flag)), rgb(c.colour));
        EXPECT_TRUE(columnHas(cell, f.right() - s / 2, f.bottom() - v, f.bottom() - 1, 0xFFFFFF)) << "the white line";
        EXPECT_TRUE(isDark(cell.pixel(f.left() + s / 3, f.top() + v / 3))) << "not retouched";
    }
    // With the image as the subject's only match there is no flag.
    scripted().flagged.reset();
    document->UnmatchImage(document->GetImageNumber(portrait));
    document->UnmatchImage(document->GetImageNumber(front));
    ASSERT_EQ(document->GetMatchesForObject(CObjectID(2, ann)).size(), 1);
    EXPECT_TRUE(isDark(draw().pixel(flag)));
    // A picture matched to a text rather than an object has no list of matches: no flag either.
    document->UnmatchImage(document->GetImageNumber(dark));
    document->MatchImageToMiscellaneous(document->GetImageNumber(dark), CString("Staff"));
    ASSERT_TRUE(document->IsImageMatched(dark));
    EXPECT_TRUE(isDark(draw().pixel(flag)));
}

TEST_F(RetouchCells, ARetouchedPictureHasItsTriangleTopLeft)
{
    const QRect f = frame();
    const int s = dux(8.5), v = duy(8.5);
    scripted().retouched = {dark};
    const QImage cell = draw();
    EXPECT_EQ(rgb(cell.pixel(f.left() + s / 3, f.top() + v / 3)), rgb(qRgb(64, 64, 192)));
    EXPECT_TRUE(columnHas(cell, f.left() + s / 2, f.top() + 1, f.top() + v, 0)) << "the black line";
    EXPECT_TRUE(isDark(cell.pixel(f.left() + s + 2, f.top() + v + 2)));
}

TEST_F(RetouchCells, TheCaptionLightensThePictureAndKeepsToItsBox)
{
    const QRect f = frame();
    const QImage cell = draw();
    const QRect box = captionBox(cell, f);
    ASSERT_GT(box.width(), 4);
    ASSERT_GT(box.height(), 4);
    EXPECT_LE(std::abs(box.center().x() - f.center().x()), 1) << "centred on the picture";
    // The padding beside the text: the dark picture lightened into 224 to 255.
    for (int y = box.top() + 1; y < box.bottom(); ++y)
        for (int x : {box.left() + 1, box.right() - 1})
            EXPECT_TRUE(isLight(cell.pixel(x, y))) << x << "," << y << " " << std::hex << cell.pixel(x, y);
    std::set<QRgb> inside = coloursIn(cell, box.adjusted(1, 1, -1, -1));
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), isDark)) << "the tag in black";

    // Without the extension the tag is shorter.
    GetOptions().record.ViewImageTagExt = false;
    EXPECT_LT(captionBox(draw(), f).width(), box.width());

    // A long tag is cut inside a box 16 units narrower than the picture.
    // Its letters are plain strokes as high as capitals, so that only an ellipsis ends in dots.
    dark = image((std::string(80, 'I') + ".png").c_str());
    request("2", "P2", CObjectID(6, dark));
    page->Refresh();
    select({rowOf("P2", "2")});
    const QImage longer = draw();
    const QRect cut = captionBox(longer, f);
    EXPECT_EQ(cut.width(), f.width() - dux(16));
    // It ends in an ellipsis: the last inked columns hold a dot, not a letter's stroke.
    const auto inked = [&](int x, int y) { return qGray(longer.pixel(x, y)) < 160; };
    int last = cut.right() - 1;
    const auto columnInked = [&](int x) {
        for (int y = cut.top() + 1; y < cut.bottom(); ++y)
            if (inked(x, y))
                return true;
        return false;
    };
    while (last > cut.left() && !columnInked(last))
        --last;
    ASSERT_GT(last, cut.center().x()) << "text across the box";
    int top = cut.bottom(), bottom = cut.top();
    for (int x = last - 1; x <= last; ++x)
        for (int y = cut.top() + 1; y < cut.bottom(); ++y)
            if (inked(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LE(bottom - top + 1, 3) << "a dot of the ellipsis";
}

TEST_F(RetouchCells, ThePoseBoxHasAShadowAndTheCodesFollowIt)
{
    document->SetImagePose(dark, CString("Front"));
    document->SetImagePose(dark, CString("Side"));
    const QRect a = labelArea();
    const int shiftX = dux(0.75), shiftY = duy(0.75);
    const QImage cell = draw();
    const int row = a.top() + 1;
    const int left = a.left() - shiftX;
    EXPECT_EQ(rgb(cell.pixel(left, row)), 0x808080u) << "the outline";
    int right = left + 1;
    while (right < a.right() && rgb(cell.pixel(right, row)) != 0x808080)
        ++right;
    ASSERT_LT(right, a.right());
    EXPECT_GT(right - left, dux(3) * 2) << "wider than its margins";
    const int bottom = a.bottom() - 2 * shiftY; // the box's last row
    EXPECT_EQ(rgb(cell.pixel(right + 1, bottom)), 0x404040u) << "the shadow";
    EXPECT_EQ(rgb(cell.pixel(left + 2 * shiftX, bottom + 2 * shiftY)), 0x404040u);
    EXPECT_EQ(rgb(cell.pixel(left + 1, a.top() + 1)), 0xFFFFFFu);

    // Package codes: text to the right of the box, none without codes.
    const QRect codes(right + 2 + dux(3), a.top(), a.right() - right - dux(3) - 2, a.height());
    EXPECT_EQ(coloursIn(cell, codes), std::set<QRgb>{0x909090}) << "no codes";
    COrderItem ordered = item("C1-1", kSubjectTarget, annKey, "D", 1);
    ordered.components.append(COrderComponent(CString("p"), CString(), CString(),
                                              {COrderComponentImage{0, document->EnsureImageKey(dark), CString()}}, 1,
                                              0));
    add(order(1, 1, kLate, "C1", "WEB7"), {ordered});
    request("3", "C1", CObjectID(6, dark));
    page->Refresh();
    select({rowOf("C1", "3")});
    ASSERT_EQ(page->GetStrip()->GetCellValue(0).toText(), dark + "\tpkD");
    const std::set<QRgb> written = coloursIn(draw(), codes);
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), isDark)) << "the codes in black";
}

} // namespace
