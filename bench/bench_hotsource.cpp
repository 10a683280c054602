// The import from the hot source: a bitmap device on a thread of this process sends packed DIBs of
// 24-bit pictures through the listener's socket (memfds, one transfer after the previous picture was
// added), into a new job file. Peers, on the same bytes: for the send-to-reply time (goal at most
// 1.3), one pread of the whole memfd into a new movable block of the DIB's size each transfer, as
// the copy must make one (from the same allocator, which gives both the memory of the block freed
// last, from the first transfer on); for the send-to-added time
// (goal at most 1.3), SetHBitmap, the thumbnail and the stored form of the job file alone (every
// transfer sends the same bytes, so after its first each side finds its encoded forms in the
// derived-result cache, which is emptied before each side); and the largest gap
// between two event-loop turns during the transfers (a 10 ms probe timer; goal under 50 ms).
// Sizes: 6 and 24 MP pictures, BENCH_HOT_TRANSFERS (100) transfers each; the job and the socket
// live in a temporary folder and are deleted.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "images/hotsource/imagesfromhotdlg.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "model/images/applyadjustments.h"
#include "platform/devices/bitmapdevicelistener.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kProbeMs = 10;
constexpr int kAspectWidth = 3;
constexpr int kAspectHeight = 2;
constexpr LONG kStoredForm = 1;  // compact
constexpr LONG kStoredLevel = 2; // JPEG quality 90

// A 24-bit bottom-up packed DIB of about `megapixels` million pixels with gradients and noise.
std::vector<uint8_t> pictureDib(int megapixels)
{
    const int32_t h = int32_t(std::sqrt(megapixels * 1e6 * kAspectHeight / kAspectWidth));
    const int32_t w = h * kAspectWidth / kAspectHeight;
    const size_t stride = size_t(24 * w + 31) / 32 * 4;
    std::vector<uint8_t> bytes(40 + stride * size_t(h), 0);
    const uint32_t size = 40;
    const uint16_t planes = 1, bits = 24;
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
    std::memcpy(bytes.data() + 12, &planes, 2);
    std::memcpy(bytes.data() + 14, &bits, 2);
    uint32_t seed = 1;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *p = bytes.data() + 40 + stride * size_t(y);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            seed = seed * 1664525 + 1013904223;
            const int noise = int(seed >> 29) - 4;
            p[0] = uint8_t(std::clamp(x * 255 / w + noise, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / h + noise, 0, 255));
            p[2] = uint8_t(std::clamp(((x / 8) ^ (y / 8)) % 256 + noise, 0, 255));
        }
    }
    return bytes;
}

// Counts the images added to the job.
class AddedCounter : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (EventAs<ImageAddedEvent>(event)) {
            added.push_back(Clock::now());
            count = int(added.size());
        }
        return 0;
    }
    std::vector<Clock::time_point> added;
    std::atomic<int> count{0};
};

struct Transfers {
    double sendToReply = 0; // seconds per transfer
    double sendToAdded = 0;
    double largestGap = 0;
    int added = 0;
};

Transfers sendAll(int fd, int transfers)
{
    Transfers times;
    QTemporaryDir folder;
    CTheDocument document(2);
    if (!document.CreateJob(CString(folder.filePath("hot.gqv")), 0, {}, false))
        return times;
    ImagesFromHotSettings::Get().OnVorrel = true;
    QWidget frame;
    auto *dlg = new CImagesFromHotDlg(&document, &frame);
    BitmapDeviceListener listener([&](BitmapDeviceRequest &request) {
        ui::BroadcastToDescendants(&frame, ui::RegisterWindowMessage("VorrelBitmap"), 0, LPARAM(&request));
    });
    if (!listener.Listen(folder.filePath("bitmap-devices")))
        return times;
    AddedCounter counter;
    document.Attach(&counter);

    std::vector<Clock::time_point> sent(static_cast<size_t>(transfers));
    std::atomic<double> replyTotal{0};
    std::thread device([&] {
        const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = listener.SocketPath().toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        double total = 0;
        for (int i = 0; i < transfers; ++i) {
            char tag[] = {'B', 'M', 'P', '1'};
            iovec part{tag, sizeof tag};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr *c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
            sent[size_t(i)] = Clock::now();
            char reply = 0;
            if (sendmsg(socket, &message, 0) < 0 || recv(socket, &reply, 1, 0) != 1 || reply != 1)
                break;
            total += Seconds(sent[size_t(i)]);
            while (counter.count <= i) // one picture at a time: the queue never grows
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        replyTotal = total;
        close(socket);
    });

    QElapsedTimer sinceTurn;
    QTimer probe;
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        times.largestGap = std::max(times.largestGap, sinceTurn.nsecsElapsed() / 1e9);
        sinceTurn.restart();
    });
    sinceTurn.start();
    probe.start();
    QElapsedTimer limit;
    limit.start();
    // The loop sleeps until an event comes, as the program's does (the probe wakes it at least every
    // 10 ms): a loop that polls keeps a core busy and slows the worker it waits for.
    while (counter.count < transfers && limit.elapsed() < 3600 * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    probe.stop();
    device.join();
    times.added = counter.count;
    double added = 0;
    for (int i = 0; i < times.added; ++i)
        added += std::chrono::duration<double>(counter.added[size_t(i)] - sent[size_t(i)]).count();
    times.sendToReply = replyTotal / std::max(1, transfers);
    times.sendToAdded = added / std::max(1, times.added);
    dlg->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    document.Detach(&counter);
    document.CloseJob();
    return times;
}

// Starts one side as the other: the allocator holds the memory of a freed block of `bytes`, as every
// transfer after the first finds it (rather than the side measured first alone paying for the
// process's first touch of that much memory, and the other side reusing it), and the derived-result
// cache is empty, so each side encodes its first picture itself (rather than the side measured
// second finding the stored forms the first one made).
void startSide(size_t bytes)
{
    imaging::testing::SetDerivedCacheEnabled(true); // which empties it
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return;
    std::memset(GlobalLock(block), 0, bytes);
    GlobalUnlock(block);
    GlobalFree(block);
}

// The peers over the same bytes: a whole pread of the memfd into a new block, and making the
// picture, its thumbnail and its stored form from a block.
void peers(int fd, const std::vector<uint8_t> &dib, int transfers, double &readSeconds, double &makeSeconds)
{
    readSeconds = makeSeconds = 0;
    for (int i = 0; i < transfers; ++i) {
        auto t = Clock::now();
        HGLOBAL read = GlobalAlloc(GMEM_MOVEABLE, dib.size());
        benchmark::DoNotOptimize(pread(fd, GlobalLock(read), dib.size(), 0));
        GlobalUnlock(read);
        readSeconds += Seconds(t);
        GlobalFree(read);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
        std::memcpy(GlobalLock(block), dib.data(), dib.size());
        GlobalUnlock(block);
        t = Clock::now();
        const ComPtr<IBitmap> picture = CreateBitmapObject();
        if (picture->SetHBitmap(block) != S_OK)
            GlobalFree(block);
        benchmark::DoNotOptimize(MakeImportThumbnail(picture.get(), false).get());
        // The form the job file stores a final picture in (compact, level 2), not the default one.
        picture->PrepareLoad(kStoredForm, kStoredLevel);
        ComPtr<IStream> stream;
        if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
            benchmark::DoNotOptimize(picture->Save(stream.get(), FALSE));
        makeSeconds += Seconds(t);
    }
    readSeconds /= transfers;
    makeSeconds /= transfers;
}

void HotSourceTransfers(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_hotsource");
    RegisterImagingClasses();
    const int megapixels = int(state.range(0));
    const int transfers = bench::SizeFromEnvironment("BENCH_HOT_TRANSFERS", 100);
    const std::vector<uint8_t> dib = pictureDib(megapixels);
    const int fd = memfd_create("dib", MFD_CLOEXEC);
    if (write(fd, dib.data(), dib.size()) != ssize_t(dib.size())) {
        state.SkipWithError("no memfd");
        return;
    }
    Transfers times;
    double readSeconds = 0, makeSeconds = 0;
    for (auto _ : state) {
        startSide(dib.size());
        times = sendAll(fd, transfers);
        startSide(dib.size());
        peers(fd, dib, transfers, readSeconds, makeSeconds);
        if (times.added != transfers)
            state.SkipWithError("not every picture was added");
    }
    close(fd);
    state.counters["transfers"] = transfers;
    state.counters["send_to_reply_ms"] = times.sendToReply * 1000;
    state.counters["pread_ms"] = readSeconds * 1000;
    state.counters["reply_vs_pread"] = readSeconds > 0 ? times.sendToReply / readSeconds : 0;
    state.counters["send_to_added_ms"] = times.sendToAdded * 1000;
    state.counters["make_alone_ms"] = makeSeconds * 1000;
    state.counters["added_vs_make"] = makeSeconds > 0 ? times.sendToAdded / makeSeconds : 0;
    state.counters["largest_gap_ms"] = times.largestGap * 1000;
}

} // namespace

// Megapixels of each picture.
BENCHMARK(HotSourceTransfers)->Arg(6)->Arg(24)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
