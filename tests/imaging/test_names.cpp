// The names items: the block of rows (or columns) fits its frame for any number of names, measured
// from the drawn pixels; the labels shrink only with the scale flag; settings, rows and the stored
// form.
#include "designtest.h"
#include "textlayouttest.h"

#include "imaging/include/hvz/names.h"

#include <QDir>
#include <QJsonArray>

#include <functional>

namespace {

using Names = TextLayoutTest;

constexpr int kDpi = 150;
constexpr int kMargin = 60; // canvas pixels around the frame
const QRgb kLabelColour = qRgb(255, 0, 0), kNameColour = qRgb(0, 0, 255);

template <class I> ComPtr<I> queried(const ComPtr<IUnknown> &item)
{
    ComPtr<I> out;
    EXPECT_EQ(item.query(out), S_OK);
    return out;
}

NamesFont font(double points)
{
    NamesFont f;
    const QString face = "Arial";
    std::copy(face.utf16(), face.utf16() + face.size(), f.face);
    f.points = points;
    return f;
}

// An item of the class with n names over four rows (round robin), 24 point fonts, red labels and
// blue names.
ComPtr<IUnknown> namesItem(const CLSID &clsid, int n, SHORT scaleLabels = 0)
{
    const ComPtr<IUnknown> item = make<IUnknown>(clsid);
    INamesBlock *block = nullptr;
    ComPtr<INamesItem> horizontal;
    ComPtr<IVerticalNamesItem> vertical;
    if (clsid == CLSID_NamesItem) {
        EXPECT_EQ(item.query(horizontal), S_OK);
        block = horizontal.get();
    } else {
        EXPECT_EQ(item.query(vertical), S_OK);
        block = vertical.get();
    }
    const NamesFont big = font(24);
    EXPECT_EQ(block->SetLabelsFont(&big), S_OK);
    EXPECT_EQ(block->SetNamesFont(&big), S_OK);
    EXPECT_EQ(block->SetLabelsColor(RGB(255, 0, 0)), S_OK);
    EXPECT_EQ(block->SetNamesColor(RGB(0, 0, 255)), S_OK);
    EXPECT_EQ(block->SetScaleLabels(scaleLabels), S_OK);
    EXPECT_EQ(block->SetFirstGap(20), S_OK);
    EXPECT_EQ(block->SetSecondGap(10), S_OK);
    const char16_t *labels[] = {u"First Row:", u"Second Row:", u"Third Row:", u"Fourth Row:"};
    for (const char16_t *label : labels)
        EXPECT_EQ(block->AddRow(label, nullptr), S_OK);
    for (int i = 0; i < n; ++i) {
        const QString name = QString("Name%1 Surname").arg(i + 1);
        EXPECT_EQ(block->AddName(i % 4, TextTest::wide(name)), S_OK);
    }
    return item;
}

// The item drawn in a frame of w x h inches with a margin of blank canvas around it.
std::unique_ptr<WhiteCanvas> drawn(const ComPtr<IUnknown> &item, double w, double h, QRect &frame)
{
    const int fw = int(w * kDpi), fh = int(h * kDpi);
    auto canvas = std::make_unique<WhiteCanvas>(fw + 2 * kMargin, fh + 2 * kMargin, kDpi);
    frame = QRect(kMargin, kMargin, fw, fh);
    DrawingRecord record;
    record.rect = canvas->rect();
    record.context.deviceRect = record.rect;
    record.context.frame = {3, w / 2, h / 2, w, h, 0};
    hvzImage::SetFrameMapping(record.context.mapping, record.context.frame,
                              RECT{kMargin, kMargin, kMargin + fw, kMargin + fh});
    EXPECT_EQ(queried<IImage>(item)->Draw(canvas->dc.GetSafeHdc(), &record, &record.context.frame, nullptr, 0), S_OK);
    return canvas;
}

// The rectangle around the pixels nearer to the colour than to white (or to any ink when 0).
QRect inkOf(const QImage &image, QRgb colour = 0)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            if (colour != 0) {
                const int toColour = std::abs(qRed(p) - qRed(colour)) + std::abs(qBlue(p) - qBlue(colour));
                const int toWhite = std::abs(qRed(p) - 255) + std::abs(qBlue(p) - 255);
                const int toOther = std::abs(qRed(p) - qBlue(colour)) + std::abs(qBlue(p) - qRed(colour));
                if (toColour > toWhite || toColour > toOther)
                    continue;
            }
            box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// From one name to forty, in a wide and a tall frame, both items keep every glyph in the frame and,
// with room to spare, draw at full size.
TEST_F(Names, TheBlockFitsItsFrameForAnyNumberOfNames)
{
    for (const CLSID &clsid : {CLSID_NamesItem, CLSID_VerticalNamesItem}) {
        for (const auto &[w, h] : {std::pair(6.0, 2.0), std::pair(3.0, 4.0)}) {
            for (const int n : {1, 2, 5, 12, 25, 40}) {
                for (const SHORT scaleLabels : {SHORT(0), SHORT(1)}) {
                    SCOPED_TRACE(QString("%1 names, %2 x %3, %4, scale flag %5")
                                     .arg(n)
                                     .arg(w)
                                     .arg(h)
                                     .arg(clsid == CLSID_NamesItem ? "horizontal" : "vertical")
                                     .arg(scaleLabels)
                                     .toStdString());
                    QRect frame;
                    const auto canvas = drawn(namesItem(clsid, n, scaleLabels), w, h, frame);
                    const QRect ink = inkOf(canvas->image());
                    ASSERT_FALSE(ink.isEmpty());
                    EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(ink))
                        << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
                    // A block this large fills a good part of one side of the frame.
                    EXPECT_TRUE(n < 12 || ink.width() > 0.6 * frame.width() || ink.height() > 0.6 * frame.height());
                    // Labels kept at full size may leave the names too small to see.
                    if (scaleLabels == 1) {
                        EXPECT_FALSE(inkOf(canvas->image(), kNameColour).isEmpty()) << "the names show";
                    }
                }
            }
        }
    }
}

// With many names the block shrinks: the labels keep their size unless the scale flag is set.
TEST_F(Names, LabelsShrinkOnlyWithTheScaleFlag)
{
    QRect frame;
    const int fullHeight = inkOf(drawn(namesItem(CLSID_NamesItem, 1, 0), 6, 2, frame)->image(), kLabelColour).height();
    const int kept = inkOf(drawn(namesItem(CLSID_NamesItem, 40, 0), 6, 2, frame)->image(), kLabelColour).height();
    const int scaled = inkOf(drawn(namesItem(CLSID_NamesItem, 40, 1), 6, 2, frame)->image(), kLabelColour).height();
    const int nameHeight = inkOf(drawn(namesItem(CLSID_NamesItem, 40, 0), 6, 2, frame)->image(), kNameColour).height();
    EXPECT_NEAR(kept, fullHeight, 2);
    EXPECT_LT(scaled, 0.8 * fullHeight);
    EXPECT_LT(nameHeight, fullHeight) << "the names shrank";
}

// The sample block of both items: rows under one another, columns side by side. The pictures are kept
// for a person to look at when TESSALIN_SCREENSHOTS names a folder.
TEST_F(Names, RowsAndColumns)
{
    QRect frame;
    const QImage rows = drawn(namesItem(CLSID_NamesItem, 18, 0), 6, 2, frame)->image();
    const QImage columns = drawn(namesItem(CLSID_VerticalNamesItem, 18, 0), 6, 2, frame)->image();
    // Four labels under one another, or side by side.
    EXPECT_GT(inkOf(rows, kLabelColour).height(), 3 * inkOf(columns, kLabelColour).height());
    EXPECT_GT(inkOf(columns, kLabelColour).width(), inkOf(rows, kLabelColour).width());
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        rows.save(QDir(folder).filePath("names.png"));
        columns.save(QDir(folder).filePath("vertical-names.png"));
    }
}

// The colour's ink in each band of pixel rows that holds some, top to bottom.
std::vector<QRect> inkBands(const QImage &image, QRgb colour)
{
    std::vector<QRect> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        const QRect row = inkOf(image.copy(0, y, image.width(), 1), colour);
        if (row.isEmpty()) {
            inBand = false;
            continue;
        }
        const QRect placed = row.translated(0, y);
        if (inBand)
            bands.back() |= placed;
        else
            bands.push_back(placed);
        inBand = true;
    }
    return bands;
}

// Two rows with labels of different lengths and a few names, 12 point fonts: room to spare in the
// frame, so the alignments decide where everything goes.
ComPtr<INamesItem> alignedItem(const std::function<void(INamesItem *)> &set)
{
    const ComPtr<INamesItem> item = make<INamesItem>(CLSID_NamesItem);
    const NamesFont normal = font(12);
    EXPECT_EQ(item->SetLabelsFont(&normal), S_OK);
    EXPECT_EQ(item->SetNamesFont(&normal), S_OK);
    EXPECT_EQ(item->SetLabelsColor(RGB(255, 0, 0)), S_OK);
    EXPECT_EQ(item->SetNamesColor(RGB(0, 0, 255)), S_OK);
    EXPECT_EQ(item->SetSecondGap(100), S_OK);
    EXPECT_EQ(item->AddRow(u"Row:", nullptr), S_OK);
    EXPECT_EQ(item->AddRow(u"A longer row:", nullptr), S_OK);
    for (const char16_t *name : {u"Ann Lee", u"Bob Stone", u"Carl Jones"}) {
        EXPECT_EQ(item->AddName(0, name), S_OK);
        EXPECT_EQ(item->AddName(1, name), S_OK);
    }
    set(item.get());
    return item;
}

TEST_F(Names, AlignmentsPlaceLabelsNamesAndTheBlock)
{
    const int frameWidth = 6 * kDpi, frameHeight = 2 * kDpi;
    const auto draw = [&](const ComPtr<INamesItem> &item) {
        QRect frame;
        const auto canvas = drawn(ComPtr<IUnknown>(item.get()), 6, 2, frame);
        return canvas->image().copy(frame);
    };
    const struct {
        const char *name;
        std::function<void(INamesItem *)> set;
        std::function<void(const std::vector<QRect> &labels, const std::vector<QRect> &names)> check;
    } cases[] = {
        // Ink edges of texts aligned alike differ by their first and last glyphs' side bearings.
        {"labels left", [](INamesItem *) {},
         [](const auto &labels, const auto &) { EXPECT_NEAR(labels[0].left(), labels[1].left(), 3); }},
        {"labels right", [](INamesItem *i) { i->SetLabelsAlignment(NAMES_ALIGN_RIGHT); },
         [](const auto &labels, const auto &) { EXPECT_NEAR(labels[0].right(), labels[1].right(), 3); }},
        {"labels centred", [](INamesItem *i) { i->SetLabelsAlignment(NAMES_ALIGN_CENTRE); },
         [](const auto &labels, const auto &) { EXPECT_NEAR(labels[0].center().x(), labels[1].center().x(), 3); }},
        {"names right: at the frame's right", [](INamesItem *i) { i->SetNamesAlignment(NAMES_ALIGN_RIGHT); },
         [&](const auto &, const auto &names) { EXPECT_NEAR(names[0].right(), frameWidth - 1, 3); }},
        {"block centred",
         [](INamesItem *i) {
             i->SetOverallAlignmentUsed(1);
             i->SetOverallHorizontalAlignment(NAMES_ALIGN_CENTRE);
             i->SetOverallVerticalAlignment(NAMES_ALIGN_CENTRE);
         },
         [&](const auto &labels, const auto &names) {
             const QRect block = labels[0] | labels[1] | names[0] | names[1];
             EXPECT_NEAR(block.center().x(), frameWidth / 2.0, 3);
             EXPECT_NEAR(block.center().y(), frameHeight / 2.0, 6);
         }},
        {"justified: names spread to the right",
         [](INamesItem *i) {
             i->SetOverallAlignmentUsed(1);
             i->SetOverallHorizontalAlignment(NAMES_ALIGN_JUSTIFIED);
         },
         [&](const auto &labels, const auto &names) {
             EXPECT_NEAR(names[0].right(), frameWidth - 1, 3);
             EXPECT_NEAR(names[1].right(), frameWidth - 1, 3);
             EXPECT_NEAR(names[0].left(), names[1].left(), 1);
             EXPECT_GT(names[0].left(), labels[1].right());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = draw(alignedItem(c.set));
        const std::vector<QRect> labels = inkBands(image, kLabelColour), names = inkBands(image, kNameColour);
        ASSERT_EQ(labels.size(), 2u);
        ASSERT_EQ(names.size(), 2u);
        c.check(labels, names);
    }
}

TEST_F(Names, SettingsOutsideTheirRangesAreRefused)
{
    const ComPtr<INamesItem> item = make<INamesItem>(CLSID_NamesItem);
    NamesFont bad = font(0);
    EXPECT_EQ(item->SetLabelsFont(&bad), E_INVALIDARG);
    bad = font(12);
    bad.size = 8;
    EXPECT_EQ(item->SetNamesFont(&bad), E_INVALIDARG);
    EXPECT_EQ(item->SetScaleLabels(2), E_INVALIDARG);
    EXPECT_EQ(item->SetFirstGap(-1), E_INVALIDARG);
    EXPECT_EQ(item->SetOverallHorizontalAlignment(4), E_INVALIDARG);
    EXPECT_EQ(item->SetOverallVerticalAlignment(3), E_INVALIDARG);
    EXPECT_EQ(item->SetNamesAlignment(3), E_INVALIDARG);
    EXPECT_EQ(item->AddName(0, u"nobody"), E_INVALIDARG);
    LONG row = -1;
    ASSERT_EQ(item->AddRow(u"First Row", &row), S_OK);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(item->AddName(0, u"somebody"), S_OK);
    NamesFont got;
    ASSERT_EQ(item->GetLabelsFont(&got), S_OK);
    EXPECT_EQ(QString::fromUtf16(got.face), "Times New Roman");
    EXPECT_EQ(got.points, 12);
}

using NamesStore = DesignTest;

TEST_F(NamesStore, RoundTripGivesTheSameBytes)
{
    const ComPtr<IUnknown> horizontal = namesItem(CLSID_NamesItem, 9, 1);
    const ComPtr<IUnknown> vertical = namesItem(CLSID_VerticalNamesItem, 3, 0);
    const ComPtr<INamesItem> h = queried<INamesItem>(horizontal);
    ASSERT_EQ(h->SetOverallAlignmentUsed(1), S_OK);
    ASSERT_EQ(h->SetOverallHorizontalAlignment(NAMES_ALIGN_JUSTIFIED), S_OK);
    ASSERT_EQ(h->SetNamesAlignment(NAMES_ALIGN_RIGHT), S_OK);
    NamesFont italic = font(18);
    italic.italic = TRUE;
    ASSERT_EQ(h->SetNamesFont(&italic), S_OK);
    const ComPtr<IImageItems> document = DocumentTest::newDocument();
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 1, 1, 0};
    ASSERT_EQ(document->Add(Variant(), u"names", &frame, nullptr, queried<IImage>(horizontal).get()), S_OK);
    ASSERT_EQ(document->Add(Variant(), u"columns", &frame, nullptr, queried<IImage>(vertical).get()), S_OK);

    const QByteArray first = saved(document.get());
    const ComPtr<IImageItems> copy = loaded(first);
    EXPECT_EQ(saved(copy.get()), first);
    ComPtr<INamesItem> back;
    ASSERT_EQ(itemAt(copy, 0).query(back), S_OK);
    NamesFont got;
    LONG alignment = -1;
    ASSERT_EQ(back->GetNamesFont(&got), S_OK);
    ASSERT_EQ(back->GetNamesAlignment(&alignment), S_OK);
    EXPECT_TRUE(got.italic);
    EXPECT_EQ(got.points, 18);
    EXPECT_EQ(alignment, NAMES_ALIGN_RIGHT);
    ComPtr<IVerticalNamesItem> columns;
    EXPECT_EQ(itemAt(copy, 1).query(columns), S_OK);

    const QJsonArray objects = walked(first)["objects"].toArray();
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[1].toObject()["code"].toInt(), 29);
    EXPECT_EQ(objects[2].toObject()["code"].toInt(), 30);
}

} // namespace
