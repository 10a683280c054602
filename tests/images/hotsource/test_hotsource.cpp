// The import from the hot source: a Python bitmap device (PIL's pictures in memfds) against the
// listener and dialog 505 over a job file: numbers, every bit depth the devices may send, added
// pixels equal to PIL's, the refusals (devices off, no job, read-only job, lying and cut headers, a
// peer of another user); one transfer at a time and pausing while a result waits; the clipboard under
// Xvfb with xclip; the import options panel's edge cases; and both windows under Xvfb.
#include "foundation/graphics/bitmapobject.h"
#include "images/hotsource/imagesfromhotdlg.h"
#include "images/hotsource/imagesimportpaneldlg.h"

#include "document/document.h"
#include "document/importexport/importplacement.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/devices/bitmapdevicelistener.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/document/images/documentimagestest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QClipboard>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kGroupImages = -1;

// Pumps events until `done` or `ms` ran out; answers `done`.
bool pumpUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// The picture's pixels as RGB (from its 24-bit bottom-up packed DIB).
QImage pixelsOf(IBitmap *picture)
{
    HGLOBAL dib = nullptr;
    if (!picture || FAILED(picture->GetDIB(&dib)))
        return {};
    const auto *bytes = static_cast<const uchar *>(GlobalLock(dib));
    int32_t w = 0, h = 0;
    std::memcpy(&w, bytes + 4, 4);
    std::memcpy(&h, bytes + 8, 4);
    const int stride = (24 * w + 31) / 32 * 4;
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        const uchar *row = bytes + 40 + (h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    return image;
}

// A 24-bit bottom-up packed DIB of w x h grey pixels.
std::vector<uint8_t> greyDib(int w, int h)
{
    const int stride = (24 * w + 31) / 32 * 4;
    std::vector<uint8_t> bytes(40 + size_t(stride) * h, 0x80);
    std::memset(bytes.data(), 0, 40);
    const uint32_t size = 40;
    const uint16_t planes = 1, bits = 24;
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
    std::memcpy(bytes.data() + 12, &planes, 2);
    std::memcpy(bytes.data() + 14, &bits, 2);
    return bytes;
}

int memfdOf(const std::vector<uint8_t> &bytes)
{
    const int fd = memfd_create("dib", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    return fd;
}

// A job file store that keeps group numbers when told to and records the pixels of every picture
// placed (its stored final is compressed, so reading it back would not give the pixels handed over).
class RecordingStore : public docimages::GroupNumbersStore {
public:
    using GroupNumbersStore::GroupNumbersStore;
    CString StoreImageAt(int kind, int number, const ImageSource &source, UINT32 flags,
                         const ImageAdjustments &adjustments) override
    {
        placed.push_back(pixelsOf(source.picture.get()));
        return GroupNumbersStore::StoreImageAt(kind, number, source, flags, adjustments);
    }
    CString InsertImage(int kind, int position, const ImageSource &source, UINT32 flags,
                        const ImageAdjustments &adjustments) override
    {
        placed.push_back(pixelsOf(source.picture.get()));
        const int64_t hits = imaging::testing::DerivedCacheHits();
        const CString id = GroupNumbersStore::InsertImage(kind, position, source, flags, adjustments);
        addHits.push_back(imaging::testing::DerivedCacheHits() - hits);
        return id;
    }
    std::vector<QImage> placed;
    std::vector<int64_t> addHits; // the derived results each InsertImage found made
};

class HotSourceTest : public dialogtest::DialogTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        previousStore = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<RecordingStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        dialogtest::DialogTest::SetUp();
        saved = ImagesFromHotSettings::Get();
        savedOptions = GetImagesImportOptions();
        savedPlacement = GetImportPlacement();
        ImagesFromHotSettings::Get().OnVorrel = true;
        ImagesFromHotSettings::Get().OnClipboard = false;
        frame = new QWidget;
        dlg = new CImagesFromHotDlg(document.get(), frame);
        // As the main frame does: every message to every descendant, the request in lParam.
        listener = std::make_unique<BitmapDeviceListener>([this](BitmapDeviceRequest &request) {
            const bool number = request.kind == BitmapDeviceRequest::Kind::Number;
            ui::BroadcastToDescendants(frame, ui::RegisterWindowMessage(number ? "VorrelBitmapNo" : "VorrelBitmap"),
                                       number ? WPARAM(request.number) : 0, LPARAM(&request));
        });
        ASSERT_TRUE(listener->Listen(socketDir.filePath("bitmap-devices")));
    }
    void TearDown() override
    {
        if (!dlg)
            return; // skipped before the set-up
        listener.reset();
        dlg->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete frame;
        ImagesFromHotSettings::Get() = saved;
        GetImagesImportOptions() = savedOptions;
        GetImportPlacement() = savedPlacement;
        CTheDocument::RegisterStoreKind(2, previousStore);
    }

    RecordingStore &recording() { return static_cast<RecordingStore &>(*document->GetImplementation()); }

    // Runs the Python device with `steps` (as the user `asUser` when given) while the event loop
    // runs; answers its replies.
    std::vector<int> device(const QJsonArray &steps, const QString &asUser = QString())
    {
        QStringList arguments{QStringLiteral(TEST_SOURCE_DIR "/bitmapdevice_peer.py"), listener->SocketPath(),
                              outDir.path(), QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact))};
        QString program = QStringLiteral("/usr/bin/python3"); // Debian's, with PIL
        if (!asUser.isEmpty()) {
            arguments.prepend(program);
            arguments = QStringList{"--reuid=" + asUser, "--regid=nogroup", "--clear-groups"} + arguments;
            program = QStringLiteral("setpriv");
        }
        QProcess peer;
        peer.start(program, arguments);
        EXPECT_TRUE(peer.waitForStarted());
        pumpUntil([&] { return peer.state() == QProcess::NotRunning; }, 60000);
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        std::vector<int> replies;
        for (const QJsonValue &reply : QJsonDocument::fromJson(peer.readAllStandardOutput()).array())
            replies.push_back(reply.toInt());
        return replies;
    }
    // Waits until the hot source is idle.
    void settle()
    {
        ASSERT_TRUE(pumpUntil([&] { return !dlg->IsWorking() && dlg->QueuedTransfers() == 0; }));
        pumpFor(20);
    }
    std::vector<CString> images()
    {
        const IdList ids = document->GetImages(kGroupImages);
        return std::vector<CString>(ids.begin(), ids.end());
    }
    std::vector<int> numbers()
    {
        std::vector<int> out;
        for (const CString &id : images())
            out.push_back(document->GetImageNumber(id));
        return out;
    }
    QImage expected(int step) const
    {
        return QImage(outDir.filePath(QString("%1.png").arg(step))).convertToFormat(QImage::Format_RGB888);
    }

    QTemporaryDir socketDir;
    QTemporaryDir outDir;
    QWidget *frame = nullptr;
    CImagesFromHotDlg *dlg = nullptr;
    std::unique_ptr<BitmapDeviceListener> listener;
    ImagesFromHotSettings saved;
    ImagesImportOptions savedOptions;
    ImportPlacement savedPlacement;
    CTheDocument::StoreKind previousStore;
};

QJsonObject step(const char *key, const QJsonValue &value, int w = 0, int h = 0)
{
    QJsonObject s{{key, value}};
    if (w)
        s.insert("w", w), s.insert("h", h);
    return s;
}

TEST_F(HotSourceTest, NumberThenTwoBitmapsAndEveryDepthEqualsPilsPixels)
{
    // Where the store keeps group numbers, the number goes with the next bitmap only: the one after
    // it comes with -1, which such a store refuses; a new number is taken again.
    recording().keepGroupNumbers = true;
    EXPECT_EQ(device(QJsonArray{step("number", 42), step("bmp", "24", 6, 4), step("bmp", "24", 5, 3),
                                step("number", 43), step("bmp", "8", 7, 2)}),
              (std::vector<int>{1, 1, 1, 1, 1}));
    settle();
    EXPECT_EQ(dlg->NextImageNumber(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{42, 43}));
    ASSERT_EQ(recording().placed.size(), 2u);
    EXPECT_EQ(recording().placed[1].size(), QSize(7, 2));

    // In the job file every bitmap is added at the end, whatever its number, with PIL's pixels.
    recording().keepGroupNumbers = false;
    recording().placed.clear();
    const QJsonArray steps{
        step("number", 42),
        step("bmp", "24", 33, 7),
        step("bmp", "1", 33, 5),
        step("bmp", "4", 9, 4),
        step("bmp", "8", 11, 3),
        step("bmp", "24-top-down", 10, 4),
        step("bmp", "16-bitfields", 7, 3),
        step("bmp", "32-bitfields", 5, 2),
    };
    EXPECT_EQ(device(steps), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));
    settle();
    EXPECT_EQ(dlg->NextImageNumber(), -1);
    EXPECT_EQ(images().size(), 2u + 7u);
    const std::vector<QImage> &placed = recording().placed;
    ASSERT_EQ(placed.size(), 7u);
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(steps[int(i) + 1].toObject()["bmp"].toString().toStdString());
        const QImage want = expected(int(i) + 1);
        ASSERT_FALSE(want.isNull());
        EXPECT_EQ(placed[i], want);
    }
}

TEST_F(HotSourceTest, TheAddFindsTheDraftAndTheFinalPictureMadeAhead)
{
    // The add of a new picture finds as much made ahead by its worker as the add of the same picture
    // a second time finds left by the first: whole and reduced final pictures, turned or not.
    gqvtest::FakeHost host;
    host.propertiesOk = true;
    const struct {
        UINT32 finalKB;
        int rotate;
    } cases[] = {{0, 0}, {0, 1}, {16, 0}, {16, 1}};
    int width = 120;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "final " << c.finalKB << " KB, turn " << c.rotate);
        host.editedSizes = {c.finalKB, 4}; // the 4 KB draft is reduced too
        recording().ShowJobProperties(nullptr);
        ImagesFromHotSettings::Get().Rotate = c.rotate;
        recording().addHits.clear();
        const int fd = memfdOf(greyDib(width++, 80)); // a picture the cache has not seen
        EXPECT_EQ(dlg->OnBitmap(fd), 1);
        EXPECT_EQ(dlg->OnBitmap(fd), 1);
        close(fd);
        settle();
        const std::vector<int64_t> &hits = recording().addHits;
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_GT(hits[1], 0);
        EXPECT_EQ(hits[0], hits[1]);
    }
}

TEST_F(HotSourceTest, ALongCopyTurnsTheEventLoopAndRefusesATransferMeanwhile)
{
    // Paused: the picture is copied, answered and dropped, so no worker runs after it.
    dlg->SendMessage(WM_COMMAND, CImagesFromHotDlg::IDC_PAUSE);
    const int big = memfdOf(greyDib(6000, 4000)); // 72 MB: its copy takes many milliseconds
    const int small = memfdOf(greyDib(20, 10));
    int nested = -1;
    QTimer::singleShot(0, [&] { nested = int(dlg->OnBitmap(small)); });
    EXPECT_EQ(dlg->OnBitmap(big), 1);
    EXPECT_EQ(nested, 0) << "the timer ran during the copy, and its transfer was refused";
    close(big);
    close(small);
    EXPECT_EQ(dlg->QueuedTransfers(), 0u);
}

TEST_F(HotSourceTest, RefusalsAnswerZeroAndQueueNothing)
{
    const QJsonObject noDescriptor{{"raw", "424d5031"}}; // "BMP1" alone
    int jobs = 0;
    CString current = path("dialogs.gqv");
    struct Case {
        const char *name;
        std::function<void()> before;
        QJsonArray steps;
        std::vector<int> replies;
    };
    const Case cases[] = {
        {"devices unticked",
         [] { ImagesFromHotSettings::Get().OnVorrel = false; },
         QJsonArray{step("number", 7), step("bmp", "24", 5, 5)},
         {0, 0}},
        {"no job",
         [this] { ASSERT_TRUE(document->CloseJob()); },
         QJsonArray{step("number", 7), step("bmp", "24", 5, 5)},
         {0, 0}},
        {"read-only job",
         [this, &current] {
             ASSERT_TRUE(document->SaveJob());
             ASSERT_TRUE(document->CloseJob());
             ASSERT_TRUE(document->OpenJob(current, 2));
             ASSERT_TRUE(document->IsReadOnly());
         },
         QJsonArray{step("number", 7), step("bmp", "24", 5, 5)},
         {0, 0}},
        {"lying and cut headers, a bitmap without its descriptor, an unknown message",
         [] {},
         QJsonArray{step("lie", "24", 5, 5), step("lie", "8", 5, 5), step("cut", "24-top-down", 6, 3),
                    step("cut", "32-bitfields", 3, 3), noDescriptor, step("raw", "00")},
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        EXPECT_EQ(device(c.steps), c.replies);
        EXPECT_EQ(dlg->QueuedTransfers(), 0u);
        EXPECT_FALSE(dlg->IsWorking());
        EXPECT_EQ(dlg->NextImageNumber(), -1);
        ImagesFromHotSettings::Get().OnVorrel = true;
        if (document->IsOpen() && !document->IsReadOnly())
            EXPECT_TRUE(images().empty());
        if (!document->IsOpen() || document->IsReadOnly()) {
            document->CloseJob();
            current = path(("job" + std::to_string(++jobs) + ".gqv").c_str());
            ASSERT_TRUE(document->CreateJob(current, 0, {}, false));
        }
    }
    // Above the limits (20001 x 20001 at one bit), from a descriptor that holds it all.
    const int fd = memfd_create("huge", MFD_CLOEXEC);
    std::vector<uint8_t> head = greyDib(1, 1);
    const int32_t side = 20001;
    const uint16_t oneBit = 1;
    std::memcpy(head.data() + 4, &side, 4);
    std::memcpy(head.data() + 8, &side, 4);
    std::memcpy(head.data() + 14, &oneBit, 2);
    ASSERT_EQ(write(fd, head.data(), 40), 40);
    ASSERT_EQ(ftruncate(fd, off_t(60) << 20), 0);
    EXPECT_EQ(dlg->OnBitmap(fd), 0);
    close(fd);
}

TEST_F(HotSourceTest, APeerOfAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the device as another user";
    // Opened up so that only the uid check stands in the way.
    chmod(socketDir.path().toLocal8Bit().constData(), 0755);
    chmod(listener->SocketPath().toLocal8Bit().constData(), 0777);
    chmod(outDir.path().toLocal8Bit().constData(), 0777);
    EXPECT_EQ(device(QJsonArray{step("number", 5), step("bmp", "24", 5, 5)}, "nobody"), (std::vector<int>{-1, -1}));
    settle();
    EXPECT_TRUE(images().empty());
    EXPECT_EQ(dlg->NextImageNumber(), -1);
}

TEST_F(HotSourceTest, OneWorkerAtATimeAndPausingDropsTheWaitingResultAndTheQueue)
{
    for (int i = 0; i < 3; ++i) {
        const int fd = memfdOf(greyDib(300 + i, 200));
        EXPECT_EQ(dlg->OnBitmap(fd), 1);
        close(fd);
    }
    EXPECT_TRUE(dlg->IsWorking());
    EXPECT_EQ(dlg->QueuedTransfers(), 2u) << "the next worker waits for the first result";
    // The worker finishes and posts while the loop does not run; then importing pauses.
    QThread::msleep(500);
    dlg->SendMessage(WM_COMMAND, CImagesFromHotDlg::IDC_PAUSE);
    EXPECT_FALSE(GetImagesImportOptions().ImportEnabled);
    EXPECT_FALSE(dlg->IsWorking());
    EXPECT_EQ(dlg->QueuedTransfers(), 0u);
    pumpFor(300);
    EXPECT_TRUE(images().empty());

    // Paused, a device's picture is taken and dropped; resumed, the next one is added.
    const int fd = memfdOf(greyDib(20, 10));
    EXPECT_EQ(dlg->OnBitmap(fd), 1);
    EXPECT_FALSE(dlg->IsWorking());
    dlg->SendMessage(WM_COMMAND, CImagesFromHotDlg::IDC_PAUSE);
    EXPECT_EQ(dlg->OnBitmap(fd), 1);
    close(fd);
    settle();
    EXPECT_EQ(images().size(), 1u);
}

TEST_F(HotSourceTest, SettingsChangedUnderAWorkerDoNotReachIt)
{
    ImagesFromHotSettings &settings = ImagesFromHotSettings::Get();
    settings.Rotate = 1;
    const int fd = memfdOf(greyDib(40, 10));
    EXPECT_EQ(dlg->OnBitmap(fd), 1);
    close(fd);
    settings.Rotate = 0;
    settle();
    ASSERT_EQ(images().size(), 1u);
    IBitmap *preview = dlg->GetPreview().GetPicture();
    ASSERT_TRUE(preview);
    LONG w = 0, h = 0;
    preview->GetWidth(&w);
    preview->GetHeight(&h);
    EXPECT_LT(w, h) << "the thumbnail turned by the value the worker started with";
}

TEST_F(HotSourceTest, ClosingTheJobStopsAndClears)
{
    for (int i = 0; i < 2; ++i) {
        const int fd = memfdOf(greyDib(200, 100));
        EXPECT_EQ(dlg->OnBitmap(fd), 1);
        close(fd);
    }
    ASSERT_TRUE(document->CloseJob());
    EXPECT_FALSE(dlg->IsWorking());
    EXPECT_EQ(dlg->QueuedTransfers(), 0u);
    ASSERT_TRUE(document->CreateJob(path("next.gqv"), 0, {}, false));
    pumpFor(200);
    EXPECT_TRUE(images().empty());
}

// ---- The import options panel ----

// Answers the panel's selection requests as the images view would, and counts them.
class SelectionAnswer : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *request = dynamic_cast<ImageSelectionRequestEvent *>(&event)) {
            ++requests;
            request->answered = true;
            request->answer = selected.size() == 1 ? 1 : selected.empty() ? 0 : 2;
            if (selected.size() == 1)
                request->id = selected.front();
        }
        return 0;
    }
    std::vector<CString> selected;
    int requests = 0;
};

class ImportPanelTest : public HotSourceTest {
protected:
    void SetUp() override
    {
        HotSourceTest::SetUp();
        document->Attach(&selection);
        mainWindow = new QMainWindow;
        mainWindow->resize(600, 400);
        panel = new CImagesImportPanelDlg(document.get());
        ASSERT_TRUE(panel->Create(mainWindow));
    }
    void TearDown() override
    {
        if (!panel)
            return; // skipped before the set-up
        panel->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete mainWindow;
        document->Detach(&selection);
        HotSourceTest::TearDown();
    }
    bool enabled(UINT id) { return panel->GetDlgItem(id)->isEnabled(); }
    // The enabled placement controls as "G R E I P" letters (group, reverse, end, insert, replace).
    std::string placementEnabled()
    {
        std::string out;
        for (const auto &[id, letter] : {std::pair{CImagesImportPanelDlg::IDC_INCOMING, 'G'},
                                         {CImagesImportPanelDlg::IDC_REVERSE, 'R'},
                                         {CImagesImportPanelDlg::IDC_TO_END, 'E'},
                                         {CImagesImportPanelDlg::IDC_INSERT, 'I'},
                                         {CImagesImportPanelDlg::IDC_REPLACE, 'P'}})
            out += enabled(id) ? letter : '-';
        return out;
    }
    CString addNumbered(int number)
    {
        const ComPtr<IBitmap> picture = CreateBitmapObject();
        EXPECT_EQ(picture->Create(8, 8, 24, 0), S_OK);
        return document->AddImageFromPicture(number, picture.get(), CString(), 0, ImageAdjustments());
    }
    void press(UINT id) { panel->SendMessage(WM_COMMAND, id); }
    void choose(UINT id)
    {
        qobject_cast<QAbstractButton *>(panel->GetDlgItem(id))->setChecked(true);
        press(id);
    }

    SelectionAnswer selection;
    QMainWindow *mainWindow = nullptr;
    CImagesImportPanelDlg *panel = nullptr;
};

TEST_F(ImportPanelTest, FloatsUndockableWithTheTitle)
{
    QDockWidget *dock = panel->GetDock();
    ASSERT_TRUE(dock);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->allowedAreas(), Qt::NoDockWidgetArea);
    EXPECT_EQ(dock->windowTitle(), QString("Images Import Options Panel"));
}

TEST_F(ImportPanelTest, EdgeCases)
{
    // Numbered 5 and 6 as given (a job file would number them 1 and 2).
    recording().keepGroupNumbers = true;
    const CString five = addNumbered(5);
    const CString six = addNumbered(6);
    ASSERT_EQ(numbers(), (std::vector<int>{5, 6}));
    GetImportPlacement().ImportInsertIndex = 9;
    struct Case {
        const char *name;
        std::function<void()> act;
        std::string placement; // enabled placement controls afterwards
        int insertIndex;
        bool requested; // a selection request was raised
    };
    const Case cases[] = {
        {"importing runs: every placement control off", [] {}, "-----", 9, false},
        {"paused with two selected: no insert or replace",
         [&] {
             selection.selected = {five, six};
             press(CImagesImportPanelDlg::IDC_PAUSE);
         },
         "GRE--", 9, true},
        {"resuming with Insert chosen and two selected keeps the index",
         [&] {
             selection.selected = {five};
             panel->UpdateControls();
             choose(CImagesImportPanelDlg::IDC_INSERT);
             selection.selected = {five, six};
             press(CImagesImportPanelDlg::IDC_PAUSE);
         },
         "-----", 9, true},
        {"pausing with Insert chosen and the image numbered 5 selected sets index 4",
         [&] {
             selection.selected = {five};
             press(CImagesImportPanelDlg::IDC_PAUSE);
         },
         "GREIP", 4, true},
        {"a read-only job: off, and nobody asked",
         [&] {
             ASSERT_TRUE(document->SaveJob());
             ASSERT_TRUE(document->CloseJob());
             ASSERT_TRUE(document->OpenJob(path("dialogs.gqv"), 2));
             selection.requests = 0;
             panel->UpdateControls();
         },
         "-----", 4, false},
        {"a closed job: off, and nobody asked",
         [&] {
             ASSERT_TRUE(document->CloseJob());
             selection.requests = 0;
             panel->UpdateControls();
         },
         "-----", 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        selection.requests = 0;
        c.act();
        EXPECT_EQ(placementEnabled(), c.placement);
        EXPECT_EQ(GetImportPlacement().ImportInsertIndex, c.insertIndex);
        EXPECT_EQ(selection.requests > 0, c.requested);
        EXPECT_TRUE(enabled(CImagesImportPanelDlg::IDC_PAUSE));
        EXPECT_TRUE(enabled(CImagesImportPanelDlg::IDC_FOLLOW));
    }
    EXPECT_EQ(GetImportPlacement().ImportIncomingMode, int(ImportPlacement::Insert));
}

TEST_F(ImportPanelTest, PauseBoxesFollowEachOtherAndTheHotSourceStops)
{
    press(CImagesImportPanelDlg::IDC_PAUSE);
    EXPECT_FALSE(GetImagesImportOptions().ImportEnabled);
    EXPECT_TRUE(dialogtest::DialogTest::checked(dlg->GetDlgItem(CImagesFromHotDlg::IDC_PAUSE)));
    dlg->SendMessage(WM_COMMAND, CImagesFromHotDlg::IDC_PAUSE);
    EXPECT_TRUE(GetImagesImportOptions().ImportEnabled);
    EXPECT_FALSE(dialogtest::DialogTest::checked(panel->GetDlgItem(CImagesImportPanelDlg::IDC_PAUSE)));
    choose(CImagesImportPanelDlg::IDC_FOLLOW);
    EXPECT_TRUE(GetImportPlacement().ImportFollowImages);
}

// ---- Under Xvfb: the clipboard, and pictures of the windows ----

class HotSourceUnderX : public ImportPanelTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R HotSourceUnderXvfb";
        ImportPanelTest::SetUp();
        ImagesFromHotSettings::Get().OnClipboard = true;
    }
    // Copies a PNG to the clipboard with xclip and waits until the program sees the change.
    void copyPicture(int w, int h)
    {
        const QString file = outDir.filePath(QString("copy%1.png").arg(++copies));
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(QColor(10 * copies, 200, 30));
        ASSERT_TRUE(image.save(file));
        changes = 0;
        QProcess::startDetached("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", file});
        ASSERT_TRUE(pumpUntil([&] { return changes > 0; }, 10000));
    }
    QByteArray targets()
    {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
        // The loop runs meanwhile: when this program owns the clipboard, it answers the question.
        pumpUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
        return xclip.readAllStandardOutput();
    }
    void TearDown() override
    {
        QObject::disconnect(watch);
        ImportPanelTest::TearDown();
    }
    void pollAndSettle()
    {
        dlg->PollClipboard();
        settle();
    }

    int copies = 0;
    int changes = 0;
    QMetaObject::Connection watch =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] { ++changes; });
};

TEST_F(HotSourceUnderX, ClipboardPicturesAreTakenOnlyWhileTheyCanBeImported)
{
    copyPicture(30, 20);
    pollAndSettle();
    ASSERT_EQ(images().size(), 1u);
    EXPECT_FALSE(targets().contains("image/png")) << "emptied after taking";

    // No job: left for the program it was meant for, and not imported once a job opens.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    copyPicture(31, 20);
    pollAndSettle();
    EXPECT_TRUE(targets().contains("image/png"));
    ASSERT_TRUE(document->CreateJob(path("second.gqv"), 0, {}, false));
    pollAndSettle();
    EXPECT_TRUE(images().empty());
    EXPECT_TRUE(targets().contains("image/png"));

    // Paused: the same, also after resuming; a later copy is taken.
    press(CImagesImportPanelDlg::IDC_PAUSE);
    copyPicture(32, 20);
    pollAndSettle();
    press(CImagesImportPanelDlg::IDC_PAUSE);
    pollAndSettle();
    EXPECT_TRUE(images().empty());
    EXPECT_TRUE(targets().contains("image/png"));
    copyPicture(33, 21);
    pollAndSettle();
    ASSERT_EQ(images().size(), 1u);
    EXPECT_EQ(pixelsOf(document->GetImageFullPicture(images().front()).get()).size(), QSize(33, 21));
}

TEST_F(HotSourceUnderX, Screenshots)
{
    const int fd = memfdOf(greyDib(300, 200));
    EXPECT_EQ(dlg->OnBitmap(fd), 1);
    close(fd);
    settle();
    dlg->show();
    dialogtest::Screenshot(
        *dlg, "hotsource-dialog.png",
        {"Images From Hot Source", "Clipboard", "Vorrel bitmap devices", "Pause importing", "Last Image"});
    // The dialog is hidden first so that it covers no part of the floating panel; the panel is
    // taken once shown and painted.
    dlg->hide();
    mainWindow->show();
    QDockWidget *dock = panel->GetDock();
    dock->show();
    press(CImagesImportPanelDlg::IDC_PAUSE);
    ASSERT_TRUE(uitest::WaitExposed(dock));
    dock->raise();
    pumpFor(200);
    dialogtest::Screenshot(*dock, "import-panel.png",
                           {"Pause importing", "Follow imported images", "Reverse order", "To end"});
}

} // namespace
