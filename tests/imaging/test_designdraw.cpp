// Designs drawn on device contexts: image holders against the renderer's crop, with mask, background,
// fill modes and mirror; holes with their access events; the colour-management callback against
// transicc; the rendition cache.
#include "designtest.h"
#include "holdertest.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/rendericm.h"
#include "imaging/src/holders/holderrendition.h"
#include "platform/colour/colour.h"
#include "platform/com/connectionpoints.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QProcess>

#include <cstdlib>
#include <vector>

namespace {

const char kIcc[] = "/usr/share/color/icc/";
const char kAdobe[] = "compatibleWithAdobeRGB1998.icc";
constexpr COLORREF kPaper = RGB(10, 20, 30); // what the device holds before a draw

// A memory context over a width x height 24-bit picture of the paper colour, with a drawing record that
// maps a device-unit design of the same size one to one onto it.
struct Device {
    CDC dc;
    CBitmap bitmap;
    DrawingRecord record;
    hvzImage::THvzFrame target;

    Device(int width, int height)
    {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFOHEADER header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        bitmap.CreateDIBSection(header);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, kPaper);
        const RECT rect{0, 0, width, height};
        target = hvzImage::THvzFrame{0, width / 2.0, height / 2.0, double(width), double(height), 0};
        record.context.deviceRect = rect;
        record.context.frame = target;
        hvzImage::SetFrameMapping(record.context.mapping, target, rect);
        record.rect = rect;
    }
    HDC hdc() const { return dc.GetSafeHdc(); }
    QRgb at(int x, int y) const { return bitmap.GetImage().pixel(x, y) | ~RGB_MASK; }
    HRESULT draw(IUnknown *item, LONG flags = 0, const hvzImage::THvzRegion *region = nullptr)
    {
        ComPtr<IImage> image;
        EXPECT_EQ(item->QueryInterface(IImage::iid(), reinterpret_cast<void **>(image.put())), S_OK);
        return image->Draw(hdc(), &record, &target, region, flags);
    }
};

const QRgb kPaperRgb = qRgb(10, 20, 30);

// A callback that records the leaves it is given and answers a set result, optionally setting the
// context's source colour space.
struct Callback : hvzImage::IRenderIcmCallback {
    HRESULT answer = S_OK;
    std::shared_ptr<const colour::Profile> source;
    std::vector<IImage *> leaves;
    HRESULT PrepareIcm(HDC hdc, IImage *item) override
    {
        leaves.push_back(item);
        if (source) {
            DeviceColourState state;
            state.enabled = true;
            state.source = source;
            SetDeviceColourState(hdc, state);
        }
        return answer;
    }
};

// An access-event sink: counts, answers a set result, and can give the hole a picture on request.
class AccessSink : public ComObject<IImageAccessEvents> {
public:
    HRESULT result = S_OK;
    LONG answer = 0;
    ComPtr<IImage> give;
    int requests = 0;
    int releases = 0;
    int others = 0;

    HRESULT OnRequestPicture(IHoleItem *hole, LONG *handled) override
    {
        ++requests;
        if (give)
            hole->SetPicture(give.get());
        *handled = answer;
        return result;
    }
    HRESULT OnReleasePicture(IHoleItem *hole) override
    {
        ++releases;
        if (give)
            hole->SetPicture(nullptr);
        return S_OK;
    }
    HRESULT OnQueryAccess(IHoleItem *, LONG *) override { return ++others, S_OK; }
    HRESULT OnAccessNotify(IHoleItem *) override { return ++others, S_OK; }
    HRESULT OnRequestFullPicture(IHoleItem *, LONG *) override { return ++others, S_OK; }
    HRESULT OnDiscardPicture(IHoleItem *) override { return ++others, S_OK; }
};

void advise(const ComPtr<IHoleItem> &hole, const ComPtr<AccessSink> &sink)
{
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(hole.query(container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IID_IImageAccessEvents, point.put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IImageAccessEvents *>(sink.get()), &cookie), S_OK);
}

class DesignDraw : public HolderTest {
protected:
    void TearDown() override
    {
        // Renditions hold no objects, but each test starts without the last one's.
        SetRenditionCacheBudget(0);
        SetRenditionCacheBudget(size_t(128) << 20);
        HolderTest::TearDown();
    }

    // A picture of these pixels, through a PNG file.
    ComPtr<IBitmap> pictureOf(const QImage &image, const QString &name)
    {
        EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB888).save(path(name + ".png")));
        return loaded(name + ".png");
    }
    // A ramp: red = x, green = y, blue 200, so every pixel tells where it came from.
    ComPtr<IBitmap> ramp(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x, y, 200));
        return pictureOf(image, QStringLiteral("ramp%1x%2").arg(width).arg(height));
    }
    ComPtr<IBitmap> plain(int width, int height, QRgb colour, const QString &name)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(colour);
        return pictureOf(image, name);
    }
    // A design with one entry covering it.
    static ComPtr<IImageItems> designWith(IImage *item)
    {
        ComPtr<IImageItems> design = DocumentTest::newDocument();
        const hvzImage::THvzFrame whole{2, 0.5, 0.5, 1, 1, 0};
        EXPECT_EQ(design->Add(Variant(), nullptr, &whole, nullptr, item), S_OK);
        return design;
    }
};

// The window table of the renderer's crop (zoom 2 on 1000 x 800 shows {250, 200} to {750, 600}, an
// offset of 0.1 starts at x = -100), and trims.
TEST_F(DesignDraw, PlacementWindowFollowsTheCrop)
{
    struct Case {
        double offsetX, offsetY, zoom, trimX, trimY;
        QRect window;
    } cases[] = {
        {0, 0, 1, 0, 0, QRect(0, 0, 1000, 800)},          {0, 0, 2, 0, 0, QRect(250, 200, 500, 400)},
        {0.1, 0, 1, 0, 0, QRect(-100, 0, 1000, 800)},     {0, -0.25, 1, 0, 0, QRect(0, 200, 1000, 800)},
        {0, 0, 0.5, 0, 0, QRect(-500, -400, 2000, 1600)}, {0, 0, 1, 1, 1, QRect(100, 0, 800, 800)},
        {0, 0, 1, 4, 5, QRect(0, 0, 1000, 800)}, // landscape: 5 : 4 fills it
        {0, 0, 1, 3, 2, QRect(0, 67, 1000, 667)},         {0, 0, 0, 0, 0, QRect()},
    };
    for (const Case &c : cases) {
        HolderPlacement p = placement(0, c.offsetX, c.offsetY, c.zoom, c.trimX, c.trimY, 0.5, 0.5);
        const QRect window = imaging::placementWindow(1000, 800, p);
        if (c.window.isNull())
            EXPECT_TRUE(window.isEmpty()) << c.zoom;
        else
            EXPECT_EQ(window, c.window) << c.offsetX << ' ' << c.offsetY << ' ' << c.zoom << ' ' << c.trimX;
    }
}

// Stretched onto a device the size of its window, a holder shows the crop's pixels one to one, and
// nothing (the paper) where the window reaches past the picture.
TEST_F(DesignDraw, HolderShowsTheCropPixelForPixel)
{
    const ComPtr<IBitmap> picture = ramp(100, 80);
    struct Case {
        double offsetX, offsetY, zoom, trim;
        QRect window;
    } cases[] = {
        {0, 0, 1, 0, QRect(0, 0, 100, 80)},     {0, 0, 2, 0, QRect(25, 20, 50, 40)},
        {0.1, 0, 1, 0, QRect(-10, 0, 100, 80)}, {0, 0.25, 2, 0, QRect(25, 10, 50, 40)},
        {0, 0, 1, 1, QRect(10, 0, 80, 80)},     {0, 0, 0.5, 0, QRect(-50, -40, 200, 160)},
    };
    for (const Case &c : cases) {
        const ComPtr<IImageHolder> holder = holderOf(picture);
        as<IImage>(holder)->SetFillMode(3);
        as<IHolderPlacement>(holder)->SetOffsetX(c.offsetX);
        as<IHolderPlacement>(holder)->SetOffsetY(c.offsetY);
        as<IHolderPlacement>(holder)->SetZoom(c.zoom);
        if (c.trim > 0) {
            as<IHolderTrim>(holder)->SetTrimX(c.trim);
            as<IHolderTrim>(holder)->SetTrimY(c.trim);
            as<IHolderTrim>(holder)->SetTrimOn(1);
        }
        Device device(c.window.width(), c.window.height());
        ASSERT_EQ(device.draw(holder.get()), S_OK);
        for (int y = 0; y < c.window.height(); y += 7) {
            for (int x = 0; x < c.window.width(); x += 3) {
                const int px = c.window.left() + x;
                const int py = c.window.top() + y;
                const bool inside = px >= 0 && px < 100 && py >= 0 && py < 80;
                const QRgb expected = inside ? qRgb(px, py, 200) : kPaperRgb;
                const QRgb got = device.at(x, y);
                ASSERT_LE(std::abs(qRed(got) - qRed(expected)), 1)
                    << c.zoom << " at " << x << ',' << y << ": " << qRed(got) << ',' << qGreen(got);
                ASSERT_LE(std::abs(qGreen(got) - qGreen(expected)), 1) << c.zoom << " at " << x << ',' << y;
                ASSERT_LE(std::abs(qBlue(got) - qBlue(expected)), 1) << c.zoom << " at " << x << ',' << y;
            }
        }
    }
}

// CorrectPlacement(0) on the holder, or on the hole showing it, moves the shown part back inside the
// picture; a window larger than the picture stays centred on it.
TEST_F(DesignDraw, CorrectPlacementLeavesNoEmptyBand)
{
    const ComPtr<IBitmap> picture = ramp(100, 80);
    struct Case {
        double offsetX, offsetY, zoom;
        bool onHole;
        QPoint firstPixel; // of the picture, at the device's top-left
    } cases[] = {
        {0.1, 0, 1, false, {0, 0}},      {-0.3, 0.2, 1, true, {0, 0}},   {0.6, 0, 2, false, {0, 20}},
        {-0.6, -0.7, 2, true, {50, 40}}, {0, 0, 0.5, false, {-50, -40}},
    };
    for (const Case &c : cases) {
        const ComPtr<IImageHolder> holder = holderOf(picture);
        as<IImage>(holder)->SetFillMode(3);
        as<IHolderPlacement>(holder)->SetOffsetX(c.offsetX);
        as<IHolderPlacement>(holder)->SetOffsetY(c.offsetY);
        as<IHolderPlacement>(holder)->SetZoom(c.zoom);
        const ComPtr<IHoleItem> hole = holeShowing(holder);
        HolderPlacement stretch = placement(3, 0, 0, 1, 0, 0, 0.5, 0.5);
        ASSERT_EQ(as<IImageArea>(hole)->SetFill(&stretch), S_OK);
        ASSERT_EQ(c.onHole ? as<IImage>(hole)->CorrectPlacement(0) : as<IImage>(holder)->CorrectPlacement(0), S_OK);
        const QRect window = imaging::placementWindow(100, 80, placement(0, c.offsetX, c.offsetY, c.zoom, 0, 0, 0, 0));
        Device device(window.width(), window.height());
        ASSERT_EQ(device.draw(hole.get()), S_OK);
        const QPoint p = c.firstPixel;
        const bool inside = p.x() >= 0 && p.y() >= 0;
        EXPECT_EQ(device.at(0, 0), inside ? qRgb(p.x(), p.y(), 200) : kPaperRgb) << c.offsetX << ' ' << c.zoom;
        const int last = window.width() - 1;
        if (inside)
            EXPECT_EQ(device.at(last, 0), qRgb(p.x() + last, p.y(), 200)) << c.offsetX << ' ' << c.zoom;
    }
    EXPECT_EQ(as<IImage>(holderOf(picture))->CorrectPlacement(1), E_INVALIDARG);
}

// The mask blends the picture over the background, which fills the picture's area.
TEST_F(DesignDraw, MaskShowsTheBackground)
{
    const ComPtr<IImageHolder> holder = holderOf(plain(40, 20, qRgb(255, 0, 0), "red"));
    QImage mask(4, 2, QImage::Format_RGB888); // left half transparent, right half opaque
    mask.fill(Qt::black);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_EQ(as<IHolderMask>(holder)->SetMask(pictureOf(mask, "mask").get()), S_OK);
    ASSERT_EQ(as<IHolderBackground>(holder)->SetBackground(plain(8, 8, qRgb(0, 0, 255), "blue").get()), S_OK);
    Device device(40, 20);
    ASSERT_EQ(device.draw(holder.get()), S_OK);
    EXPECT_EQ(device.at(3, 10), qRgb(0, 0, 255));
    EXPECT_EQ(device.at(36, 10), qRgb(255, 0, 0));

    // Without a background the masked half shows what was there.
    ASSERT_EQ(as<IHolderBackground>(holder)->SetBackground(nullptr), S_OK);
    Device bare(40, 20);
    ASSERT_EQ(bare.draw(holder.get()), S_OK);
    EXPECT_EQ(bare.at(3, 10), kPaperRgb);
    EXPECT_EQ(bare.at(36, 10), qRgb(255, 0, 0));
}

// A 2 : 1 picture in a square hole: fit leaves bands where the hole's alignment puts them, fill and
// stretch cover it. The hole's record decides, not the holder's own fill mode.
TEST_F(DesignDraw, FillModesPlaceThePicture)
{
    const ComPtr<IImageHolder> holder = holderOf(ramp(100, 50));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    struct Case {
        LONG mode;
        double alignY;
        const char *shown; // at y = 5, 45, 55, 95
    } cases[] = {
        {1, 0.5, "-++-"}, {1, 0, "++--"}, {1, 1, "--++"}, {2, 0.5, "++++"}, {0, 0.5, "++++"}, {3, 0, "++++"},
    };
    for (const Case &c : cases) {
        const ComPtr<IHoleItem> hole = holeShowing(holder);
        const HolderPlacement fill = placement(c.mode, 0, 0, 1, 0, 0, 0.5, c.alignY);
        ASSERT_EQ(as<IImageArea>(hole)->SetFill(&fill), S_OK);
        Device device(100, 100);
        ASSERT_EQ(device.draw(hole.get()), S_OK);
        std::string shown;
        for (const int y : {5, 45, 55, 95})
            shown += device.at(50, y) != kPaperRgb ? '+' : '-';
        EXPECT_EQ(shown, c.shown) << c.mode << ' ' << c.alignY;
    }
}

// At final quality (0x1) a picture shrunk ten times is area averaged: a fine checkerboard turns even
// grey; the draft samples it and keeps black and white.
TEST_F(DesignDraw, FinalQualityAveragesAShrinkingPicture)
{
    QImage checks(200, 200, QImage::Format_RGB888);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            checks.setPixel(x, y, (x / 2 + y / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const ComPtr<IImageHolder> holder = holderOf(pictureOf(checks, "checks"));
    const auto spread = [&](LONG flags) {
        Device device(20, 20);
        EXPECT_EQ(device.draw(holder.get(), flags), S_OK);
        int low = 255, high = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x) {
                low = std::min(low, qGreen(device.at(x, y)));
                high = std::max(high, qGreen(device.at(x, y)));
            }
        return std::make_pair(low, high);
    };
    const auto final = spread(0x1);
    EXPECT_GE(final.first, 120);
    EXPECT_LE(final.second, 135);
    const auto draft = spread(0);
    EXPECT_GT(draft.second - draft.first, 200);
}

// The region clips the drawing, in the design's units.
TEST_F(DesignDraw, RegionClips)
{
    const ComPtr<IImageHolder> holder = holderOf(plain(4, 4, qRgb(0, 128, 0), "clipped"));
    hvzImage::THvzRegion left;
    left.kind = 1;
    left.frame = hvzImage::THvzFrame{0, 10, 10, 20, 20, 0};
    Device device(40, 20);
    ASSERT_EQ(device.draw(holder.get(), 0, &left), S_OK);
    EXPECT_EQ(device.at(5, 10), qRgb(0, 128, 0));
    EXPECT_EQ(device.at(35, 10), kPaperRgb);

    // An entry's own clip is relative to the design, as its frame.
    ComPtr<IImageItems> design = DocumentTest::newDocument();
    const hvzImage::THvzFrame whole{2, 0.5, 0.5, 1, 1, 0};
    hvzImage::THvzRegion right;
    right.kind = 1;
    right.frame = hvzImage::THvzFrame{2, 0.75, 0.5, 0.5, 1, 0};
    ASSERT_EQ(design->Add(Variant(), nullptr, &whole, &right, as<IImage>(holder).get()), S_OK);
    Device clipped(40, 20);
    ASSERT_EQ(clipped.draw(design.get()), S_OK);
    EXPECT_EQ(clipped.at(5, 10), kPaperRgb);
    EXPECT_EQ(clipped.at(35, 10), qRgb(0, 128, 0));
}

// A hole that shows the design it sits in ends at the depth limit instead of drawing forever.
TEST_F(DesignDraw, HoleShowingItsOwnDesignEnds)
{
    const ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    const ComPtr<IImageItems> design = designWith(as<IImage>(hole).get());
    ASSERT_EQ(hole->SetPicture(as<IImage>(design).get()), S_OK);
    Device device(20, 20);
    EXPECT_EQ(device.draw(design.get()), E_UNEXPECTED);
    ASSERT_EQ(hole->SetPicture(nullptr), S_OK); // breaks the reference loop
}

// A holder enlarged far past the device (10000 x 8000 pixels onto 50 x 50) makes only what the device
// shows: the right pixels, without the whole rendition's 320 MB.
TEST_F(DesignDraw, FarEnlargedHolderMakesOnlyWhatShows)
{
    const ComPtr<IImageHolder> holder = holderOf(ramp(100, 80));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    Device device(50, 50);
    // Picture pixel (x, y) covers device pixels from 100 x - 5000 + 25 on: device (25, 25) lands in (50, 40).
    const hvzImage::THvzFrame huge{0, 25, 25, 10000, 8000, 0};
    ComPtr<IImage> image = as<IImage>(holder);
    ASSERT_EQ(image->Draw(device.hdc(), &device.record, &huge, nullptr, 0x1), S_OK);
    const QRgb middle = device.at(25, 25);
    EXPECT_LE(std::abs(qRed(middle) - 50), 1);
    EXPECT_LE(std::abs(qGreen(middle) - 40), 1);
    EXPECT_EQ(qBlue(middle), 200);
}

// Flag 0x20 mirrors the drawing about the device rectangle's vertical centre line.
TEST_F(DesignDraw, MirrorFlag)
{
    const ComPtr<IImageHolder> holder = holderOf(ramp(100, 80));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    Device plainDevice(100, 80);
    Device mirrored(100, 80);
    ASSERT_EQ(plainDevice.draw(holder.get(), 0x1), S_OK);
    ASSERT_EQ(mirrored.draw(holder.get(), 0x21), S_OK);
    for (const int x : {0, 13, 50, 99})
        EXPECT_EQ(mirrored.at(x, 40), plainDevice.at(99 - x, 40)) << x;
    EXPECT_EQ(plainDevice.at(99, 40), qRgb(99, 40, 200));
}

// A design of 50 holes whose sinks give each its picture on request: one request per hole, the releases
// when the draw ends, none in a structural draw, and the reserved events never.
TEST_F(DesignDraw, AccessEventsOfFiftyHoles)
{
    constexpr int kHoles = 50;
    const ComPtr<IBitmap> picture = plain(10, 10, qRgb(0, 200, 0), "green");
    ComPtr<IImageItems> design = DocumentTest::newDocument();
    std::vector<ComPtr<AccessSink>> sinks;
    for (int i = 0; i < kHoles; ++i) {
        const ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
        const hvzImage::THvzFrame cell{2, (i % 10 + 0.5) / 10, (i / 10 + 0.5) / 5, 0.1, 0.2, 0};
        ASSERT_EQ(design->Add(Variant(), nullptr, &cell, nullptr, as<IImage>(hole).get()), S_OK);
        sinks.push_back(MakeCom<AccessSink>());
        sinks.back()->answer = -1;
        sinks.back()->give = as<IImage>(holderOf(picture));
        advise(hole, sinks.back());
    }
    Device device(200, 100);
    ASSERT_EQ(device.draw(design.get(), 0x1), S_OK);
    for (const auto &sink : sinks) {
        EXPECT_EQ(sink->requests, 1);
        EXPECT_EQ(sink->releases, 1);
        EXPECT_EQ(sink->others, 0);
    }
    EXPECT_EQ(device.at(15, 15), qRgb(0, 200, 0)); // drawn while the picture was there

    Device structural(200, 100);
    ASSERT_EQ(structural.draw(design.get(), 0x9), S_OK);
    for (const auto &sink : sinks) {
        EXPECT_EQ(sink->requests, 1);
        EXPECT_EQ(sink->releases, 1);
    }
    EXPECT_EQ(structural.at(15, 15), kPaperRgb);
}

// Releases come only when the outermost draw returns, also for holes drawn through a nested design.
TEST_F(DesignDraw, ReleasesWaitForTheOutermostDraw)
{
    const ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    const ComPtr<AccessSink> sink = MakeCom<AccessSink>();
    advise(hole, sink);
    struct Checking : Callback {
        AccessSink *sink;
        int releasesSeen = 0;
        HRESULT PrepareIcm(HDC, IImage *) override { return releasesSeen += sink->releases, S_OK; }
    } callback;
    callback.sink = sink.get();
    sink->give = as<IImage>(holderOf(plain(4, 4, qRgb(1, 2, 3), "tiny")));
    const ComPtr<IImageItems> inner = designWith(as<IImage>(hole).get());
    const ComPtr<IImageItems> outer = designWith(as<IImage>(inner).get());
    Device device(20, 20);
    ASSERT_EQ(as<IRenderIcm>(outer)->Draw(device.hdc(), &device.record, &device.target, nullptr, 0, &callback), S_OK);
    EXPECT_EQ(callback.releasesSeen, 0);
    EXPECT_EQ(sink->requests, 1);
    EXPECT_EQ(sink->releases, 1);
}

// A sink that fails, or that does not handle the request, leaves the hole empty; the draw goes on.
TEST_F(DesignDraw, FailingSinkDrawsTheHoleEmpty)
{
    struct Case {
        HRESULT result;
        LONG answer;
    } cases[] = {{E_FAIL, -1}, {S_OK, 0}, {E_ABORT, 0}};
    for (const Case &c : cases) {
        const ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
        const ComPtr<AccessSink> sink = MakeCom<AccessSink>();
        sink->result = c.result;
        sink->answer = c.answer;
        advise(hole, sink);
        ComPtr<IImageItems> design = designWith(as<IImage>(hole).get());
        const hvzImage::THvzFrame right{2, 0.75, 0.5, 0.5, 1, 0};
        ASSERT_EQ(design->Add(Variant(), nullptr, &right, nullptr,
                              as<IImage>(holderOf(plain(4, 4, qRgb(9, 99, 199), "other"))).get()),
                  S_OK);
        Device device(40, 20);
        EXPECT_EQ(device.draw(design.get()), S_OK) << c.result;
        EXPECT_EQ(sink->requests, 1);
        EXPECT_EQ(sink->releases, 1);
        EXPECT_EQ(device.at(5, 10), kPaperRgb);
        EXPECT_EQ(device.at(35, 10), qRgb(9, 99, 199));
    }
}

// PrepareIcm comes before each leaf with the image holder (not the hole, not the design); a failure
// stops the draw with its result, leaving what was drawn.
TEST_F(DesignDraw, CallbackReceivesTheImageHolder)
{
    const ComPtr<IImageHolder> first = holderOf(plain(4, 4, qRgb(200, 0, 0), "first"));
    const ComPtr<IImageHolder> second = holderOf(plain(4, 4, qRgb(0, 0, 200), "second"));
    const ComPtr<IHoleItem> hole = holeShowing(second);
    ComPtr<IImageItems> design = DocumentTest::newDocument();
    const hvzImage::THvzFrame left{2, 0.25, 0.5, 0.5, 1, 0};
    const hvzImage::THvzFrame right{2, 0.75, 0.5, 0.5, 1, 0};
    ASSERT_EQ(design->Add(Variant(), nullptr, &left, nullptr, as<IImage>(first).get()), S_OK);
    ASSERT_EQ(design->Add(Variant(), nullptr, &right, nullptr, as<IImage>(hole).get()), S_OK);

    Callback callback;
    Device device(40, 20);
    ASSERT_EQ(as<IRenderIcm>(design)->Draw(device.hdc(), &device.record, &device.target, nullptr, 0, &callback), S_OK);
    ASSERT_EQ(callback.leaves.size(), 2u);
    EXPECT_EQ(DesignTest::identityOf(callback.leaves[0]), DesignTest::identityOf(first.get()));
    EXPECT_EQ(DesignTest::identityOf(callback.leaves[1]), DesignTest::identityOf(second.get()));

    struct FailSecond : Callback {
        HRESULT PrepareIcm(HDC hdc, IImage *item) override
        {
            Callback::PrepareIcm(hdc, item);
            return leaves.size() == 2 ? HRESULT(0x80070005) : S_OK;
        }
    } failing;
    Device stopped(40, 20);
    EXPECT_EQ(as<IRenderIcm>(design)->Draw(stopped.hdc(), &stopped.record, &stopped.target, nullptr, 0, &failing),
              HRESULT(0x80070005));
    EXPECT_EQ(stopped.at(5, 10), qRgb(200, 0, 0));
    EXPECT_EQ(stopped.at(35, 10), kPaperRgb);

    EXPECT_EQ(as<IRenderIcm>(design)->Draw(stopped.hdc(), &stopped.record, &stopped.target, nullptr, 0, nullptr),
              E_POINTER);
}

// An Adobe RGB leaf drawn to an sRGB context, its source set by the callback, matches transicc.
TEST_F(DesignDraw, AdobeLeafMatchesTransicc)
{
    QImage colours(8, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            colours.setPixel(x, y, qRgb(x * 36, 255 - y * 60, (x * y * 29) % 256));
    const ComPtr<IImageHolder> holder = holderOf(pictureOf(colours, "adobe"));
    ASSERT_EQ(as<IImage>(holder)->SetFillMode(3), S_OK);
    const ComPtr<IImageItems> design = designWith(as<IImage>(holder).get());
    Callback callback;
    callback.source = colour::Profile::fromFile(QString(kIcc) + kAdobe);
    ASSERT_TRUE(callback.source);
    Device device(8, 4);
    ASSERT_EQ(as<IRenderIcm>(design)->Draw(device.hdc(), &device.record, &device.target, nullptr, 0, &callback), S_OK);

    QByteArray values;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb p = colours.pixel(x, y);
            values += QByteArray::number(qRed(p)) + ' ' + QByteArray::number(qGreen(p)) + ' ' +
                      QByteArray::number(qBlue(p)) + '\n';
        }
    QProcess transicc;
    transicc.start("transicc", {"-i", QString(kIcc) + kAdobe, "-o", "*sRGB", "-t", "0", "-n"});
    ASSERT_TRUE(transicc.waitForStarted());
    transicc.write(values);
    transicc.closeWriteChannel();
    ASSERT_TRUE(transicc.waitForFinished(60000));
    int at = 0;
    for (const QByteArray &line : transicc.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> numbers = line.simplified().split(' ');
        if (numbers.size() != 3 || line.contains("LittleCMS") || line.contains("Copyright"))
            continue;
        const QRgb got = device.at(at % 8, at / 8);
        const int channels[] = {qRed(got), qGreen(got), qBlue(got)};
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(channels[c] - qBound(0, int(std::lround(numbers[c].toDouble())), 255)), 1) << at;
        ++at;
    }
    EXPECT_EQ(at, 32);
    EXPECT_NE(device.at(7, 0), colours.pixel(7, 0) | ~RGB_MASK); // it did convert
}

// A holder with a given identity whose picture was let go is drawn from the cache, without a request;
// holders sharing an identity but not a background keep renditions of their own.
TEST_F(DesignDraw, RenditionCache)
{
    const ComPtr<IImageHolder> holder = holderOf(plain(6, 6, qRgb(250, 120, 0), "orange"));
    DesignTest::setIdentity(holder.get(), 7);
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    const ComPtr<AccessSink> sink = MakeCom<AccessSink>();
    advise(hole, sink);
    Device first(20, 20);
    ASSERT_EQ(first.draw(hole.get()), S_OK);
    ASSERT_EQ(holder->SetPicture(nullptr), S_OK);
    Device second(20, 20);
    ASSERT_EQ(second.draw(hole.get()), S_OK);
    EXPECT_EQ(sink->requests, 0);
    EXPECT_EQ(second.at(10, 10), qRgb(250, 120, 0));

    // Without the cache the empty holder asks for its picture.
    SetRenditionCacheBudget(0);
    SetRenditionCacheBudget(size_t(128) << 20);
    Device third(20, 20);
    ASSERT_EQ(third.draw(hole.get()), S_OK);
    EXPECT_EQ(sink->requests, 1);
    EXPECT_EQ(third.at(10, 10), kPaperRgb);

    // One identity, two backgrounds seen through a fully transparent mask.
    QImage clear(2, 2, QImage::Format_RGB888);
    clear.fill(Qt::white);
    const ComPtr<IBitmap> mask = pictureOf(clear, "clear");
    const ComPtr<IBitmap> picture = plain(6, 6, qRgb(0, 0, 0), "black");
    QRgb seen[2];
    const QRgb backgrounds[2] = {qRgb(255, 255, 0), qRgb(0, 255, 255)};
    for (int i = 0; i < 2; ++i) {
        const ComPtr<IImageHolder> shared = holderOf(picture);
        DesignTest::setIdentity(shared.get(), 9);
        ASSERT_EQ(as<IHolderMask>(shared)->SetMask(mask.get()), S_OK);
        ASSERT_EQ(as<IHolderBackground>(shared)->SetBackground(
                      plain(3, 3, backgrounds[i], QStringLiteral("back%1").arg(i)).get()),
                  S_OK);
        Device device(20, 20);
        ASSERT_EQ(device.draw(shared.get()), S_OK);
        seen[i] = device.at(10, 10);
    }
    EXPECT_EQ(seen[0], backgrounds[0]);
    EXPECT_EQ(seen[1], backgrounds[1]);
}

} // namespace
