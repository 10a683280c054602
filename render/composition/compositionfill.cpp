#include "render/composition/compositionfill.h"

#include "document/subjects/fieldtext.h"
#include "foundation/text/md5.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/itemkinds.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/bstr.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderitems.h"
#include "render/composition/richtextfill.h"
#include "render/composition/textstyle.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

using namespace rendercalls;

// Page modes of the embedded pages' pictures.
constexpr INT32 kDisplayMode = 0;
constexpr INT32 kFinalMode = 2;
constexpr double kQuarterTurn = 0.25;

// The sources and pages being filled on this thread, outermost first: a page met again further down
// shows nothing, which ends a design that shows its own page.
std::set<const CInfoSource *> &pagesInFill()
{
    thread_local std::set<const CInfoSource *> pages;
    return pages;
}

// Marks a source as being filled for its lifetime; a source already marked stays marked by its
// outer scope.
class FillScope {
public:
    explicit FillScope(const CInfoSource *source) : m_source(source), m_marked(pagesInFill().insert(source).second) {}
    ~FillScope()
    {
        if (m_marked)
            pagesInFill().erase(m_source);
    }
    FillScope(const FillScope &) = delete;
    FillScope &operator=(const FillScope &) = delete;

private:
    const CInfoSource *m_source;
    bool m_marked;
};

enum class ItemKind { Other, RichText, Barcode, Barcode2D, Labeled, PageArea, Holder, Fill };

// The kinds in the order the fill tests them, each with the interface that makes it.
constexpr std::array<ItemKind, 7> kKindOrder{ItemKind::RichText, ItemKind::Barcode,  ItemKind::Barcode2D,
                                             ItemKind::Labeled,  ItemKind::PageArea, ItemKind::Holder,
                                             ItemKind::Fill};
constexpr std::array<const IID *, kKindOrder.size()> kKindInterfaces{
    &IID_IRichText,     &IID_IBarcodeItem, &IID_IBarcode2DItem, &IID_ILabeledImageItem,
    &IID_IPageAreaItem, &IID_IHoleItem,    &IID_IFillItem};

// The first of the kinds the item answers. An item of the component tells it in one call; any other
// object is asked interface by interface.
ItemKind kindOf(const ComPtr<IImage> &item)
{
    if (!item)
        return ItemKind::Other;
    std::optional<size_t> first = FirstAnsweredInterface(item.get(), kKindInterfaces.data(), kKindInterfaces.size());
    if (!first) {
        first = 0;
        for (const IID *id : kKindInterfaces) {
            ComPtr<IUnknown> answered;
            const HRESULT hr = item->QueryInterface(*id, reinterpret_cast<void **>(answered.put()));
            if (hr != E_NOINTERFACE) {
                ComCheck(hr);
                break;
            }
            ++*first;
        }
    }
    return *first < kKindOrder.size() ? kKindOrder[*first] : ItemKind::Other;
}

ComPtr<IImage> fillHolder(IHoleItem &holder, IImage &item, CInfoSource &source, bool finalMode, bool fitOrientation,
                          IImageItems *container);
bool fillColour(IFillItem &fill, IImage &item, CInfoSource &source);
ComPtr<IImage> fillLabeled(CompositionFillContext &context, ILabeledImageItem &item, CInfoSource &source,
                           bool finalMode);
template <class Barcode> void fillBarcodeData(Barcode &barcode, IImage &item, CInfoSource &source);

// The source, which a fill requires.
CInfoSource &requiredSource(CInfoSource *source)
{
    if (!source)
        RaiseComError(E_POINTER);
    return *source;
}

// What a fill did: the picture a holder now shows (null for the other kinds), and whether the item
// now has an identity the fill made from the one it had, or can take none.
struct ItemFill {
    ComPtr<IImage> shown;
    bool identityWritten = false;
};

// Fills the item as its kind asks. The fills are handed the item as it is held, so that they need
// not ask the kind's interface for it again.
ItemFill fillKnownItem(ItemKind kind, CompositionFillContext &context, IImageItems *container,
                       const ComPtr<IImage> &item, CInfoSource *source, bool finalMode, INT32 flags)
{
    switch (kind) {
    case ItemKind::RichText:
        FillRichTextItem(QueryOptional<IRichText>(item).get(), source);
        return {nullptr, true};
    case ItemKind::Barcode:
        fillBarcodeData(Required(QueryOptional<IBarcodeItem>(item)), *item, requiredSource(source));
        return {nullptr, true};
    case ItemKind::Barcode2D:
        fillBarcodeData(Required(QueryOptional<IBarcode2DItem>(item)), *item, requiredSource(source));
        return {nullptr, true};
    case ItemKind::Labeled:
        return {nullptr, fillLabeled(context, Required(QueryOptional<ILabeledImageItem>(item)), requiredSource(source),
                                     finalMode) != nullptr};
    case ItemKind::PageArea:
        FillPageAreaItem(context, container, QueryOptional<IPageAreaItem>(item).get(), source, finalMode);
        break;
    case ItemKind::Holder: {
        ComPtr<IImage> shown = fillHolder(Required(QueryOptional<IHoleItem>(item)), *item, requiredSource(source),
                                          finalMode, (flags & kFillFitOrientation) != 0, container);
        const bool written = shown != nullptr;
        return {std::move(shown), written};
    }
    case ItemKind::Fill:
        return {nullptr, fillColour(Required(QueryOptional<IFillItem>(item)), *item, requiredSource(source))};
    case ItemKind::Other:
        break;
    }
    return {};
}

// Whether an item of the kind is filled: page areas and holders not when they are skipped.
bool isFilled(ItemKind kind, INT32 flags)
{
    return kind != ItemKind::Other && !(kind == ItemKind::PageArea && (flags & kFillSkipPageAreas)) &&
           !(kind == ItemKind::Holder && (flags & kFillSkipHolders));
}

// The value's object as a picture; null when it holds none.
ComPtr<IImage> pictureOf(const Variant &value)
{
    if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
        return nullptr;
    return QueryOptional<IImage>(ComPtr<IUnknown>(value.punkVal));
}

std::array<BYTE, kImageIdentityBytes> identityOf(IImage &item)
{
    std::array<BYTE, kImageIdentityBytes> id{};
    ComCheck(item.GetIdentity(id.data()));
    return id;
}

// The identity of an object that must be able to take one.
std::array<BYTE, kImageIdentityBytes> requiredIdentity(const ComPtr<IImage> &item)
{
    Required(QueryOptional<IImageIdentity>(item));
    return identityOf(*item);
}

// Gives the item the MD5 digest of what was fed.
void setIdentity(IImageIdentity &item, DigestFeed &feed)
{
    uint8_t digest[kImageIdentityBytes];
    feed.DigestInto(digest);
    ComCheck(item.SetIdentity(digest));
}

// The value as text; empty for an empty value. A text is read as it is, without the copy that a
// conversion makes.
CString textOf(const Variant &value)
{
    if (value.vt == VT_BSTR)
        return BstrToCString(value.bstrVal);
    return value.isEmpty() ? CString() : value.toText();
}

// The identity from the old one and the data text; then the data. item is the barcode as a picture.
template <class Barcode> void fillBarcodeData(Barcode &barcode, IImage &item, CInfoSource &source)
{
    Bstr data;
    ComCheck(barcode.GetData(data.put()));
    const CString text = ExpandFieldText(source, data.toCString());
    if (const auto identity = QueryOptional<IImageIdentity>(ComPtr<IImage>(&item))) {
        DigestFeed feed;
        const auto old = identityOf(item);
        feed.Bytes(old.data(), old.size());
        feed.Units(text.GetString(), size_t(text.GetLength()));
        setIdentity(*identity, feed);
    }
    ComCheck(barcode.SetData(text.GetString()));
}

// A barcode reached through its own interface.
template <class Barcode> void fillBarcode(Barcode *barcode, CInfoSource *source)
{
    if (!barcode || !source)
        RaiseComError(E_POINTER);
    fillBarcodeData(*barcode, *QueryRequired<IImage>(ComPtr<Barcode>(barcode)), *source);
}

// The colour of the field the property names when its value is a style text with a colour.
std::optional<COLORREF> readColourField(IImage &item, const char16_t *property, CInfoSource &source)
{
    Variant name;
    ComCheck(item.GetProperty(property, &name));
    if (name.vt != VT_BSTR)
        return std::nullopt;
    // "object:field" (one or more colons); without text after the colons the whole text is the field.
    const QString text = BstrToCString(name.bstrVal).qstring();
    const int colon = text.indexOf(QLatin1Char(':'));
    CString object;
    CString field(text);
    bool qualified = false;
    if (colon >= 0) {
        int after = colon;
        while (after < text.size() && text[after] == QLatin1Char(':'))
            ++after;
        if (after < text.size()) {
            object = CString(text.left(colon));
            field = CString(text.mid(after));
            qualified = true;
        }
    }
    Variant value;
    if (!source.GetValue(qualified ? &object : nullptr, field, 0, &value, 0) || value.isEmpty())
        return std::nullopt;
    const TextStyle style = ParseTextStyleValue(value);
    if (!style.hasColour)
        return std::nullopt;
    return style.colour;
}

// Rounds the frame of the container's entry that key finds and turns it a quarter when its long
// side does not follow the picture's.
void turnToPicture(IImageItems &container, const Variant &key, IImage &picture)
{
    PageSize size;
    ComCheck(picture.GetSize(&size));
    const bool landscape = size.width > size.height;
    hvzImage::THvzFrame stored;
    ComCheck(container.GetItemFrame(key, &stored));
    hvzImage::THvzFrame frame = RoundFrameSize(stored);
    if (frame.w != frame.h && (landscape ? frame.w <= frame.h : frame.w > frame.h)) {
        std::swap(frame.w, frame.h);
        frame.rotation += kQuarterTurn;
        if (frame.rotation >= 1)
            frame.rotation -= 1;
    }
    // A frame that neither rounding nor turning changed is not written again (a change event would
    // go up through every design above).
    if (frame.units != stored.units || frame.cx != stored.cx || frame.cy != stored.cy || frame.w != stored.w ||
        frame.h != stored.h || frame.rotation != stored.rotation)
        ComCheck(container.SetItemFrame(key, &frame));
}

// Every item a design holds at any depth with the container holding it, in the order they are
// filled: each container's items bottom first, each followed by what it holds; a hole is followed
// by what the composition it shows, through any number of holes, holds. The whole list is taken
// before anything is filled, so the fills' changes to the design do not change what is visited.
struct DesignParts {
    struct Part {
        size_t container; // in containers
        LONG position;    // in the container, which no fill changes
        ComPtr<IImage> item;
        ItemKind kind;
    };
    std::vector<ComPtr<IImageItems>> containers;
    // Lists of a large design grow in blocks: one long block would be a request the allocator
    // serves only after sorting every small block freed before it.
    std::deque<Part> parts;
};

// An item waiting to be listed with what it holds.
struct WaitingPart {
    ComPtr<IImage> item;
    size_t container; // kNoContainer for the design and the compositions that holes show
    LONG position;    // in the container
    int holeSteps;    // holes passed on the way down from the design
};
constexpr size_t kNoContainer = SIZE_MAX;

// Whether items of the kind are holes, which show a picture.
bool isHole(ItemKind kind)
{
    return kind == ItemKind::Labeled || kind == ItemKind::PageArea || kind == ItemKind::Holder;
}

// Each part's kind is found as it is listed: an item of a filled kind is filled as that kind and
// never read as a composition, and only holes are followed to what they show.
DesignParts partsOf(const ComPtr<IImage> &design)
{
    DesignParts result;
    std::deque<WaitingPart> waiting{{design, kNoContainer, 0, 0}};
    while (!waiting.empty()) {
        WaitingPart next = std::move(waiting.back());
        waiting.pop_back();
        const ItemKind kind = next.container == kNoContainer ? ItemKind::Other : kindOf(next.item);
        if (auto list = kind == ItemKind::Other ? QueryOptional<IImageItems>(next.item) : nullptr) {
            LONG count = 0;
            ComCheck(list->GetCount(&count));
            const size_t container = result.containers.size();
            for (LONG i = count; i-- > 0;) {
                ComPtr<IImage> child;
                ComCheck(list->Item(Variant(int32_t(i)), child.put()));
                waiting.push_back({std::move(child), container, i, next.holeSteps});
            }
            result.containers.push_back(std::move(list));
        } else if (auto hole = isHole(kind) ? QueryOptional<IHoleItem>(next.item) : nullptr) {
            // Only the composition at the end of a chain of holes holds parts; every hole passed
            // counts, so a chain that loops ends.
            ComPtr<IImage> shown;
            ComCheck(hole->GetPicture(shown.put()));
            int steps = next.holeSteps;
            while (shown) {
                if (++steps > kMaxHoleDepth)
                    RaiseComError(E_UNEXPECTED);
                if (QueryOptional<IImageItems>(shown)) {
                    waiting.push_back({std::move(shown), kNoContainer, 0, steps});
                    break;
                }
                hole = QueryOptional<IHoleItem>(shown);
                if (!hole)
                    break;
                ComCheck(hole->GetPicture(shown.put()));
            }
        }
        if (next.container != kNoContainer)
            result.parts.push_back({next.container, next.position, std::move(next.item), kind});
    }
    return result;
}

// The holder's fill (FillHolderItem); item is the holder as a picture. Gives the picture it shows.
ComPtr<IImage> fillHolder(IHoleItem &holder, IImage &item, CInfoSource &source, bool finalMode,
                          bool fitOrientation, IImageItems *container)
{
    const ItemProperties properties = GetItemProperties(&item);
    ComPtr<IImage> picture = pictureOf(GetFieldValue(source, nullptr, finalMode, &properties));
    ComCheck(holder.SetPicture(picture.get()));
    if (!picture)
        return picture;
    if (container && fitOrientation)
        turnToPicture(*container, Variant(static_cast<IUnknown *>(&item)), *picture);
    if (const auto identity = QueryOptional<IImageIdentity>(ComPtr<IImage>(&item))) {
        DigestFeed feed;
        const auto own = identityOf(item);
        const auto shown = requiredIdentity(picture);
        feed.Bytes(own.data(), own.size());
        feed.Bytes(shown.data(), shown.size());
        feed.Bits(fitOrientation ? 1 : 0, 1);
        setIdentity(*identity, feed);
    }
    return picture;
}

// The fill item's fill (FillColourItem); item is the fill item as a picture. True when a colour field
// was found: the item then has a new identity made from its old one, or takes none.
bool fillColour(IFillItem &fill, IImage &item, CInfoSource &source)
{
    const std::optional<COLORREF> field1 = readColourField(item, u"color1field", source);
    const std::optional<COLORREF> field2 = readColourField(item, u"color2field", source);
    if (!field1 && !field2)
        return false;
    // The item's own colour stands where no field gives one: read only for an item that changes.
    COLORREF colour1 = field1.value_or(0), colour2 = field2.value_or(0);
    if (!field1)
        ComCheck(fill.GetColor1(&colour1));
    if (!field2)
        ComCheck(fill.GetColor2(&colour2));
    const auto identity = QueryOptional<IImageIdentity>(ComPtr<IImage>(&item));
    if (!identity)
        return true;
    DigestFeed feed;
    const auto old = identityOf(item);
    feed.Bytes(old.data(), old.size());
    feed.Bits(colour1, 4);
    feed.Bits(colour2, 4);
    setIdentity(*identity, feed);
    ComCheck(fill.SetColors(colour1, colour2));
    return true;
}

// The labeled image's fill (FillLabeledImageItem). Gives the picture it shows.
ComPtr<IImage> fillLabeled(CompositionFillContext &context, ILabeledImageItem &item, CInfoSource &source,
                           bool finalMode)
{
    const ComPtr<ILabeledImageItem> labeled(&item);
    const ComPtr<IImage> image = QueryRequired<IImage>(labeled);
    Variant labelValue;
    ComCheck(item.GetLabel(&labelValue));
    const CString label = textOf(labelValue);
    ComPtr<IImage> picture;
    if (const auto found = context.labelPictures.find(label); found != context.labelPictures.end()) {
        picture = found->second;
    } else {
        const ItemProperties properties = GetItemProperties(image.get());
        Variant value = GetFieldValue(source, &label, finalMode, &properties);
        if (value.isEmpty()) {
            const CString expanded = ExpandFieldText(source, label);
            if (!expanded.IsEmpty())
                source.GetItemValue(&properties, nullptr, expanded, finalMode ? kFieldPassThrough : 0, &value, 1);
        }
        picture = pictureOf(value);
        context.labelPictures.emplace(label, picture);
    }
    ComCheck(Required(QueryOptional<IHoleItem>(labeled)).SetPicture(picture.get()));
    if (!picture)
        return picture;
    DigestFeed feed;
    const auto own = requiredIdentity(image);
    const auto shown = requiredIdentity(picture);
    feed.Bytes(own.data(), own.size());
    feed.Bytes(shown.data(), shown.size());
    setIdentity(Required(QueryOptional<IImageIdentity>(image)), feed);
    return picture;
}

} // namespace

bool operator<(const PageAreaKey &a, const PageAreaKey &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (const int byName = a.name.Compare(b.name))
        return byName < 0;
    return ItemPropertiesToText(a.properties).Compare(ItemPropertiesToText(b.properties)) < 0;
}

void RenderComposition(IImage *design, CInfoSource *source, bool finalMode, INT32 flags)
{
    const FillScope scope(source);
    CompositionFillContext context;
    FillCompositionItem(context, design, source, finalMode, flags);
}

void FillCompositionItem(CompositionFillContext &context, IImage *item, CInfoSource *source, bool finalMode,
                         INT32 flags)
{
    const ComPtr<IImage> image(item);
    Required(image);
    const ItemKind kind = kindOf(image);
    if (kind != ItemKind::Other) {
        if (isFilled(kind, flags))
            fillKnownItem(kind, context, nullptr, image, source, finalMode, flags);
        return;
    }
    DesignParts parts = partsOf(image);
    for (DesignParts::Part &part : parts.parts) {
        // The list's hold on the original ends with its turn: an original its copy replaces goes
        // then, and its memory serves the next copies instead of all originals outliving the fill.
        const ComPtr<IImage> original = std::move(part.item);
        const ItemKind partKind = part.kind;
        if (!isFilled(partKind, flags))
            continue;
        IImageItems &container = *parts.containers[part.container];
        // The copy is filled before it takes the part's place: every edit of an item a design
        // holds is raised on each design above it. Only a holder's turn needs its container.
        ComPtr<IImage> shown; // by a holder
        if (flags & kFillOwnCopy) {
            shown = fillKnownItem(partKind, context, nullptr, original, source, finalMode, flags).shown;
        } else {
            // Clone copies the identity; the copy is given the original's (as keeping it does) only
            // where the fill did not write a new one made from it.
            const auto fill = [&](IImage *loose) {
                ItemFill filled =
                    fillKnownItem(partKind, context, nullptr, ComPtr<IImage>(loose), source, finalMode, flags);
                if (!filled.identityWritten)
                    GiveItemIdentity(*loose, *original);
                shown = std::move(filled.shown);
            };
            // handed over by reference, which the std::function holds without a heap block
            SetImageItemValues(&container, part.position, original.get(), false, std::cref(fill));
        }
        if (shown && (flags & kFillFitOrientation))
            turnToPicture(container, Variant(int32_t(part.position)), *shown);
    }
}

void FillHolderItem(CompositionFillContext &context, IImageItems *container, IHoleItem *holder, CInfoSource *source,
                    bool finalMode, bool fitOrientation)
{
    (void)context;
    if (!holder || !source)
        RaiseComError(E_POINTER);
    fillHolder(*holder, *QueryRequired<IImage>(ComPtr<IHoleItem>(holder)), *source, finalMode, fitOrientation,
               container);
}

void FillLabeledImageItem(CompositionFillContext &context, IImageItems *container, ILabeledImageItem *item,
                          CInfoSource *source, bool finalMode)
{
    (void)container;
    if (!item || !source)
        RaiseComError(E_POINTER);
    fillLabeled(context, *item, *source, finalMode);
}

void FillPageAreaItem(CompositionFillContext &context, IImageItems *container, IPageAreaItem *item, CInfoSource *source,
                      bool finalMode)
{
    (void)container;
    if (!item || !source)
        RaiseComError(E_POINTER);
    const ComPtr<IPageAreaItem> area(item);
    Variant kindValue, nameValue;
    ComCheck(item->GetKind(&kindValue));
    ComCheck(item->GetName(&nameValue));
    Variant kind;
    kind.changeType(VT_I4, &kindValue);
    PageAreaKey key{kind.lVal, textOf(nameValue), GetItemProperties(QueryOptional<IImage>(area).get())};
    ComPtr<IImage> picture;
    if (const auto found = context.pagePictures.find(key); found != context.pagePictures.end()) {
        picture = found->second;
    } else {
        CInfoPage *page = source->GetEmbeddedPage(key.kind, key.name, &key.properties);
        if (!page) {
            const CString expanded = ExpandFieldText(*source, key.name);
            if (!expanded.IsEmpty())
                page = source->GetEmbeddedPage(key.kind, expanded, &key.properties);
        }
        if (page && !pagesInFill().count(page)) {
            const FillScope scope(page);
            picture = page->GetComposition(finalMode ? kFinalMode : kDisplayMode);
        }
        context.pagePictures.emplace(std::move(key), picture);
    }
    ComCheck(Required(QueryOptional<IHoleItem>(area)).SetPicture(picture.get()));
}

void FillBarcodeItem(IBarcodeItem *item, CInfoSource *source)
{
    fillBarcode(item, source);
}

void FillBarcode2DItem(IBarcode2DItem *item, CInfoSource *source)
{
    fillBarcode(item, source);
}

void FillColourItem(IFillItem *item, CInfoSource *source)
{
    if (!item || !source)
        RaiseComError(E_POINTER);
    fillColour(*item, *QueryRequired<IImage>(ComPtr<IFillItem>(item)), *source);
}
