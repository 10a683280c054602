// Drawing through the render devices, in the same run as a fair peer:
//  - a 24 MP (6000 x 4000) photograph-like picture drawn through ThePrinterDevice into a memory
//    context of w x 0.7 w pixels, converted from sRGB to the printer profile (Adobe RGB here),
//    against the same draw through a device with colour management off.
//    Goal: within 1.3 x at 2000 x 1400 (counter managed_vs_unmanaged).
//  - RenderPageToDevice of an A4 design showing that picture at d dpi, against making the same
//    bitmap, filling it white and letting the component draw the design into its context directly.
//    Goal: within 1.1 x at 300 dpi (counter render_vs_direct).
// Nothing is written to disk.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "model/render/colormanagementsettings.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"
#include "platform/com/variant.h"
#include "render/devices/renderbitmap.h"
#include "render/colour/printsettingsaccess.h"
#include "render/devices/renderdevice.h"

#include "photolike.h"

#include <benchmark/benchmark.h>

#include <QPainter>

namespace {

using namespace benchphoto;

const char16_t kAdobe[] = u"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
constexpr int kMillimetres = 4;
constexpr double kA4Width = 210, kA4Height = 297, kMillimetresPerInch = 25.4;

struct AdobePrinter : PrintSettingsAccess {
    AdobePrinter() { RegisterPrintSettings(this); }
    ~AdobePrinter() override { RegisterPrintSettings(nullptr); }
    CString GetIcmProfile() override { return CString(kAdobe); }
    void SetIcmProfile(const CString &) override {}
    int GetOutputType() override { return kOutputPrinter; }
    CString GetPrinterName() override { return {}; }
    QByteArray GetPrinterSettings() override { return {}; }
    CString GetUploadName(int) override { return {}; }
};

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

// The photograph as a picture of the component, drawn into it through its own context.
ComPtr<IBitmap> photoPicture()
{
    const ComPtr<IBitmap> picture = make<IBitmap>(CLSID_Bitmap);
    HDC hdc = nullptr;
    if (!picture || picture->Create(kWidth, kHeight, 24, 0) != S_OK || picture->GetDC(&hdc) != S_OK)
        return {};
    QPainter *painter = GetDCPainter(hdc);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(0, 0, photoLike());
    picture->ReleaseDC(hdc);
    return picture;
}

void PrinterDeviceDraw(benchmark::State &state)
{
    RegisterImagingClasses();
    const int width = int(state.range(0)), height = width * 7 / 10;
    const ComPtr<IBitmap> picture = photoPicture();
    if (!picture)
        return state.SkipWithError("no picture");
    AdobePrinter printer;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    dc.SelectObject(&bitmap);
    const CRect destination(0, 0, width, height), whole(0, 0, kWidth, kHeight);
    sRgbSourceSpace srgb;
    ColorManagementSettings &settings = GetColorManagementSettings();
    const auto draw = [&](bool managed) {
        settings.Enabled = managed;
        ThePrinterDevice device(dc.GetSafeHdc(), 1);
        return device.DrawImage(srgb, picture.get(), &destination, &whole, SRCCOPY);
    };
    draw(true); // makes the transform once, untimed
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (draw(true) != S_OK)
            return state.SkipWithError("the managed draw failed");
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (draw(false) != S_OK)
            return state.SkipWithError("the unmanaged draw failed");
        theirs += bench::Seconds(start);
    }
    settings = ColorManagementSettings();
    state.counters["managed_vs_unmanaged"] = ours / theirs;
}
BENCHMARK(PrinterDeviceDraw)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// An A4 design with one holder over the whole page showing the picture.
ComPtr<IImage> a4Design(const ComPtr<IBitmap> &picture)
{
    ComPtr<IUnknown> unknown = make<IUnknown>(CLSID_ImageDocument);
    ComPtr<IImageItems> items;
    ComPtr<IImage> design;
    if (!unknown || OleRun(unknown.get()) != S_OK || unknown.query(items) != S_OK || unknown.query(design) != S_OK)
        return {};
    const PageSize size{kMillimetres, kA4Width, kA4Height, 0};
    design->SetSize(&size);
    const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
    ComPtr<IImage> item;
    holder->SetPicture(picture.get());
    holder.query(item);
    const hvzImage::THvzFrame whole{2, 0.5, 0.5, 1, 1, 0};
    items->Add(Variant(), nullptr, &whole, nullptr, item.get());
    return design;
}

// The peer: the same bitmap made and filled white, the design drawn by the component directly.
HRESULT drawDirectly(IImage *design, int width, int height)
{
    const ComPtr<IBitmap> bitmap = make<IBitmap>(CLSID_Bitmap);
    HDC hdc = nullptr;
    if (bitmap->Create(width, height, 24, 0) != S_OK || bitmap->GetDC(&hdc) != S_OK)
        return E_FAIL;
    CDC dc;
    dc.Attach(hdc);
    dc.PatBlt(0, 0, width, height, WHITENESS);
    dc.Detach();
    const RECT rect{0, 0, width, height};
    const hvzImage::THvzFrame device{0, width * 0.5, height * 0.5, double(width), double(height), 0};
    const hvzImage::THvzFrame page{kMillimetres, kA4Width / 2, kA4Height / 2, kA4Width, kA4Height, 0};
    DrawingRecord record;
    record.context.deviceRect = rect;
    record.context.frame = device;
    hvzImage::SetFrameMapping(record.context.mapping, page, rect);
    record.rect = rect;
    hvzImage::THvzRegion region;
    region.kind = 1;
    region.frame = page;
    const HRESULT hr = design->Draw(hdc, &record, &page, &region, 0);
    bitmap->ReleaseDC(hdc);
    return hr;
}

void RenderPageA4(benchmark::State &state)
{
    RegisterImagingClasses();
    const double dpi = double(state.range(0));
    const int width = int(kA4Width / kMillimetresPerInch * dpi + 0.5);
    const int height = int(kA4Height / kMillimetresPerInch * dpi + 0.5);
    const ComPtr<IBitmap> picture = photoPicture();
    const ComPtr<IImage> design = picture ? a4Design(picture) : nullptr;
    if (!design)
        return state.SkipWithError("no design");
    RenderPageToDevice(nullptr, design.get(), width, height); // the first rendition, untimed
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!RenderPageToDevice(nullptr, design.get(), width, height))
            return state.SkipWithError("no bitmap");
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        if (drawDirectly(design.get(), width, height) != S_OK)
            return state.SkipWithError("the direct draw failed");
        theirs += bench::Seconds(start);
    }
    state.counters["render_vs_direct"] = ours / theirs;
}
BENCHMARK(RenderPageA4)->Arg(100)->Arg(200)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
