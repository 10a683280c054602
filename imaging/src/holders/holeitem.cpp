/*
 * Implements the holes: items that show another image through a fill record. HoleObject carries
 * the shared part, and the labelled image adds a variant label while the page area answers from
 * its stored properties. A picture is held when it is set, loaded or cloned, and let go when it is
 * replaced or the hole is destroyed. Size requests go on to the picture, with a depth count for
 * each thread to stop holes that show one another in a ring.
 */
#include "imaging/src/holders/holeitem.h"

namespace imaging {

namespace {

// Counts the HoleStep objects alive on this thread, so work on other threads does not use up its
// depth.
thread_local int t_holeDepth = 0;

// One step down a chain of holes showing holes on this thread.
class HoleStep {
public:
    HoleStep()
    {
        if (++t_holeDepth > kMaxHoleDepth) {
            // A constructor that throws gets no destructor call, so the count is taken back here.
            // Exactly kMaxHoleDepth nested steps pass and the next one fails.
            --t_holeDepth;
            fail(E_UNEXPECTED, QStringLiteral("The holes show one another more than %1 deep.").arg(kMaxHoleDepth));
        }
    }
    ~HoleStep() { --t_holeDepth; }
    // A copy would lower the count a second time without having raised it.
    HoleStep(const HoleStep &) = delete;
    HoleStep &operator=(const HoleStep &) = delete;
};

} // namespace

template <class Class, class... Extra>
HoleObject<Class, Extra...>::HoleObject() : m_points(this, {IID_IImageAccessEvents})
{
}

// The connection points are built anew for the clone and not copied, as they are tied to the
// object that owns them.
template <class Class, class... Extra>
HoleObject<Class, Extra...>::HoleObject(const HoleObject &original, CloneMemo &memo)
    : Layers(original, memo), m_fill(original.m_fill), m_points(this, {IID_IImageAccessEvents})
{
    if (original.m_picture) {
        // The clone shows the picture the memo gives for the original's and holds it on its own
        // account, to match the letGo in its destructor.
        m_picture = memo.copyOf(original.m_picture.get());
        this->hold(m_picture.get());
    }
}

template <class Class, class... Extra> HoleObject<Class, Extra...>::~HoleObject()
{
    this->letGo(m_picture.get());
}

template <class Class, class... Extra> HolderPlacement HoleObject<Class, Extra...>::fill() const
{
    // The mode inside m_fill may be out of date, so readers take the record from here and not from
    // the member.
    HolderPlacement fill = m_fill;
    fill.fillMode = this->m_fillMode;
    return fill;
}

template <class Class, class... Extra> PageSize HoleObject<Class, Extra...>::currentSize()
{
    if (!m_picture)
        return this->m_size;
    // Has to stay alive across GetSize: a picture that is itself a hole asks its own picture in
    // turn, and a ring of them ends in a failure instead of exhausting the stack.
    const HoleStep step;
    PageSize size;
    checked(m_picture->GetSize(&size), QStringLiteral("The size of the hole's picture cannot be read."));
    return size;
}

template <class Class, class... Extra> void HoleObject<Class, Extra...>::saveOwn(StoredBodyWriter &out) const
{
    // The base part goes first, then the picture, then the fill record; loadOwn depends on this
    // order.
    Layers::saveOwn(out);
    out.ref(m_picture.get());
    out.placement(m_fill);
}

template <class Class, class... Extra> void HoleObject<Class, Extra...>::loadOwn(StoredBodyReader &in)
{
    Layers::loadOwn(in);
    m_picture = in.refAs<IImage>();
    this->hold(m_picture.get());
    m_fill = in.placement();
}

template <class Class, class... Extra> HRESULT HoleObject<Class, Extra...>::GetPicture(IImage **picture)
{
    return Layers::Base::template guarded<IHoleItem>([&] { return Layers::handOut(m_picture, picture); });
}

template <class Class, class... Extra> HRESULT HoleObject<Class, Extra...>::SetPicture(IImage *picture)
{
    return Layers::Base::template guarded<IHoleItem>([&] {
        // The new picture is held before the old one is let go, so setting the same picture again
        // never leaves it unheld in between. Letting go must also come before replace, which
        // overwrites the pointer to the old picture.
        this->hold(picture);
        this->letGo(m_picture.get());
        return this->replace(m_picture, picture);
    });
}

template <class Class, class... Extra> HRESULT HoleObject<Class, Extra...>::GetPlacement(HolderPlacement *placement)
{
    return Layers::Base::template guarded<IHoleItem>([&] {
        Layers::requirePointer(placement);
        *placement = fill();
        return S_OK;
    });
}

template <class Class, class... Extra> HRESULT HoleObject<Class, Extra...>::GetFill(HolderPlacement *fill)
{
    return Layers::Base::template guarded<IImageArea>([&] {
        Layers::requirePointer(fill);
        *fill = this->fill();
        return S_OK;
    });
}

template <class Class, class... Extra> HRESULT HoleObject<Class, Extra...>::SetFill(const HolderPlacement *fill)
{
    return Layers::Base::template guarded<IImageArea>([&] {
        Layers::requirePointer(fill);
        // Checked before the first write, so a refused mode leaves the old record and mode in
        // place.
        Layers::checkFillMode(fill->fillMode);
        m_fill = *fill;
        // The item's mode is the one fill() reports, so without this line the caller's new mode
        // would be lost.
        this->m_fillMode = fill->fillMode;
        this->changed();
        return S_OK;
    });
}

template <class Class, class... Extra>
HRESULT HoleObject<Class, Extra...>::EnumConnectionPoints(IEnumConnectionPoints **points)
{
    // The caller's pointer is cleared even though listing is not offered; a point is reached by
    // its interface id through FindConnectionPoint.
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

template <class Class, class... Extra>
HRESULT HoleObject<Class, Extra...>::FindConnectionPoint(REFIID riid, IConnectionPoint **point)
{
    return m_points.find(riid, point);
}

// The member definitions live in this file and the header declares these instances extern, so a
// further kind of hole needs a line in both places.
template class HoleObject<HoleItem>;
template class HoleObject<LabeledImageItem, ILabeledImageItem>;
template class HoleObject<PageAreaItem, IPageAreaItem>;

void LabeledImageItem::saveOwn(StoredBodyWriter &out) const
{
    HoleObject::saveOwn(out);
    out.variant(m_label);
}

void LabeledImageItem::loadOwn(StoredBodyReader &in)
{
    // The hole's part must be read first to bring the reader to the label.
    HoleObject::loadOwn(in);
    m_label = in.variant();
}

HRESULT LabeledImageItem::GetLabel(VARIANT *label)
{
    return guardedLabel([&] {
        requirePointer(label);
        // Treats the caller's variant as uninitialised: VariantInit frees nothing, so a value
        // already in it must be cleared by the caller beforehand.
        VariantInit(label);
        copyVariant(label, m_label);
        return S_OK;
    });
}

HRESULT LabeledImageItem::SetLabel(const VARIANT *label)
{
    return guardedLabel([&] {
        requirePointer(label);
        // Copied to a local first, so a copy that throws leaves the old label untouched and
        // reports no change.
        Variant copy;
        copyVariant(&copy, *label);
        m_label = std::move(copy);
        changed();
        return S_OK;
    });
}

HRESULT LabeledImageItem::SetLabelText(LPCWSTR text)
{
    return guardedLabel([&] {
        requirePointer(text);
        m_label = Variant(text);
        changed();
        return S_OK;
    });
}

HRESULT PageAreaItem::propertyCopy(const QString &name, VARIANT *value) const
{
    return Base::guarded<IPageAreaItem>([&] {
        requirePointer(value);
        VariantInit(value);
        // A missing property still returns S_OK, so callers tell it from a present one by the
        // variant's type.
        if (const VARIANT *stored = property(name))
            copyVariant(value, *stored);
        return S_OK;
    });
}

HRESULT PageAreaItem::GetKind(VARIANT *kind)
{
    return propertyCopy(QStringLiteral("kind"), kind);
}

HRESULT PageAreaItem::GetName(VARIANT *name)
{
    return propertyCopy(QStringLiteral("name"), name);
}

} // namespace imaging
