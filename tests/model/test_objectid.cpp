/*
 * Pins down how object ids are stored, read back and ordered. Stored forms are checked both ways:
 * hex text becomes bytes for the readers, and what the writers produce is compared as hex or
 * handed to a separate decoder. The ordering tests hold IdLess, IdKey, IdEqual and IdHash to one
 * notion of equal ids, so that maps and hashed indexes agree on it. Pose keys follow rules of
 * their own for numbers and case and are checked apart.
 */
#include "model/objectid.h"
#include "tests/foundation/archivetesting.h"

#include <QJsonObject>
#include <iterator>
#include <map>
#include <set>
#include <gtest/gtest.h>

namespace {

// Takes the array by non-const reference, so a temporary does not bind: the archive is built on
// the array's own pointer, and the caller keeps the named array alive beside it.
ArchiveMemory View(QByteArray &bytes)
{
    return ArchiveMemory(bytes.data(), ULONG(bytes.size()));
}

} // namespace

// Type and text both count, and the text is compared exactly: "7" and "07" are unequal here
// although IdLess takes them as one id.
TEST(ObjectId, Equality)
{
    EXPECT_EQ(CObjectID(2, "12"), CObjectID(2, "12"));
    EXPECT_NE(CObjectID(2, "12"), CObjectID(4, "12"));
    EXPECT_NE(CObjectID(2, "a"), CObjectID(2, "A"));
    EXPECT_NE(CObjectID(2, "7"), CObjectID(2, "07"));
}

TEST(ObjectId, StoredForms)
{
    // The bytes are a schema word, low byte first (00 01 is 0x0100), then a counted string. "123"
    // has the count 03 and one byte a character; the accented letter takes the mark FF FE FF, the
    // count 01 and one 16-bit unit, E9 00.
    struct Case {
        CString id;
        const char *hex;
    } cases[] = {
        {"123", "00 01 03 31 32 33"},
        {"", "00 01 00"},
        {u"\u00E9", "00 01 FF FE FF 01 E9 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toUtf8());
        EXPECT_EQ(Written([&](Archive &ar) { WriteId(ar, c.id); }), c.hex);
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar = View(bytes);
        // Starts with other text, so that the case of the empty id shows that reading overwrites
        // the target.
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
    // In each image the high byte of the schema word is not 1: the words are 0x0200, 0x0001 and
    // 0x02FF. A refused read must leave its target as it was.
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
    // These end too early: no schema word, half of one, and a string that announces 5 characters
    // but holds 2.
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
    // A full identifier composed by hand: 0x0106 has 1 in the high byte and the type 6 in the low
    // one. The kinds passed to the decoder must follow the order of these writes.
    ar.WriteSchema(0x0106);
    ar.WriteString("77");
    const QJsonArray decoded = DecodeWithPython(ar, {"id", "id", "objectid"});
    const QJsonObject objectId{{"type", 6}, {"id", "77"}};
    EXPECT_EQ(decoded, (QJsonArray{"123", QString::fromUtf16(u"Gr\u00FC\u00DFe"), objectId}));
}

namespace {

// Equal under the order: neither sorts before the other.
bool Same(const CString &a, const CString &b)
{
    return !IdLess()(a, b) && !IdLess()(b, a);
}

} // namespace

// Ids that read as unsigned 32-bit numbers come first, by value; "-1" wraps to 4294967295 and so
// follows 4000000000. The rest sort as texts by code unit: a lone sign, a trailing blank, more
// than ten characters or a value above 4294967295 makes an id a text.
TEST(IdLess, Order)
{
    // Each id sorts before the next.
    const CString ascending[] = {
        "0",           "2",           "10", "4000000000", "-1", "",  "+", "-", "007 ", "1 ",
        "10000000000", "12345678901", "1a", "4294967296", "7 ", "A", "B", "a", "b",    u"\u00E9",
    };
    const int n = int(std::size(ascending));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(IdLess()(ascending[i], ascending[j]), i < j)
                << ascending[i].toUtf8() << " / " << ascending[j].toUtf8();
}

TEST(IdLess, NumericForms)
{
    // "-1" and "-2" count down from 2^32, giving 4294967295 and 4294967294. "0000000007" has
    // exactly ten characters, the longest form still read as a number.
    struct Case {
        CString a, b;
    } same[] = {
        {"7", "07"}, {"7", "+7"},          {"7", " 7"},         {"7", "\t7"},
        {"0", "-0"}, {"4294967295", "-1"}, {"7", "0000000007"}, {"4294967294", "-2"},
    };
    for (const Case &c : same)
        EXPECT_TRUE(Same(c.a, c.b)) << c.a.toUtf8() << " / " << c.b.toUtf8();
    // Numbers of more than 10 characters sort as text, even when their value is small.
    EXPECT_TRUE(IdLess()("4294967295", "00000000007"));
    EXPECT_FALSE(Same("7", "00000000007"));
}

TEST(IdLess, OneKeyInAMap)
{
    std::map<CString, int, IdLess> ids;
    // A map keeps the key of the first insertion, so the entry stays spelled "7" while "07", "+7"
    // and " 7" raise its count to 4.
    for (const char *id : {"7", "07", "+7", " 7", "7 ", "10", "2"})
        ++ids[id];
    ASSERT_EQ(ids.size(), 4u);
    auto it = ids.begin();
    EXPECT_EQ(it->first, "2");
    EXPECT_EQ((++it)->first, "7");
    EXPECT_EQ(it->second, 4);
    EXPECT_EQ((++it)->first, "10");
    EXPECT_EQ((++it)->first, "7 ");
}

// The keys that id-keyed maps hold order exactly as their ids do.
TEST(IdLess, KeysOrderAsTheirIds)
{
    struct Case {
        const char *what;
        CString a, b;
        int order; // -1: a first, 0: equal, 1: b first
    } cases[] = {
        {"numbers by value", "2", "10", -1},
        {"largest 32-bit value", "4294967295", "4294967294", 1},
        {"padded with zeros", "07", "7", 0},
        {"padded to ten digits", "0000000007", "8", -1},
        {"leading blank and sign", " 7", "+7", 0},
        {"negative wraps round", "-1", "4000000000", 1},
        {"equal numbers, different text, in a map stay one key", "007", "+7", 0},
        {"mixed digits and letters sort as text", "1a", "A", -1},
        {"trailing blank is text", "7 ", "8", 1},
        {"eleven digits are text", "00000000007", "4294967295", 1},
        {"out of range is text", "4294967296", "1a", 1},
        {"number before text", "99", "", -1},
        {"empty text first among texts", "", "+", -1},
        {"code-unit order of texts", "B", "a", -1},
        {"non-ASCII text", u"\u00E9", "z", 1},
        {"equal texts", "Smith", "Smith", 0},
        {"texts told apart by their first units", "abcz", "abd", -1},
        {"texts told apart past their first units", "abcdY", "abcdX", 1},
        {"a text before its longer form", "abc", "abcd", -1},
        {"a four-unit text before its longer form", "abcd", "abcda", -1},
        {"a high unit among the first units", u"abc\uFFFF", "abd", -1},
        {"a high first unit", u"\uE000", "z", 1},
        {"the empty text before a NUL unit", "", CString(QString(QChar(0))), -1},
        {"a short text before itself with a NUL unit", "ab", CString(QString("ab") + QChar(0)), -1},
        {"equal base-64 keys", "Qm9vay1rZXktb25lLXR3", "Qm9vay1rZXktb25lLXR3", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const IdKey a(c.a), b(c.b);
        EXPECT_EQ(IdLess()(c.a, c.b), c.order < 0);
        EXPECT_EQ(IdLess()(c.b, c.a), c.order > 0);
        EXPECT_EQ(IdLess()(a, b), c.order < 0);
        EXPECT_EQ(IdLess()(b, a), c.order > 0);
        const auto sign = [](int n) { return (n > 0) - (n < 0); };
        EXPECT_EQ(sign(IdLess::Compare(a.rank(), c.a, b.rank(), c.b)), c.order);
        EXPECT_EQ(sign(IdLess::Compare(b.rank(), c.b, a.rank(), c.a)), -c.order);
        EXPECT_EQ(a.id(), c.a);
        // The hashed indexes find an id under every spelling the order takes as equal.
        EXPECT_EQ(IdEqual()(a, b), c.order == 0);
        // Unequal ids may share a hash, so hashes are compared for equal ids only. If equal ids
        // hashed apart, a look-up for "07" could miss an entry kept under "7".
        if (c.order == 0)
            EXPECT_EQ(IdHash()(a), IdHash()(b));
    }
}

TEST(IsKeyBefore, PoseOrder)
{
    // Numbered codes first by their signed leading number, then the rest by text without case.
    const std::vector<CString> ascending = {u"-3", u"2", u"10x", u" 11", u"0", u"a", u"B", u"c1"};
    for (size_t i = 0; i < ascending.size(); ++i)
        for (size_t j = 0; j < ascending.size(); ++j)
            EXPECT_EQ(IsKeyBefore(ascending[i], ascending[j]), i < j)
                << ascending[i].toUtf8() << " " << ascending[j].toUtf8();
    // Codes of one leading number, or differing in case only, are one key.
    const auto same = [](const CString &a, const CString &b) { return !IsKeyBefore(a, b) && !IsKeyBefore(b, a); };
    EXPECT_TRUE(same(u"5", u"05"));
    EXPECT_TRUE(same(u"5", u"5B"));
    EXPECT_TRUE(same(u"Front", u"FRONT"));
    // A leading number of 0 counts as none, so "0" and "00" are compared as texts and differ,
    // while "5" and "05" tie on their number.
    EXPECT_FALSE(same(u"0", u"00"));
    std::set<CString, PoseKeyLess> poses{u"b", u"B", u"*", u"2"};
    EXPECT_EQ(poses.size(), 3u);
    EXPECT_EQ(*poses.begin(), CString(u"2"));
}
