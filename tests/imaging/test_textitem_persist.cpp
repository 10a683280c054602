/*
 * Builds formatted text items, saves them to memory streams and checks that the bytes load back to
 * the same item, that a separate decoder reads the same values, and that damaged bytes are
 * refused. The small stream helpers feed the tests: one opens a stream over given bytes, the
 * others return what an item wrote, with or without the leading class ID. A saved record is a
 * short head followed by tagged, length-prefixed chunks, and the damage test splits it into those
 * chunks, alters one and joins them again. Saving through these helpers also clears the item's
 * changed state, so the order of saves and IsDirty calls matters.
 */
#include "texttest.h"

#include "imaging/include/hvz/textitem.h"
#include "platform/com/globalmemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

namespace {

using TextItemStore = TextTest;

// The stream allocates its own global block and, because of TRUE, frees it on the last release.
// The seek back to 0 makes a reader start at the first byte. An empty array gives an empty stream
// ready for writing.
ComPtr<IStream> streamOver(const QByteArray &bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), S_OK);
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

quint64 positionOf(IStream *stream)
{
    // A seek by zero from the current position moves nothing and just reports where the stream
    // stands.
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at), S_OK);
    return at.QuadPart;
}

// The bytes before the stream's position.
QByteArray written(IStream *stream)
{
    HGLOBAL block = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    // The length comes from the stream position because a global block can be larger than what was
    // written to it. The array copies the bytes while the block is locked, so the result outlives
    // both the lock and the stream.
    const QByteArray out(static_cast<const char *>(GlobalLock(block)), int(positionOf(stream)));
    GlobalUnlock(block);
    return out;
}

// What OleSaveToStream writes for the item.
QByteArray oleSaved(const ComPtr<ITextItem> &item)
{
    ComPtr<IStream> stream = streamOver(QByteArray());
    EXPECT_EQ(OleSaveToStream(TextTest::as<IPersistStream>(item).get(), stream.get()), S_OK);
    return written(stream.get());
}

// What IPersistStream::Save writes.
QByteArray saved(const ComPtr<ITextItem> &item)
{
    // OleSaveToStream puts the 16-byte class ID ahead of the object's own data. Dropping it leaves
    // the form that IPersistStream::Load takes.
    return oleSaved(item).mid(16);
}

// Two paragraphs, the second centred; runs of bold, a colour, a face and an opacity; a backwards
// selection; layout settings away from their defaults.
ComPtr<ITextItem> richItem()
{
    // Positions used below: "Grüße" is 0 to 4, the paragraph mark 5, "from" 6 to 9, the space 10
    // and "Zoë" 11 to 13. The expected values in the decoder test rest on these numbers, so a
    // change to the text must be carried over there.
    ComPtr<ITextItem> item = TextTest::itemWith(QString::fromUtf16(u"Grüße\rfrom Zoë"));
    CharFormat96 f = TextTest::bold();
    EXPECT_EQ(item->SetCharFormat(0, 5, &f), S_OK);
    f = TextTest::withFace("Arial");
    // The bits are added to the mask from withFace, so one call sets face, colour and opacity
    // together on "from".
    f.mask |= CharFormat96::MaskColour | CharFormat96::MaskOpacity;
    f.colour = 0x336699;
    f.opacity = 100;
    EXPECT_EQ(item->SetCharFormat(6, 4, &f), S_OK);
    ParagraphFormat16 centre;
    centre.mask = ParagraphFormat16::MaskAlignment;
    centre.alignment = 1;
    EXPECT_EQ(TextTest::as<IRichTextParagraphs>(item)->SetFormat(7, 1, &centre), S_OK);
    // The start, 9, is greater than the end, 7, and the decoder test expects both in that order,
    // so saving must not sort them.
    EXPECT_EQ(item->SetSelStart(9), S_OK);
    EXPECT_EQ(item->SetSelEnd(7), S_OK);
    EXPECT_EQ(item->SetCaret(7), S_OK);
    const ComPtr<ITextItem2> two = TextTest::as<ITextItem2>(item);
    EXPECT_EQ(two->SetFitToFrame(TRUE), S_OK);
    EXPECT_EQ(two->SetScale(0.85), S_OK);
    const SizeMeasure inches{3, 0.25};
    EXPECT_EQ(two->SetSizeReference(&inches), S_OK);
    EXPECT_EQ(TextTest::as<ITextItem3>(item)->SetVerticalAlignment(1), S_OK);
    EXPECT_EQ(TextTest::as<ITextItemOptions>(item)->SetMultipleSourceOption(1), S_OK);
    const ComPtr<ITextFit> fit = TextTest::as<ITextFit>(item);
    EXPECT_EQ(fit->SetParameterA(1), S_OK);
    EXPECT_EQ(fit->SetParameterB(0.5), S_OK);
    EXPECT_EQ(two->SetLabel(0, 5, u"greeting"), S_OK);
    EXPECT_EQ(two->SetLabel(11, 3, u"name"), S_OK);
    return item;
}

// 6.105's path for "featured-text": the bytes travel in a BSTR of odd byte length, back through a
// global memory block and a stream over it.
TEST_F(TextItemStore, FeaturedTextSurvivesABstrOfOddLength)
{
    const ComPtr<ITextItem> item = richItem();
    const QByteArray bytes = oleSaved(item);
    // The rest of the test depends on this: with an even length, rounding down to whole characters
    // would lose nothing and the cut load at the end would not fail.
    ASSERT_EQ(bytes.size() % 2, 1) << "the record is meant to have an odd length";
    EXPECT_EQ(bytes.left(16), QByteArray(reinterpret_cast<const char *>(&CLSID_TextItem), 16));

    ComPtr<IImageItems> design;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IID_IImageItems,
                               reinterpret_cast<void **>(design.put())),
              S_OK);
    ComPtr<IImage> image;
    ASSERT_EQ(design.query(image), S_OK);
    Variant stored;
    stored.vt = VT_BSTR;
    // The byte-length form copies the data as it is, including zero bytes and the odd last byte. A
    // string allocation that counts characters could not express this length.
    stored.bstrVal = SysAllocStringByteLen(bytes.constData(), UINT(bytes.size()));
    ASSERT_EQ(image->SetProperty(u"featured-text", &stored), S_OK);

    Variant property;
    ASSERT_EQ(image->GetProperty(u"featured-text", &property), S_OK);
    ASSERT_EQ(property.vt, VT_BSTR);
    const UINT byteLength = SysStringByteLen(property.bstrVal);
    ASSERT_EQ(byteLength, UINT(bytes.size()));

    // Loads an item from the first count bytes of the property. FALSE leaves the block with the
    // caller, so the lambda frees it itself, and it drops the stream first because the stream
    // still refers to that block.
    auto load = [&](UINT count, ComPtr<ITextItem> &out) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count);
        std::memcpy(GlobalLock(block), property.bstrVal, count);
        GlobalUnlock(block);
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateStreamOnHGlobal(block, FALSE, stream.put()), S_OK);
        const HRESULT hr = OleLoadFromStream(stream.get(), IID_ITextItem, reinterpret_cast<void **>(out.put()));
        stream = ComPtr<IStream>();
        GlobalFree(block);
        return hr;
    };
    ComPtr<ITextItem> loaded;
    ASSERT_EQ(load(byteLength, loaded), S_OK);
    // Saving the loaded item again and comparing bytes covers the whole record; the text, run and
    // editing checks after it show which part differs when something does.
    EXPECT_EQ(oleSaved(loaded), bytes);
    EXPECT_EQ(text(loaded).toStdString(), text(item).toStdString());
    EXPECT_EQ(runs(loaded).toStdString(), runs(item).toStdString());
    EXPECT_EQ(editing(loaded), editing(item));

    // Whole characters only (the count a text length gives) lose the last byte: that read fails.
    ComPtr<ITextItem> cut;
    // SysStringLen halves the byte length and rounds down: 101 bytes would count as 50 characters,
    // and twice that is 100. The missing byte belongs to the end chunk, yet the load must still
    // fail and hand back no object.
    EXPECT_EQ(load(SysStringLen(property.bstrVal) * 2, cut), HR_ERROR_INVALID_DATA);
    EXPECT_FALSE(cut);
}

TEST_F(TextItemStore, AnIndependentReaderParsesTheRecord)
{
    const ComPtr<ITextItem> item = richItem();
    QTemporaryDir dir;
    const QString file = dir.filePath("featured-text.bin");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(oleSaved(item));
    // Closing flushes the buffered bytes to disk before the other process opens the file.
    out.close();

    QProcess python;
    python.start("/usr/bin/python3", {QString(TEST_SOURCE_DIR) + "/textitem_decoder.py", file});
    // Waits up to 60 seconds. The decoder prints its result as JSON on standard output, and its
    // error output is shown if it exits with another code than 0.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QJsonObject got = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    EXPECT_EQ(got["classId"].toString(), GuidToString(CLSID_TextItem));
    EXPECT_EQ(got["version"].toInt(), 1);
    EXPECT_EQ(got["trailing"].toInt(), 0);
    // The stored text has one more character than was set: a closing paragraph mark at position
    // 14.
    EXPECT_EQ(got["text"].toString(), QString::fromUtf16(u"Grüße\rfrom Zoë\r"));

    struct Run {
        int position;
        int effects;
        const char *face;
        int colour, opacity;
    };
    // A run lasts until the next one starts. Bold covers 0 to 4, the mark at 5 falls back to the
    // default format, Arial covers 6 to 9, and the default returns from 10 to the end.
    const Run expectedRuns[] = {{0, 1, "Times New Roman", 0, 255},
                                {5, 0, "Times New Roman", 0, 255},
                                {6, 0, "Arial", 0x336699, 100},
                                {10, 0, "Times New Roman", 0, 255}};
    const QJsonArray runs = got["runs"].toArray();
    ASSERT_EQ(runs.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject r = runs[i].toObject();
        EXPECT_EQ(r["position"].toInt(), expectedRuns[i].position);
        EXPECT_EQ(r["effects"].toInt(), expectedRuns[i].effects);
        EXPECT_EQ(r["face"].toString(), expectedRuns[i].face);
        EXPECT_EQ(r["colour"].toInt(), expectedRuns[i].colour);
        EXPECT_EQ(r["opacity"].toInt(), expectedRuns[i].opacity);
        EXPECT_EQ(r["size"].toInt(), 96);
        // Stored formats carry the full mask, although the item was formatted with partial ones; a
        // reader needs no defaults to complete a run.
        EXPECT_EQ(r["mask"].toInt(), int(kCharFormatAll));
        EXPECT_EQ(r["fontSize"].toDouble(), 1.0);
    }
    const QJsonArray paragraphs = got["paragraphs"].toArray();
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0].toObject()["alignment"].toInt(), 0);
    // The format was set at position 7, but it applies to the whole paragraph, which starts at 6,
    // just after the mark at 5.
    EXPECT_EQ(paragraphs[1].toObject()["position"].toInt(), 6);
    EXPECT_EQ(paragraphs[1].toObject()["alignment"].toInt(), 1);

    const QJsonObject edit = got["edit"].toObject();
    EXPECT_EQ(edit["caret"].toInt(), 7);
    EXPECT_EQ(edit["selStart"].toInt(), 9);
    EXPECT_EQ(edit["selEnd"].toInt(), 7);
    // The caret at 7 lies within the Arial run from 6 to 9, and the format for newly typed text is
    // expected to have that face.
    EXPECT_EQ(edit["insertion"].toObject()["face"].toString(), "Arial");

    const QJsonObject layout = got["layout"].toObject();
    EXPECT_TRUE(layout["fitToFrame"].toBool());
    EXPECT_TRUE(layout["layoutFixed"].toBool());
    EXPECT_EQ(layout["unit"].toInt(), 3);
    EXPECT_EQ(layout["value"].toDouble(), 0.25);
    EXPECT_EQ(layout["scale"].toDouble(), 0.85);
    EXPECT_EQ(layout["verticalAlignment"].toInt(), 1);
    EXPECT_EQ(layout["wrapMode"].toInt(), TEXT_WRAP_ON);
    EXPECT_EQ(layout["multipleSource"].toInt(), 1);
    EXPECT_EQ(layout["fitMode"].toInt(), 1);
    EXPECT_EQ(layout["minimumScale"].toDouble(), 0.5);

    const QJsonArray labels = got["labels"].toArray();
    ASSERT_EQ(labels.size(), 2);
    // Whole objects are compared, so an extra or missing key in the decoder's output fails as well
    // as a wrong value.
    EXPECT_EQ(labels[0].toObject(), (QJsonObject{{"start", 0}, {"length", 5}, {"name", "greeting"}}));
    EXPECT_EQ(labels[1].toObject(), (QJsonObject{{"start", 11}, {"length", 3}, {"name", "name"}}));
}

// A text without fit settings or labels keeps the bytes it had before they existed: no chunk of them.
TEST_F(TextItemStore, FitAndLabelChunksOnlyWhenSet)
{
    const ComPtr<ITextItem> item = itemWith("plain");
    EXPECT_FALSE(saved(item).contains("FIT "));
    EXPECT_FALSE(saved(item).contains("LABL"));
    ASSERT_EQ(as<ITextItem2>(item)->SetLabel(0, 2, u"x"), S_OK);
    EXPECT_TRUE(saved(item).contains("LABL"));
    // A null name over the range from 0 with length -1 removes the label, and the chunk must then
    // disappear rather than stay with a count of zero.
    ASSERT_EQ(as<ITextItem2>(item)->SetLabel(0, -1, nullptr), S_OK);
    EXPECT_FALSE(saved(item).contains("LABL"));
}

// A record taken apart into its chunks, to be damaged and put together again.
struct Record {
    QByteArray head;                             // magic and version
    QList<QPair<QByteArray, QByteArray>> chunks; // without the end chunk

    // Needs a complete record, since the loop ends only at the end tag. Each step passes the
    // 4-byte tag, the 4-byte little-endian length and the payload. For "ab\rc" the text payload is
    // 4 bytes of count and 5 characters of 2 bytes, 14 in all, so the chunk at 6 is followed by
    // one at 6 + 8 + 14 = 28.
    explicit Record(const QByteArray &bytes) : head(bytes.left(6))
    {
        for (int at = 6;;) {
            const QByteArray tag = bytes.mid(at, 4);
            const int length = int(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
            if (tag == "END ")
                break;
            chunks.append({tag, bytes.mid(at + 8, length)});
            at += 8 + length;
        }
    }
    // Returns a reference into the list so that a case can edit the payload in place. An unknown
    // tag fails the test and yields the first payload, because a reference has to refer to
    // something.
    QByteArray &payload(const char *tag)
    {
        for (auto &c : chunks) {
            if (c.first == tag)
                return c.second;
        }
        ADD_FAILURE() << "no chunk " << tag;
        return chunks.first().second;
    }
    // Lengths are computed afresh from the payloads, so a payload that was cut or extended still
    // sits in a well-formed chunk, and a refusal comes from its content rather than from broken
    // framing.
    QByteArray bytes() const
    {
        QByteArray out = head;
        for (const auto &c : chunks + QList<QPair<QByteArray, QByteArray>>{{"END ", QByteArray()}}) {
            char length[4];
            qToLittleEndian<quint32>(quint32(c.second.size()), length);
            out += c.first + QByteArray(length, 4) + c.second;
        }
        return out;
    }
};

// Overwrites four bytes in little-endian order; at + 4 must not exceed the size. Calling data()
// detaches the array from copies that share its storage, so the undamaged record stays as it was.
void putInt(QByteArray &bytes, int at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

TEST_F(TextItemStore, DamagedRecordsFailAndLeaveTheItemAsItWas)
{
    // "ab\rc": runs at 0 and 1 (bold), paragraphs at 0 and 3, labels "first" on a and "last" on c,
    // shrink-to-fit.
    const ComPtr<ITextItem> source = itemWith("ab\rc");
    const CharFormat96 b = bold();
    ASSERT_EQ(source->SetCharFormat(1, -1, &b), S_OK);
    ASSERT_EQ(as<ITextItem2>(source)->SetLabel(0, 1, u"first"), S_OK);
    ASSERT_EQ(as<ITextItem2>(source)->SetLabel(3, 1, u"last"), S_OK);
    ASSERT_EQ(as<ITextFit>(source)->SetParameterA(1), S_OK);
    ASSERT_EQ(as<ITextFit>(source)->SetParameterB(0.5), S_OK);
    const QByteArray good = saved(source);
    // A run is a 4-byte position and a 96-byte format, after the 4-byte count. Within the format,
    // the size comes first, the mask at 4 and the face in the last 64 bytes, from 32; the face
    // case hits the last of its 32 characters, at 32 + 62.
    constexpr int kRun2 = 4 + 100; // the second run inside "RUNS"
    // A paragraph takes 20 bytes, its position first and its alignment at 12.
    constexpr int kPara2 = 4 + 20;
    // A label is start, length and name length, 4 bytes each, then the name at 2 bytes a
    // character. "first" takes 10 bytes, so the second label starts at 26.
    constexpr int kLabel2 = 4 + 12 + 2 * 5; // the second label inside "LABL", after "first"

    struct Case {
        const char *what;
        std::function<void(Record &)> damage;
        HRESULT result;
    };
    // Positions are judged against the stored text, "ab\rc" and its closing mark, 5 characters in
    // all: the mark is at 4, so a run or caret at 5 is already outside. In "LAYT" the scale is at
    // 1 + 4 + 8 = 13 and the wrap mode at 25.
    const Case cases[] = {
        {"a newer version", [](Record &r) { r.head[4] = 2; }, STG_E_OLDDLL},
        {"another magic", [](Record &r) { r.head[0] = 'X'; }, HR_ERROR_INVALID_DATA},
        {"no text chunk", [](Record &r) { r.chunks.removeFirst(); }, HR_ERROR_INVALID_DATA},
        {"a chunk twice", [](Record &r) { r.chunks.append(r.chunks.at(3)); }, HR_ERROR_INVALID_DATA},
        {"no final mark", [](Record &r) { r.payload("TEXT")[4 + 8] = 'x'; }, HR_ERROR_INVALID_DATA},
        {"empty text", [](Record &r) { r.payload("TEXT") = QByteArray(4, '\0'); }, HR_ERROR_INVALID_DATA},
        {"a run at the length", [](Record &r) { putInt(r.payload("RUNS"), kRun2, 5); }, HR_ERROR_INVALID_DATA},
        {"a run far beyond the text", [](Record &r) { putInt(r.payload("RUNS"), kRun2, 0x7FFFFFFF); },
         HR_ERROR_INVALID_DATA},
        {"runs out of order", [](Record &r) { putInt(r.payload("RUNS"), kRun2, 0); }, HR_ERROR_INVALID_DATA},
        {"a first run after 0", [](Record &r) { putInt(r.payload("RUNS"), 4, 1); }, HR_ERROR_INVALID_DATA},
        {"a run count beyond the chunk", [](Record &r) { putInt(r.payload("RUNS"), 0, 3); }, HR_ERROR_INVALID_DATA},
        {"a run format of another size", [](Record &r) { putInt(r.payload("RUNS"), kRun2 + 4, 92); },
         HR_ERROR_INVALID_DATA},
        {"a run format missing fields", [](Record &r) { putInt(r.payload("RUNS"), kRun2 + 8, 0x3F); },
         HR_ERROR_INVALID_DATA},
        {"a face with bytes after its end", [](Record &r) { r.payload("RUNS")[kRun2 + 4 + 32 + 62] = 'x'; },
         HR_ERROR_INVALID_DATA},
        {"a paragraph inside a paragraph", [](Record &r) { putInt(r.payload("PARA"), kPara2, 2); },
         HR_ERROR_INVALID_DATA},
        {"a paragraph beyond the text", [](Record &r) { putInt(r.payload("PARA"), kPara2, 9); }, HR_ERROR_INVALID_DATA},
        {"a paragraph missing",
         [](Record &r) {
             // The second paragraph is cut off and the count lowered to 1, so the chunk agrees
             // with itself and conflicts only with the text, which has two paragraphs.
             r.payload("PARA") = r.payload("PARA").left(kPara2);
             putInt(r.payload("PARA"), 0, 1);
         },
         HR_ERROR_INVALID_DATA},
        {"alignment 3", [](Record &r) { putInt(r.payload("PARA"), kPara2 + 12, 3); }, HR_ERROR_INVALID_DATA},
        {"a caret past the mark", [](Record &r) { putInt(r.payload("EDIT"), 0, 5); }, HR_ERROR_INVALID_DATA},
        {"a negative selection end", [](Record &r) { putInt(r.payload("EDIT"), 8, -1); }, HR_ERROR_INVALID_DATA},
        {"wrap mode 1", [](Record &r) { putInt(r.payload("LAYT"), 1 + 4 + 8 + 8 + 4, 1); }, HR_ERROR_INVALID_DATA},
        {"a scale of 0", [](Record &r) { r.payload("LAYT").replace(13, 8, QByteArray(8, '\0')); },
         HR_ERROR_INVALID_DATA},
        {"a layout chunk too long", [](Record &r) { r.payload("LAYT").append('\0'); }, HR_ERROR_INVALID_DATA},
        {"fit mode 2", [](Record &r) { putInt(r.payload("FIT "), 0, 2); }, HR_ERROR_INVALID_DATA},
        {"a minimum scale above 1",
         [](Record &r) {
             // The minimum scale is the 8-byte double after the 4-byte fit mode.
             const double two = 2;
             r.payload("FIT ").replace(4, 8, QByteArray(reinterpret_cast<const char *>(&two), 8));
         },
         HR_ERROR_INVALID_DATA},
        {"a fit chunk too short", [](Record &r) { r.payload("FIT ").chop(1); }, HR_ERROR_INVALID_DATA},
        {"labels overlapping", [](Record &r) { putInt(r.payload("LABL"), kLabel2, 0); }, HR_ERROR_INVALID_DATA},
        {"a label beyond the text", [](Record &r) { putInt(r.payload("LABL"), kLabel2 + 4, 5); },
         HR_ERROR_INVALID_DATA},
        {"an empty labelled range", [](Record &r) { putInt(r.payload("LABL"), kLabel2 + 4, 0); },
         HR_ERROR_INVALID_DATA},
        {"an empty label", [](Record &r) { putInt(r.payload("LABL"), kLabel2 + 8, 0); }, HR_ERROR_INVALID_DATA},
        {"a label count beyond the chunk", [](Record &r) { putInt(r.payload("LABL"), 0, 3); }, HR_ERROR_INVALID_DATA},
    };
    // Tries the bytes in two ways: loaded into an item that already has content, which must save
    // the same bytes afterwards, and through OleLoadFromStream with the class ID in front, which
    // must return the same error and no object.
    auto expectRefused = [&](const QByteArray &bytes, HRESULT result) {
        const ComPtr<ITextItem> item = itemWith("keep me");
        const ComPtr<IPersistStream> persist = as<IPersistStream>(item);
        ASSERT_EQ(persist->Save(streamOver(QByteArray()).get(), TRUE), S_OK);
        const QByteArray before = saved(item);
        EXPECT_EQ(persist->Load(streamOver(bytes).get()), result);
        EXPECT_EQ(saved(item), before);
        EXPECT_EQ(persist->IsDirty(), S_FALSE);

        ComPtr<ITextItem> none;
        const QByteArray withClass = QByteArray(reinterpret_cast<const char *>(&CLSID_TextItem), 16) + bytes;
        EXPECT_EQ(OleLoadFromStream(streamOver(withClass).get(), IID_ITextItem, reinterpret_cast<void **>(none.put())),
                  result);
        EXPECT_FALSE(none);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new copy of the good record, so damage does not add up.
        Record record(good);
        c.damage(record);
        expectRefused(record.bytes(), c.result);
    }
    // The cuts fall inside the magic, right after the head, after the first tag but before its
    // length, in the middle, and one byte before the end, within the length of the end chunk.
    for (const int cut : {1, 6, 10, good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(cut);
        expectRefused(good.left(cut), HR_ERROR_INVALID_DATA);
    }
}

TEST_F(TextItemStore, UnknownChunksAreSkippedAndTheReadStopsAfterTheRecord)
{
    const ComPtr<ITextItem> source = richItem();
    const QByteArray good = saved(source);
    Record record(good);
    // The chunk goes between known ones, so the chunks after it are found only if the reader skips
    // exactly its 5 bytes.
    record.chunks.insert(2, {"XTRA", QByteArray("later", 5)});
    const QByteArray bytes = record.bytes();
    const ComPtr<IStream> stream = streamOver(bytes + "tail");

    const ComPtr<ITextItem> item = newItem();
    ASSERT_EQ(as<IPersistStream>(item)->Load(stream.get()), S_OK);
    // The stream must stand right after the end chunk with "tail" unread, so that a container can
    // keep its own data behind the record.
    EXPECT_EQ(positionOf(stream.get()), quint64(bytes.size()));
    // The unknown chunk is dropped, not carried along: saving again gives the record without it.
    EXPECT_EQ(saved(item), good);
}

TEST_F(TextItemStore, SizeDirtinessAndEqualBytes)
{
    const ComPtr<ITextItem> item = richItem();
    const ComPtr<IPersistStream> persist = as<IPersistStream>(item);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ULARGE_INTEGER size{};
    // The size is asked for before saving and must match exactly, not just be an upper bound. It
    // excludes the 16 bytes of the class ID.
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    const QByteArray bytes = saved(item); // OleSaveToStream clears the changed state
    EXPECT_EQ(size.QuadPart, quint64(bytes.size()));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // The second item is built from scratch, so the bytes may not depend on anything that varies
    // between objects, such as addresses or unset padding.
    EXPECT_EQ(saved(richItem()), bytes) << "equal items give equal bytes";

    ASSERT_EQ(item->InsertText(u"!", 1), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // With FALSE the save must leave the changed state alone, so the item still counts as changed
    // afterwards.
    ASSERT_EQ(persist->Save(streamOver(QByteArray()).get(), FALSE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    CLSID id{};
    ASSERT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(id, CLSID_TextItem);
}

} // namespace
