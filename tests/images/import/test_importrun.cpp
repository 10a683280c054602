// The readers and their ordered hand-off: files of very different sizes on eight readers reach the
// main thread in list order with their states (read, missing, not readable); a missing file read
// again after it appeared; the read-ahead bound; and a stop during the read of a large file, which
// ends at the next progress step with every reader joined and no wake-up of that run handled.
#include "images/import/importrun.h"

#include "foundation/graphics/bitmapobject.h"
#include "importfixtures.h"
#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

using namespace importtest;
using Status = ImportFileResult::Status;

constexpr UINT kWake = WM_USER + 5;

// A window that counts the run's wake-ups, by generation.
class Receiver : public QObject {
public:
    Receiver() : handle(ui::RegisterWindow(this)) {}
    ~Receiver() override { ui::UnregisterWindow(handle); }
    bool event(QEvent *e) override
    {
        if (const ui::MsgEvent *msg = ui::AsMsgEvent(e)) {
            if (msg->message == kWake)
                ++wakes[msg->wParam];
            return true;
        }
        return QObject::event(e);
    }
    const ui::HWND handle;
    std::map<WPARAM, int> wakes;
};

class ImportRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    // The wake-ups are posted events: they need the application's event loop, also when this test
    // runs alone in its process.
    ImportRunTest() { uitest::App(); }

    // Pumps events until `done` or 60 s.
    static bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    Receiver window;
};

TEST_F(ImportRunTest, HandsResultsOverInListOrder)
{
    std::vector<CString> paths;
    std::vector<Status> expected;
    for (int i = 0; i < 40; ++i) {
        const QString name = file(QString("f%1.jpg").arg(i));
        if (i == 7) {
            expected.push_back(Status::Missing); // never made
        } else if (i == 13) {
            QFile text(name);
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write("text, not a picture");
            expected.push_back(Status::Unreadable);
        } else {
            // Sizes from a few hundred pixels to several megapixels, large and small mixed.
            const int side = i % 5 == 0 ? 1800 : 20 + 9 * i;
            picture(name, side, side * 2 / 3, i);
            expected.push_back(Status::Read);
        }
        paths.push_back(CString(name));
    }
    ImportRunSettings settings;
    settings.readers = 8;
    ImportRun run(paths, settings, window.handle, kWake, 3);
    run.Start();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(waitFor([&] { return run.PeekHead() != nullptr; }));
        const std::unique_ptr<ImportFileResult> result = run.TakeHead();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->index, i);
        EXPECT_EQ(result->path, paths[i]);
        EXPECT_EQ(result->status, expected[i]);
        EXPECT_EQ(bool(result->picture), expected[i] == Status::Read);
        EXPECT_EQ(bool(result->thumbnail), expected[i] == Status::Read);
    }
    EXPECT_EQ(run.Head(), 40);
    EXPECT_EQ(run.TakeHead(), nullptr);
    // The readers' wake-ups reach the window (taking the results does not need them); Stop would
    // remove those still posted.
    EXPECT_TRUE(waitFor([&] { return window.wakes[3] > 0; }));
    run.Stop();
}

// The thumbnail is made from the draft's reduction when there is one: it still shows the whole
// picture, within the thumbnail's size, with the turn.
TEST_F(ImportRunTest, ThumbnailFromTheDraftReductionShowsTheWholeTurnedPicture)
{
    const QString name = file("halves.jpg");
    // Red on the left, blue on the right, 1500 x 1000.
    tool("convert", {"-size", "750x1000", "xc:red", "-size", "750x1000", "xc:blue", "+append", "-quality", "95", name});
    const auto sizeOf = [](IBitmap *picture) {
        LONG w = 0, h = 0;
        EXPECT_EQ(picture->GetWidth(&w), S_OK);
        EXPECT_EQ(picture->GetHeight(&h), S_OK);
        return CSize(w, h);
    };
    const auto colourAt = [&](IBitmap *picture, double across) {
        const CSize size = sizeOf(picture);
        ComPtr<IBitmapSampler> sampler;
        EXPECT_EQ(ComPtr<IBitmap>(picture).query(sampler), S_OK);
        const LONG x = LONG(across * size.cx), y = size.cy / 2;
        const CRect one{x, y, x + 1, y + 1};
        Variant sample;
        EXPECT_EQ(sampler->GetSample(&one, &sample), S_OK);
        const LONG bgr = *static_cast<const LONG *>(sample.parray->pvData);
        const int red = bgr & 0xFF, blue = bgr >> 16 & 0xFF;
        return red > 0xC0 && blue < 0x40 ? 'r' : blue > 0xC0 && red < 0x40 ? 'b' : '?';
    };
    // A third of each side, as a draft smaller than the picture; none, as one larger.
    const auto third = [&](IBitmap *picture) {
        ComPtr<IBitmap> reduced = CreateBitmapObject();
        const CSize size = sizeOf(picture);
        EXPECT_EQ(reduced->Initialize(0), S_OK);
        EXPECT_EQ(reduced->CopyFrom(picture), S_OK);
        EXPECT_EQ(reduced->Resample(size.cx / 3, size.cy / 3, 24), S_OK);
        return reduced;
    };
    const auto none = [](IBitmap *) { return ComPtr<IBitmap>(); };
    struct Case {
        const char *what;
        std::function<ComPtr<IBitmap>(IBitmap *)> reduction;
        LONG orientation;
        char left, right;
    } cases[] = {
        {"no draft", {}, 0, 'r', 'b'},
        {"a smaller draft", third, 0, 'r', 'b'},
        {"a smaller draft, half a turn", third, 2, 'b', 'r'},
        {"a draft larger than the picture, half a turn", none, 2, 'b', 'r'},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        ImportRunSettings settings;
        settings.draftReduction = row.reduction;
        settings.thumbnail.Orientation = row.orientation;
        ImportRun run({CString(name)}, settings, window.handle, kWake, 1);
        run.Start();
        ASSERT_TRUE(waitFor([&] { return run.PeekHead() != nullptr; }));
        const std::unique_ptr<ImportFileResult> result = run.TakeHead();
        ASSERT_EQ(result->status, Status::Read);
        ASSERT_TRUE(result->thumbnail);
        const CSize size = sizeOf(result->thumbnail.get());
        EXPECT_LE(size.cx * size.cy * 3, 65536);
        EXPECT_GT(size.cx * size.cy * 3, 60000);
        EXPECT_NEAR(double(size.cx) / size.cy, 1.5, 0.02);
        EXPECT_EQ(colourAt(result->thumbnail.get(), 0.1), row.left);
        EXPECT_EQ(colourAt(result->thumbnail.get(), 0.9), row.right);
        run.Stop();
    }
}

TEST_F(ImportRunTest, RetryReadsAMissingFileThatAppeared)
{
    const CString later(file("later.png"));
    ImportRun run({later}, {}, window.handle, kWake, 1);
    run.Start();
    ASSERT_TRUE(waitFor([&] { return run.PeekHead() != nullptr; }));
    EXPECT_EQ(run.PeekHead()->status, Status::Missing);
    plain(later.qstring(), 30, 20);
    run.RetryHead();
    ASSERT_TRUE(waitFor([&] { return run.PeekHead() != nullptr; }));
    EXPECT_EQ(run.PeekHead()->status, Status::Read);
}

TEST_F(ImportRunTest, ReadsAheadNoFurtherThanTheBound)
{
    std::vector<CString> paths;
    for (int i = 0; i < 12; ++i) {
        const QString name = file(QString("p%1.png").arg(i));
        plain(name, 20, 20);
        paths.push_back(CString(name));
    }
    ImportRunSettings settings;
    settings.readers = 3;
    ImportRun run(paths, settings, window.handle, kWake, 1);
    run.Start();
    ASSERT_TRUE(waitFor([&] { return run.PeekHead() != nullptr; }));
    QThread::msleep(300); // time for readers that would run past the bound
    EXPECT_EQ(run.FilesStarted(), 6); // two files per reader
    run.TakeHead();
    ASSERT_TRUE(waitFor([&] { return run.FilesStarted() == 7; }));
    QThread::msleep(300);
    EXPECT_EQ(run.FilesStarted(), 7);
}

TEST_F(ImportRunTest, StopDuringALargeReadEndsAtTheNextStep)
{
    // About 200 MB of uncompressed pixels.
    const QString big = file("big.tif");
    RunPython(
        QString("from PIL import Image\nImage.new('RGB', (8200, 8200), (90, 90, 90)).save(%1)\n").arg("'" + big + "'"));
    ASSERT_GT(QFileInfo(big).size(), 200000000);
    ImportRun run({CString(big)}, {}, window.handle, kWake, 9);
    run.Start();
    ASSERT_TRUE(waitFor([&] { return run.HeadPercent() > 0; }));
    ASSERT_LT(run.HeadPercent(), 100);
    run.Stop();
    EXPECT_LE(run.ProgressStepsAfterStop(), 1);
    EXPECT_EQ(run.PeekHead(), nullptr);
    QFile::remove(big);
}

} // namespace
