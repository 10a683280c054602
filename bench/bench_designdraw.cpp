// A design of 500 image holders, each showing a reduced picture (w x 0.75 w pixels, for w in a series),
// in holes on a 25 x 20 grid, drawn onto a 2000 x 1400 memory context. The first paint after the
// rendition cache is emptied makes every holder's rendition; the second finds them in the cache.
// Goal: the second paint at least 5 times faster than the first (counter first_vs_second). For scale,
// second_vs_qpainter compares the second paint with QPainter laying 500 ready premultiplied images of
// the cells' size onto the same context (the least any cached paint can cost).
#include "bench/benchsupport.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <vector>

namespace {

constexpr int kAcross = 25;
constexpr int kDown = 20;
constexpr int kWidth = 2000;
constexpr int kHeight = 1400;
constexpr int kPictures = 50; // shared by ten holders each, every holder with its own identity

template <class I> ComPtr<I> made(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

// A picture of gradients that differ per index.
ComPtr<IBitmap> picture(int width, int index)
{
    const int height = width * 3 / 4;
    ComPtr<IBitmap> bitmap = made<IBitmap>(CLSID_Bitmap);
    HDC hdc = nullptr;
    if (!bitmap || bitmap->Create(width, height, 24, 0) != S_OK || bitmap->GetDC(&hdc) != S_OK)
        return {};
    QPainter *painter = GetDCPainter(hdc);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(index * 7 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv(index * 13 % 360, 120, 60));
    painter->fillRect(QRect(0, 0, width, height), gradient);
    bitmap->ReleaseDC(hdc);
    return bitmap;
}

ComPtr<IImage> gridOfHolders(int pictureWidth)
{
    std::vector<ComPtr<IBitmap>> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(picture(pictureWidth, i));
    ComPtr<IImageItems> design = made<IImageItems>(CLSID_ImageDocument);
    for (int i = 0; i < kAcross * kDown; ++i) {
        ComPtr<IImageHolder> holder = made<IImageHolder>(CLSID_ImageHolder);
        ComPtr<IHoleItem> hole = made<IHoleItem>(CLSID_HoleItem);
        ComPtr<IImage> holderImage;
        ComPtr<IImage> holeImage;
        if (!pictures[i % kPictures] || holder->SetPicture(pictures[i % kPictures].get()) != S_OK ||
            holder.query(holderImage) != S_OK || hole->SetPicture(holderImage.get()) != S_OK ||
            hole.query(holeImage) != S_OK)
            return {};
        const hvzImage::THvzFrame cell{
            2, (i % kAcross + 0.5) / kAcross, (i / kAcross + 0.5) / kDown, 1.0 / kAcross, 1.0 / kDown, 0};
        if (design->Add(Variant(), nullptr, &cell, nullptr, holeImage.get()) != S_OK)
            return {};
    }
    ComPtr<IImage> image;
    design.query(image);
    return image;
}

void DrawHoldersTwice(benchmark::State &state)
{
    RegisterImagingClasses();
    const ComPtr<IImage> design = gridOfHolders(int(state.range(0)));
    if (!design)
        return state.SkipWithError("the design could not be built");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
    DrawingRecord record;
    const RECT rect{0, 0, kWidth, kHeight};
    const hvzImage::THvzFrame target{0, kWidth / 2.0, kHeight / 2.0, kWidth, kHeight, 0};
    record.context.deviceRect = rect;
    record.context.frame = target;
    hvzImage::SetFrameMapping(record.context.mapping, target, rect);
    record.rect = rect;

    QImage cellImage(kWidth / kAcross, kHeight / kDown, QImage::Format_ARGB32_Premultiplied);
    cellImage.fill(Qt::darkCyan);
    double first = 0, second = 0, peer = 0;
    for (auto _ : state) {
        SetRenditionCacheBudget(0);
        SetRenditionCacheBudget(size_t(128) << 20);
        auto start = bench::Clock::now();
        if (design->Draw(dc.GetSafeHdc(), &record, &target, nullptr, 1) != S_OK)
            return state.SkipWithError("the first paint failed");
        const double made = bench::Seconds(start);
        first += made;

        start = bench::Clock::now();
        if (design->Draw(dc.GetSafeHdc(), &record, &target, nullptr, 1) != S_OK)
            return state.SkipWithError("the second paint failed");
        const double hit = bench::Seconds(start);
        second += hit;
        state.SetIterationTime(made + hit);

        start = bench::Clock::now();
        QPainter *painter = GetDCPainter(dc.GetSafeHdc());
        painter->save();
        for (int i = 0; i < kAcross * kDown; ++i)
            painter->drawImage(QPoint(i % kAcross * cellImage.width(), i / kAcross * cellImage.height()), cellImage);
        painter->restore();
        peer += bench::Seconds(start);
    }
    state.counters["first_vs_second"] = first / second;
    state.counters["second_vs_qpainter"] = second / peer;
}
BENCHMARK(DrawHoldersTwice)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
