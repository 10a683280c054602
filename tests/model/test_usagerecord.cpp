/*
 * Checks the stored bytes of a usage record twice, with a separate decoder in Python and with the
 * record's own reader, so that an error shared by writer and reader would still show. Both tests
 * start from one sample record, and the second alters or shortens its bytes to find what the
 * reader accepts.
 */
#include "model/usagerecord.h"

#include "tests/foundation/archivetesting.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

CUsageRecord sampleRecord()
{
    CUsageRecord record;
    record.applicationTitle = u"Tessalin";
    record.buildText = u"builder,ann,2024-05-01";
    record.reserved = 0x01020304;
    record.user = u"ann";
    record.computer = u"studio-workstation-with-a-long-host-name.example"; // longer than 15 characters
    record.time = 45413.5;
    // Sixteen different values, A0 to AF, so that a lost or swapped byte is noticed.
    for (int i = 0; i < 16; ++i)
        record.reservedBytes[size_t(i)] = BYTE(0xA0 + i);
    record.empty = false;
    return record;
}

TEST(UsageRecord, WrittenFormIsReadByThePythonDecoderAndReadsBackEqual)
{
    const CUsageRecord record = sampleRecord();
    ArchiveMemory ar(4000);
    record.Write(ar);

    // The kinds tell the decoder how to split the bytes and must follow the order in which the
    // record is written. Seven values come before the reserved bytes, which therefore start at
    // index 7.
    QStringList kinds = {"schema", "string", "string", "dword", "string", "string", "double"};
    for (int i = 0; i < 16; ++i)
        kinds << "byte";
    const QJsonArray values = DecodeWithPython(ar, kinds);
    ASSERT_EQ(values.size(), kinds.size());
    EXPECT_EQ(values[0].toInt(), 0x0100);
    EXPECT_EQ(values[1].toObject()["text"].toString(), "Tessalin");
    EXPECT_EQ(values[2].toObject()["text"].toString(), "builder,ann,2024-05-01");
    EXPECT_EQ(values[3].toInt(), 0x01020304);
    EXPECT_EQ(values[4].toObject()["text"].toString(), "ann");
    EXPECT_EQ(values[5].toObject()["text"].toString(), "studio-workstation-with-a-long-host-name.example");
    EXPECT_DOUBLE_EQ(values[6].toDouble(), 45413.5);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[7 + i].toInt(), 0xA0 + i) << i;

    // Writing left the position at the end.
    ar.Seek(0, STREAM_SEEK_SET);
    CUsageRecord read;
    EXPECT_TRUE(read.empty);
    read.Read(ar);
    EXPECT_EQ(read, record);
}

TEST(UsageRecord, ReadingChecksTheMajorVersionAndShortValues)
{
    ArchiveMemory ar(4000);
    sampleRecord().Write(ar);
    const QByteArray bytes(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));

    const auto readFrom = [](QByteArray data) {
        ArchiveMemory in(data.data(), ULONG(data.size()));
        CUsageRecord record;
        record.Read(in);
        return record;
    };
    // The version 0x0100 is stored low byte first, so byte 0 is the minor and byte 1 the major
    // number.
    QByteArray minor = bytes;
    minor[0] = char(0x07); // version 1.7 is still read
    EXPECT_EQ(readFrom(minor).computer, sampleRecord().computer);

    QByteArray major = bytes;
    major[1] = char(0x02);
    EXPECT_THROW(readFrom(major), Archive::BadSchema);

    // Cut inside the time: an end of file; cut inside the reserved bytes: read without complaint.
    const int timeEnd = bytes.size() - 16;
    // Five of the eight bytes of the time are left here; the next case keeps the whole time and
    // five of the sixteen reserved bytes.
    EXPECT_THROW(readFrom(bytes.left(timeEnd - 3)), Archive::EndOfFile);
    const CUsageRecord partial = readFrom(bytes.left(timeEnd + 5));
    EXPECT_EQ(partial.time, sampleRecord().time);
    EXPECT_FALSE(partial.empty);
}

} // namespace
