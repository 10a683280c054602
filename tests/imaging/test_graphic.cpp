/*
 * Checks graphic objects that hold a WMF or EMF drawing: loading from files, the size in pixels at
 * 96 dpi, copying, and the HVZG record they are stored as. The helpers saved and load write
 * through IGraphicStream and read through IGraphicPersist, so a round trip crosses both
 * interfaces. The saved bytes also serve as a fingerprint of what a graphic holds, compared before
 * and after a call that must change nothing. A file that is no drawing gives S_FALSE, whereas a
 * bad record gives an error code. Tests that use metafiles call makeMetafiles first.
 */
#include "graphictest.h"
#include "littleendian.h"

#include "foundation/files/bytestreams.h"
#include "platform/com/comerror.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <functional>

namespace {

using Graphic = GraphicTest;

// The raw pointer is wrapped in a temporary ComPtr because the query is a member of ComPtr.
template <class I> ComPtr<I> as(IGraphic *graphic)
{
    ComPtr<I> out;
    EXPECT_EQ(ComPtr<IGraphic>(graphic).query(out), S_OK);
    return out;
}

// The stream appends straight into the local array, which is declared first and so outlives it.
QByteArray saved(IGraphic *graphic)
{
    QByteArray bytes;
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    EXPECT_EQ(as<IGraphicStream>(graphic)->SaveToStream(stream.get(), 0), S_OK);
    return bytes;
}

// The array is taken by value because the stream wants a pointer to one it may change; the
// caller's bytes stay as they were. Each call reads from the start through a new stream.
HRESULT load(IGraphic *graphic, QByteArray bytes)
{
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    return as<IGraphicPersist>(graphic)->Load(stream.get(), 0);
}

// Seeking by zero from the current position moves nothing and reports where the stream stands.
ULONGLONG position(IStream *stream)
{
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at), S_OK);
    return at.QuadPart;
}

TEST_F(Graphic, LoadFileTakesMetafilesWithTheirNaturalSize)
{
    makeMetafiles();
    for (const GoodMetafile &g : kGoodMetafiles) {
        SCOPED_TRACE(g.file);
        ComPtr<IGraphic> graphic = newGraphic();
        EXPECT_EQ(graphic->LoadFile(wide(path(g.file)).c_str()), S_OK);
        EXPECT_EQ(sizeOf(graphic.get()), g.size);
    }
    // A graphic that was not loaded has a size of 0 x 0 rather than an error, which later tests
    // use to recognise an empty one.
    EXPECT_EQ(sizeOf(newGraphic().get()), QSize(0, 0));
}

TEST_F(Graphic, LoadFileAnswersFalseForAnythingElseAndKeepsTheGraphic)
{
    makeMetafiles();
    makePictures();
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Not a drawing.\n");
    text.close();
    // Opening the temporary for writing creates the file, and its destruction closes it with no
    // bytes written.
    QFile(path("empty.wmf")).open(QIODevice::WriteOnly);
    // Above the limit; sparse, so nothing is written. The size alone must refuse it.
    QFile huge(path("huge.emf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 64 << 20 is 67108864 bytes, so the file is one byte over 64 MiB. The record test below holds
    // the stored length to the same limit.
    ASSERT_TRUE(huge.resize((qint64(64) << 20) + 1));
    huge.close();
    // A folder with a metafile's extension: the path exists, but there is no file content to read.
    QDir(path(".")).mkdir("folder.wmf");

    QStringList others(std::begin(kDamagedMetafiles), std::end(kDamagedMetafiles));
    others << "notes.txt"
           << "colour.png"
           << "colour.bmp"
           << "empty.wmf"
           << "huge.emf"
           << "folder.wmf"
           << "missing.wmf";
    ComPtr<IGraphic> graphic = newGraphic();
    // Loaded up front so that there is something to lose. With an empty graphic, a refusal that
    // cleared it would look the same as one that kept it.
    ASSERT_EQ(graphic->LoadFile(wide(path("frame.emf")).c_str()), S_OK);
    const QByteArray before = saved(graphic.get());
    for (const QString &name : others) {
        SCOPED_TRACE(name.toStdString());
        // S_FALSE counts as success for the SUCCEEDED macro, so a caller must compare with S_OK to
        // know that the drawing was taken.
        EXPECT_EQ(graphic->LoadFile(wide(path(name)).c_str()), S_FALSE);
        EXPECT_EQ(sizeOf(graphic.get()), QSize(192, 96));
        EXPECT_EQ(saved(graphic.get()), before);
    }
    EXPECT_EQ(graphic->LoadFile(nullptr), E_POINTER);
}

TEST_F(Graphic, PlaceableSizeAgreesWithWmf2svg)
{
    // wmf2svg writes a placeable file's bounding box in the file's units when it is not scaled down.
    makeMetafiles();
    const struct {
        const char *file;
        int unitsPerInch;
    } cases[] = {{"placeable.wmf", 1000}, {"placeable-twips.wmf", 1440}, {"placeable-odd.wmf", 576}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QProcess wmf2svg;
        wmf2svg.start("wmf2svg", {"--maxwidth=100000", "--maxheight=100000", "-o", path("out.svg"), path(c.file)});
        // False both when the program cannot be started and when it is still running after 60
        // seconds.
        ASSERT_TRUE(wmf2svg.waitForFinished(60000)) << "wmf2svg (libwmf-bin) must be installed";
        ASSERT_EQ(wmf2svg.exitCode(), 0);
        QFile svg(path("out.svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const auto match = QRegularExpression(R"re(<svg width="(\d+)" height="(\d+)")re").match(svg.readAll());
        ASSERT_TRUE(match.hasMatch());
        // Pixels are units * 96 / units per inch, rounded to the nearest. A box 3000 units wide at
        // 1000 an inch gives 288.
        const QSize expected(int(std::lround(match.captured(1).toDouble() * 96 / c.unitsPerInch)),
                             int(std::lround(match.captured(2).toDouble() * 96 / c.unitsPerInch)));
        ComPtr<IGraphic> graphic = newGraphic();
        ASSERT_EQ(graphic->LoadFile(wide(path(c.file)).c_str()), S_OK);
        EXPECT_EQ(sizeOf(graphic.get()), expected);
    }
}

TEST_F(Graphic, AFileThatIsNoPictureLoadsAsADrawing)
{
    // The order in which a graphic file is tried: as a picture first, then as a drawing.
    makeMetafiles();
    QImage png(20, 10, QImage::Format_RGB888);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(path("logo.png")));
    QFile text(path("logo.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("logo");
    text.close();

    // No file is accepted by both loaders, so the order of trying does not change the outcome for
    // these; the text file is turned down twice.
    const struct {
        const char *file;
        HRESULT asPicture, asDrawing;
    } cases[] = {{"logo.png", S_OK, S_FALSE},
                 {"placeable.wmf", S_FALSE, S_OK},
                 {"frame.emf", S_FALSE, S_OK},
                 {"logo.txt", S_FALSE, S_FALSE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Each attempt uses a new object, so no result can depend on what an earlier file left
        // behind.
        EXPECT_EQ(newBitmap()->LoadFile(wide(path(c.file)).c_str(), 24), c.asPicture);
        EXPECT_EQ(newGraphic()->LoadFile(wide(path(c.file)).c_str()), c.asDrawing);
    }
}

TEST_F(Graphic, CopyIsIndependentOfItsSource)
{
    makeMetafiles();
    ComPtr<IGraphic> source = newGraphic(), copy = newGraphic();
    ASSERT_EQ(source->LoadFile(wide(path("placeable.wmf")).c_str()), S_OK);
    ASSERT_EQ(copy->CopyFrom(source.get()), S_OK);
    EXPECT_EQ(sizeOf(copy.get()), QSize(288, 144));
    EXPECT_EQ(saved(copy.get()), saved(source.get()));

    const QByteArray placeable = saved(source.get());
    // Giving the source another drawing must not reach the copy, which still has to save the
    // placeable bytes.
    ASSERT_EQ(source->LoadFile(wide(path("frame.emf")).c_str()), S_OK);
    EXPECT_EQ(saved(copy.get()), placeable);

    // Copying onto itself must keep the content; clearing the target before reading the source
    // would lose it.
    ASSERT_EQ(copy->CopyFrom(copy.get()), S_OK);
    EXPECT_EQ(saved(copy.get()), placeable);
    // An empty source is a valid one: the target becomes empty and the call still succeeds.
    ASSERT_EQ(copy->CopyFrom(newGraphic().get()), S_OK);
    EXPECT_EQ(sizeOf(copy.get()), QSize(0, 0));
    EXPECT_EQ(copy->CopyFrom(nullptr), E_POINTER);

    // Another implementation of the interface has nothing to copy from.
    struct Foreign : ComObject<IGraphic> {
        HRESULT GetWidth(LONG *) override { return E_NOTIMPL; }
        HRESULT GetHeight(LONG *) override { return E_NOTIMPL; }
        HRESULT CopyFrom(IGraphic *) override { return E_NOTIMPL; }
        HRESULT LoadFile(LPCWSTR) override { return E_NOTIMPL; }
        HRESULT Draw(HDC, const RECT *) override { return E_NOTIMPL; }
    };
    // The copy was emptied above, so it is loaded again to show that the refused call leaves its
    // 200 x 120 drawing in place.
    ASSERT_EQ(copy->LoadFile(wide(path("plain.wmf")).c_str()), S_OK);
    EXPECT_EQ(copy->CopyFrom(MakeCom<Foreign>().get()), E_INVALIDARG);
    EXPECT_EQ(sizeOf(copy.get()), QSize(200, 120));
}

TEST_F(Graphic, StoredFormRoundTripIsByteIdentical)
{
    makeMetafiles();
    QStringList files;
    for (const GoodMetafile &g : kGoodMetafiles)
        files << g.file;
    files << QString(); // the empty graphic
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        ComPtr<IGraphic> original = newGraphic();
        // The empty name skips loading, so the record of an empty graphic goes through the same
        // round trip.
        if (!file.isEmpty()) {
            ASSERT_EQ(original->LoadFile(wide(path(file)).c_str()), S_OK);
        }
        const QByteArray first = saved(original.get());
        // Saving a second time must give the same bytes, so saving may not alter the graphic or
        // write anything that varies between calls.
        EXPECT_EQ(saved(original.get()), first);

        // Written by one interface, read by the other.
        ComPtr<IGraphic> copy = newGraphic();
        ASSERT_EQ(load(copy.get(), first), S_OK);
        EXPECT_EQ(sizeOf(copy.get()), sizeOf(original.get()));
        QByteArray again;
        auto stream = MakeCom<CBytes_IStream>(&again);
        ASSERT_EQ(as<IGraphicPersist>(copy.get())->Save(stream.get(), 0), S_OK);
        EXPECT_EQ(again, first);
    }

    // Equal bytes from another path give the same record, so the same key.
    ASSERT_TRUE(QFile::copy(path("frame.emf"), path("same.emf")));
    ComPtr<IGraphic> a = newGraphic(), b = newGraphic();
    ASSERT_EQ(a->LoadFile(wide(path("frame.emf")).c_str()), S_OK);
    ASSERT_EQ(b->LoadFile(wide(path("same.emf")).c_str()), S_OK);
    EXPECT_EQ(saved(a.get()), saved(b.get()));
}

TEST_F(Graphic, LoadBehindALengthStopsAfterItsRecord)
{
    // The job file's layout: a length placeholder, the record, the length written back, more data.
    makeMetafiles();
    ComPtr<IGraphic> graphic = newGraphic();
    ASSERT_EQ(graphic->LoadFile(wide(path("frame.emf")).c_str()), S_OK);
    QByteArray bytes;
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    ASSERT_EQ(stream->Write("\0\0\0\0", 4, nullptr), S_OK);
    ASSERT_EQ(as<IGraphicPersist>(graphic.get())->Save(stream.get(), 0), S_OK);
    // The position after saving counts the 4 placeholder bytes, which are not part of the record's
    // length.
    const quint32 length = quint32(position(stream.get()) - 4);
    // Four bytes replace four, so the array keeps its size and the stream, still standing at the
    // end, appends the tail in the right place.
    bytes.replace(0, 4, le32(length));
    ASSERT_EQ(stream->Write("tail", 4, nullptr), S_OK);

    auto reader = MakeCom<CBytes_IStream>(&bytes);
    char n[4];
    ASSERT_EQ(reader->Read(n, 4, nullptr), S_OK);
    ComPtr<IGraphic> loaded = newGraphic();
    ASSERT_EQ(as<IGraphicPersist>(loaded.get())->Load(reader.get(), 0), S_OK);
    // The reader must stop right behind the record. One that read on to the end of the stream
    // would stand 4 bytes further, past the tail.
    EXPECT_EQ(position(reader.get()), 4 + qFromLittleEndian<quint32>(n));
    EXPECT_EQ(sizeOf(loaded.get()), QSize(192, 96));
}

// A reader written from the stored form's description alone.
const char kIndependentReader[] = R"(
import struct, sys
data, metafile = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
magic, version, fmt, n = struct.unpack_from('<4sHBI', data)
assert magic == b'HVZG' and version == 1, (magic, version)
assert data[11:11 + n] == metafile and data[11 + n:] == b'tail'
print(fmt, n)
)";

// The reader expects 4 bytes of magic, 2 of version, 1 of format and 4 of length, so the metafile
// starts at byte 11, unchanged from its file. The appended tail proves that the length alone marks
// the end. Format 1 is WMF and 2 is EMF.
TEST_F(Graphic, IndependentReaderFindsTheMetafile)
{
    makeMetafiles();
    for (const char *file : {"placeable.wmf", "plain.wmf", "frame.emf"}) {
        SCOPED_TRACE(file);
        ComPtr<IGraphic> graphic = newGraphic();
        ASSERT_EQ(graphic->LoadFile(wide(path(file)).c_str()), S_OK);
        QFile out(path("graphic.hvzg"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(saved(graphic.get()) + "tail");
        out.close();
        const QString format = QString(file).endsWith(".emf") ? "2" : "1";
        EXPECT_EQ(python(kIndependentReader, {out.fileName(), path(file)}),
                  (format + " " + QString::number(bytesOf(file).size())).toUtf8());
    }
}

TEST_F(Graphic, GoldenFilesOfVersion1StillRead)
{
    const struct {
        const char *file;
        QSize size;
    } cases[] = {{"graphic-v1-placeable.hvzg", {288, 144}}, {"graphic-v1-frame.hvzg", {192, 96}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray golden = fixture(c.file);
        ComPtr<IGraphic> graphic = newGraphic();
        ASSERT_EQ(load(graphic.get(), golden), S_OK);
        EXPECT_EQ(sizeOf(graphic.get()), c.size);
        // Not only must the old record load, saving it again has to reproduce it byte for byte.
        EXPECT_EQ(saved(graphic.get()), golden);
    }
}

TEST_F(Graphic, DamagedRecordsAreRefusedAndChangeNothing)
{
    makeMetafiles();
    const QByteArray wmf = bytesOf("placeable.wmf"), emf = bytesOf("frame.emf");
    // Takes the length apart from the payload so that the two can disagree. The version goes out
    // low byte first: 2 becomes 02 00.
    auto record = [](char format, const QByteArray &payload, quint32 length, quint16 version = 1) {
        QByteArray out = "HVZG";
        out.append(char(version & 0xFF)).append(char(version >> 8)).append(format);
        return out + le32(length) + payload;
    };
    // The intact case comes first to show that the hand-built record is good, so each later
    // refusal is due to the one thing changed. Version 2 has an error code of its own,
    // STG_E_OLDDLL, while version 0 counts as plain bad data. A length one short cuts the
    // metafile's last byte off, and one too long runs past the end of the stream.
    const struct {
        const char *what;
        QByteArray bytes;
        HRESULT hr;
    } cases[] = {
        {"intact", record(1, wmf, quint32(wmf.size())), S_OK},
        {"other magic", "HVZP" + record(1, wmf, quint32(wmf.size())).mid(4), HR_ERROR_INVALID_DATA},
        {"version 0", record(1, wmf, quint32(wmf.size()), 0), HR_ERROR_INVALID_DATA},
        {"version 2", record(1, wmf, quint32(wmf.size()), 2), STG_E_OLDDLL},
        {"format 3", record(3, wmf, quint32(wmf.size())), HR_ERROR_INVALID_DATA},
        {"EMF bytes stored as WMF", record(1, emf, quint32(emf.size())), HR_ERROR_INVALID_DATA},
        {"WMF bytes stored as EMF", record(2, wmf, quint32(wmf.size())), HR_ERROR_INVALID_DATA},
        {"empty with bytes", record(0, wmf, quint32(wmf.size())), HR_ERROR_INVALID_DATA},
        {"WMF without bytes", record(1, {}, 0), HR_ERROR_INVALID_DATA},
        {"length one short", record(1, wmf, quint32(wmf.size() - 1)), HR_ERROR_INVALID_DATA},
        {"length one long", record(1, wmf, quint32(wmf.size() + 1)), HR_ERROR_INVALID_DATA},
        {"length above the limit", record(1, wmf, (64u << 20) + 1), HR_ERROR_INVALID_DATA},
        {"length near 4 GiB", record(1, wmf, 0xFFFFFFF0u), HR_ERROR_INVALID_DATA},
        {"damaged metafile",
         record(1, bytesOf("bad-wmf-zero-record.wmf"), quint32(bytesOf("bad-wmf-zero-record.wmf").size())),
         HR_ERROR_INVALID_DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IGraphic> graphic = newGraphic();
        ASSERT_EQ(graphic->LoadFile(wide(path("frame.emf")).c_str()), S_OK);
        EXPECT_EQ(load(graphic.get(), c.bytes), c.hr);
        // The graphic starts out with frame.emf (192 x 96). Only the intact record may replace it,
        // with the 288 x 144 of placeable.wmf.
        EXPECT_EQ(sizeOf(graphic.get()), c.hr == S_OK ? QSize(288, 144) : QSize(192, 96));
    }

    const QByteArray good = record(2, emf, quint32(emf.size()));
    ComPtr<IGraphic> graphic = newGraphic();
    // Tries each proper prefix, from no bytes at all to one byte short. An empty stream is
    // therefore an error too, not an empty graphic. The same object is used throughout, so its
    // final size of 0 x 0 shows that no partial load stuck.
    for (int n = 0; n < good.size(); ++n)
        ASSERT_EQ(load(graphic.get(), good.left(n)), HR_ERROR_INVALID_DATA) << n;
    EXPECT_EQ(sizeOf(graphic.get()), QSize(0, 0));
}

TEST_F(Graphic, FailuresNameTheirInterface)
{
    ComPtr<IGraphic> graphic = newGraphic();
    // The magic alone: the record breaks off before its version, which makes both loads fail.
    QByteArray bytes = "HVZG";
    for (const IID &iid : {IGraphicStream::iid(), IGraphicPersist::iid()}) {
        SCOPED_TRACE(GuidToString(iid).toStdString());
        auto stream = MakeCom<CBytes_IStream>(&bytes);
        const HRESULT hr = iid == IGraphicStream::iid()
                               ? as<IGraphicStream>(graphic.get())->LoadFromStream(stream.get(), 0)
                               : as<IGraphicPersist>(graphic.get())->Load(stream.get(), 0);
        EXPECT_EQ(hr, HR_ERROR_INVALID_DATA);
        ComPtr<IErrorInfo> info;
        // GetErrorInfo hands over the thread's error object and clears it, so each pass must find
        // one set by its own failed load.
        ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
        GUID named{};
        ASSERT_EQ(info->GetGUID(&named), S_OK);
        // One object serves both interfaces, so the error must carry the id of the interface the
        // call came through, not a fixed one.
        EXPECT_EQ(named, iid);
    }
}

TEST_F(Graphic, NullStreamsAndReservedArguments)
{
    ComPtr<IGraphic> graphic = newGraphic();
    auto stream = as<IGraphicStream>(graphic.get());
    auto persist = as<IGraphicPersist>(graphic.get());
    QByteArray bytes;
    auto memory = MakeCom<CBytes_IStream>(&bytes);
    // The four methods share one signature, which lets a single loop put them through the same
    // checks. The lambdas capture the interface pointers by reference, so these must stay in scope
    // while the table is used.
    const struct {
        const char *what;
        std::function<HRESULT(IStream *, LONG)> call;
    } methods[] = {
        {"SaveToStream", [&](IStream *s, LONG r) { return stream->SaveToStream(s, r); }},
        {"LoadFromStream", [&](IStream *s, LONG r) { return stream->LoadFromStream(s, r); }},
        {"Save", [&](IStream *s, LONG r) { return persist->Save(s, r); }},
        {"Load", [&](IStream *s, LONG r) { return persist->Load(s, r); }},
    };
    for (const auto &m : methods) {
        SCOPED_TRACE(m.what);
        EXPECT_EQ(m.call(nullptr, 0), E_POINTER);
        // The stream is valid here, so the refusal comes from the reserved argument, which has to
        // be 0.
        EXPECT_EQ(m.call(memory.get(), 1), E_INVALIDARG);
    }
    // Both refused saves had this stream at hand, and neither may have written a byte before
    // checking its arguments.
    EXPECT_TRUE(bytes.isEmpty());
    LONG size = 0;
    EXPECT_EQ(graphic->GetWidth(nullptr), E_POINTER);
    EXPECT_EQ(graphic->GetHeight(nullptr), E_POINTER);
    EXPECT_EQ(graphic->GetWidth(&size), S_OK);
}

} // namespace
