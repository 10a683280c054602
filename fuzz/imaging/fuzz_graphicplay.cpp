// Arbitrary bytes as a metafile drawn on a device context (IGraphic::Draw): the bytes are wrapped in
// a stored graphic record, EMF when they start as an EMF header does and WMF otherwise, loaded, and
// when that succeeds played into a small memory context. Playback may fail with an error, never
// crash, hang or allocate without bound. Text needs fonts, so there is an offscreen application.
#include "fuzz/imaging/memorystream.h"
#include "fuzz/imaging/picturefuzz.h"
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/graphics/dc.h"

#include <QGuiApplication>

#include <cstring>
#include <vector>

namespace {

constexpr int kCanvas = 64;
constexpr uint8_t kWmf = 1;
constexpr uint8_t kEmf = 2;

// "HVZG", version 1, format, length, the bytes.
std::vector<uint8_t> graphicRecord(const uint8_t *data, size_t size)
{
    const bool emf = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
    std::vector<uint8_t> record{'H', 'V', 'Z', 'G', 1, 0, emf ? kEmf : kWmf};
    const uint32_t length = uint32_t(size);
    for (int i = 0; i < 4; ++i)
        record.push_back(uint8_t(length >> (8 * i)));
    record.insert(record.end(), data, data + size);
    return record;
}

void start()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_graphicplay";
    static char *argv[] = {name, nullptr};
    // Never destroyed: the run ends by exit(), after which Qt's own statics may be gone.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
    RegisterImagingClasses();
    // Pictures inside metafiles (DIB records) load under the same limits as picture files.
    SetFuzzPictureLimits();
}

} // namespace

// Text in metafiles reaches Qt's font database, whose fontconfig keeps its caches for the life of the
// process: not a leak of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (start(), true);
    (void)started;
    ComPtr<IGraphic> graphic;
    if (FAILED(CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_ALL, IGraphic::iid(),
                                reinterpret_cast<void **>(graphic.put()))))
        __builtin_trap();
    ComPtr<IGraphicStream> stored;
    if (FAILED(graphic.query(stored)))
        __builtin_trap();
    const std::vector<uint8_t> record = graphicRecord(data, size);
    if (FAILED(stored->LoadFromStream(streamOver(record.data(), record.size()).get(), 0)))
        return 0; // not a metafile: the loading has its own target
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER header;
    header.biWidth = kCanvas;
    header.biHeight = kCanvas;
    header.biPlanes = 1;
    header.biBitCount = 24;
    CBitmap bitmap;
    bitmap.CreateDIBSection(header);
    dc.SelectObject(&bitmap);
    const RECT rect{0, 0, kCanvas, kCanvas};
    const HRESULT hr = graphic->Draw(dc.GetSafeHdc(), &rect);
    if (hr != S_OK && hr != HR_ERROR_INVALID_DATA && hr != E_OUTOFMEMORY && hr != E_FAIL)
        __builtin_trap();
    return 0;
}
