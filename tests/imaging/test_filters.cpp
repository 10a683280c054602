// The colour filters: their maths bit-exact against filter_reference.py (numpy, written from the
// filters' description and the picture corrections' tone curve) over a table of values, their
// interfaces and checks, their stored form inside designs, and their application by holders and
// holes to the composite they draw.
#include "canvastest.h"
#include "designtest.h"
#include "holdertest.h"

#include "imaging/include/hvz/filters.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/src/filters/colourfilter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using namespace imaging;

struct FilterCase {
    const char *what;
    const char *kind; // "bw", "sepia" or "cross"
    int hue;
    float a, b, c;
};

// Neutral values, the ends of every range, and the holder dialog's conversions of steps: intensity
// +20 and -40 (factors 2 and 0.5), contrast +20 and -20 (0.4 and -0.4), saturation +40 and -20
// (0.8 and -0.4).
const FilterCase kCases[] = {
    {"bw neutral", "bw", 0, 1, 0, 0},
    {"bw intensity +20", "bw", 0, 2, 0, 0},
    {"bw intensity -40", "bw", 0, 0.5f, 0, 0},
    {"bw contrast +20", "bw", 0, 1, 0.4f, 0},
    {"bw contrast -20", "bw", 0, 1, -0.4f, 0},
    {"bw contrast 1", "bw", 0, 3, 1, 0},
    {"bw contrast -1", "bw", 0, 0, -1, 0},
    {"sepia neutral", "sepia", 30, 1, 0, 0},
    {"sepia red", "sepia", 0, 2, 0.4f, 0},
    {"sepia blue", "sepia", 200, 0.5f, -0.4f, 0},
    {"sepia -30", "sepia", -30, 1, 0, 0},
    {"sepia 400", "sepia", 400, 1.25f, 0.2f, 0},
    {"cross neutral", "cross", 0, 1, 0, 0},
    {"cross +40 saturation", "cross", 0, 2, 0.4f, 0.8f},
    {"cross -20", "cross", 0, 0.5f, -0.4f, -0.4f},
    {"cross grey", "cross", 0, 1, 0, -1},
    {"cross 4", "cross", 0, 1.5f, 0.1f, 4},
};

FilterRecipe recipeOf(const FilterCase &c)
{
    const QString kind = c.kind;
    if (kind == "bw")
        return blackWhiteRecipe(c.a, c.b);
    if (kind == "sepia")
        return sepiaRecipe(c.hue, c.a, c.b);
    return crossProcessRecipe(c.a, c.b, c.c);
}

QStringList referenceArguments(const FilterCase &c)
{
    const auto number = [](double v) { return QString::number(v, 'g', 17); };
    const QString kind = c.kind;
    if (kind == "bw")
        return {"bw", number(c.a), number(c.b)};
    if (kind == "sepia")
        return {"sepia", QString::number(c.hue), number(c.a), number(c.b)};
    return {"cross", number(c.a), number(c.b), number(c.c)};
}

class Filters : public HolderTest {
protected:
    void TearDown() override
    {
        SetRenditionCacheBudget(0);
        SetRenditionCacheBudget(size_t(128) << 20);
        HolderTest::TearDown();
    }

    // Every 8-bit grey in the first four rows, then hues across and lightness down: 64 x 64.
    static QImage fixture()
    {
        QImage image(64, 64, QImage::Format_RGB888);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int i = y * 64 + x;
                image.setPixelColor(x, y, i < 256 ? QColor(i, i, i) : QColor::fromHsl(x * 359 / 63, 220, 20 + y * 3));
            }
        return image;
    }

    // The reference's result for the picture in the file.
    QImage reference(const QString &in, const FilterCase &c)
    {
        const QString out = path(QString("reference-%1.png").arg(QString(c.what).replace(' ', '-')));
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               QStringList{QString(TEST_SOURCE_DIR) + "/filter_reference.py", in, out} + referenceArguments(c));
        return QImage(out).convertToFormat(QImage::Format_RGB888);
    }

    template <class I> static ComPtr<I> newFilter(REFCLSID clsid) { return make<I>(clsid); }

    // A new filter object of the case's kind and values, as IUnknown.
    static ComPtr<IUnknown> filterFor(const FilterCase &c)
    {
        const QString kind = c.kind;
        if (kind == "bw") {
            const auto f = newFilter<IBlackWhiteFilterTone>(CLSID_BlackWhiteFilter);
            EXPECT_EQ(f->SetIntensity(c.a), S_OK);
            EXPECT_EQ(f->SetContrast(c.b), S_OK);
            return as<IUnknown>(f);
        }
        if (kind == "sepia") {
            const auto f = newFilter<ISepiaFilter>(CLSID_SepiaFilter);
            EXPECT_EQ(f->SetHue(SHORT(c.hue)), S_OK);
            EXPECT_EQ(as<ISepiaFilterTone>(f)->SetIntensity(c.a), S_OK);
            EXPECT_EQ(as<ISepiaFilterTone>(f)->SetContrast(c.b), S_OK);
            return as<IUnknown>(f);
        }
        const auto f = newFilter<ICrossProcessFilter>(CLSID_CrossProcessFilter);
        EXPECT_EQ(f->SetParameterA(c.a), S_OK);
        EXPECT_EQ(f->SetParameterB(c.b), S_OK);
        EXPECT_EQ(f->SetParameterC(c.c), S_OK);
        return as<IUnknown>(f);
    }
};

TEST_F(Filters, MathsEqualTheReference)
{
    const QImage picture = fixture();
    ASSERT_TRUE(picture.save(path("fixture.png")));
    for (const FilterCase &c : kCases) {
        SCOPED_TRACE(c.what);
        QImage filtered = picture.copy();
        applyFilter(filtered, recipeOf(c));
        const QImage expected = reference(path("fixture.png"), c);
        ASSERT_EQ(expected.size(), filtered.size());
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            differing += std::memcmp(expected.constScanLine(y), filtered.constScanLine(y), 64 * 3) != 0;
        EXPECT_EQ(differing, 0);
        // The same on 32-bit pixels, alpha kept.
        QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        argb.setPixel(5, 0, qRgba(10, 200, 30, 77)); // row 0 is left out of the comparison
        QImage withAlpha = argb.copy();
        applyFilter(withAlpha, recipeOf(c));
        EXPECT_EQ(withAlpha.convertToFormat(QImage::Format_RGB888).copy(0, 1, 64, 63), filtered.copy(0, 1, 64, 63));
        EXPECT_EQ(qAlpha(withAlpha.pixel(5, 0)), 77);
    }
}

// The Tone interfaces are A and B by another name; values out of range change nothing.
TEST_F(Filters, ValuesAndTheirChecks)
{
    const auto bw = newFilter<IBlackWhiteFilter>(CLSID_BlackWhiteFilter);
    const auto tone = as<IBlackWhiteFilterTone>(bw);
    float v = -9;
    ASSERT_EQ(bw->GetParameterA(&v), S_OK);
    EXPECT_EQ(v, 1.0f);
    ASSERT_EQ(tone->SetIntensity(2.5f), S_OK);
    ASSERT_EQ(tone->SetContrast(-0.25f), S_OK);
    ASSERT_EQ(bw->GetParameterA(&v), S_OK);
    EXPECT_EQ(v, 2.5f);
    ASSERT_EQ(bw->GetParameterB(&v), S_OK);
    EXPECT_EQ(v, -0.25f);
    for (const float bad : {-0.1f, std::nanf(""), INFINITY})
        EXPECT_EQ(tone->SetIntensity(bad), E_INVALIDARG);
    for (const float bad : {-1.01f, 1.01f, std::nanf("")})
        EXPECT_EQ(tone->SetContrast(bad), E_INVALIDARG);
    ASSERT_EQ(tone->GetIntensity(&v), S_OK);
    EXPECT_EQ(v, 2.5f);
    EXPECT_FALSE(answers(bw.get(), ISepiaFilter::iid()));
    EXPECT_TRUE(answers(bw.get(), IImage::iid()));

    const auto sepia = newFilter<ISepiaFilter>(CLSID_SepiaFilter);
    SHORT hue = 0;
    ASSERT_EQ(sepia->GetHue(&hue), S_OK);
    EXPECT_EQ(hue, 30);
    ASSERT_EQ(sepia->SetHue(-400), S_OK);
    ASSERT_EQ(sepia->GetHue(&hue), S_OK);
    EXPECT_EQ(hue, -400);
    ASSERT_EQ(as<ISepiaFilterTone>(sepia)->SetIntensity(0.5f), S_OK);
    ASSERT_EQ(sepia->GetParameterA(&v), S_OK);
    EXPECT_EQ(v, 0.5f);

    const auto cross = newFilter<ICrossProcessFilter>(CLSID_CrossProcessFilter);
    EXPECT_EQ(cross->SetParameterC(4), S_OK);
    EXPECT_EQ(cross->SetParameterC(4.01f), E_INVALIDARG);
    EXPECT_EQ(cross->SetParameterC(-1.01f), E_INVALIDARG);
    ASSERT_EQ(cross->GetParameterC(&v), S_OK);
    EXPECT_EQ(v, 4.0f);
    EXPECT_FALSE(answers(cross.get(), IBlackWhiteFilterTone::iid()));
}

// A holder or hole with a filter draws what the filter makes of the same drawing without it.
TEST_F(Filters, HoldersAndHolesFilterWhatTheyDraw)
{
    ASSERT_TRUE(fixture().save(path("fixture.png")));
    const ComPtr<IBitmap> picture = loaded("fixture.png");
    const FilterCase *cases[] = {&kCases[3], &kCases[9], &kCases[13]};
    for (const bool onHole : {false, true})
        for (const FilterCase *c : cases) {
            SCOPED_TRACE(std::string(c->what) + (onHole ? " on the hole" : " on the holder"));
            const ComPtr<IImageHolder> holder = holderOf(picture);
            const ComPtr<IHoleItem> hole = holeShowing(holder);
            ASSERT_EQ(as<IImage>(hole)->SetFillMode(3), S_OK);
            Canvas plain(64, 64, qRgb(0, 0, 0));
            ASSERT_EQ(plain.draw(as<IImage>(hole).get()), S_OK);
            QImage expected = plain.image().convertToFormat(QImage::Format_RGB888);
            applyFilter(expected, recipeOf(*c));

            const ComPtr<IUnknown> filter = filterFor(*c);
            ASSERT_EQ(as<IItemFilter>(onHole ? as<IUnknown>(hole) : as<IUnknown>(holder))->SetFilter(filter.get()),
                      S_OK);
            Canvas filtered(64, 64, qRgb(0, 0, 0));
            ASSERT_EQ(filtered.draw(as<IImage>(hole).get()), S_OK);
            EXPECT_EQ(filtered.image().convertToFormat(QImage::Format_RGB888), expected);
            filtered.keep(QString("filter-%1.png").arg(QString(c->what).replace(' ', '-')));
        }
}

// The rendition cache tells filters and their values apart: a changed value draws anew.
TEST_F(Filters, ChangedValuesAreNotServedFromTheCache)
{
    ASSERT_TRUE(fixture().save(path("fixture.png")));
    const ComPtr<IImageHolder> holder = holderOf(loaded("fixture.png"));
    DesignTest::setIdentity(holder.get(), 3); // a given identity: the key holds no picture digest
    const ComPtr<ISepiaFilter> sepia = newFilter<ISepiaFilter>(CLSID_SepiaFilter);
    ASSERT_EQ(as<IItemFilter>(holder)->SetFilter(as<IUnknown>(sepia).get()), S_OK);
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    QImage drawn[2];
    for (int i = 0; i < 2; ++i) {
        Canvas canvas(64, 64, qRgb(0, 0, 0));
        ASSERT_EQ(canvas.draw(as<IImage>(holder).get()), S_OK);
        drawn[i] = canvas.image().copy();
        ASSERT_EQ(sepia->SetHue(200), S_OK);
    }
    EXPECT_NE(drawn[0], drawn[1]);
}

// Filters of holders, holes and labeled items are stored with the design: a loaded design stores as
// the same bytes, and its filters keep their kinds and values.
TEST_F(Filters, StoredFormRoundTripIsByteIdentical)
{
    const ComPtr<IImageHolder> holder = holderOf(created(4, 4));
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    const ComPtr<ILabeledImageItem> labeled = make<ILabeledImageItem>(CLSID_LabeledImageItem);
    ASSERT_EQ(as<IItemFilter>(holder)->SetFilter(filterFor(kCases[4]).get()), S_OK);
    ASSERT_EQ(as<IItemFilter>(hole)->SetFilter(filterFor(kCases[11]).get()), S_OK);
    ASSERT_EQ(as<IItemFilter>(labeled)->SetFilter(filterFor(kCases[14]).get()), S_OK);
    const ComPtr<IImageItems> design = DocumentTest::newDocument();
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.5, 0.5, 0};
    ASSERT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, as<IImage>(hole).get()), S_OK);
    ASSERT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, as<IImage>(labeled).get()), S_OK);

    const QByteArray bytes = DesignTest::saved(design.get());
    const ComPtr<IImageItems> loaded = DesignTest::loaded(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(DesignTest::saved(loaded.get()), bytes);

    ComPtr<IUnknown> filter;
    ASSERT_EQ(as<IItemFilter>(DesignTest::itemAt(loaded, 0))->GetFilter(filter.put()), S_OK);
    const ComPtr<ISepiaFilter> sepia = as<ISepiaFilter>(filter);
    ASSERT_TRUE(sepia);
    SHORT hue = 0;
    float a = 0, b = 0;
    ASSERT_EQ(sepia->GetHue(&hue), S_OK);
    ASSERT_EQ(sepia->GetParameterA(&a), S_OK);
    ASSERT_EQ(sepia->GetParameterB(&b), S_OK);
    EXPECT_EQ(hue, 400);
    EXPECT_EQ(a, 1.25f);
    EXPECT_EQ(b, 0.2f);
    ASSERT_EQ(as<IItemFilter>(DesignTest::itemAt(loaded, 1))->GetFilter(filter.put()), S_OK);
    float c = 0;
    ASSERT_EQ(as<ICrossProcessFilter>(filter)->GetParameterC(&c), S_OK);
    EXPECT_EQ(c, -0.4f);
}

// The golden design with filters (a hole with a sepia filter showing a holder with a black-and-white
// one, and a labeled item with a cross-processing one): hvzd.py, written from the layout alone, reads
// the classes and values, and the component loads it and stores it as the same bytes.
TEST_F(Filters, GoldenDesignWithFilters)
{
    const QString file = QString(TEST_SOURCE_DIR) + "/fixtures/design-v1-filters.hvzd";
    const QJsonObject walk = QJsonDocument::fromJson(python("import runpy, sys\nsys.argv = sys.argv[1:]\n"
                                                            "runpy.run_path(sys.argv[0], run_name='__main__')",
                                                            {QString(TEST_SOURCE_DIR) + "/hvzd.py", file}))
                                 .object();
    QList<int> codes;
    QJsonArray values;
    for (const QJsonValue &o : walk["objects"].toArray()) {
        codes << o["code"].toInt();
        if (o.toObject().contains("filter"))
            values.append(o["filter"]);
    }
    EXPECT_EQ(codes, (QList<int>{1, 2, 33, 6, 32, 3, 34}));
    EXPECT_EQ(values, (QJsonArray{QJsonArray{200, 0.5, double(-0.4f)}, QJsonArray{2.0, double(0.4f)},
                                  QJsonArray{1.25, double(0.2f), double(0.8f)}}));

    const QByteArray bytes = fileBytes(file);
    const ComPtr<IImageItems> design = DesignTest::loaded(bytes);
    ASSERT_TRUE(design);
    EXPECT_EQ(DesignTest::saved(design.get()), bytes);
}

} // namespace
