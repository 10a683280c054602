// The hot source's worker on its own (also under ThreadSanitizer): a packed DIB and a PNG's bytes
// become a picture with its turned thumbnail and the snapshot's adjustments, warmed on the worker;
// the thumbnail is made from the draft's reduction after the warm; a refused block is skipped without
// error; a worker dropped while it runs is joined and its post carries its own generation.
#include "images/hotsource/hotimportworker.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// The message number each worker is given for its post; the receiver counts no other.
constexpr UINT kDone = WM_USER + 1;

// Stands in for the window a worker reports to. A post from the worker's thread arrives here as an
// event, so it shows up in `posts` only once the test's thread runs its event loop.
class Receiver : public QObject {
public:
    Receiver() : handle(ui::RegisterWindow(this)) {}
    ~Receiver() override { ui::UnregisterWindow(handle); }
    bool event(QEvent *e) override
    {
        if (const ui::MsgEvent *msg = ui::AsMsgEvent(e)) {
            // wParam carries the generation the worker was started with, which lets a test tell
            // whose post it was. Other messages are swallowed without being recorded.
            if (msg->message == kDone)
                posts.push_back(msg->wParam);
            return true;
        }
        return QObject::event(e);
    }
    const ui::HWND handle;
    std::vector<WPARAM> posts;
};

// Copies the bytes into a new movable block, which has to be locked to get an address. The caller
// owns the block; the tests hand it on to a worker and do not free it themselves.
HGLOBAL blockOf(const void *bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// A 24-bit bottom-up packed DIB of w x h pixels.
HGLOBAL dib(int32_t w, int32_t h)
{
    // Rows are padded to a multiple of four bytes. The division must come before the
    // multiplication, as it does the rounding: 50 pixels take 150 bytes, and 1231 / 32 * 4 gives
    // 152.
    const size_t stride = size_t(24 * w + 31) / 32 * 4;
    std::vector<uint8_t> bytes(40 + stride * size_t(h), 0x40);
    // Clears the 40-byte header out of the grey fill, so the fields not set below are zero, among
    // them the compression, where zero means plain pixels. The positive height written at offset 8
    // is what makes the rows bottom-up.
    std::memset(bytes.data(), 0, 40);
    const uint32_t size = 40;
    const uint16_t planes = 1, bits = 24;
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
    std::memcpy(bytes.data() + 12, &planes, 2);
    std::memcpy(bytes.data() + 14, &bits, 2);
    return blockOf(bytes.data(), bytes.size());
}

class HotWorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    HotWorkerTest() { uitest::App(); }

    // Runs the event loop until a post arrives or 30 seconds have passed. It answers at once if
    // `posts` already holds something, so a test with several cases must empty the list before
    // each one.
    bool waitForPost()
    {
        QElapsedTimer clock;
        clock.start();
        while (receiver.posts.empty() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !receiver.posts.empty();
    }
    static QSize sizeOf(IBitmap *picture)
    {
        LONG w = 0, h = 0;
        picture->GetWidth(&w);
        picture->GetHeight(&h);
        return QSize(int(w), int(h));
    }

    // Belongs to the fixture so that it outlives the workers, which are local to the test bodies
    // and post to its handle.
    Receiver receiver;
};

TEST_F(HotWorkerTest, DibAndFileBytesBecomePicturesWithTheSnapshotsAdjustments)
{
    QImage png(50, 20, QImage::Format_RGB888);
    png.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    struct Case {
        const char *name;
        HotTransfer transfer;
        QSize size;
    };
    // The flag tells the worker how to read the block: false for a packed DIB, true for the bytes
    // of a picture file. The number, -1 included, must come back unchanged in the result.
    const Case cases[] = {
        {"packed DIB", {dib(60, 30), false, 7}, QSize(60, 30)},
        {"PNG bytes", {blockOf(pngBytes.constData(), size_t(pngBytes.size())), true, -1}, QSize(50, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        receiver.posts.clear();
        HotImportSnapshot snapshot;
        snapshot.adjustments.Orientation = 1;
        snapshot.adjustments.Sharpen = {true, 5, 60};
        // Starts as the id that stands for no thread. The two checks at the end need this: one
        // shows that the warm ran at all, the other that it did not run on the test's thread. It
        // is read only after the post has arrived.
        std::thread::id warmedOn;
        snapshot.warm = [&](IBitmap *) { warmedOn = std::this_thread::get_id(); };
        HotImportWorker worker(c.transfer, snapshot, receiver.handle, kDone, 3);
        worker.Start();
        ASSERT_TRUE(waitForPost());
        EXPECT_EQ(receiver.posts, std::vector<WPARAM>{3});
        const std::unique_ptr<HotImportResult> result = worker.Take();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->number, c.transfer.number);
        EXPECT_EQ(sizeOf(result->picture.get()), c.size) << "the picture itself is not turned";
        // Orientation 1 is a quarter turn, so the 60 x 30 picture gets a 30 x 60 thumbnail. Both
        // pictures are small enough to keep their size.
        EXPECT_EQ(sizeOf(result->thumbnail.get()), c.size.transposed());
        EXPECT_EQ(result->adjustments.Orientation, 1);
        EXPECT_TRUE(result->adjustments.Sharpen.On);
        EXPECT_NE(warmedOn, std::this_thread::get_id());
        EXPECT_NE(warmedOn, std::thread::id());
    }
}

TEST_F(HotWorkerTest, TheThumbnailIsMadeFromTheDraftReductionAfterTheWarm)
{
    // A reduction small enough to be the thumbnail as it is, so the thumbnail's size tells its source.
    struct Case {
        const char *name;
        bool withReduction;
        bool answersNull;
        QSize thumbnail; // turned a quarter
    };
    // The 60 x 30 picture turns into a 30 x 60 thumbnail, the 40 x 16 reduction into one of 16 x
    // 40. A reduction that answers null must fall back to the picture itself, not leave the result
    // without a thumbnail.
    const Case cases[] = {
        {"no reduction", false, false, QSize(30, 60)},
        {"a reduction that answers null", true, true, QSize(30, 60)},
        {"a reduction", true, false, QSize(16, 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        receiver.posts.clear();
        std::vector<const char *> steps;
        HotImportSnapshot snapshot;
        snapshot.adjustments.Orientation = 1;
        snapshot.warm = [&](IBitmap *) { steps.push_back("warm"); };
        if (c.withReduction) {
            snapshot.draftReduction = [&](IBitmap *) -> ComPtr<IBitmap> {
                steps.push_back("reduction");
                if (c.answersNull)
                    return nullptr;
                ComPtr<IBitmap> reduced = CreateBitmapObject();
                HGLOBAL block = dib(40, 16);
                // On success the bitmap takes over the block; on failure it still belongs to this
                // code and has to be freed here.
                if (reduced->SetHBitmap(block) != S_OK)
                    GlobalFree(block);
                return reduced;
            };
        }
        HotImportWorker worker({dib(60, 30), false, 1}, snapshot, receiver.handle, kDone, 1);
        worker.Start();
        ASSERT_TRUE(waitForPost());
        const std::unique_ptr<HotImportResult> result = worker.Take();
        ASSERT_TRUE(result);
        EXPECT_EQ(sizeOf(result->thumbnail.get()), c.thumbnail);
        EXPECT_EQ(sizeOf(result->picture.get()), QSize(60, 30));
        const std::vector<const char *> expected =
            c.withReduction ? std::vector<const char *>{"warm", "reduction"} : std::vector<const char *>{"warm"};
        EXPECT_EQ(steps, expected);
    }
}

TEST_F(HotWorkerTest, ARefusedBlockIsSkippedQuietly)
{
    // A header that claims more rows than the block holds.
    HGLOBAL block = dib(60, 30);
    // Overwrites the height at offset 8. At 180 bytes a row the header now claims 540,000 bytes of
    // pixels, while the block holds 5,400.
    int32_t rows = 3000;
    std::memcpy(static_cast<uint8_t *>(GlobalLock(block)) + 8, &rows, 4);
    GlobalUnlock(block);
    const char notAPicture[] = "not a picture at all";
    for (const HotTransfer &transfer :
         {HotTransfer{block, false, 1}, HotTransfer{blockOf(notAPicture, sizeof notAPicture), true, 1}}) {
        receiver.posts.clear();
        HotImportWorker worker(transfer, {}, receiver.handle, kDone, 1);
        worker.Start();
        ASSERT_TRUE(waitForPost());
        // A refused block still produces a post, so the receiver is not left waiting. No result
        // together with no error is how a skipped block differs from a failed import.
        EXPECT_FALSE(worker.Take());
        EXPECT_FALSE(worker.Error());
    }
}

TEST_F(HotWorkerTest, DroppedWhileRunningIsJoined)
{
    for (int i = 0; i < 4; ++i) {
        // 2000 x 1500 pixels make 9 MB, enough work that the worker is likely still busy when it
        // is dropped right after its start. Each round has its own generation, 0 to 3.
        auto worker = std::make_unique<HotImportWorker>(HotTransfer{dib(2000, 1500), false, i}, HotImportSnapshot{},
                                                        receiver.handle, kDone, WPARAM(i));
        worker->Start();
        worker.reset(); // asks it to skip the rest and waits
    }
    // Whatever was posted carries the dropped generations only.
    QCoreApplication::processEvents();
    // The list may be empty, since a dropped worker need not have posted; just the posts that did
    // arrive are checked.
    for (const WPARAM generation : receiver.posts)
        EXPECT_LT(generation, 4u);
}

} // namespace
