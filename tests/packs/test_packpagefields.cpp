// The page-independent parts of a pack page: its base identity fields against Python's hashlib over
// bytes built from the stored form, the digest's text against Python's uuid, and the corrections,
// code-and-name, "order(...)" and customer texts.
#include "packs/packpages/packpagefields.h"
#include "render/infosources/imageinfosource.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <tuple>
#include <vector>

namespace {

// Runs a script with "-c", so the arguments arrive as sys.argv[1] onwards, and returns its
// standard output without the closing newline that print adds. A script that raises before
// printing gives an empty string, which then fails the caller's comparison.
QString python(const char *script, const QStringList &arguments)
{
    QProcess process;
    process.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
    // False when the interpreter never started as well as after 30 seconds. This has to be an
    // EXPECT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(process.waitForFinished(30000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Goes to UTF-8 so that results compare with plain char literals and print readably in traces and
// failure messages.
std::string text(const CString &value)
{
    return value.qstring().toStdString();
}

TEST(PackPageFields, DigestTextReadsTheBytesAsAGuid)
{
    uint8_t ramp[16];
    for (int i = 0; i < 16; ++i)
        ramp[i] = uint8_t(i);
    // The first three groups (4, 2 and 2 bytes) are read as little-endian numbers, so 00 01 02 03
    // becomes 03020100, 04 05 becomes 0504 and 06 07 becomes 0706. The last eight bytes keep their
    // order.
    EXPECT_EQ(text(PageDigestText(ramp)), "03020100050407060809"
                                          "0A0B0C0D0E0F");

    // Bytes from 0x80 up catch sign extension, and small ones such as 0x0B and 0x00 catch a lost
    // leading zero: FF 10 A0 0B must read 0BA010FF, and 00 9D must read 9D00.
    const uint8_t mixed[16] = {0xFF, 0x10, 0xA0, 0x0B, 0xC3, 0x7E, 0x00, 0x9D, 1, 2, 3, 4, 0xEE, 0xDD, 0xCC, 0xBB};
    const QByteArray bytes(reinterpret_cast<const char *>(mixed), 16);
    EXPECT_EQ(PageDigestText(mixed).qstring(),
              python("import sys, uuid\nprint(uuid.UUID(bytes_le=bytes.fromhex(sys.argv[1])).hex.upper())",
                     {QString::fromLatin1(bytes.toHex())}));
}

TEST(PackPageFields, BaseFieldsDigestAsHashlibOverTheirBytes)
{
    // The second case feeds empty texts, each of which still adds its comma. The third has a
    // character outside the basic plane, which takes two UTF-16 units, and a plate with a comma of
    // its own, which is fed unescaped.
    const struct {
        CObjectID owner;
        const char16_t *layout;
        const char16_t *plate;
        int32_t variant;
    } cases[] = {
        {{4, u"F12"}, u"8x10 Pack", u"", 0},
        {{0, u""}, u"", u"", 2},
        {{7, u"Ch\u00e9 \U0001F600"}, u"Layout", u"Silver, frame", 1},
    };
    // The page's own prefix first, as each page feeds it, then the base fields.
    static const char *const script = R"(
import sys, struct, hashlib, uuid
typ, oid, layout, plate, variant = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
data = b'prefix' + struct.pack('<I', typ) + oid.encode('utf-16-le') + b','
data += layout.encode('utf-16-le') + b',' + plate.encode('utf-16-le') + b','
data += struct.pack('<i', variant) + b','
print(uuid.UUID(bytes_le=hashlib.md5(data).digest()).hex.upper())
)";
    for (const auto &c : cases) {
        SCOPED_TRACE(text(c.owner.id) + " " + text(c.layout));
        DigestFeed feed;
        // Six bytes, without the literal's terminating null, to match b'prefix' in the script.
        feed.Bytes("prefix", 6);
        FeedPackPageBase(feed, c.owner, c.layout, c.plate, c.variant);
        uint8_t digest[16];
        feed.DigestInto(digest);
        // The numbers travel as decimal text and are packed again by the script as four
        // little-endian bytes each. Each text is followed by a one-byte comma, although its
        // characters take two bytes or more.
        EXPECT_EQ(PageDigestText(digest).qstring(),
                  python(script, {QString::number(c.owner.type), c.owner.id.qstring(), CString(c.layout).qstring(),
                                  CString(c.plate).qstring(), QString::number(c.variant)}));
    }
}

TEST(PackPageFields, CorrectionsTextInTheOrderICRGBS)
{
    // The values are initialised in the order R, G, B, I, C, S, which is not the order of the
    // text: in {1, -2, 3, -4, 20, -20} the fourth value gives I-4 and the fifth C+20. Positive
    // values get a plus sign and zero gets none.
    const struct {
        ColourCorrection correction;
        const char *expected;
    } cases[] = {
        {{-3, 0, 0, 5, 0, 0}, "I+5/C0/R-3/G0/B0/S0"},
        {{}, "I0/C0/R0/G0/B0/S0"},
        {{1, -2, 3, -4, 20, -20}, "I-4/C+20/R+1/G-2/B+3/S-20"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(FormatCorrectionsText(c.correction)), c.expected);
}

TEST(PackPageFields, CutMarksMergedAndSortedKeepingTheLayoutsFlagsAndUnits)
{
    CCutMarks layout;
    layout.Horizontal = false;
    layout.Units = 4;
    // Neither list is sorted, and each has two marks at offset 5, so the merge must order equal
    // offsets by their flags.
    layout.Marks = {{5, false, false}, {1.5, true, false}, {5, true, true}};
    CCutMarks children;
    children.Horizontal = true;
    children.Units = 3;
    children.Marks = {{5, false, true}, {0.25, false, false}, {5, true, false}};
    const CCutMarks merged = MergeCutMarks(layout, children);
    EXPECT_FALSE(merged.Horizontal);
    EXPECT_EQ(merged.Units, 4);
    // Sorted by offset, then Hard, then PieceFlag, with false before true. The four marks at 5 all
    // differ in their flags, and all four stay.
    const std::vector<std::tuple<double, bool, bool>> expected = {
        {0.25, false, false}, {1.5, true, false}, {5, false, false},
        {5, false, true},     {5, true, false},   {5, true, true},
    };
    // Tuples bring ready-made equality and let gtest print the marks when the lists differ.
    std::vector<std::tuple<double, bool, bool>> marks;
    for (const CCutMark &mark : merged.Marks)
        marks.emplace_back(mark.Offset, mark.Hard, mark.PieceFlag);
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(MergeCutMarks(layout, CCutMarks()).Marks.size(), 3u);
}

TEST(PackPageFields, FilesBesideTheLayoutAreFoundInItsFolder)
{
    // Only a name that starts with a dot and a backslash is answered. The source's file name is
    // cut off after its last slash, the rest of the name is added and its backslashes become
    // slashes. An empty source has no folder to offer and is refused.
    const struct {
        const char16_t *source, *name;
        const char16_t *expected; // null: not answered
    } cases[] = {
        {u"/studio/layouts/8x10.tgt", u".\\logo.png", u"/studio/layouts/logo.png"},
        {u"/studio/layouts/8x10.tgt", u".\\art\\frames\\gold.png", u"/studio/layouts/art/frames/gold.png"},
        {u"/8x10.tgt", u".\\logo.png", u"/logo.png"},
        {u"", u".\\logo.png", nullptr},
        {u"/studio/layouts/8x10.tgt", u"./logo.png", nullptr},
        {u"/studio/layouts/8x10.tgt", u"logo.png", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(text(c.source) + " " + text(c.name));
        // Filled beforehand, so that the refused cases also prove that the output is left alone.
        CString path = u"untouched";
        EXPECT_EQ(FileBesideLayout(c.source, c.name, path), c.expected != nullptr);
        EXPECT_EQ(path, CString(c.expected ? c.expected : u"untouched"));
    }
}

TEST(PackPageFields, CodeAndNameText)
{
    // The brackets belong to the code and vanish with it, and the space appears only when both
    // parts are there.
    const struct {
        const char16_t *code, *name;
        const char *expected;
    } cases[] = {
        {u"P1", u"Portrait pack", "[P1] Portrait pack"},
        {u"", u"Portrait pack", "Portrait pack"},
        {u"P1", u"", "[P1]"},
        {u"", u"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(CodeAndNameText(c.code, c.name)), c.expected);
}

TEST(PackPageFields, OrderSetFieldNames)
{
    // The word and its bracket must match exactly, in lower case and without a space. The name
    // ends at the first closing bracket, so "order(a)b)" gives "a", and without a closing bracket
    // there is no answer.
    const struct {
        const char16_t *field;
        bool answers;
        const char *setName;
    } cases[] = {
        {u"order(Spring)", true, "Spring"}, {u"order()", true, ""},        {u"order(a)b)", true, "a"},
        {u"ORDER(Spring)", false, ""},      {u"Order(Spring)", false, ""}, {u"order(Spring", false, ""},
        {u"order (Spring)", false, ""},     {u"order-thisset", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(text(c.field));
        // "order()" answers with an empty name, so only the returned bool tells it from a refusal,
        // which leaves this empty as well.
        CString setName;
        EXPECT_EQ(OrderSetFieldName(c.field, setName), c.answers);
        EXPECT_EQ(text(setName), c.setName);
    }
}

TEST(PackPageFields, CustomerFieldsByName)
{
    CCustomer customer;
    customer.CustomerKey = u"C-7";
    customer.Firstname = u"Ada";
    customer.Lastname = u"Byron";
    customer.Username = u"ada";
    // The stored line feed comes back as a carriage return in the "address" case below.
    customer.Address = u"1 Main St\nFlat 2";
    customer.City = u"Leeds";
    customer.State = u"WY";
    customer.Postal = u"LS1";
    customer.Country = u"England";
    customer.CountryCode = u"GB";
    customer.Email = u"ada@example.com";
    customer.Phone = u"0113";
    // Filled in, so that the null expected for "password" shows a refusal and not merely an empty
    // field.
    customer.Password = u"secret";
    // Names match in any mix of capitals, and some fields have several: postal, postcode and
    // zipcode all read Postal, while phone, mobile and cell all read Phone.
    const struct {
        const char16_t *name;
        const char16_t *expected; // null: not answered
    } cases[] = {
        {u"key", u"C-7"},
        {u"FirstName", u"Ada"},
        {u"lastname", u"Byron"},
        {u"USERNAME", u"ada"},
        {u"address", u"1 Main St\rFlat 2"},
        {u"city", u"Leeds"},
        {u"state", u"WY"},
        {u"postal", u"LS1"},
        {u"postcode", u"LS1"},
        {u"ZipCode", u"LS1"},
        {u"country", u"England"},
        {u"countrycode", u"GB"},
        {u"email", u"ada@example.com"},
        {u"phone", u"0113"},
        {u"mobile", u"0113"},
        {u"cell", u"0113"},
        {u"password", nullptr},
        {u"notes", nullptr},
        {u"id", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(text(c.name));
        CString value = u"untouched";
        EXPECT_EQ(CustomerFieldValue(customer, c.name, value), c.expected != nullptr);
        EXPECT_EQ(value, CString(c.expected ? c.expected : u"untouched"));
    }
}

} // namespace
