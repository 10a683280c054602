/*
 * Checks the stored form of an image record: which version the writer picks, the exact bytes, and
 * what the reader makes of full, short, altered and wrongly versioned streams. Most tests pass a
 * record through written() and readFrom() and compare the two with expectSameRecord. The writer
 * picks the version from the members in use, so members that a version lacks have to come back as
 * defaults. The look-up table and sharpening bytes are stored only under their flag, and the extra
 * text only when writer and reader are both told so.
 */
#include "model/images/imagerecord.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Returns a copy of the bytes, since the archive and its memory are gone when the function ends.
// The 4000 is no upper limit: a later test writes more than 9000 bytes through here.
QByteArray written(const CImageRecord &image, bool extraText = false)
{
    ArchiveMemory ar(4000);
    WriteImageRecord(ar, image, extraText);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

// Takes the bytes by value because the archive wants a writable pointer. `extraText` has to match
// what the writer was given, or the two disagree on the layout.
CImageRecord readFrom(QByteArray bytes, bool extraText = false)
{
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CImageRecord image;
    ReadImageRecord(ar, image, extraText);
    // The reader has to stop exactly at the end of the record. In a list the records follow each
    // other directly, so a byte too many or too few would spoil the next one.
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return image;
}

// The stored form of detail values or a details block, to compare them.
template <class T> QByteArray storedForm(void (*write)(Archive &, const T &), const T &value)
{
    ArchiveMemory ar(4000);
    write(ar, value);
    return bytesOf(ar);
}

void expectSameCrop(const CImageCropScale &a, const CImageCropScale &b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.scale, b.scale);
}

// Every stored member equal.
void expectSameRecord(const CImageRecord &a, const CImageRecord &b, bool extraText)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.extraWords, b.extraWords);
    EXPECT_EQ(a.extraDoubles, b.extraDoubles);
    expectSameCrop(a.crop, b.crop);
    // Stops here when the sizes differ, because the loop moves both iterators but tests only the
    // first for its end.
    ASSERT_EQ(a.viewCrops.size(), b.viewCrops.size());
    for (auto i = a.viewCrops.begin(), j = b.viewCrops.begin(); i != a.viewCrops.end(); ++i, ++j) {
        EXPECT_EQ(i->first, j->first);
        expectSameCrop(i->second, j->second);
    }
    EXPECT_EQ(a.marks.head, b.marks.head);
    EXPECT_EQ(a.marks.feet, b.marks.feet);
    EXPECT_EQ(a.marks.navel, b.marks.navel);
    EXPECT_EQ(a.colourCorrection, b.colourCorrection);
    EXPECT_EQ(a.chromaKey.Method, b.chromaKey.Method);
    EXPECT_EQ(a.chromaKey.IsOn, b.chromaKey.IsOn);
    EXPECT_EQ(a.chromaKey.Profile, b.chromaKey.Profile);
    EXPECT_EQ(a.chromaKey.Opaque, b.chromaKey.Opaque);
    EXPECT_EQ(a.chromaKey.Garbage, b.chromaKey.Garbage);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.flags, b.flags);
    // The text is compared only on request: a stream written without it cannot bring it back.
    if (extraText) {
        EXPECT_EQ(a.extraText, b.extraText);
    }
    // Values and details are compared through the bytes they would be stored as, so a difference
    // that is not stored does not count.
    EXPECT_EQ(storedForm(WriteDetailsValues, a.values), storedForm(WriteDetailsValues, b.values));
    EXPECT_EQ(storedForm(WriteDetails, a.details), storedForm(WriteDetails, b.details));
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.flipVertical, b.flipVertical);
    EXPECT_EQ(a.flipHorizontal, b.flipHorizontal);
    EXPECT_EQ(bytesOf(a.lut), bytesOf(b.lut));
    EXPECT_EQ(bytesOf(a.sharpen), bytesOf(b.sharpen));
}

} // namespace

// Each member needs a certain version, and the writer takes the highest one needed: a key (4)
// together with a rotation (3) gives 4, a name (7) with a view crop (5) gives 7. A record with
// nothing special stays at 1. Adding a member to the record means adding a row here.
TEST(ImageRecord, WriterVersionChoice)
{
    struct Case {
        const char *what;
        std::function<void(CImageRecord &)> change;
        int version;
        bool readsBack = true; // false where the version leaves out what was changed
    } cases[] = {
        {"nothing", [](CImageRecord &) {}, 1},
        {"colour correction, flags and crop",
         [](CImageRecord &r) {
             r.colourCorrection.Red = 5;
             r.flags = 0x8006;
             // Correction, flags and crop are part of version 1 already, so changing them does not
             // raise the version.
             r.crop.scale = 2;
         },
         1},
        {"profile key without a profile", [](CImageRecord &r) { r.chromaKey.Method = 1; }, 2},
        {"profile key on without a profile",
         [](CImageRecord &r) {
             r.chromaKey.Method = 1;
             r.chromaKey.IsOn = 1;
         },
         2},
        {"chroma key on", [](CImageRecord &r) { r.chromaKey.IsOn = 1; }, 2},
        {"profile key",
         [](CImageRecord &r) {
             r.chromaKey.Method = 1;
             r.chromaKey.Profile = "p";
         },
         2},
        {"areas of a profile key without a profile",
         [](CImageRecord &r) {
             r.chromaKey.Method = 1;
             // Areas alone are enough for version 2, even while the key is off and has no profile.
             r.chromaKey.Garbage = {{0, 1, 2, 3, 4}};
         },
         2},
        {"rotation", [](CImageRecord &r) { r.rotation = -15; }, 3},
        {"key", [](CImageRecord &r) { r.key = "K1"; }, 4},
        {"view crop", [](CImageRecord &r) { r.viewCrops["V"] = {}; }, 5},
        {"feet mark", [](CImageRecord &r) { r.marks.feet = 0.75; }, 6},
        {"name",
         [](CImageRecord &r) {
             r.name = "Name";
             r.extraWords[2] = 7;
             r.extraDoubles[0] = 1;
         },
         7},
        {"key and rotation",
         [](CImageRecord &r) {
             r.key = "K";
             r.rotation = 1;
         },
         4},
        {"name and view crop",
         [](CImageRecord &r) {
             r.name = "N";
             r.viewCrops["V"] = {};
         },
         7},
        {"version-7 words alone", [](CImageRecord &r) { r.extraWords[0] = 7; }, 7},
        {"version-7 doubles alone", [](CImageRecord &r) { r.extraDoubles[4] = 0.5; }, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CImageRecord image;
        image.id = "1";
        c.change(image);
        EXPECT_EQ(ImageRecordVersion(image), c.version);
        const QByteArray bytes = written(image);
        // The record opens with its schema word, low byte first: version 4 is the word 0x0400,
        // stored as 00 04. The high byte is the version and the low byte is written as zero.
        EXPECT_EQ(int(BYTE(bytes[1])), c.version);
        EXPECT_EQ(int(BYTE(bytes[0])), 0);
        if (c.readsBack)
            expectSameRecord(readFrom(bytes), image, false);
        // A stream of this version reads and writes back byte for byte.
        EXPECT_EQ(written(readFrom(bytes)), bytes);
    }
}

TEST(ImageRecord, ReadingIntoAUsedRecordGivesWhatANewRecordGets)
{
    // A record with values in many members, most of which a version 1 stream does not contain.
    // Whatever the stream leaves out has to be reset by the reader, or data of the old image would
    // cling to the new one.
    CImageRecord used;
    used.id = "old";
    used.number = 9;
    used.key = "OLDKEY";
    used.name = "Old";
    used.extraWords = {4, 5, 6};
    used.extraDoubles = {9, 9, 9, 9, 9};
    used.viewCrops["V"] = {0.5, 0.5, 2};
    used.marks.head = 0.2;
    used.colourCorrection.Saturation = 12;
    used.chromaKey.IsOn = 1;
    used.chromaKey.Opaque = {{1, 1, 1, 2, 2}};
    used.rotation = 90;
    used.extraText = "old text";
    used.values.Set("F1", Variant(int32_t(5)));
    used.orientation = 2;
    used.lut.WriteDword(DWORD(1));

    // One record of each version: version 1 holds none of the later members.
    const std::function<void(CImageRecord &)> versions[] = {
        [](CImageRecord &) {},
        [](CImageRecord &r) {
            r.chromaKey.Method = 1;
            r.chromaKey.Profile = "p";
        },
        [](CImageRecord &r) { r.rotation = 180; },
        [](CImageRecord &r) { r.key = "K"; },
        [](CImageRecord &r) { r.viewCrops["W"] = {}; },
        [](CImageRecord &r) { r.marks.feet = 0.9; },
        [](CImageRecord &r) { r.name = "N"; },
    };
    for (const auto &make : versions) {
        CImageRecord image;
        image.id = "1";
        image.file = "a.jpg";
        make(image);
        SCOPED_TRACE(ImageRecordVersion(image));
        QByteArray bytes = written(image);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        // A fresh copy for each version, so that no pass profits from the clearing done by the one
        // before.
        CImageRecord read = used;
        ReadImageRecord(ar, read, false);
        // Compares the extra text as well, although the stream has none: "old text" must be gone
        // after the read.
        expectSameRecord(read, readFrom(bytes), true);
        // The reader that answers a new record reads the same and stops at the same place.
        ArchiveMemory again(bytes.data(), ULONG(bytes.size()));
        expectSameRecord(ReadImageRecord(again, false), read, true);
        // Equal positions show that the two readers take the same number of bytes, not merely that
        // they give equal records.
        EXPECT_EQ(again.GetPosition(), ar.GetPosition());
    }
}

TEST(ImageRecord, Version1Bytes)
{
    CImageRecord image;
    image.id = "7";
    image.number = 3;
    // In the bytes below the name appears as its length 05 and five characters, and the number 3
    // as 03 00 00 00. The crop ends in 00 00 F0 3F, the top half of the double 1.0, which is the
    // default scale.
    image.file = "a.jpg";
    // Id, reserved, number, file, crop, colour correction, flags, reserved, then the empty detail
    // values and the empty details block.
    EXPECT_EQ(written(image).toHex(' ').toUpper().toStdString(),
              "00 01 00 01 01 37 00 00 00 00 03 00 00 00 05 61 2E 6A 70 67 "
              "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F "
              "00 01 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00 "
              "00 00 00 00 00 00 00 00 "
              "00 01 00 00 00 00 00 01 00 01 00 00 00 00 00 01 00 00 00 00");
    const CImageRecord read = readFrom(written(image));
    // Version 1 has no chroma key, so these are the defaults of a new record. The threshold is
    // compared with a float literal because 0.05 as a double is a slightly different number.
    EXPECT_EQ(read.chromaKey.HueTolerance, 10);
    EXPECT_EQ(read.chromaKey.LowThreshold, 0.05f);
    EXPECT_EQ(read.rotation, 0);
    EXPECT_TRUE(read.key.IsEmpty() && read.name.IsEmpty() && read.viewCrops.empty());
    EXPECT_FALSE(read.marks.head || read.marks.feet || read.marks.navel);
}

TEST(ImageRecord, FullRecordReadsBack)
{
    CImageRecord image;
    image.id = "Img-1";
    image.number = 42;
    image.key = "AB12CD34";
    image.file = u"C:\\Photos\\Gr\u00FC\u00DFe.TIF";
    image.name = "Portrait";
    image.extraWords = {1, 2, 3};
    image.extraDoubles = {0.5, -1, 2, 3.25, 4};
    image.crop = {0.1, -0.2, 1.5};
    image.viewCrops["10"] = {0.3, 0.4, 2};
    image.viewCrops["2"] = {-0.3, 0, 0.5};
    image.marks.head = 0.1;
    image.marks.navel = 0.6;
    image.colourCorrection = {1, -2, 3, -40, 20, 40};
    image.chromaKey.Method = 1;
    image.chromaKey.IsOn = 1;
    image.chromaKey.Profile = "keyer profile";
    // Areas belong to the profile key, which is why the method is set to 1 above.
    image.chromaKey.Opaque = {{1, 100, 200, 300, 400}};
    image.rotation = 25;
    // Without FlagAdjustments the orientation, flips, look-up table and sharpening set below would
    // not be stored at all. The bare 0x10000 checks that a bit given only by its number is kept
    // too.
    image.flags = CImageRecord::FlagAdjustments | CImageRecord::FlagFullPath | 0x10000;
    image.extraText = "extra";
    image.values.Set("F1", Variant(int32_t(5)));
    image.values.Set("F2", Variant(u"text"));
    CDetailsField field;
    field.id = "D1";
    field.name = "Photographer";
    image.details.fields.Add(field);
    // The value is filed under the id of the field added above, not under its name.
    image.details.values.Set("D1", Variant(u"Ann"));
    image.orientation = 3;
    image.flipVertical = 1;
    image.lut.WriteDword(DWORD(0xDEADBEEF));
    // The cast wraps every 256 bytes. The 5000 bytes exceed the 4000 that the archive in written()
    // starts with, so it has to grow.
    for (int i = 0; i < 5000; ++i)
        image.sharpen.WriteByte(BYTE(i));
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        const CImageRecord read = readFrom(written(image, extra), extra);
        expectSameRecord(read, image, extra);
        EXPECT_EQ(read.extraText, extra ? CString("extra") : CString());
    }
}

TEST(ImageRecord, AdjustmentsOnlyWithTheirFlag)
{
    CImageRecord image;
    image.id = "1";
    image.orientation = 2;
    image.lut.WriteDword(DWORD(1));
    const CImageRecord read = readFrom(written(image));
    // Orientation 2 and the four bytes of the table were set but the flag was not, so the writer
    // left them out and the reader gives defaults.
    EXPECT_EQ(read.orientation, 0);
    EXPECT_EQ(read.lut.GetSize(), 0u);
    // With the flag: orientation, two flip bytes, the look-up table's length and bytes, the
    // sharpening values' length.
    const int without = written(image).size();
    image.flags = CImageRecord::FlagAdjustments;
    // 18 bytes more in all. The flag itself costs nothing, because the flags are written in either
    // case.
    EXPECT_EQ(written(image).size(), without + 4 + 1 + 1 + 4 + 4 + 4);
}

TEST(ImageRecord, SchemaWords)
{
    CImageRecord image;
    image.id = "1";
    QByteArray bytes = written(image);
    struct Case {
        BYTE low, high;
        bool accepted;
    } cases[] = {{0x01, 1, true},  {0xFF, 1, true},  {0x00, 0, false},
                 {0x01, 2, false}, {0x00, 8, false}, {0x05, 7, false}};
    // The accepted rows are version 1 with a low byte other than zero. The others are refused:
    // version 0, version 8 above the highest known, and versions 2 and 7 with a low byte that is
    // not zero.
    for (const Case &c : cases) {
        bytes[0] = char(c.low);
        bytes[1] = char(c.high);
        if (c.accepted) {
            EXPECT_NO_THROW(readFrom(bytes)) << int(c.high) << '/' << int(c.low);
        } else {
            ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
            CImageRecord read;
            // The first 15 characters are the file name and the opening bracket; what follows is
            // cut off, so the check does not depend on where in that file the failure is raised.
            EXPECT_EQ(BadSchemaPlace([&] { ReadImageRecord(ar, read, false); }).substr(0, 15), "imageslist.cpp(")
                << int(c.high) << '/' << int(c.low);
        }
    }
}

TEST(ImageRecord, BarInIdReadsAsSlash)
{
    CImageRecord image;
    // Two bars, to show that each of them is replaced and not just the first.
    image.id = "a|b|c";
    EXPECT_EQ(readFrom(written(image)).id, "a/b/c");
}

TEST(ImageRecord, ViewReadTwiceKeepsTheLastCrop)
{
    CImageRecord image;
    image.id = "1";
    image.viewCrops["VA"] = {0.25, 0, 1};
    image.viewCrops["VB"] = {0.5, 0, 1};
    QByteArray bytes = written(image);
    // The list cannot hold one view twice, so the second id is altered in the stored bytes. 02 is
    // its length; the new id is equally long, so everything after it stays in place.
    bytes.replace("\x02VB", "\x02VA");
    const CImageRecord read = readFrom(bytes);
    ASSERT_EQ(read.viewCrops.size(), 1u);
    // 0.5 is the crop that was stored for VB, so the later entry replaced the 0.25 read first.
    EXPECT_EQ(read.viewCrops.at("VA").x, 0.5);
}

TEST(ImageRecord, ShortRecordsThrowEndOfFile)
{
    CImageRecord image;
    image.id = "1";
    image.name = "n";
    image.flags = CImageRecord::FlagAdjustments;
    image.lut.WriteDword(DWORD(5));
    const QByteArray bytes = written(image);
    // The cuts fall in different places: 1 splits the schema word, and the last one takes a byte
    // from the sharpening length that closes the record. Each has to fail as an end of file and
    // not give a half-read record as if it were whole.
    for (int length : {1, 10, 40, 90, int(bytes.size()) - 1}) {
        QByteArray part = bytes.left(length);
        ArchiveMemory ar(part.data(), ULONG(part.size()));
        CImageRecord read;
        EXPECT_THROW(ReadImageRecord(ar, read, false), Archive::EndOfFile) << length;
    }
}

// Adjustment bytes stored empty read as an archive at its end, not as one never written, whether the
// record read into held bytes before or is made by the read.
TEST(ImageRecord, EmptyAdjustmentBytesReadAsAnEndedArchive)
{
    CImageRecord image;
    image.id = "1";
    image.flags = CImageRecord::FlagAdjustments;
    QByteArray bytes = written(image);
    CImageRecord held;
    // Old bytes in both archives, so that a reader which skips a stored length of zero would leave
    // them standing.
    held.lut.WriteDword(DWORD(7));
    held.sharpen.WriteDword(DWORD(7));
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    ReadImageRecord(ar, held, false);
    // Back to the start, so that the second reader gets the same bytes as the first.
    ar.Seek(0, STREAM_SEEK_SET);
    CImageRecord made = ReadImageRecord(ar, false);
    for (CImageRecord *read : {&held, &made}) {
        for (ArchiveMemory *stored : {&read->lut, &read->sharpen}) {
            EXPECT_EQ(stored->GetSize(), 0u);
            BYTE byte = 0;
            // Reading at the end answers a count of 0 and does not throw.
            EXPECT_EQ(stored->Read(&byte, 1), 0u);
        }
    }
}

// The adjustment bytes come whole from memory, a block at a time from a stream: either way the record
// holds exactly the bytes stored, and a stream that ends inside them fails.
TEST(ImageRecord, AdjustmentBytesReadAlikeFromMemoryAndStream)
{
    CImageRecord image;
    image.id = "1";
    image.flags = CImageRecord::FlagAdjustments;
    for (int i = 0; i < 9000; ++i) // more than one block of the stream read
        image.lut.WriteByte(BYTE(i * 7));
    image.sharpen.WriteDword(DWORD(0x01020304));
    const QByteArray bytes = written(image);

    const CImageRecord fromMemory = readFrom(bytes);
    expectSameRecord(fromMemory, image, false);
    // The archive is left at its start, so whoever decodes the table next can read from the first
    // byte without a seek. The stream case below has to leave it the same way.
    EXPECT_EQ(fromMemory.lut.GetPosition(), 0u);

    const ComPtr<TestStream> stream = MakeCom<TestStream>();
    stream->bytes = bytes;
    ArchiveStream whole(stream.get());
    CImageRecord fromStream;
    ReadImageRecord(whole, fromStream, false);
    expectSameRecord(fromStream, image, false);
    EXPECT_EQ(fromStream.lut.GetPosition(), 0u);

    // Cut from the end are the four sharpening bytes, their four-byte length and 100 bytes of the
    // table, so the stored length promises 9000 bytes and 8900 are there.
    stream->bytes = bytes.left(bytes.size() - 4 - 4 - 100); // ends inside the look-up table
    // The first read has moved the stream to its end; without this the failure would come at once
    // and not inside the table.
    stream->position = 0;
    ArchiveStream shortStream(stream.get());
    EXPECT_THROW(ReadImageRecord(shortStream, fromStream, false), Archive::EndOfFile);
}
