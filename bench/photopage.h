/*
 * Builds, once in the constructor, an image document whose one added item is a 6000 x 4000 bitmap,
 * and hands out that same document for every composition asked for. The objects come from COM, so
 * their classes must be registered before a page is made. Callers check ready() first, because a
 * failed step can leave the page without a design.
 */
#pragma once
// An 8 x 10 inch page holding the photograph-like picture over its whole area, for the print
// outputs' benchmarks.
#include "bench/photolike.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"
#include "platform/com/variant.h"
#include "render/pages/page.h"

#include <QPainter>

namespace benchphoto {

constexpr double kPageWidth = 8;
constexpr double kPageHeight = 10;
constexpr int32_t kInches = 3;

// Asks for IUnknown first and for the wanted interface only after OleRun; the result is null when
// the class cannot be created or lacks that interface.
template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    if (unknown)
        OleRun(unknown.get());
    ComPtr<I> result;
    if (unknown)
        unknown.query(result);
    return result;
}

class PhotoPage : public CPage {
public:
    PhotoPage() : CPage(nullptr)
    {
        const ComPtr<IBitmap> picture = make<IBitmap>(CLSID_Bitmap);
        HDC hdc = nullptr;
        if (!picture || picture->Create(kWidth, kHeight, 24, 0) != S_OK || picture->GetDC(&hdc) != S_OK)
            return;
        QPainter *painter = GetDCPainter(hdc);
        // Source mode replaces the bitmap's pixels instead of blending with them.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(0, 0, photoLike());
        picture->ReleaseDC(hdc);
        const ComPtr<IImageItems> items = make<IImageItems>(CLSID_ImageDocument);
        // m_design is set only here, so each earlier return leaves ready() false.
        if (!items || items.query(m_design) != S_OK)
            return;
        const PageSize size{kInches, kPageWidth, kPageHeight, 0};
        m_design->SetSize(&size);
        const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
        ComPtr<IImage> item;
        holder->SetPicture(picture.get());
        holder.query(item);
        const hvzImage::THvzFrame whole{2, 0.5, 0.5, 1, 1, 0};
        items->Add(Variant(), nullptr, &whole, nullptr, item.get());
    }
    bool ready() const { return bool(m_design); }
    // The same size the constructor gives the design; change both together.
    hvzImage::THvzSize GetPageSize() override { return {kInches, kPageWidth, kPageHeight, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return m_design; }
    bool IsCacheable() override { return true; }

private:
    ComPtr<IImage> m_design;
};

} // namespace benchphoto
