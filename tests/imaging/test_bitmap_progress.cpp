// Progress of file reads and writes: the steps a caller asks for as the import asks (one per 32 KiB
// of the file), the bytes each event reports, and a sink that stops a read or a write.
#include "picturefiletest.h"

#include "imaging/include/hvz/bitmapevents.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "platform/com/connectionpoints.h"
#include "tests/platform/filesizelimit.h"

#include <QFileInfo>

#include <vector>

namespace {

constexpr intptr_t kContext = 0x5EED;
constexpr LONG kImportStepBytes = 32768;

// Records every event; answers 0 to the progress event numbered stopAt (1 the first), else 1.
class RecordingSink : public ComObject<IBitmapEvents> {
public:
    struct Event {
        char kind; // 'N' Notify, 'R' ReadProgress, 'W' WriteProgress
        LONG a = 0, done = 0, total = 0;
        bool reservedZero = true;
        intptr_t context = 0;
        IBitmap *source = nullptr;
    };
    std::vector<Event> events;
    int stopAt = 0;

    BOOL Notify(LONG code) override
    {
        events.push_back({'N', code});
        return 1;
    }
    BOOL ReadProgress(IBitmap *source, LONG done, LONG total, LONG r1, LONG r2, LONG r3, LONG r4, LONG r5,
                      intptr_t context) override
    {
        events.push_back({'R', 0, done, total, (r1 | r2 | r3 | r4 | r5) == 0, context, source});
        return answer();
    }
    BOOL WriteProgress(LONG done, LONG total, LONG r1, LONG r2, LONG r3, intptr_t context) override
    {
        events.push_back({'W', 0, done, total, (r1 | r2 | r3) == 0, context});
        return answer();
    }

    std::vector<Event> progress(char kind) const
    {
        std::vector<Event> found;
        for (const Event &e : events)
            if (e.kind == kind)
                found.push_back(e);
        return found;
    }

private:
    BOOL answer() { return ++m_progressEvents == stopAt ? 0 : 1; }
    int m_progressEvents = 0;
};

// A sink connected to a picture's connection point for the life of the scope.
class Connection {
public:
    Connection(IBitmap *bitmap, RecordingSink *sink)
    {
        ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(container), S_OK);
        EXPECT_EQ(container->FindConnectionPoint(IID_IBitmapEvents, m_point.put()), S_OK);
        EXPECT_EQ(m_point->Advise(static_cast<IBitmapEvents *>(sink), &m_cookie), S_OK);
    }
    ~Connection() { EXPECT_EQ(m_point->Unadvise(m_cookie), S_OK); }

private:
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

class Progress : public PictureFileTest {
protected:
    // The steps the import asks for: the file's size from the picture-file reader over 32 KiB.
    static LONG importSteps(const QString &path)
    {
        ComPtr<IBitmapFile> file;
        EXPECT_EQ(CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                                   reinterpret_cast<void **>(file.put())),
                  S_OK);
        LONG size = 0;
        EXPECT_EQ(file->Open(wide(path).c_str()), S_OK);
        EXPECT_EQ(file->GetSize(&size), S_OK);
        return size / kImportStepBytes;
    }

    // Checks one run's events: Notify start first and end last, and the progress events between
    // them counting up to the whole file.
    static void expectRun(const RecordingSink &sink, char kind, int64_t total)
    {
        ASSERT_GE(sink.events.size(), 3u);
        EXPECT_EQ(sink.events.front().kind, 'N');
        EXPECT_EQ(sink.events.front().a, BITMAP_NOTIFY_START);
        EXPECT_EQ(sink.events.back().kind, 'N');
        EXPECT_EQ(sink.events.back().a, BITMAP_NOTIFY_END);
        const auto steps = sink.progress(kind);
        ASSERT_EQ(steps.size(), sink.events.size() - 2);
        LONG previous = 0;
        for (const auto &e : steps) {
            EXPECT_GT(e.done, previous);
            EXPECT_EQ(e.total, total);
            EXPECT_TRUE(e.reservedZero);
            EXPECT_EQ(e.context, kContext);
            previous = e.done;
        }
        EXPECT_EQ(previous, total);
    }
};

TEST_F(Progress, AFileUnder32KiBGivesNoSteps)
{
    makeNoise(60, 60); // about 11 KB
    const QString name = path("noise.png");
    ASSERT_LT(QFileInfo(name).size(), kImportStepBytes);
    const LONG steps = importSteps(name);
    EXPECT_EQ(steps, 0);
    ComPtr<IBitmap> bitmap = newBitmap();
    auto sink = MakeCom<RecordingSink>();
    const Connection connection(bitmap.get(), sink.get());
    for (const LONG asked : {steps, LONG(-3)}) {
        ASSERT_EQ(bitmap->SetProgressEvents(asked, kContext), S_OK);
        ASSERT_EQ(bitmap->LoadFile(wide(name).c_str(), 24), S_OK);
        ASSERT_EQ(bitmap->SaveFile(wide(path("copy.png")).c_str(), BITMAP_FILE_PNG, 24, 1), S_OK);
        EXPECT_TRUE(sink->events.empty()) << asked;
    }
}

TEST_F(Progress, ATwoMegabyteFileGivesAboutSixtyFourReadSteps)
{
    makeNoise(820, 820); // noise does not compress: about 2 MB
    const QString name = path("noise.png");
    const int64_t size = QFileInfo(name).size();
    const LONG steps = importSteps(name);
    ASSERT_GE(steps, 60);
    ASSERT_LE(steps, 66);
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "LoadFile" : "LoadFileImage");
        ComPtr<IBitmap> bitmap = newBitmap();
        auto sink = MakeCom<RecordingSink>();
        const Connection connection(bitmap.get(), sink.get());
        ASSERT_EQ(bitmap->SetProgressEvents(steps, kContext), S_OK);
        ASSERT_EQ(whole ? bitmap->LoadFile(wide(name).c_str(), 24)
                        : bitmap->LoadFileImage(wide(name).c_str(), CSize(820, 820), 24),
                  S_OK);
        expectRun(*sink, 'R', size);
        const auto reads = sink->progress('R');
        EXPECT_GE(LONG(reads.size()), steps);
        EXPECT_LE(LONG(reads.size()), steps + 1);
        for (const auto &e : reads)
            EXPECT_EQ(e.source, bitmap.get());
    }
}

TEST_F(Progress, ASinkAnsweringZeroStopsTheReadAndThePictureStaysAsItWas)
{
    makeNoise(820, 820);
    makeSmooth(31, 17);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    const imaging::Identity before = identityOf(bitmap.get());
    const QByteArray pixels = rgbBytes(bitmap.get());
    auto sink = MakeCom<RecordingSink>();
    sink->stopAt = 3;
    const Connection connection(bitmap.get(), sink.get());
    ASSERT_EQ(bitmap->SetProgressEvents(64, kContext), S_OK);
    EXPECT_EQ(bitmap->LoadFile(wide(path("noise.png")).c_str(), 24), E_ABORT);
    EXPECT_EQ(sink->progress('R').size(), 3u);
    EXPECT_EQ(sink->events.back().a, BITMAP_NOTIFY_END);
    EXPECT_EQ(widthOf(bitmap.get()), 31);
    EXPECT_EQ(identityOf(bitmap.get()), before);
    EXPECT_EQ(rgbBytes(bitmap.get()), pixels);
}

// PCX and TGA are written as they are encoded (PCX counted first when progress is asked for): the same
// bytes as a stream's and the same steps as a write of whole bytes.
TEST_F(Progress, WritesReportTheirBytesAndAStoppedWriteLeavesTheOldFile)
{
    constexpr LONG kSteps = 10;
    const struct {
        LONG type, bits;
        const char *name;
    } cases[] = {
        {BITMAP_FILE_PNG, 24, "written.png"}, {BITMAP_FILE_PCX, 24, "written.pcx"}, {BITMAP_FILE_PCX, 8, "grey.pcx"},
        {BITMAP_FILE_TGA, 24, "written.tga"}, {BITMAP_FILE_TGA, 8, "grey.tga"},
    };
    makeNoise(400, 300);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    QStringList files = {"noise.png"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(c.name);
        auto sink = MakeCom<RecordingSink>();
        {
            const Connection connection(bitmap.get(), sink.get());
            ASSERT_EQ(bitmap->SetProgressEvents(kSteps, kContext), S_OK);
            ASSERT_EQ(bitmap->SaveFile(wide(target).c_str(), c.type, c.bits, 1), S_OK);
        }
        const QByteArray first = fileBytes(target);
        EXPECT_EQ(first, savedToStream(bitmap.get(), c.type, c.bits, 1));
        expectRun(*sink, 'W', first.size());
        const LONG step = (first.size() + kSteps - 1) / kSteps;
        const auto steps = sink->progress('W');
        EXPECT_GE(steps.size(), size_t(kSteps) - 1);
        EXPECT_LE(steps.size(), size_t(kSteps) + 1);
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i].done, std::min<LONG>(LONG(i + 1) * step, first.size()));

        // Stopped half-way over the file just written: it stays whole, and nothing else is left behind.
        ComPtr<IBitmap> other = created(400, 300);
        auto stopper = MakeCom<RecordingSink>();
        stopper->stopAt = 5;
        const Connection connection(other.get(), stopper.get());
        ASSERT_EQ(other->SetProgressEvents(kSteps, kContext), S_OK);
        EXPECT_EQ(other->SaveFile(wide(target).c_str(), c.type, c.bits, 1), E_ABORT);
        EXPECT_EQ(fileBytes(target), first);
        files.append(c.name);
        files.sort();
        EXPECT_EQ(QDir(path("")).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    }
}

// The calling thread's error information, taken.
QString errorText()
{
    ComPtr<IErrorInfo> info;
    BSTR description = nullptr;
    if (GetErrorInfo(0, info.put()) != S_OK || info->GetDescription(&description) != S_OK)
        return QString();
    const QString text = QString::fromUtf16(description);
    SysFreeString(description);
    return text;
}

// A full disk (the file size limit stands in for it) at any point of a write fails it with the
// system's text, and the old file stays whole with nothing beside it: also when the bytes come in
// steps of a few KiB, as the export's progress asks, so that the last of them is still buffered
// when the file is closed, and for a picture small enough to be written in one buffer.
TEST_F(Progress, AFullDiskAnywhereFailsTheWriteAndLeavesTheOldFile)
{
    constexpr LONG kSmallSteps = 100;
    makeNoise(640, 480);
    const ComPtr<IBitmap> large = loaded("noise.png");
    const ComPtr<IBitmap> small = created(40, 30);
    const struct {
        const char *what;
        IBitmap *bitmap;
        LONG type;
        LONG steps;
    } cases[] = {
        {"BMP in steps", large.get(), BITMAP_FILE_BMP, kSmallSteps},
        {"TGA in steps", large.get(), BITMAP_FILE_TGA, kSmallSteps},
        {"PNG in steps", large.get(), BITMAP_FILE_PNG, kSmallSteps},
        {"BMP at once", large.get(), BITMAP_FILE_BMP, 0},
        {"small BMP in steps", small.get(), BITMAP_FILE_BMP, kSmallSteps},
        {"small TIFF at once", small.get(), BITMAP_FILE_TIFF, 0},
    };
    const QByteArray old("old picture bytes");
    const QString target = written("target", old);
    const QStringList files = QDir(path("")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const auto &c : cases) {
        const int64_t size = savedToStream(c.bitmap, c.type, 24, 1).size();
        auto sink = MakeCom<RecordingSink>();
        const Connection connection(c.bitmap, sink.get());
        ASSERT_EQ(c.bitmap->SetProgressEvents(c.steps, kContext), S_OK);
        for (const int64_t room : {int64_t(0), int64_t(1), size / 2, size - 4096, size - 1}) {
            if (room < 0)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", room for " + std::to_string(room) + " of " + std::to_string(size));
            HRESULT hr;
            {
                const FileSizeLimit limit(room);
                hr = c.bitmap->SaveFile(wide(target).c_str(), c.type, 24, 1);
            }
            EXPECT_EQ(hr, STG_E_MEDIUMFULL);
            EXPECT_TRUE(errorText().contains("File too large")) << errorText().toStdString();
            EXPECT_EQ(fileBytes(target), old);
            EXPECT_EQ(QDir(path("")).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        }
        // Room for every byte is room enough: the limits above were the write's own.
        {
            const FileSizeLimit limit(size);
            EXPECT_EQ(c.bitmap->SaveFile(wide(target).c_str(), c.type, 24, 1), S_OK) << c.what;
        }
        EXPECT_EQ(fileBytes(target).size(), size) << c.what;
        written("target", old);
    }
}

TEST_F(Progress, ADisconnectedSinkHearsNothing)
{
    makeNoise(820, 820);
    ComPtr<IBitmap> bitmap = newBitmap();
    auto sink = MakeCom<RecordingSink>();
    {
        const Connection connection(bitmap.get(), sink.get());
    }
    ASSERT_EQ(bitmap->SetProgressEvents(64, kContext), S_OK);
    ASSERT_EQ(bitmap->LoadFile(wide(path("noise.png")).c_str(), 24), S_OK);
    EXPECT_TRUE(sink->events.empty());
}

} // namespace
