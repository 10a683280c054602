#include "model/objectid.h"
#include "tests/foundation/archivetesting.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

ArchiveMemory View(QByteArray &bytes) { return ArchiveMemory(bytes.data(), ULONG(bytes.size())); }

} // namespace

TEST(ObjectId, Equality)
{
    EXPECT_EQ(CObjectID(2, "12"), CObjectID(2, "12"));
    EXPECT_NE(CObjectID(2, "12"), CObjectID(4, "12"));
    EXPECT_NE(CObjectID(2, "a"), CObjectID(2, "A"));
    EXPECT_NE(CObjectID(2, "7"), CObjectID(2, "07"));
}

TEST(ObjectId, StoredForms)
{
    struct Case {
        CString id;
        const char *hex;
    } cases[] = {
        {"123", "00 01 03 31 32 33"},
        {"", "00 01 00"},
        {u"\u00E9", "00 01 FF FE FF 01 E9 00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Written([&](Archive &ar) { WriteId(ar, c.id); }), c.hex);
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar = View(bytes);
        CString id = "old";
        ReadId(ar, id);
        EXPECT_EQ(id, c.id);
    }

    // The low byte of a bare id's schema word is ignored; that of a full identifier is its type.
    QByteArray image = Bytes("06 01 03 31 32 33");
    ArchiveMemory bare = View(image);
    CString id;
    ReadId(bare, id);
    EXPECT_EQ(id, "123");
    ArchiveMemory full = View(image);
    CObjectID objectId;
    ReadObjectID(full, objectId);
    EXPECT_EQ(objectId, CObjectID(6, "123"));
}

TEST(ObjectId, BrokenForms)
{
    for (const char *hex : {"00 02 03 31 32 33", "01 00 00", "FF 02 00"}) {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory a = View(bytes);
        CString id = "kept";
        EXPECT_THROW(ReadId(a, id), Archive::BadSchema) << hex;
        EXPECT_EQ(id, "kept");
        ArchiveMemory b = View(bytes);
        CObjectID objectId(4, "kept");
        EXPECT_THROW(ReadObjectID(b, objectId), Archive::BadSchema) << hex;
        EXPECT_EQ(objectId, CObjectID(4, "kept"));
    }
    for (const char *hex : {"", "00", "04 01 05 31 32"}) {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory a = View(bytes);
        CObjectID objectId;
        EXPECT_THROW(ReadObjectID(a, objectId), Archive::EndOfFile) << hex;
    }
}

TEST(ObjectId, ReadByTheIndependentDecoder)
{
    ArchiveMemory ar(4000);
    WriteId(ar, "123");
    WriteId(ar, u"Gr\u00FC\u00DFe");
    ar.WriteSchema(0x0106);
    ar.WriteString("77");
    const QJsonArray decoded = DecodeWithPython(ar, {"id", "id", "objectid"});
    const QJsonObject objectId{{"type", 6}, {"id", "77"}};
    EXPECT_EQ(decoded, (QJsonArray{"123", QString::fromUtf16(u"Gr\u00FC\u00DFe"), objectId}));
}
