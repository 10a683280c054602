#include "imaging/src/designs/parselist.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/src/designs/imagedocument.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

// The frame of a composition under the hole that shows it: the whole hole.
constexpr hvzImage::THvzFrame kWholeHole{2, 0.5, 0.5, 1, 1, 0};
// Parent chains longer than this are rare and go to the heap.
constexpr int kUsualChain = 8;

void check(HRESULT hr)
{
    if (FAILED(hr))
        fail(hr, QStringLiteral("An item of the design cannot be read."));
}

// The object's interface I, or null when it has none.
template <class I> ComPtr<I> queried(IUnknown *object)
{
    ComPtr<I> result;
    const HRESULT hr = object->QueryInterface(I::iid(), reinterpret_cast<void **>(result.put()));
    if (hr != E_NOINTERFACE)
        check(hr);
    return result;
}

// The document behind a list of this component, whose entries are read without a call per field.
const ImageDocument *documentOf(IImage *list)
{
    const DesignItem *design = designItemOf(list);
    return design && design->storedClass() == kStoredDocument ? static_cast<const ImageDocument *>(design) : nullptr;
}

// The depth-first walk of one parse. It keeps its own stack rather than recursing, so that no design,
// however deep, can exhaust the thread's stack.
class Walk {
public:
    Walk(bool shallow, const hvzImage::THvzFrameMapping &mapping) : m_shallow(shallow), m_mapping(mapping) {}

    ParseList run(IImage *root, const hvzImage::THvzFrame &frame, const hvzImage::THvzRegion &clip)
    {
        ParseList parts;
        m_waiting.push_back(
            {ComPtr<ParsePart>(new ParsePart(nullptr, ComPtr<IImage>(root), frame, clip, m_mapping)), 0});
        while (!m_waiting.empty()) {
            Waiting next = std::move(m_waiting.back());
            m_waiting.pop_back();
            if (!m_shallow || parts.empty())
                waitForChildren(next);
            parts.push_back(std::move(next.part));
        }
        return parts;
    }

private:
    // A part to be listed once the walk comes back to it.
    struct Waiting {
        ComPtr<ParsePart> part;
        int holeSteps; // holes passed on the way down from the root
    };

    // Stacks the children of the part so that the bottom of a list comes out first.
    void waitForChildren(const Waiting &parent)
    {
        IImage *item = parent.part->image();
        int holeSteps = parent.holeSteps;
        if (const ComPtr<IImageItems> list = queried<IImageItems>(item)) {
            if (const ImageDocument *document = documentOf(item)) {
                const DocumentEntries &entries = document->entries();
                for (size_t i = entries.size(); i-- > 0;) {
                    const DocumentEntry &e = entries[i];
                    m_waiting.push_back(
                        {ComPtr<ParsePart>(new ParsePart(parent.part, e.item, e.frame, e.region, m_mapping)),
                         holeSteps});
                }
                return;
            }
            LONG count = 0;
            check(list->GetCount(&count));
            for (LONG i = count; i-- > 0;) {
                const Variant at(int32_t{i});
                ComPtr<IImage> child;
                hvzImage::THvzFrame frame;
                hvzImage::THvzRegion clip;
                check(list->Item(at, child.put()));
                check(list->GetItemFrame(at, &frame));
                check(list->GetItemClip(at, &clip));
                m_waiting.push_back(
                    {ComPtr<ParsePart>(new ParsePart(parent.part, std::move(child), frame, clip, m_mapping)),
                     holeSteps});
            }
        } else if (ComPtr<IHoleItem> hole = queried<IHoleItem>(item)) {
            // A hole shows what its picture shows, through any number of holes; only a composition at
            // the end of the chain is listed. Every step counts, so a chain that loops ends here.
            ComPtr<IImage> shown;
            check(hole->GetPicture(shown.put()));
            while (shown) {
                if (++holeSteps > kMaxHoleDepth)
                    fail(E_UNEXPECTED,
                         QStringLiteral("The holes show one another more than %1 deep.").arg(kMaxHoleDepth));
                if (queried<IImageItems>(shown.get())) {
                    const hvzImage::THvzRegion none;
                    m_waiting.push_back(
                        {ComPtr<ParsePart>(new ParsePart(parent.part, shown, kWholeHole, none, m_mapping)), holeSteps});
                    return;
                }
                hole = queried<IHoleItem>(shown.get());
                if (!hole)
                    return;
                check(hole->GetPicture(shown.put()));
            }
        }
    }

    const bool m_shallow;
    const hvzImage::THvzFrameMapping &m_mapping;
    std::vector<Waiting> m_waiting;
};

} // namespace

ParsePart::ParsePart(ComPtr<ParsePart> parent, ComPtr<IImage> image, const hvzImage::THvzFrame &frame,
                     const hvzImage::THvzRegion &clip, const hvzImage::THvzFrameMapping &mapping)
    : m_parent(std::move(parent)), m_image(std::move(image)), m_frame(frame), m_clipKind(clip.kind),
      m_clipFrame(clip.frame),
      m_clipList(clip.frames, clip.frames + std::clamp<int16_t>(clip.count, 0, hvzImage::THvzRegion::kMaxFrames)),
      m_mapping(mapping)
{
}

hvzImage::THvzFrame ParsePart::placement() const
{
    if (!m_parent)
        return m_frame;
    try {
        // Most parts are the design's own items: one step, without collecting the chain.
        if (!m_parent->m_parent)
            return hvzImage::MapFrameIntoParent(m_parent->m_frame, m_frame);
        // Along the chain of parents, the design's part first; a loop is not possible (parents come
        // first). Chains are short, so they are collected without going to the heap.
        QVarLengthArray<const ParsePart *, kUsualChain> chain;
        for (const ParsePart *part = this; part; part = part->m_parent.get())
            chain.push_back(part);
        hvzImage::THvzFrame frame = chain.back()->m_frame;
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
            frame = hvzImage::MapFrameIntoParent(frame, (*it)->m_frame);
        return frame;
    } catch (const hvzImage::hvzimage_exception &e) {
        fail(E_INVALIDARG, QString::fromLatin1(e.what()));
    }
}

HRESULT ParsePart::GetPlacementFrame(hvzImage::THvzFrame *frame)
{
    return guarded<IImageParseItem>([&] {
        requirePointer(frame);
        *frame = placement();
        return S_OK;
    });
}

HRESULT ParsePart::GetDeviceFrame(hvzImage::THvzFrame *frame)
{
    return guarded<IImageParseItem>([&] {
        requirePointer(frame);
        *frame = hvzImage::MapFrameToDevice(m_mapping, placement());
        return S_OK;
    });
}

HRESULT ParsePart::GetParent(IImageParseItem **parent)
{
    return guarded<IImageParseItem>([&] {
        requirePointer(parent);
        *parent = ComPtr<IImageParseItem>(m_parent.get()).detach();
        return m_parent ? S_OK : S_FALSE;
    });
}

HRESULT ParsePart::GetImage(IImage **image)
{
    return guarded<IImageParseItem>([&] {
        requirePointer(image);
        *image = ComPtr<IImage>(m_image).detach();
        return S_OK;
    });
}

HRESULT ParsePart::GetFrame(hvzImage::THvzFrame *frame)
{
    return guarded<IImageParseItem>([&] {
        requirePointer(frame);
        *frame = m_frame;
        return S_OK;
    });
}

HRESULT ParsePart::GetClip(hvzImage::THvzRegion *clip)
{
    return guarded<IImageParseItem>([&] {
        requirePointer(clip);
        // Written in place, the frames past the list cleared as one block (a frame's zero value is
        // all zero bytes): a whole region is 448 bytes.
        clip->kind = m_clipKind;
        clip->frame = m_clipFrame;
        clip->count = int16_t(m_clipList.size());
        const auto end = std::copy(m_clipList.begin(), m_clipList.end(), clip->frames);
        std::memset(static_cast<void *>(end), 0, sizeof(hvzImage::THvzFrame) * size_t(std::end(clip->frames) - end));
        return S_OK;
    });
}

size_t ImageRenderer::position(LONG index) const
{
    if (index < 0 || size_t(index) >= m_parts.size())
        fail(E_INVALIDARG, QStringLiteral("The parse has no part %1.").arg(index));
    return size_t(index);
}

HRESULT ImageRenderer::GetCount(LONG *count)
{
    return guarded<IImageRender>([&] {
        requirePointer(count);
        *count = LONG(m_parts.size());
        return S_OK;
    });
}

HRESULT ImageRenderer::Item(const VARIANT &index, IImageParseItem **part)
{
    return guarded<IImageRender>([&] {
        requirePointer(part);
        *part = nullptr;
        if (index.vt != VT_I2 && index.vt != VT_I4)
            fail(E_INVALIDARG, QStringLiteral("A part of the parse is addressed by its position."));
        *part = ComPtr<IImageParseItem>(m_parts[position(index.vt == VT_I2 ? index.iVal : index.lVal)]).detach();
        return S_OK;
    });
}

HRESULT ImageRenderer::Remove(LONG index)
{
    return guarded<IImageRender>([&] {
        m_parts.erase(m_parts.begin() + position(index));
        return S_OK;
    });
}

void ImageRenderer::append(ParseList &&parts)
{
    m_parts.insert(m_parts.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

void parseInto(IImage *root, IImageRender *renderer, LONG parentPart, const RenderContext *context,
               const hvzImage::THvzFrame *target, const hvzImage::THvzRegion *region, LONG flags)
{
    requirePointer(renderer);
    requirePointer(context);
    requirePointer(target);
    auto *list = dynamic_cast<ImageRenderer *>(renderer);
    if (!list)
        fail(E_INVALIDARG, QStringLiteral("The renderer is not one of this component."));
    if (parentPart != 0)
        fail(E_INVALIDARG, QStringLiteral("A parse starts at the design: the parent part is 0."));
    list->append(Walk((flags & kRenderShallow) != 0, context->mapping)
                     .run(root, *target, region ? *region : hvzImage::THvzRegion()));
}

} // namespace imaging
