/*
 * Wraps an inner page's composition in a new design and lays a symbol over it. GetComposition
 * takes the size and the picture from the inner page, adds that picture first and the result of
 * GetDownloadSymbol second, so the symbol lies on top, and then stores the design under its mode.
 * All modes share the one symbol holder, which is made on the first design that needs it.
 */
#include "render/composition/downloadpage.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/framemaths.h"
#include "platform/com/comerror.h"
#include "platform/ui/resources.h"
#include "render/devices/componentcalls.h"

#include <algorithm>

namespace {

using namespace rendercalls;

// The symbol: a square of this share of the page's shorter side, its right edge one margin and its
// bottom edge two margins from the page's edges, a margin being this share of its size.
constexpr double kSymbolShare = 0.3;
constexpr double kSymbolMargin = 0.1;

// A new object of the class asked for I; null when it lacks I, any other failure raised.
template <class I> ComPtr<I> createOptional(REFCLSID clsid)
{
    ComPtr<IUnknown> object;
    ComCheck(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(object.put())));
    ComCheck(OleRun(object.get()));
    return QueryOptional<I>(object);
}

// Puts the item on top of the design in the frame, unclipped.
void addItem(IImageItems &design, const hvzImage::THvzFrame &frame, IImage *item)
{
    hvzImage::THvzRegion whole;
    whole.kind = 0;
    whole.frame = {2, 0, 0, 1.0, 1.0, 0};
    const Variant position(true);
    ComCheck(design.Add(position, nullptr, &frame, &whole, item));
}

} // namespace

CDownloadPage::CDownloadPage(CTheDocument *document, std::shared_ptr<CPage> inner)
    : CPage(document), m_inner(std::move(inner))
{
}

// Members are destroyed in reverse order of declaration, so m_inner, declared first, is released
// last; keep that order in the class.
CDownloadPage::~CDownloadPage() = default;

ComPtr<IImage> CDownloadPage::GetComposition(INT32 mode)
{
    // The range is checked before the mode is turned into an index, as a negative mode would
    // become a huge size_t.
    if (mode < 0 || mode >= kModes)
        return nullptr;
    if (m_compositions[size_t(mode)])
        return m_compositions[size_t(mode)];
    const hvzImage::THvzSize page = GetPageSize();
    const ComPtr<IImage> inner = m_inner->GetComposition(mode);
    if (!inner)
        return nullptr;
    const auto items = createOptional<IImageItems>(CLSID_ImageDocument);
    const ComPtr<IImage> design = QueryRequired<IImage>(items);
    const PageSize size{page.units, page.w, page.h, page.rotation};
    ComCheck(design->SetSize(&size));
    // A frame is given by its centre, hence the halves: a page of 1000 by 600 has its centre at
    // 500, 300.
    const hvzImage::THvzFrame pageFrame{page.units, page.w * 0.5, page.h * 0.5, page.w, page.h, page.rotation};
    addItem(*items, pageFrame, inner.get());
    if (m_inner->GetPackDesignType() != kSizedPackPlate)
        if (const ComPtr<IImage> symbol = GetDownloadSymbol()) {
            // On an unrotated page of 1000 by 600 the side is min(300, 180) = 180, half of it 90
            // and the margin 18. With the corner at 1000, 600 the symbol's centre is at 892, 474,
            // so its right edge lies at 982 and its bottom edge at 564.
            const double side = std::min(page.w * kSymbolShare, page.h * kSymbolShare);
            const double half = side * 0.5;
            const double margin = side * kSymbolMargin;
            const hvzImage::THvzPoint corner = hvzImage::FrameBottomRight(pageFrame);
            addItem(*items,
                    {page.units, (corner.x - half) - margin, (corner.y - half) - (margin + margin), side, side, 0},
                    symbol.get());
        }
    m_compositions[size_t(mode)] = design;
    return design;
}

ComPtr<IImage> CDownloadPage::GetDownloadSymbol()
{
    // The holder is kept before its picture is read, so the resource is read at most once,
    // whatever comes of it; only a null holder is asked for again.
    if (!m_symbolHolder) {
        m_symbolHolder = createOptional<IImageHolder>(CLSID_ImageHolder);
        if (!m_symbolHolder)
            return nullptr;
        QByteArray bytes = ui::Resources::Data("IMAGE", "Download");
        if (bytes.isEmpty())
            return nullptr;
        const ComPtr<IBitmap> picture = CreateBitmapObject();
        const auto stream = QueryOptional<IBitmapStream>(picture);
        if (!picture || !stream)
            return nullptr;
        picture->Initialize(0);
        // The stream is given the address of the local bytes, which are declared before it and so
        // outlive this pointer to it.
        const ComPtr<IStream> source(new CBytes_IStream(&bytes));
        if (SUCCEEDED(stream->LoadFromStream(source.get(), 0)))
            ComCheck(m_symbolHolder->SetPicture(picture.get()));
    }
    return QueryOptional<IImage>(m_symbolHolder);
}
