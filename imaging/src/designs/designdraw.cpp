#include "imaging/src/designs/designdraw.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/itemkinds.h"
#include "imaging/include/hvz/itemlayers.h"
#include "imaging/include/hvz/render.h"
#include "imaging/src/core/angles.h"
#include "imaging/src/pictures/bitmap.h"
#include "imaging/src/designs/designitem.h"
#include "imaging/src/designs/designmarks.h"
#include "imaging/src/holders/compositearea.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/holders/filteritem.h"
#include "imaging/src/filters/layereffects.h"
#include "imaging/src/holders/layereffect.h"
#include "imaging/src/graphics/graphic.h"
#include "imaging/src/graphics/graphicholder.h"
#include "imaging/src/holders/holderrendition.h"
#include "imaging/src/holders/imageholder.h"
#include "imaging/src/graphics/metafiledraw.h"
#include "imaging/src/designs/renditioncache.h"
#include "platform/com/connectionpoints.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

namespace imaging {

namespace {

constexpr LONG kFinalQuality = 0x1;
constexpr LONG kStructural = 0x8;
constexpr LONG kMirror = 0x20;
constexpr LONG kHandled = -1;
constexpr COLORREF kColourBits = 0x00FFFFFF;
static_assert(int(EffectPass::DropShadow) == int(EffectRecipe::DropShadow) &&
                  int(EffectPass::OuterGlow) == int(EffectRecipe::OuterGlow) &&
                  int(EffectPass::InnerGlow) == int(EffectRecipe::InnerGlow) &&
                  int(EffectPass::Outline) == int(EffectRecipe::Outline) &&
                  int(EffectPass::Bevel) == int(EffectRecipe::BevelEmboss),
              "a recipe's kind is its pass's");

void check(HRESULT hr, const QString &description)
{
    if (FAILED(hr))
        fail(hr, description);
}

template <class I> ComPtr<I> queried(IUnknown *object)
{
    ComPtr<I> result;
    const HRESULT hr = object->QueryInterface(I::iid(), reinterpret_cast<void **>(result.put()));
    if (hr != E_NOINTERFACE)
        check(hr, QStringLiteral("An item of the design cannot be read."));
    return result;
}

ImageHolder *holderOf(IImage *item)
{
    return item ? dynamic_cast<ImageHolder *>(designItemOf(item)) : nullptr;
}

GraphicHolder *graphicHolderOf(IImage *item)
{
    return item ? dynamic_cast<GraphicHolder *>(designItemOf(item)) : nullptr;
}

bool isCompositeArea(IImage *item)
{
    return item && dynamic_cast<CompositeArea *>(designItemOf(item));
}

// The text of a property of the item, for a label.
QString propertyText(IImage *item, const char16_t *name)
{
    Variant value;
    return SUCCEEDED(item->GetProperty(name, &value)) ? labelText(value) : QString();
}

// Where a picture of natural size lands in a frame of size centred on the origin, by fill mode (1 fit,
// 3 stretch, else fill) and alignment (0 left or top, 1 right or bottom). A picture without a natural
// size is stretched.
QRectF landingInFrame(const QSizeF &natural, const QSizeF &frame, const HolderPlacement &fill)
{
    constexpr LONG kFit = 1;
    constexpr LONG kStretch = 3;
    if (fill.fillMode == kStretch || natural.isEmpty())
        return QRectF(QPointF(-frame.width() / 2, -frame.height() / 2), frame);
    const double kx = frame.width() / natural.width();
    const double ky = frame.height() / natural.height();
    const double k = fill.fillMode == kFit ? std::min(kx, ky) : std::max(kx, ky);
    const QSizeF landed = natural * k;
    return QRectF(QPointF(-frame.width() / 2 + (frame.width() - landed.width()) * fill.alignX,
                          -frame.height() / 2 + (frame.height() - landed.height()) * fill.alignY),
                  landed);
}

// The device area of a frame in root units: its rectangle, turned.
QPolygonF deviceArea(const hvzImage::THvzFrameMapping &mapping, const hvzImage::THvzFrame &frame)
{
    const hvzImage::THvzFrame device = hvzImage::MapFrameToDevice(mapping, frame);
    QTransform turn;
    turn.translate(device.cx, device.cy);
    turn.rotate(-device.rotation * kDegreesPerTurn);
    return turn.map(QPolygonF(QRectF(-device.w / 2, -device.h / 2, device.w, device.h)));
}

// The device area of a region whose frames are placed into parent (root units).
QPainterPath regionArea(const hvzImage::THvzFrameMapping &mapping, const hvzImage::THvzFrame &parent,
                        const hvzImage::THvzRegion &region, bool relative)
{
    QPainterPath path;
    const auto add = [&](const hvzImage::THvzFrame &frame) {
        path.addPolygon(deviceArea(mapping, relative ? hvzImage::MapFrameIntoParent(parent, frame) : frame));
        path.closeSubpath();
    };
    if (region.kind == 1) {
        add(region.frame);
    } else if (region.kind == 2) {
        for (int i = 0; i < std::clamp<int>(region.count, 0, hvzImage::THvzRegion::kMaxFrames); ++i)
            add(region.frames[i]);
    }
    return path.simplified();
}

// Keeps the painter's state for a scope, also when a failure leaves it.
class SavedPainter {
public:
    explicit SavedPainter(QPainter &painter) : m_painter(painter) { m_painter.save(); }
    ~SavedPainter() { m_painter.restore(); }
    SavedPainter(const SavedPainter &) = delete;
    SavedPainter &operator=(const SavedPainter &) = delete;

private:
    QPainter &m_painter;
};

// The holes that asked for their picture during one outermost draw on this thread, released when it
// ends.
class Session {
public:
    static Session *current() { return t_current; }
    Session() { t_current = this; }
    ~Session()
    {
        t_current = nullptr;
        for (const ComPtr<IHoleItem> &hole : m_requested)
            raise(hole.get(), [&](IImageAccessEvents *sink) { return sink->OnReleasePicture(hole.get()); });
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Asks the hole's sinks for its picture; true when one handled it. A sink's failure counts as not
    // handled.
    bool request(IHoleItem *hole)
    {
        bool asked = false;
        bool handled = false;
        raise(hole, [&](IImageAccessEvents *sink) {
            asked = true;
            LONG answer = 0;
            const HRESULT hr = sink->OnRequestPicture(hole, &answer);
            handled = handled || (SUCCEEDED(hr) && answer == kHandled);
            return hr;
        });
        if (asked)
            m_requested.emplace_back(hole);
        return handled;
    }

private:
    // Calls every access-event sink of the hole; their failures stop nothing.
    template <class Call> static void raise(IHoleItem *hole, Call &&call)
    {
        ComPtr<IConnectionPointContainer> container;
        if (FAILED(hole->QueryInterface(IConnectionPointContainer::iid(), reinterpret_cast<void **>(container.put()))))
            return;
        ComPtr<IConnectionPoint> point;
        if (FAILED(container->FindConnectionPoint(IID_IImageAccessEvents, point.put())))
            return;
        if (auto *own = dynamic_cast<ConnectionPoint *>(point.get()))
            own->forEachSink<IImageAccessEvents>(call);
    }

    static thread_local Session *t_current;
    std::vector<ComPtr<IHoleItem>> m_requested;
};

thread_local Session *Session::t_current = nullptr;

// What a hole asks of the holder it shows: its fill record (fill mode and alignment) and whether it
// corrects placements.
struct Showing {
    HolderPlacement fill;
    bool corrected = false;
    ComPtr<IUnknown> filter; // the hole's, or null
    std::vector<ComPtr<IUnknown>> effects; // the hole's
    QImage rendition;        // the emptied holder's rendition the hole found cached, or null
};

// The filters of a holder shown by a hole: the holder's own, then the hole's.
std::vector<const ColourFilter *> filtersOf(const ImageHolder &holder, const Showing *showing)
{
    std::vector<const ColourFilter *> filters;
    for (IUnknown *object : {holder.filter(), showing ? showing->filter.get() : nullptr})
        if (const ColourFilter *filter = colourFilterOf(object))
            filters.push_back(filter);
    return filters;
}

// The effects of a holder shown by a hole: the holder's own, then the hole's.
std::vector<const LayerEffect *> effectsOf(const std::vector<ComPtr<IUnknown>> &own, const Showing *showing)
{
    std::vector<const LayerEffect *> effects;
    const auto add = [&](const std::vector<ComPtr<IUnknown>> &objects) {
        for (const ComPtr<IUnknown> &object : objects)
            if (const LayerEffect *effect = layerEffectOf(object.get()))
                effects.push_back(effect);
    };
    add(own);
    if (showing)
        add(showing->effects);
    return effects;
}

// The hole's effect objects, as its ILayerEffects gives them.
std::vector<ComPtr<IUnknown>> effectObjectsOf(IUnknown *hole)
{
    std::vector<ComPtr<IUnknown>> objects;
    ComPtr<ILayerEffects> effects;
    if (FAILED(hole->QueryInterface(ILayerEffects::iid(), reinterpret_cast<void **>(effects.put()))))
        return objects;
    LONG count = 0;
    check(effects->GetCount(&count), QStringLiteral("The hole's effects cannot be counted."));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> effect;
        check(effects->GetItem(i, effect.put()), QStringLiteral("An effect of the hole cannot be read."));
        objects.push_back(std::move(effect));
    }
    return objects;
}

// The entry of a list that holds an item.
struct ListEntry {
    IImageItems *list;
    const VARIANT &key;
};

// One draw: the context, its painter, the record and what the flags ask.
class Drawing {
public:
    Drawing(HDC hdc, QPainter &painter, const DrawingRecord &record, LONG flags, hvzImage::IRenderIcmCallback *callback,
            Session *session)
        : m_hdc(hdc), m_painter(painter), m_record(record), m_flags(flags), m_callback(callback), m_session(session)
    {
    }

    // The item in frame (root units); showing: what the hole showing it asks, else null; entry: the
    // list entry holding it, else null.
    void item(IImage *item, const hvzImage::THvzFrame &frame, const Showing *showing, int holeSteps,
              const ListEntry *entry = nullptr)
    {
        if (!designView() && queried<IDesignOnlyItem>(item))
            return;
        if (const ComPtr<IImageItems> list = queried<IImageItems>(item))
            items(list.get(), frame, holeSteps);
        else if (const ComPtr<IHoleItem> hole = queried<IHoleItem>(item))
            this->hole(hole.get(), frame, holeSteps);
        else if (ImageHolder *holder = holderOf(item))
            this->holder(*holder, frame, showing);
        else if (GraphicHolder *graphic = graphicHolderOf(item))
            this->graphic(*graphic, item, frame, showing);
        else if (isCompositeArea(item))
            compositeArea(item, frame, entry);
        else
            other(item, frame);
    }

private:
    bool designView() const { return (m_flags & kDesignView) != 0; }
    DesignMarks &marks()
    {
        if (!m_marks)
            m_marks.emplace(m_painter);
        return *m_marks;
    }

    hvzImage::THvzFrame deviceFrame(const hvzImage::THvzFrame &frame) const
    {
        return hvzImage::MapFrameToDevice(m_record.context.mapping, frame);
    }

    void items(IImageItems *list, const hvzImage::THvzFrame &frame, int holeSteps)
    {
        LONG count = 0;
        check(list->GetCount(&count), QStringLiteral("The items of the design cannot be counted."));
        for (LONG i = 0; i < count; ++i) {
            const Variant at(int32_t{i});
            ComPtr<IImage> child;
            hvzImage::THvzFrame childFrame;
            hvzImage::THvzRegion clip;
            check(list->Item(at, child.put()), QStringLiteral("An item of the design cannot be read."));
            check(list->GetItemFrame(at, &childFrame), QStringLiteral("An item's frame cannot be read."));
            check(list->GetItemClip(at, &clip), QStringLiteral("An item's clip cannot be read."));
            if (childFrame.w == 0 || childFrame.h == 0)
                continue; // listed, never drawn
            const hvzImage::THvzFrame placed = hvzImage::MapFrameIntoParent(frame, childFrame);
            const SavedPainter saved(m_painter);
            if (clip.kind != 0)
                m_painter.setClipPath(regionArea(m_record.context.mapping, frame, clip, true), Qt::IntersectClip);
            const ListEntry entry{list, at};
            item(child.get(), placed, nullptr, holeSteps, &entry);
        }
    }

    // Only the design view shows a composite area: its outline and "kind:name", the name its entry's.
    void compositeArea(IImage *area, const hvzImage::THvzFrame &frame, const ListEntry *entry)
    {
        if (!designView())
            return;
        QString name;
        if (const ComPtr<IImageItems2> names = entry ? queried<IImageItems2>(entry->list) : ComPtr<IImageItems2>()) {
            Bstr text;
            check(names->GetItemName(entry->key, text.put()), QStringLiteral("An item's name cannot be read."));
            name = QString::fromUtf16(text.get(), int(text.length()));
        }
        const hvzImage::THvzFrame device = deviceFrame(frame);
        marks().outline(device, OutlinedArea::Composite);
        marks().label(device, propertyText(area, u"area-kind") + QLatin1Char(':') + name);
    }

    void hole(IHoleItem *hole, const hvzImage::THvzFrame &frame, int holeSteps)
    {
        if (++holeSteps > kMaxHoleDepth)
            fail(E_UNEXPECTED, QStringLiteral("The holes show one another more than %1 deep.").arg(kMaxHoleDepth));
        Showing showing;
        check(hole->GetPlacement(&showing.fill), QStringLiteral("The hole's fill cannot be read."));
        const DesignItem *own = designItemOf(queried<IImage>(hole).get());
        showing.corrected = own && own->placementCorrected();
        if (const ComPtr<IHolderFilter> filtered = queried<IHolderFilter>(hole))
            check(filtered->GetFilter(showing.filter.put()), QStringLiteral("The hole's filter cannot be read."));
        showing.effects = effectObjectsOf(hole);
        ComPtr<IImage> shown;
        check(hole->GetPicture(shown.put()), QStringLiteral("The hole's picture cannot be read."));
        const ImageHolder *held = shown ? holderOf(shown.get()) : nullptr;
        const bool empty = !shown || (held && !held->picture());
        if (empty && m_session && !(m_flags & kStructural)) {
            // A rendition still cached needs no picture: the holder draws it without asking again.
            if (held)
                showing.rendition = cachedRendition(*held, frame, showing);
            if (showing.rendition.isNull()) {
                m_session->request(hole);
                check(hole->GetPicture(shown.put()), QStringLiteral("The hole's picture cannot be read."));
            }
        }
        if (shown)
            item(shown.get(), frame, &showing, holeSteps);
        if (designView()) {
            const ImageHolder *showsHolder = shown ? holderOf(shown.get()) : nullptr;
            holeMarks(hole, frame, !shown || (showsHolder && !showsHolder->picture() && showing.rendition.isNull()));
        }
    }

    // What the design view shows of a hole: a placeholder when it is empty, with the label the hole's
    // dialog composed; a labeled image's label; a page area's outline and "kind:name".
    void holeMarks(IHoleItem *hole, const hvzImage::THvzFrame &frame, bool empty)
    {
        const hvzImage::THvzFrame device = deviceFrame(frame);
        if (empty)
            marks().placeholder(device);
        Variant value;
        if (const ComPtr<IPageAreaItem> area = queried<IPageAreaItem>(hole)) {
            Variant name;
            check(area->GetKind(&value), QStringLiteral("The page area's kind cannot be read."));
            check(area->GetName(&name), QStringLiteral("The page area's name cannot be read."));
            marks().outline(device, OutlinedArea::Page);
            marks().label(device, labelText(value) + QLatin1Char(':') + labelText(name));
        } else if (const ComPtr<ILabeledImageItem> labeled = queried<ILabeledImageItem>(hole)) {
            check(labeled->GetLabel(&value), QStringLiteral("The label cannot be read."));
            marks().label(device, labelText(value));
        } else if (empty) {
            marks().label(device, propertyText(queried<IImage>(hole).get(), u"^label"));
        }
    }

    // How the holder shows its picture: its own placement, with the fill mode and alignment of the
    // hole showing it.
    static HolderPlacement lookOf(const ImageHolder &holder, const Showing *showing)
    {
        HolderPlacement look = holder.placement();
        if (showing) {
            look.fillMode = showing->fill.fillMode;
            look.alignX = showing->fill.alignX;
            look.alignY = showing->fill.alignY;
        }
        return look;
    }
    static bool corrected(const ImageHolder &holder, const Showing *showing)
    {
        return holder.placementCorrected() || (showing && showing->corrected);
    }

    void holder(ImageHolder &holder, const hvzImage::THvzFrame &frame, const Showing *showing)
    {
        prepare(holder.image());
        QSize size;
        const QTransform place = placement(frame, size);
        if (size.isEmpty())
            return;
        const QRect part = shownPart(place, size);
        if (part.isEmpty())
            return;
        const std::vector<EffectPass> passes = effectPasses(effectsOf(holder.effects(), showing), frame, size);
        QImage rendition = showing ? showing->rendition : QImage();
        if (rendition.isNull())
            rendition = renderedHolder(holder, frame, showing, size, part, passes);
        if (rendition.isNull())
            return;
        const int margin = passes.empty() ? 0 : effectsMargin(passes);
        const SavedPainter saved(m_painter);
        m_painter.setTransform(place, true);
        m_painter.drawImage(
            QPointF(part.left() - size.width() / 2.0 - margin, part.top() - size.height() / 2.0 - margin), rendition);
    }

    // The holder's rendition from the cache, else made and cached; null when it has no picture.
    QImage renderedHolder(ImageHolder &holder, const hvzImage::THvzFrame &frame, const Showing *showing,
                          const QSize &size, const QRect &part, const std::vector<EffectPass> &passes)
    {
        const HolderPlacement look = lookOf(holder, showing);
        const bool correct = corrected(holder, showing);
        const std::vector<const ColourFilter *> filters = filtersOf(holder, showing);
        const QByteArray key = renditionKey(holder, look, correct, filters, passes, size, part, frame);
        QImage rendition = key.isEmpty() ? QImage() : RenditionCache::instance().find(key);
        if (rendition.isNull()) {
            Bitmap *picture = Bitmap::of(holder.picture());
            if (!picture || picture->state().isEmpty())
                return QImage();
            HolderLayers layers;
            layers.picture = &picture->state().picture();
            if (Bitmap *mask = Bitmap::of(holder.holderMask()); mask && !mask->state().isEmpty())
                layers.mask = &mask->state().picture();
            if (Bitmap *back = Bitmap::of(holder.background()); back && !back->state().isEmpty())
                layers.background = &back->state().picture();
            for (const ColourFilter *filter : filters)
                layers.filters.push_back(filter->recipe());
            rendition = holderRendition(m_hdc, layers, look, correct, (m_flags & kFinalQuality) != 0, size, part);
            if (!passes.empty())
                rendition = withEffects(rendition, passes, effectsMargin(passes));
            RenditionCache::instance().insert(key, rendition);
        }
        return rendition;
    }

    // The graphic in the frame by the fill mode and alignment of the hole showing it, else by its own
    // fill mode, centred; clipped to the frame.
    void graphic(const GraphicHolder &holder, IImage *item, const hvzImage::THvzFrame &frame, const Showing *showing)
    {
        prepare(item);
        const auto *graphic = dynamic_cast<const Graphic *>(holder.graphic());
        if (!graphic || !graphic->metafile())
            return;
        QSize size;
        const QTransform place = placement(frame, size);
        if (size.isEmpty())
            return;
        HolderPlacement fill = kNeutralPlacement;
        fill.fillMode = holder.fillMode();
        if (showing) {
            fill.fillMode = showing->fill.fillMode;
            fill.alignX = showing->fill.alignX;
            fill.alignY = showing->fill.alignY;
        }
        const Metafile &metafile = *graphic->metafile();
        const QRectF area(QPointF(-size.width() / 2.0, -size.height() / 2.0), QSizeF(size));
        const QRectF landing = landingInFrame(QSizeF(metafile.width, metafile.height), area.size(), fill);
        const SavedPainter saved(m_painter);
        m_painter.setTransform(place, true);
        const std::vector<EffectPass> passes = effectPasses(effectsOf(holder.effects(), showing), frame, size);
        if (passes.empty()) {
            m_painter.setClipRect(area, Qt::IntersectClip);
            drawMetafile(m_hdc, m_painter, metafile, landing);
            return;
        }
        // The effects need the graphic's alpha: it is played into a picture of the frame's part that
        // shows first.
        const QRect part = shownPart(place, size);
        if (part.isEmpty())
            return;
        QImage played(part.size(), QImage::Format_ARGB32_Premultiplied);
        if (played.isNull())
            throw std::bad_alloc();
        played.fill(Qt::transparent);
        {
            QPainter player(&played);
            player.translate(size.width() / 2.0 - part.left(), size.height() / 2.0 - part.top());
            player.setClipRect(area);
            drawMetafile(m_hdc, player, metafile, landing);
        }
        const int margin = effectsMargin(passes);
        m_painter.drawImage(area.topLeft() + QPointF(part.left() - margin, part.top() - margin),
                            withEffects(played, passes, margin));
    }

    // The part of a rendition of size, placed by place, to make: all of it, unless it would take more
    // than a share of the cache (a frame enlarged far past the device), then the part the device shows.
    QRect shownPart(const QTransform &place, const QSize &size) const
    {
        constexpr int64_t kBytesPerPixel = 4;
        constexpr int64_t kLargestWhole = int64_t(RenditionCache::kDefaultBudget / 4);
        const QRect whole(QPoint(0, 0), size);
        if (int64_t(size.width()) * size.height() * kBytesPerPixel <= kLargestWhole)
            return whole;
        // The draw always clips (to the device rectangle at least); the clip is in the painter's
        // coordinates, where place puts the rendition centred on its origin.
        const QRectF inRendition =
            place.inverted().mapRect(m_painter.clipBoundingRect()).translated(size.width() / 2.0, size.height() / 2.0);
        return inRendition.toAlignedRect() & whole;
    }

    // Items that draw themselves (text...); one that does not draw yet is left out.
    void other(IImage *item, const hvzImage::THvzFrame &frame)
    {
        prepare(item);
        const HRESULT hr = item->Draw(m_hdc, &m_record, &frame, nullptr, m_flags);
        if (hr != E_NOTIMPL)
            check(hr, QStringLiteral("An item of the design cannot be drawn."));
    }

    void prepare(IImage *leaf)
    {
        if (m_callback)
            check(m_callback->PrepareIcm(m_hdc, leaf), QStringLiteral("The colours of an item cannot be prepared."));
    }

    // The effects as drawn on a rendition of size for frame (root units): lengths in its pixels through
    // each effect's unit code, directions turned back against the frame's turn on the device, colours
    // through the device context.
    std::vector<EffectPass> effectPasses(const std::vector<const LayerEffect *> &effects,
                                         const hvzImage::THvzFrame &frame, const QSize &size) const
    {
        std::vector<EffectPass> passes;
        if (effects.empty())
            return passes;
        const hvzImage::THvzFrame device = hvzImage::MapFrameToDevice(m_record.context.mapping, frame);
        QTransform back;
        back.rotate(device.rotation * kDegreesPerTurn);
        const auto pixels = [&](double length, LONG units) {
            constexpr LONG kDeviceUnits = 0;
            constexpr LONG kFractionOfItem = 2;
            if (units == kDeviceUnits)
                return length;
            if (units == kFractionOfItem)
                return length * std::max(size.width(), size.height());
            const hvzImage::THvzSize mapped =
                hvzImage::MapFrameToRelative(m_record.context.mapping, {units, length, length, 0});
            return (std::abs(mapped.w) + std::abs(mapped.h)) / 2;
        };
        const auto deviceColour = [&](COLORREF colour) {
            const COLORREF shown = DeviceColour(m_hdc, colour & kColourBits);
            return qRgb(GetRValue(shown), GetGValue(shown), GetBValue(shown));
        };
        constexpr double kLightTurns = 135.0 / 360;
        constexpr double kBlurSizePerSigma = 3;
        for (const LayerEffect *effect : effects) {
            const EffectRecipe r = effect->recipe();
            if (r.opacity == 0)
                continue; // draws nothing
            EffectPass pass;
            pass.kind = EffectPass::Kind(r.kind);
            pass.opacity = r.opacity;
            pass.colour = deviceColour(r.colour);
            pass.shadow = deviceColour(r.shadow);
            pass.grow = pixels(r.grow, r.units);
            pass.sigma = pixels(r.size, r.units) / kBlurSizePerSigma;
            if (r.kind == EffectRecipe::DropShadow) {
                const double distance = pixels(r.distance, r.units);
                const QPointF offset = back.map(
                    QPointF(distance * std::cos(2 * M_PI * r.angle), -distance * std::sin(2 * M_PI * r.angle)));
                pass.dx = offset.x();
                pass.dy = offset.y();
            } else if (r.kind == EffectRecipe::Outline) {
                pass.grow = pixels(r.size, r.units);
                pass.sigma = 0;
            } else if (r.kind == EffectRecipe::BevelEmboss) {
                const QPointF light =
                    back.map(QPointF(std::cos(2 * M_PI * kLightTurns), -std::sin(2 * M_PI * kLightTurns)));
                pass.lightX = light.x();
                pass.lightY = light.y();
            }
            passes.push_back(pass);
        }
        return passes;
    }

    // The transform that puts a rendition of size (centred on the origin) onto the frame's place on the
    // device: whole pixels along the frame's rounded rectangle, turned with the frame.
    QTransform placement(const hvzImage::THvzFrame &frame, QSize &size) const
    {
        const hvzImage::THvzFrame device = hvzImage::MapFrameToDevice(m_record.context.mapping, frame);
        if (!(device.w > 0 && device.h > 0) || !std::isfinite(device.cx) || !std::isfinite(device.cy))
            return QTransform();
        const RECT rect = hvzImage::FrameToRect(device);
        size = QSize(rect.right - rect.left, rect.bottom - rect.top);
        QTransform place;
        place.translate((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
        place.rotate(-device.rotation * kDegreesPerTurn);
        return place;
    }

    // The holder's rendition in frame when the cache holds it, else null.
    QImage cachedRendition(const ImageHolder &holder, const hvzImage::THvzFrame &frame, const Showing &showing) const
    {
        QSize size;
        const QTransform place = placement(frame, size);
        const QRect part = size.isEmpty() ? QRect() : shownPart(place, size);
        const QByteArray key =
            part.isEmpty()
                ? QByteArray()
                : renditionKey(holder, lookOf(holder, &showing), corrected(holder, &showing),
                               filtersOf(holder, &showing),
                               effectPasses(effectsOf(holder.effects(), &showing), frame, size), size, part, frame);
        return key.isEmpty() ? QImage() : RenditionCache::instance().find(key);
    }

    // The digest of everything that decides a holder's rendition; empty when it cannot be told (a
    // self-assigned identity and no picture).
    QByteArray renditionKey(const ImageHolder &holder, const HolderPlacement &look, bool correct,
                            const std::vector<const ColourFilter *> &filters, const std::vector<EffectPass> &passes,
                            const QSize &size, const QRect &part, const hvzImage::THvzFrame &frame) const
    {
        QCryptographicHash digest(QCryptographicHash::Md5);
        const auto add = [&](const void *data, size_t bytes) {
            digest.addData(static_cast<const char *>(data), int(bytes));
        };
        const auto addPicture = [&](IBitmap *bitmap) {
            const Bitmap *picture = Bitmap::of(bitmap);
            const Identity none{};
            const Identity &identity = picture ? picture->state().identity() : none;
            add(identity.data(), identity.size());
        };
        add(holder.identity().data(), holder.identity().size());
        if (!holder.identityGiven()) {
            if (!holder.picture())
                return QByteArray();
            addPicture(holder.picture());
        }
        addPicture(holder.holderMask());
        addPicture(holder.background());
        for (const ColourFilter *filter : filters) {
            const QByteArray bytes = filter->key();
            add(bytes.constData(), size_t(bytes.size()));
        }
        const int32_t filterCount = int32_t(filters.size());
        add(&filterCount, sizeof filterCount);
        // The effects as drawn: in device pixels and device colours, so every value and the units'
        // conversion count.
        for (const EffectPass &pass : passes) {
            const int32_t kind = pass.kind;
            const uint32_t colours[] = {pass.colour, pass.shadow};
            add(&kind, sizeof kind);
            add(colours, sizeof colours);
            for (const double value : {pass.opacity, pass.dx, pass.dy, pass.grow, pass.sigma, pass.lightX, pass.lightY})
                add(&value, sizeof value);
        }
        const int32_t passCount = int32_t(passes.size());
        add(&passCount, sizeof passCount);
        add(&look.fillMode, sizeof look.fillMode); // not the filler after it
        for (const double value :
             {look.offsetX, look.offsetY, look.zoom, look.trimX, look.trimY, look.alignX, look.alignY})
            add(&value, sizeof value);
        const int32_t pixels[] = {size.width(), size.height(), part.left(),    part.top(),
                                  part.width(), part.height(), correct ? 1 : 0};
        add(pixels, sizeof pixels);
        const hvzImage::THvzFrame device = hvzImage::MapFrameToDevice(m_record.context.mapping, frame);
        add(&device.rotation, sizeof device.rotation);
        DeviceColourState colours;
        GetDeviceColourState(m_hdc, &colours);
        const int32_t state[] = {colours.enabled ? 1 : 0, colours.intent, int32_t(m_flags & kFinalQuality)};
        add(state, sizeof state);
        for (const auto &profile : {colours.source, colours.device, colours.proof}) {
            const colour::Digest none{};
            const colour::Digest &d = profile ? profile->digest() : none;
            add(d.data(), d.size());
        }
        return digest.result();
    }

    HDC m_hdc;
    QPainter &m_painter;
    const DrawingRecord &m_record;
    LONG m_flags;
    hvzImage::IRenderIcmCallback *m_callback;
    Session *m_session;
    std::optional<DesignMarks> m_marks; // made for the first mark of a design-view drawing
};

} // namespace

void drawDesign(IImage *item, HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                const hvzImage::THvzRegion *region, LONG flags, hvzImage::IRenderIcmCallback *callback)
{
    requirePointer(hdc);
    requirePointer(record);
    requirePointer(target);
    if (!queried<IImageItems>(item) && !queried<IHoleItem>(item) && !holderOf(item) && !graphicHolderOf(item) &&
        !isCompositeArea(item))
        fail(E_NOTIMPL, QStringLiteral("The item does not draw yet."));
    QPainter *painter = GetDCPainter(hdc);
    if (!painter)
        fail(E_INVALIDARG, QStringLiteral("The device context has nothing to draw on."));
    // The outermost draw on this thread holds the session; draws inside it share it.
    std::optional<Session> outermost;
    if (!Session::current())
        outermost.emplace();

    const RECT &r = record->rect;
    const SavedPainter saved(*painter);
    painter->setClipRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)), Qt::IntersectClip);
    if (flags & kMirror) {
        painter->translate(double(r.left) + double(r.right), 0);
        painter->scale(-1, 1);
    }
    if (region && region->kind != 0)
        painter->setClipPath(regionArea(record->context.mapping, *target, *region, false), Qt::IntersectClip);
    try {
        Drawing(hdc, *painter, *record, flags, callback, Session::current()).item(item, *target, nullptr, 0);
    } catch (const hvzImage::hvzimage_exception &e) {
        fail(E_INVALIDARG, QString::fromLatin1(e.what()));
    }
}

} // namespace imaging
