// The layer effects: their values through their own interfaces (new, set, refused), shared by an
// item's Clone, kept by the stored design form (read back by hvzd.py too), and drawn: each checked by
// the shape it gives an item on a canvas (where a shadow falls, how far a glow reaches, how wide an
// outline is, that an inner glow and a bevel stay inside the item), and told apart by the rendition
// cache.
#include "canvastest.h"
#include "designtest.h"

#include "imaging/include/hvz/effects.h"
#include "imaging/include/hvz/itemlayers.h"
#include "platform/colour/colour.h"
#include "platform/graphics/dccolour.h"

#include <QJsonArray>
#include <QPainter>
#include <QProcess>

#include <cmath>
#include <functional>

// Named, not anonymous: the unity build puts this file beside others with names of their own.
namespace effectstest {

// One property of an effect's interface: its write and read operations on any object of the kind.
struct Property {
    const char *name;
    std::function<HRESULT(IUnknown *, double)> set;
    std::function<double(IUnknown *)> get;
};

template <class I, class T> Property property(const char *name, HRESULT (I::*set)(T), HRESULT (I::*get)(T *))
{
    const auto kind = [](IUnknown *object) {
        ComPtr<I> typed;
        EXPECT_EQ(object->QueryInterface(I::iid(), reinterpret_cast<void **>(typed.put())), S_OK);
        return typed;
    };
    return {name, [=](IUnknown *object, double value) { return (kind(object).get()->*set)(T(value)); },
            [=](IUnknown *object) {
                T value{};
                EXPECT_EQ((kind(object).get()->*get)(&value), S_OK) << name;
                return double(value);
            }};
}

// A kind with its properties in its interface's order, what a new object holds and values to set
// (floats that single precision holds exactly, so that they read back equal).
struct EffectKind {
    const char *what;
    const CLSID *clsid;
    std::vector<Property> properties;
    std::vector<double> defaults;
    std::vector<double> values;
};

const COLORREF kCream = RGB(255, 255, 224);

const std::vector<EffectKind> &effectKinds()
{
    using D = IDropShadowEffect;
    using O = IOuterGlowEffect;
    using G = IInnerGlowEffect;
    using L = IOutlineEffect;
    using B = IBevelEmbossEffect;
    static const std::vector<EffectKind> kinds = {
        {"drop shadow",
         &CLSID_DropShadowEffect,
         {property("opacity", &D::SetOpacity, &D::GetOpacity), property("angle", &D::SetAngle, &D::GetAngle),
          property("colour", &D::SetColor, &D::GetColor), property("units", &D::SetUnits, &D::GetUnits),
          property("distance", &D::SetDistance, &D::GetDistance), property("size", &D::SetSize, &D::GetSize),
          property("spread", &D::SetSpread, &D::GetSpread)},
         {0.5, -0.125, 0, 2, double(0.16f), double(0.16f), 0},
         {0.25, 0.375, RGB(1, 2, 3), 4, 40, 2.5, 0.75}},
        {"outer glow",
         &CLSID_OuterGlowEffect,
         {property("opacity", &O::SetOpacity, &O::GetOpacity), property("colour", &O::SetColor, &O::GetColor),
          property("units", &O::SetUnits, &O::GetUnits), property("size", &O::SetSize, &O::GetSize),
          property("spread", &O::SetSpread, &O::GetSpread)},
         {double(0.8f), kCream, 2, double(0.16f), double(0.16f)},
         {0.625, RGB(10, 20, 30), 3, 0.5, 1.5}},
        {"inner glow",
         &CLSID_InnerGlowEffect,
         {property("opacity", &G::SetOpacity, &G::GetOpacity), property("colour", &G::SetColor, &G::GetColor),
          property("reserved", &G::SetReserved, &G::GetReserved), property("units", &G::SetUnits, &G::GetUnits),
          property("choke", &G::SetChoke, &G::GetChoke), property("size", &G::SetSize, &G::GetSize)},
         {double(0.8f), kCream, 0, 2, double(0.16f), double(0.16f)},
         {1, RGB(200, 100, 50), -7, 5, 12, 24}},
        {"outline",
         &CLSID_OutlineEffect,
         {property("reserved", &L::SetReserved, &L::GetReserved), property("opacity", &L::SetOpacity, &L::GetOpacity),
          property("colour", &L::SetColor, &L::GetColor), property("units", &L::SetUnits, &L::GetUnits),
          property("size", &L::SetSize, &L::GetSize)},
         {0, 1, kCream, 2, double(0.16f)},
         {3, 0, RGB(0, 0, 255), 0, 6}},
        {"bevel and emboss",
         &CLSID_BevelEmbossEffect,
         {property("reserved A", &B::SetReservedA, &B::GetReservedA),
          property("opacity", &B::SetOpacity, &B::GetOpacity),
          property("reserved B", &B::SetReservedB, &B::GetReservedB), property("units", &B::SetUnits, &B::GetUnits),
          property("size", &B::SetSize, &B::GetSize), property("depth", &B::SetDepth, &B::GetDepth),
          property("soften", &B::SetSoften, &B::GetSoften),
          property("highlight", &B::SetHighlightColor, &B::GetHighlightColor),
          property("shadow", &B::SetShadowColor, &B::GetShadowColor)},
         {0, double(0.8f), 0, 2, double(0.16f), double(0.16f), 0, RGB(255, 255, 255), 0},
         {1, 0.5, 2, 1, 3, 4, 5, RGB(255, 250, 240), RGB(40, 30, 20)}},
    };
    return kinds;
}

template <class I> ComPtr<I> kindOf(IUnknown *effect)
{
    ComPtr<I> typed;
    EXPECT_EQ(effect->QueryInterface(I::iid(), reinterpret_cast<void **>(typed.put())), S_OK);
    return typed;
}

std::vector<double> valuesOf(const EffectKind &kind, IUnknown *effect)
{
    std::vector<double> values;
    for (const Property &p : kind.properties)
        values.push_back(p.get(effect));
    return values;
}

class LayerEffects : public DesignTest {
protected:
    static ComPtr<IUnknown> newEffect(const EffectKind &kind) { return make<IUnknown>(*kind.clsid); }
    static ComPtr<IUnknown> effectWithValues(const EffectKind &kind)
    {
        const ComPtr<IUnknown> effect = newEffect(kind);
        for (size_t i = 0; i < kind.properties.size(); ++i)
            EXPECT_EQ(kind.properties[i].set(effect.get(), kind.values[i]), S_OK) << kind.properties[i].name;
        return effect;
    }
    template <class T> static std::vector<ComPtr<IUnknown>> effectsOf(const ComPtr<T> &item)
    {
        const ComPtr<ILayerEffects> list = as<ILayerEffects>(item);
        LONG count = -1;
        EXPECT_EQ(list->GetCount(&count), S_OK);
        std::vector<ComPtr<IUnknown>> effects;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> effect;
            EXPECT_EQ(list->GetItem(i, effect.put()), S_OK);
            effects.push_back(effect);
        }
        return effects;
    }

    // A picture of one colour, loaded from a file written here.
    ComPtr<IBitmap> solid(int width, int height, QRgb colour) const
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(colour);
        const QString name = QString("solid-%1x%2-%3.png").arg(width).arg(height).arg(colour, 8, 16, QChar('0'));
        EXPECT_TRUE(image.save(path(name)));
        return PictureTest::loaded(name);
    }
    // A design with the item stretched over the frame.
    template <class T> static ComPtr<IImage> designWith(const ComPtr<T> &item, const hvzImage::THvzFrame &frame)
    {
        const ComPtr<IImageItems> design = DocumentTest::newDocument();
        EXPECT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, as<IImage>(item).get()), S_OK);
        return imageOf(design);
    }
};

// The canvas of the drawing tests: black, 200 × 200, the item in the middle 60 × 60 pixels.
constexpr int kCanvas = 200;
constexpr QRgb kPaper = qRgb(0, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr double kCentre = 100;
constexpr double kSide = 60;
constexpr hvzImage::THvzFrame kMiddle{2, 0.5, 0.5, kSide / kCanvas, kSide / kCanvas, 0};

// The pixels where the effect's red shows: red above half and no blue of the item.
QVector<QPoint> redPixels(const Canvas &canvas)
{
    QVector<QPoint> found;
    for (int y = 0; y < kCanvas; ++y)
        for (int x = 0; x < kCanvas; ++x) {
            const QRgb c = canvas.at(x, y);
            if (qRed(c) > 127 && qBlue(c) < 128)
                found.append(QPoint(x, y));
        }
    return found;
}

TEST_F(LayerEffects, NewObjectsHoldTheirDefaultsAndAnswerTheirOwnInterfaces)
{
    for (const EffectKind &kind : effectKinds()) {
        SCOPED_TRACE(kind.what);
        const ComPtr<IUnknown> effect = newEffect(kind);
        EXPECT_EQ(valuesOf(kind, effect.get()), kind.defaults);
        EXPECT_TRUE(answers(effect.get(), IID_ILayerEffect));
        EXPECT_FALSE(answers(effect.get(), IID_IImage)); // no design item: Clone shares it
        for (const EffectKind &other : effectKinds()) {
            const IID *own[] = {&IID_IDropShadowEffect, &IID_IOuterGlowEffect, &IID_IInnerGlowEffect,
                                &IID_IOutlineEffect, &IID_IBevelEmbossEffect};
            const size_t at = size_t(&other - effectKinds().data());
            EXPECT_EQ(answers(effect.get(), *own[at]), &other == &kind) << other.what;
        }
    }
}

// Each kind's values read back as set, through its own interface, after the item holding the effect
// is cloned, and after the item is stored and loaded; the stored values, as hvzd.py reads them from
// the layout alone, come in the interface's order.
TEST_F(LayerEffects, ValuesReadBackAfterCloneAndStoredForm)
{
    for (const EffectKind &kind : effectKinds()) {
        SCOPED_TRACE(kind.what);
        const ComPtr<IUnknown> effect = effectWithValues(kind);
        EXPECT_EQ(valuesOf(kind, effect.get()), kind.values);

        const ComPtr<IImageHolder> holder = holderOf(created(4, 4));
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(effect.get()), S_OK);
        ComPtr<IImage> clone;
        ASSERT_EQ(as<IImage>(holder)->Clone(clone.put()), S_OK);
        const std::vector<ComPtr<IUnknown>> cloned = effectsOf(clone);
        ASSERT_EQ(cloned.size(), 1u);
        EXPECT_EQ(valuesOf(kind, cloned[0].get()), kind.values);

        const ComPtr<IImageItems> design = DocumentTest::newDocument();
        const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.5, 0.5, 0};
        ASSERT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, as<IImage>(holder).get()), S_OK);
        const QByteArray bytes = saved(design.get());
        const std::vector<ComPtr<IUnknown>> stored = effectsOf(itemAt(loaded(bytes), 0));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(valuesOf(kind, stored[0].get()), kind.values);

        QJsonArray walkedValues;
        for (const QJsonValue object : walked(bytes)["objects"].toArray())
            if (object.toObject().contains("effect"))
                walkedValues = object.toObject()["effect"].toArray();
        std::vector<double> inOrder;
        for (const QJsonValue v : walkedValues)
            inOrder.push_back(v.toDouble());
        EXPECT_EQ(inOrder, kind.values);
    }
}

TEST_F(LayerEffects, ValuesOutOfRangeAreRefusedAndChangeNothing)
{
    const EffectKind &shadow = effectKinds()[0];
    const struct {
        size_t property;
        double value;
    } refused[] = {
        {0, 1.5}, {0, -0.01}, {0, NAN}, {1, INFINITY}, {1, NAN},    {3, 6},
        {3, -1},  {4, -1},    {4, NAN}, {5, INFINITY}, {6, -0.001},
    };
    const ComPtr<IUnknown> effect = newEffect(shadow);
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(shadow.properties[r.property].name) + " " + std::to_string(r.value));
        EXPECT_EQ(shadow.properties[r.property].set(effect.get(), r.value), E_INVALIDARG);
        EXPECT_EQ(valuesOf(shadow, effect.get()), shadow.defaults);
    }
    const EffectKind &bevel = effectKinds()[4];
    const ComPtr<IUnknown> bevelEffect = newEffect(bevel);
    EXPECT_EQ(bevel.properties[3].set(bevelEffect.get(), 7), E_INVALIDARG);
    EXPECT_EQ(bevel.properties[1].set(bevelEffect.get(), 2), E_INVALIDARG);
    EXPECT_EQ(valuesOf(bevel, bevelEffect.get()), bevel.defaults);
}

// A clone shares its original's effect objects; clearing and refilling the clone's list leaves the
// original's list as it was.
TEST_F(LayerEffects, CloneSharesEffectsButNotTheList)
{
    const ComPtr<IImageHolder> holder = holderOf(created(4, 4));
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    std::vector<ComPtr<IUnknown>> originals;
    for (const EffectKind &kind : effectKinds()) {
        originals.push_back(effectWithValues(kind));
        ASSERT_EQ(as<ILayerEffects>(hole)->Add(originals.back().get()), S_OK);
    }
    ComPtr<IImage> clone;
    ASSERT_EQ(as<IImage>(hole)->Clone(clone.put()), S_OK);
    const std::vector<ComPtr<IUnknown>> shared = effectsOf(clone);
    ASSERT_EQ(shared.size(), originals.size());
    for (size_t i = 0; i < shared.size(); ++i)
        EXPECT_EQ(identityOf(shared[i].get()), identityOf(originals[i].get()));

    const ComPtr<ILayerEffects> cloneList = as<ILayerEffects>(clone);
    ASSERT_EQ(cloneList->Clear(), S_OK);
    ASSERT_EQ(cloneList->Add(newEffect(effectKinds()[3]).get()), S_OK);
    EXPECT_EQ(effectsOf(clone).size(), 1u);
    const std::vector<ComPtr<IUnknown>> kept = effectsOf(hole);
    ASSERT_EQ(kept.size(), originals.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(identityOf(kept[i].get()), identityOf(originals[i].get()));
        EXPECT_EQ(valuesOf(effectKinds()[i], kept[i].get()), effectKinds()[i].values);
    }
}

// A design whose items carry every kind, one effect shared by two items: stored, loaded and stored
// again it gives the same bytes, and the loaded items still share that effect.
TEST_F(LayerEffects, StoredFormRoundTripIsByteIdentical)
{
    const ComPtr<IImageHolder> holder = holderOf(created(4, 4));
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    const ComPtr<IGraphicHolder> graphic = make<IGraphicHolder>(CLSID_GraphicHolder);
    for (const EffectKind &kind : effectKinds())
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(effectWithValues(kind).get()), S_OK);
    const ComPtr<IUnknown> shared = newEffect(effectKinds()[0]);
    ASSERT_EQ(as<ILayerEffects>(hole)->Add(shared.get()), S_OK);
    ASSERT_EQ(as<ILayerEffects>(graphic)->Add(shared.get()), S_OK);
    ASSERT_EQ(as<ILayerEffects>(graphic)->Add(newEffect(effectKinds()[3]).get()), S_OK);
    const ComPtr<IImageItems> design = DocumentTest::newDocument();
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.5, 0.5, 0};
    ASSERT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, as<IImage>(hole).get()), S_OK);
    ASSERT_EQ(design->Add(Variant(), nullptr, &frame, nullptr, as<IImage>(graphic).get()), S_OK);

    const QByteArray bytes = saved(design.get());
    const ComPtr<IImageItems> again = loaded(bytes);
    EXPECT_EQ(saved(again.get()), bytes);
    const std::vector<ComPtr<IUnknown>> onHole = effectsOf(itemAt(again, 0));
    const std::vector<ComPtr<IUnknown>> onGraphic = effectsOf(itemAt(again, 1));
    ASSERT_EQ(onHole.size(), 1u);
    ASSERT_EQ(onGraphic.size(), 2u);
    EXPECT_EQ(identityOf(onHole[0].get()), identityOf(onGraphic[0].get()));
    EXPECT_EQ(walked(bytes)["count"].toInt(), walked(saved(again.get()))["count"].toInt());
}

// A drop shadow of distance 20 pixels, without blur or spread, falls where its angle points on the
// device (−0.125 down to the right), also under an item turned a quarter, with its opacity.
TEST_F(LayerEffects, DropShadowFallsWhereItsAnglePoints)
{
    const struct {
        const char *what;
        float angle;
        double turn; // the item's
        float opacity;
    } cases[] = {
        {"down right", -0.125f, 0, 1},
        {"right", 0, 0, 1},
        {"up", 0.25f, 0, 1},
        {"left", 0.5f, 0, 1},
        {"turned item", -0.125f, 0.25, 1},
        {"half opaque", -0.125f, 0, 0.5f},
    };
    constexpr float kDistance = 20;
    const ComPtr<IBitmap> picture = solid(8, 8, kBlue);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<IImageHolder> holder = holderOf(picture);
        ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
        const ComPtr<IDropShadowEffect> shadow = make<IDropShadowEffect>(CLSID_DropShadowEffect);
        for (const HRESULT hr :
             {shadow->SetUnits(0), shadow->SetDistance(kDistance), shadow->SetSize(0), shadow->SetAngle(c.angle),
              shadow->SetColor(RGB(255, 0, 0)), shadow->SetOpacity(c.opacity)})
            ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(shadow).get()), S_OK);
        hvzImage::THvzFrame frame = kMiddle;
        frame.rotation = c.turn;
        Canvas canvas(kCanvas, kCanvas, kPaper);
        ASSERT_EQ(canvas.draw(designWith(holder, frame).get()), S_OK);
        canvas.keep(QString("drop-shadow-%1.png").arg(QString(c.what).replace(' ', '-')));

        const double dx = kDistance * std::cos(2 * M_PI * c.angle);
        const double dy = -kDistance * std::sin(2 * M_PI * c.angle);
        if (c.opacity < 1) {
            const QPoint inShadow(int(kCentre + kSide / 2 + dx / 2), int(kCentre + kSide / 2 + dy / 2));
            EXPECT_NEAR(qRed(canvas.at(inShadow.x(), inShadow.y())), 128, 2);
            continue;
        }
        const QVector<QPoint> red = redPixels(canvas);
        ASSERT_FALSE(red.isEmpty());
        QRectF box(QPointF(kCentre - kSide / 2, kCentre - kSide / 2), QSizeF(kSide, kSide));
        QPointF sum;
        QRect reached = box.toRect();
        for (const QPoint &p : red) {
            sum += p;
            reached |= QRect(p, QSize(1, 1));
        }
        const QPointF centroid = sum / red.size() - QPointF(kCentre - 0.5, kCentre - 0.5);
        const double direction = std::atan2(-centroid.y(), centroid.x());
        EXPECT_NEAR(std::remainder(direction - 2 * M_PI * c.angle, 2 * M_PI), 0, 0.05);
        // The shadow is the item's square moved by the offset: it reaches that far past the item.
        EXPECT_NEAR(reached.right() + 1, box.right() + std::max(dx, 0.0), 1.5);
        EXPECT_NEAR(reached.left(), box.left() + std::min(dx, 0.0), 1.5);
        EXPECT_NEAR(reached.bottom() + 1, box.bottom() + std::max(dy, 0.0), 1.5);
        EXPECT_NEAR(reached.top(), box.top() + std::min(dy, 0.0), 1.5);
    }
}

// An outer glow reaches about size + spread past the item: its half-strength edge at the spread, its
// last trace near spread + size (3σ), in pixels and as fractions of the item's larger side.
TEST_F(LayerEffects, OuterGlowReachesSizePlusSpread)
{
    const struct {
        const char *what;
        LONG units;
        float size, spread;
        double sizePixels, spreadPixels;
    } cases[] = {
        {"pixels", 0, 12, 10, 12, 10},
        {"fractions", 2, 0.2f, 0.1f, 0.2 * kSide, 0.1 * kSide},
        {"no spread", 0, 15, 0, 15, 0},
    };
    const ComPtr<IBitmap> picture = solid(8, 8, kBlue);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<IImageHolder> holder = holderOf(picture);
        ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
        const ComPtr<IOuterGlowEffect> glow = make<IOuterGlowEffect>(CLSID_OuterGlowEffect);
        for (const HRESULT hr : {glow->SetUnits(c.units), glow->SetSize(c.size), glow->SetSpread(c.spread),
                                 glow->SetColor(RGB(255, 0, 0)), glow->SetOpacity(1)})
            ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(glow).get()), S_OK);
        Canvas canvas(kCanvas, kCanvas, kPaper);
        ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
        canvas.keep(QString("outer-glow-%1.png").arg(QString(c.what).replace(' ', '-')));

        // Along the middle row, right of the item (which ends at x = 130).
        const int edge = int(kCentre + kSide / 2);
        int half = edge, last = edge;
        for (int x = edge; x < kCanvas; ++x) {
            const int red = qRed(canvas.at(x, int(kCentre)));
            if (red >= 128)
                half = x + 1;
            if (red > 0)
                last = x + 1;
        }
        EXPECT_NEAR(half - edge, c.spreadPixels, 1.5);
        EXPECT_NEAR(last - edge, c.spreadPixels + c.sizePixels, 3);
        EXPECT_LE(last - edge, c.spreadPixels + c.sizePixels + 1);
    }
}

// An outline is a ring as wide as its size around the item, round at the corners.
TEST_F(LayerEffects, OutlineIsARingOfItsSize)
{
    for (const float size : {3.0f, 6.0f, 11.0f}) {
        SCOPED_TRACE(size);
        const ComPtr<IImageHolder> holder = holderOf(solid(8, 8, kBlue));
        ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
        const ComPtr<IOutlineEffect> outline = make<IOutlineEffect>(CLSID_OutlineEffect);
        for (const HRESULT hr : {outline->SetUnits(0), outline->SetSize(size), outline->SetColor(RGB(255, 0, 0))})
            ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(outline).get()), S_OK);
        Canvas canvas(kCanvas, kCanvas, kPaper);
        ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
        canvas.keep(QString("outline-%1.png").arg(size));

        const int right = int(kCentre + kSide / 2), top = int(kCentre - kSide / 2);
        for (const QPoint step : {QPoint(1, 0), QPoint(0, -1)}) {
            const QPoint start = step.x() ? QPoint(right, int(kCentre)) : QPoint(int(kCentre), top - 1);
            int width = 0;
            for (QPoint p = start; qRed(canvas.at(p.x(), p.y())) >= 128; p += step)
                ++width;
            EXPECT_NEAR(width, size, 1);
        }
        // Past the corner along the diagonal the ring ends at its size, not at size · √2.
        const int beyond = int(std::ceil(size / std::sqrt(2.0))) + 1;
        EXPECT_LT(qRed(canvas.at(right + beyond, top - 1 - beyond)), 128);
        EXPECT_GE(qRed(canvas.at(right, top - 1)), 128);
    }
}

// Lengths in inches, millimetres and twips go through the device's mapping: on a page of 2 × 2
// inches drawn onto the 200 pixels of the canvas (100 pixels an inch), each outline is 6 pixels wide.
TEST_F(LayerEffects, PhysicalLengthsFollowTheMapping)
{
    const struct {
        const char *what;
        LONG units;
        float size;
    } cases[] = {{"inches", 3, 0.06f}, {"millimetres", 4, 1.524f}, {"twips", 5, 86.4f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<IImageHolder> holder = holderOf(solid(8, 8, kBlue));
        ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
        const ComPtr<IOutlineEffect> outline = make<IOutlineEffect>(CLSID_OutlineEffect);
        for (const HRESULT hr :
             {outline->SetUnits(c.units), outline->SetSize(c.size), outline->SetColor(RGB(255, 0, 0))})
            ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(outline).get()), S_OK);
        Canvas canvas(kCanvas, kCanvas, kPaper);
        canvas.target = hvzImage::THvzFrame{3, 1, 1, 2, 2, 0};
        canvas.record.context.frame = canvas.target;
        hvzImage::SetFrameMapping(canvas.record.context.mapping, canvas.target, canvas.record.rect);
        ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
        int width = 0;
        for (int x = int(kCentre + kSide / 2); qRed(canvas.at(x, int(kCentre))) >= 128; ++x)
            ++width;
        EXPECT_NEAR(width, 6, 1);
    }
}

// An inner glow shows only inside the item's alpha: a wide picture fitted into the square frame leaves
// bands above and below where nothing is drawn, and the glow is strongest at the item's edge.
TEST_F(LayerEffects, InnerGlowStaysInsideTheItem)
{
    const ComPtr<IImageHolder> holder = holderOf(solid(100, 50, kBlue));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(1), S_OK);
    const ComPtr<IInnerGlowEffect> glow = make<IInnerGlowEffect>(CLSID_InnerGlowEffect);
    for (const HRESULT hr :
         {glow->SetUnits(0), glow->SetChoke(3), glow->SetSize(9), glow->SetColor(RGB(255, 0, 0)), glow->SetOpacity(1)})
        ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(glow).get()), S_OK);
    Canvas canvas(kCanvas, kCanvas, kPaper);
    ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
    canvas.keep("inner-glow.png");

    const QRect item(70, 85, 60, 30); // the fitted picture
    int outside = 0;
    for (int y = 0; y < kCanvas; ++y)
        for (int x = 0; x < kCanvas; ++x)
            if (!item.contains(x, y) && canvas.at(x, y) != kPaper)
                ++outside;
    EXPECT_EQ(outside, 0);
    const int atEdge = qRed(canvas.at(100, item.top() + 1));
    const int inMiddle = qRed(canvas.at(100, 100));
    EXPECT_GT(atEdge, 150);
    EXPECT_LT(inMiddle, atEdge / 2);
    EXPECT_GT(qRed(canvas.at(item.left() + 1, 100)), 150);
}

// A bevel lights the item's slopes from up to the left: its left and top edges in the highlight, its
// right and bottom edges in the shadow colour, its middle as it was, nothing outside it.
TEST_F(LayerEffects, BevelIsLitFromTheUpperLeft)
{
    const QRgb grey = qRgb(128, 128, 128);
    const ComPtr<IImageHolder> holder = holderOf(solid(8, 8, grey));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    const ComPtr<IBevelEmbossEffect> bevel = make<IBevelEmbossEffect>(CLSID_BevelEmbossEffect);
    for (const HRESULT hr : {bevel->SetUnits(0), bevel->SetSize(12), bevel->SetOpacity(1)})
        ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(bevel).get()), S_OK);
    Canvas canvas(kCanvas, kCanvas, kPaper);
    ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
    canvas.keep("bevel.png");

    const auto level = [&](int x, int y) { return qGreen(canvas.at(x, y)); };
    EXPECT_GT(level(71, 100), 190);
    EXPECT_GT(level(100, 71), 190);
    EXPECT_LT(level(128, 100), 70);
    EXPECT_LT(level(100, 128), 70);
    EXPECT_NEAR(level(100, 100), 128, 3);
    EXPECT_EQ(canvas.at(68, 100), kPaper);
    EXPECT_EQ(canvas.at(132, 132), kPaper);
}

// A hole's effects are drawn with the holder it shows, and a graphic holder draws its effects around
// what its graphic draws.
TEST_F(LayerEffects, HolesAndGraphicHoldersDrawTheirEffects)
{
    const ComPtr<IOutlineEffect> outline = make<IOutlineEffect>(CLSID_OutlineEffect);
    for (const HRESULT hr : {outline->SetUnits(0), outline->SetSize(4), outline->SetColor(RGB(255, 0, 0))})
        ASSERT_EQ(hr, S_OK);

    const ComPtr<IImageHolder> holder = holderOf(solid(8, 8, kBlue));
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    ASSERT_EQ(as<IImage>(hole)->SetFillMode(3), S_OK);
    ASSERT_EQ(as<ILayerEffects>(hole)->Add(as<IUnknown>(outline).get()), S_OK);
    Canvas viaHole(kCanvas, kCanvas, kPaper);
    ASSERT_EQ(viaHole.draw(designWith(hole, kMiddle).get()), S_OK);
    EXPECT_GE(qRed(viaHole.at(int(kCentre + kSide / 2) + 2, int(kCentre))), 128);
    EXPECT_EQ(viaHole.at(int(kCentre), int(kCentre)), kBlue);

    const QRgb kGraphicPaper = qRgb(90, 90, 90);
    QProcess writer; // fills.emf: blue, green and red boxes
    writer.start(EMF_FIXTURES, {path(".")});
    ASSERT_TRUE(writer.waitForFinished(60000));
    ASSERT_EQ(writer.exitCode(), 0);
    const ComPtr<IGraphic> graphic = newGraphic();
    ASSERT_EQ(graphic->LoadFile(wide(path("fills.emf")).c_str()), S_OK);
    const ComPtr<IGraphicHolder> graphicHolder = make<IGraphicHolder>(CLSID_GraphicHolder);
    ASSERT_EQ(graphicHolder->SetGraphic(graphic.get()), S_OK);
    Canvas plain(kCanvas, kCanvas, kGraphicPaper);
    ASSERT_EQ(plain.draw(designWith(graphicHolder, kMiddle).get()), S_OK);
    plain.keep("graphic-plain.png");
    ASSERT_EQ(as<ILayerEffects>(graphicHolder)->Add(as<IUnknown>(outline).get()), S_OK);
    Canvas outlined(kCanvas, kCanvas, kGraphicPaper);
    ASSERT_EQ(outlined.draw(designWith(graphicHolder, kMiddle).get()), S_OK);
    outlined.keep("graphic-outline.png");
    // The ring is new, on paper the graphic left bare, and within the outline's size of what it drew.
    int ring = 0;
    for (int y = 0; y < kCanvas; ++y)
        for (int x = 0; x < kCanvas; ++x) {
            if (outlined.at(x, y) == plain.at(x, y))
                continue;
            ++ring;
            EXPECT_EQ(plain.at(x, y), kGraphicPaper) << x << "," << y;
            bool near = false;
            for (int v = -5; v <= 5 && !near; ++v)
                for (int u = -5; u <= 5 && !near; ++u)
                    near =
                        QRect(0, 0, kCanvas, kCanvas).contains(x + u, y + v) && plain.at(x + u, y + v) != kGraphicPaper;
            EXPECT_TRUE(near) << x << "," << y;
        }
    EXPECT_GT(ring, 0);
}

// All five at their defaults, in the designer's order: the outline (over the item) hides the drop
// shadow and the outer glow (below it) where they meet, and the item's flat middle keeps its colour
// under the inner glow and the bevel.
TEST_F(LayerEffects, AllFiveDrawTogether)
{
    const ComPtr<IImageHolder> holder = holderOf(solid(8, 8, kBlue));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    for (const EffectKind &kind : effectKinds())
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(newEffect(kind).get()), S_OK);
    Canvas canvas(kCanvas, kCanvas, qRgb(128, 128, 128));
    ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
    canvas.keep("all-five.png");

    EXPECT_EQ(canvas.at(int(kCentre), int(kCentre)), kBlue);
    const int outline = int(std::lround(0.16 * kSide)); // 9.6 pixels past the item's right edge
    EXPECT_EQ(canvas.at(int(kCentre + kSide / 2) + outline / 2, int(kCentre)), qRgb(255, 255, 224));
    EXPECT_NE(canvas.at(int(kCentre + kSide / 2) + outline + 3, int(kCentre)), qRgb(128, 128, 128));
}

// An effect's colour goes through the context's colour management: sRGB green shown on an Adobe RGB
// device is what transicc makes of it.
TEST_F(LayerEffects, ColoursGoThroughTheContext)
{
    const char *const adobePath = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    const auto adobe = colour::Profile::fromFile(adobePath);
    ASSERT_TRUE(adobe);
    QProcess transicc;
    transicc.start("transicc", {"-i", "*sRGB", "-o", adobePath, "-t", "0", "-n"});
    ASSERT_TRUE(transicc.waitForStarted());
    transicc.write("0 255 0\n");
    transicc.closeWriteChannel();
    ASSERT_TRUE(transicc.waitForFinished(60000));
    QList<QByteArray> numbers;
    for (const QByteArray &line : transicc.readAllStandardOutput().split('\n'))
        if (line.simplified().split(' ').size() == 3 && !line.contains("LittleCMS"))
            numbers = line.simplified().split(' ');
    ASSERT_EQ(numbers.size(), 3);

    const ComPtr<IImageHolder> holder = holderOf(solid(8, 8, kBlue));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    const ComPtr<IOutlineEffect> outline = make<IOutlineEffect>(CLSID_OutlineEffect);
    for (const HRESULT hr : {outline->SetUnits(0), outline->SetSize(6), outline->SetColor(RGB(0, 255, 0))})
        ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(as<ILayerEffects>(holder)->Add(as<IUnknown>(outline).get()), S_OK);
    Canvas canvas(kCanvas, kCanvas, kPaper);
    DeviceColourState state;
    state.enabled = true;
    state.device = adobe;
    ASSERT_TRUE(SetDeviceColourState(canvas.hdc(), state));
    ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
    const QRgb ring = canvas.at(int(kCentre + kSide / 2) + 3, int(kCentre));
    EXPECT_NEAR(qRed(ring), numbers[0].toDouble(), 1);
    EXPECT_NEAR(qGreen(ring), numbers[1].toDouble(), 1);
    EXPECT_NEAR(qBlue(ring), numbers[2].toDouble(), 1);
}

// The rendition cache tells every drawn value apart: an effect changed in place draws anew.
TEST_F(LayerEffects, ChangedValuesAreNotServedFromTheCache)
{
    const struct {
        const char *what;
        const CLSID *clsid;
        std::function<HRESULT(IUnknown *)> change;
    } cases[] = {
        {"shadow angle", &CLSID_DropShadowEffect,
         [](IUnknown *e) { return kindOf<IDropShadowEffect>(e)->SetAngle(0.25f); }},
        {"shadow colour", &CLSID_DropShadowEffect,
         [](IUnknown *e) { return kindOf<IDropShadowEffect>(e)->SetColor(RGB(0, 255, 0)); }},
        {"shadow units", &CLSID_DropShadowEffect,
         [](IUnknown *e) { return kindOf<IDropShadowEffect>(e)->SetUnits(0); }},
        {"glow opacity", &CLSID_OuterGlowEffect,
         [](IUnknown *e) { return kindOf<IOuterGlowEffect>(e)->SetOpacity(0.25f); }},
        {"glow spread", &CLSID_OuterGlowEffect,
         [](IUnknown *e) { return kindOf<IOuterGlowEffect>(e)->SetSpread(0.05f); }},
        {"inner choke", &CLSID_InnerGlowEffect, [](IUnknown *e) { return kindOf<IInnerGlowEffect>(e)->SetChoke(0); }},
        {"outline size", &CLSID_OutlineEffect, [](IUnknown *e) { return kindOf<IOutlineEffect>(e)->SetSize(0.05f); }},
        {"bevel shadow", &CLSID_BevelEmbossEffect,
         [](IUnknown *e) { return kindOf<IBevelEmbossEffect>(e)->SetShadowColor(RGB(0, 0, 255)); }},
    };
    const ComPtr<IBitmap> picture = solid(8, 8, qRgb(128, 128, 128));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<IImageHolder> holder = holderOf(picture);
        setIdentity(holder.get(), 9); // a given identity: the key holds no picture digest
        ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
        const ComPtr<IUnknown> effect = make<IUnknown>(*c.clsid);
        ASSERT_EQ(as<ILayerEffects>(holder)->Add(effect.get()), S_OK);
        QImage drawn[2];
        for (int i = 0; i < 2; ++i) {
            Canvas canvas(kCanvas, kCanvas, qRgb(255, 255, 255)); // a black shadow shows
            ASSERT_EQ(canvas.draw(designWith(holder, kMiddle).get()), S_OK);
            drawn[i] = canvas.image().copy();
            if (i == 0)
                ASSERT_EQ(c.change(effect.get()), S_OK);
        }
        EXPECT_NE(drawn[0], drawn[1]);
    }
}

} // namespace effectstest

namespace effectstest {

// The golden design with effects: a hole with a drop shadow, showing a holder with an outer glow, an
// inner glow, an outline, a bevel and the hole's drop shadow again, each effect with its kind's values
// of effectKinds(). hvzd.py, written from the layout
// alone, reads the classes, the shared effect and the values; the component loads it and stores it as
// the same bytes.
TEST_F(LayerEffects, GoldenDesignWithEffects)
{
    const QString file = QString(TEST_SOURCE_DIR) + "/fixtures/design-v1-effects.hvzd";
    const QByteArray bytes = fileBytes(file);
    const QJsonObject walk = walked(bytes);
    QList<int> codes;
    std::vector<std::vector<double>> values;
    for (const QJsonValue o : walk["objects"].toArray()) {
        codes << o["code"].toInt();
        if (o.toObject().contains("effect")) {
            values.emplace_back();
            for (const QJsonValue v : o["effect"].toArray())
                values.back().push_back(v.toDouble());
        }
    }
    EXPECT_EQ(codes, (QList<int>{1, 2, 35, 6, 36, 37, 38, 39, 16})); // a holder's layers come before its picture
    const std::vector<std::vector<double>> expected = {effectKinds()[0].values, effectKinds()[1].values,
                                                       effectKinds()[2].values, effectKinds()[3].values,
                                                       effectKinds()[4].values};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(walk["back"].toArray().size(), 1); // the shared drop shadow, written once

    const ComPtr<IImageItems> design = loaded(bytes);
    EXPECT_EQ(saved(design.get()), bytes);
}

// A stored effect whose value is out of its range is damaged data: the load fails and the document
// keeps what it held. The golden design's drop shadow is changed in place: opacity 0.25, angle 0.375,
// colour RGB(1, 2, 3), unit code 4, distance 40.
TEST_F(LayerEffects, StoredValuesOutOfRangeAreDamagedData)
{
    const QByteArray golden = fileBytes(QString(TEST_SOURCE_DIR) + "/fixtures/design-v1-effects.hvzd");
    const auto bytesOf = [](auto... values) {
        QByteArray bytes;
        (bytes.append(reinterpret_cast<const char *>(&values), sizeof values), ...);
        return bytes;
    };
    const QByteArray shadow = bytesOf(0.25f, 0.375f, uint32_t(RGB(1, 2, 3)), int32_t(4), 40.0f);
    const int at = golden.indexOf(shadow);
    ASSERT_GE(at, 0);
    const struct {
        const char *what;
        QByteArray values;
    } cases[] = {
        {"opacity 2", bytesOf(2.0f, 0.375f, uint32_t(RGB(1, 2, 3)), int32_t(4), 40.0f)},
        {"angle not a number", bytesOf(0.25f, NAN, uint32_t(RGB(1, 2, 3)), int32_t(4), 40.0f)},
        {"unit code 6", bytesOf(0.25f, 0.375f, uint32_t(RGB(1, 2, 3)), int32_t(6), 40.0f)},
        {"distance -1", bytesOf(0.25f, 0.375f, uint32_t(RGB(1, 2, 3)), int32_t(4), -1.0f)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = golden;
        damaged.replace(at, shadow.size(), c.values);
        const ComPtr<IImageItems> document = DocumentTest::newDocument();
        const QByteArray before = saved(document.get());
        EXPECT_EQ(load(document.get(), damaged), HR_ERROR_INVALID_DATA);
        EXPECT_EQ(saved(document.get()), before);
    }
}

} // namespace effectstest
