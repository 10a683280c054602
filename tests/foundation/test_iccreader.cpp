/*
 * Walks ICC profiles from memory and from disk, and parses their text tags. The walk asks a reader
 * for bytes and offers each tag to a receiver, which takes it, skips it or ends the walk; taken
 * tags go through the text parser. Texts from installed profiles are compared with Little CMS.
 * Damaged copies of a small real profile check the result codes and how far the walk got, and
 * hand-built tags check the parser and the byte order of its Unicode texts.
 */
#include "foundation/files/iccreader.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

using namespace hvz;

namespace {

const char kProfileFolder[] = "/usr/share/color/icc";

// Serves a profile from memory, handing out pointers into it; counts the bytes asked for.
class MemoryReader : public iccReader {
public:
    explicit MemoryReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    int Read(uint32_t offset, uint8_t **data, uint32_t size) override
    {
        // Counted before the range check, so refused requests add to the total as well.
        bytesAsked += size;
        // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFFF0 with size 0x20 would wrap to
        // 0x10 and pass.
        if (uint64_t(offset) + size > uint64_t(m_bytes.size()))
            return -2;
        // A caller's buffer is filled; a null one is pointed into this reader's bytes instead, and
        // that pointer is good only while the reader lives. The non-const data() first detaches
        // from an array shared with the caller, so the pointer never reaches the caller's copy.
        if (*data)
            std::memcpy(*data, m_bytes.constData() + offset, size);
        else
            *data = reinterpret_cast<uint8_t *>(m_bytes.data()) + offset;
        return 0;
    }
    uint64_t bytesAsked = 0;

private:
    QByteArray m_bytes;
};

// Reads a profile file the way the colour-management code does: a buffer is always asked for.
class FileReader : public iccReader {
public:
    explicit FileReader(const QString &path) : m_file(path) { m_file.open(QIODevice::ReadOnly); }
    int Read(uint32_t offset, uint8_t **data, uint32_t size) override
    {
        // Answers 3 to say that it can't lend a pointer; the walk then has to come back with a
        // buffer. Together with MemoryReader this covers both ways of delivering data.
        if (!*data)
            return 3;
        if (!m_file.seek(offset))
            return -1;
        const qint64 got = m_file.read(reinterpret_cast<char *>(*data), size);
        if (got < 0)
            return -1;
        // A short read gives -2, the same code MemoryReader uses for a range past the end, so both
        // readers report a truncated profile alike.
        return got < qint64(size) ? -2 : 0;
    }

private:
    QFile m_file;
};

// Collects the texts of the tags it wants; skips the others.
class TextCollector : public iccReadFn {
public:
    int OnHeader(const uint8_t *) override
    {
        ++headers;
        return 0;
    }
    // Runs up to twice for a tag: first as an offer with null data, then with the bytes if the
    // offer was answered with 0. An answer of 2 skips the tag, and the 1 used in
    // ReceiverEndsTheWalk ends the walk.
    int OnTag(const char *signature, const uint8_t *data, uint32_t size) override
    {
        const std::string sig(signature, 4);
        if (!data) {
            ++offered;
            // Used once and then cleared, so later offers get the normal answer.
            if (answerFirst) {
                const int answer = answerFirst;
                answerFirst = 0;
                return answer;
            }
            return wanted(sig) ? 0 : 2;
        }
        iccText text;
        // A tag that fails to parse is left out of the map, and the walk goes on.
        const int result = iccParseText(data, size, text);
        // As shown: up to the first NUL ("text" tags may be padded with more than one).
        if (result == 0)
            texts[sig] = std::string(text.ascii ? text.ascii : "", text.asciiLength).c_str();
        return 0;
    }
    static bool wanted(const std::string &sig)
    {
        return sig == "desc" || sig == "cprt" || sig == "dmnd" || sig == "dmdd";
    }
    int headers = 0;
    int offered = 0;
    int answerFirst = 0; // a value to answer the first offer with
    std::map<std::string, std::string> texts;
};

// The buffer starts zeroed, so a text that Little CMS can't supply comes back as an empty string.
// Longer texts are limited by the 1024 bytes.
std::string lcmsInfo(cmsHPROFILE profile, cmsInfoType info)
{
    char buffer[1024] = {};
    cmsGetProfileInfoASCII(profile, info, "en", "US", buffer, sizeof buffer);
    return buffer;
}

QStringList realProfiles()
{
    return QDir(kProfileFolder).entryList({"*.icc", "*.icm", "*.ICM"}, QDir::Files, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    // EXPECT and not ASSERT, because a fatal check can't be used in a function that returns a
    // value. If the open fails, the failure is recorded and the caller goes on with what readAll
    // gives.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(IccReader, DescriptionsOfRealProfilesMatchLittleCms)
{
    // Two profiles of the package place tags at offsets that are not multiples of 4 (cprt, wtpt, after
    // desc): the walk rejects them there, and the texts offered before agree with Little CMS.
    const QStringList misaligned{"LCMSLABI.ICM", "LCMSXYZI.ICM"};
    const QStringList names = realProfiles();
    // Without this a missing package would leave the loop empty and the test would pass having
    // checked nothing.
    ASSERT_GE(names.size(), 10) << "icc-profiles-free is not installed";
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(kProfileFolder).filePath(name);
        const int expected = misaligned.contains(name) ? iccDamaged : 0;
        FileReader fileReader(path);
        TextCollector fromFile;
        ASSERT_EQ(iccReadProfile(fileReader, fromFile), expected);
        MemoryReader memoryReader(readFile(path));
        TextCollector fromMemory;
        ASSERT_EQ(iccReadProfile(memoryReader, fromMemory), expected);
        // Lent pointers and filled buffers must lead to the same texts.
        EXPECT_EQ(fromFile.texts, fromMemory.texts);
        ASSERT_TRUE(fromFile.texts.count("desc"));

        // Closes the Little CMS handle at the end of each round, also when a fatal check leaves
        // the test early.
        std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
            cmsOpenProfileFromFile(path.toLocal8Bit().constData(), "r"), &cmsCloseProfile);
        ASSERT_TRUE(profile);
        const std::pair<const char *, cmsInfoType> infos[] = {{"desc", cmsInfoDescription},
                                                              {"cprt", cmsInfoCopyright},
                                                              {"dmnd", cmsInfoManufacturer},
                                                              {"dmdd", cmsInfoModel}};
        for (const auto &[tag, info] : infos) {
            if (fromFile.texts.count(tag)) {
                EXPECT_EQ(fromFile.texts[tag], lcmsInfo(profile.get(), info)) << tag;
            } else if (expected == 0) {
                EXPECT_EQ(lcmsInfo(profile.get(), info), "") << tag;
            }
        }
    }
}

TEST(IccReader, ReadsOnlyWhatTheReceiverWants)
{
    // A 430 KB profile whose colour tables are never asked for.
    MemoryReader reader(readFile(QDir(kProfileFolder).filePath("ITULab.icc")));
    TextCollector receiver;
    ASSERT_EQ(iccReadProfile(reader, receiver), 0);
    EXPECT_EQ(receiver.offered, 5);
    // Header, count and a table of five entries take 128 + 4 + 5 * 12 = 192 bytes, which leaves
    // about 300 for the wanted texts.
    EXPECT_LT(reader.bytesAsked, 500u);
}

// A small, valid profile: header, a tag table, tags "desc" then "cprt".
class DamagedProfiles : public ::testing::Test {
public:
    void SetUp() override { profile = readFile(QDir(kProfileFolder).filePath("Gray.icc")); }
    void setTagCount(uint32_t count) { put32(128, count); }
    // Entries are 12 bytes from offset 132 on: signature, offset, size. For entry 1 the offset
    // field is at 132 + 12 + 4 = 148 and the size field at 152. The signature is left as it was.
    void setEntry(int index, uint32_t offset, uint32_t size)
    {
        put32(132 + 12 * index + 4, offset);
        put32(132 + 12 * index + 8, size);
    }
    uint32_t entryOffset(int index) const
    {
        return qFromBigEndian<quint32>(profile.constData() + 132 + 12 * index + 4);
    }
    void put32(int at, uint32_t value) { qToBigEndian<quint32>(value, profile.data() + at); }
    // Builds a new reader from the present bytes, so damage has to be done before the call.
    int walk(TextCollector &receiver)
    {
        MemoryReader reader(profile);
        return iccReadProfile(reader, receiver);
    }
    QByteArray profile;
};

// The offered count shows that entries are checked one by one: with a bad second entry, the first
// has already been offered. The count 5000 is within the limit, but its table needs 60000 bytes
// and the read fails with -2, while 5001 is refused with -4 before any table is read. In the
// overflow case 0x80 + 0xFFFFFF90 would wrap to 0x10.
TEST_F(DamagedProfiles, WalkResults)
{
    struct Case {
        const char *what;
        std::function<void(DamagedProfiles &)> damage;
        int result;
        int offered; // tags offered to the receiver before the walk ended
    } cases[] = {
        {"intact", [](DamagedProfiles &) {}, 0, 5},
        {"100 bytes", [](DamagedProfiles &t) { t.profile.truncate(100); }, -3, 0},
        {"no acsp", [](DamagedProfiles &t) { t.profile[36] = 'x'; }, -3, 0},
        {"no tag count", [](DamagedProfiles &t) { t.profile.truncate(130); }, -2, 0},
        {"5001 tags", [](DamagedProfiles &t) { t.setTagCount(5001); }, -4, 0},
        {"5000 tags past the end", [](DamagedProfiles &t) { t.setTagCount(5000); }, -2, 0},
        {"no tags", [](DamagedProfiles &t) { t.setTagCount(0); }, 0, 0},
        {"offset 2 mod 4", [](DamagedProfiles &t) { t.setEntry(0, t.entryOffset(0) + 2, 8); }, -4, 0},
        {"size 7", [](DamagedProfiles &t) { t.setEntry(1, t.entryOffset(1), 7); }, -4, 1},
        {"offset at the profile size", [](DamagedProfiles &t) { t.setEntry(0, uint32_t(t.profile.size()), 8); }, -4, 0},
        {"tag past the profile size", [](DamagedProfiles &t) { t.setEntry(0, t.entryOffset(0), 0x1000); }, -4, 0},
        // offset + size wraps round to a small number in 32 bits.
        {"offset + size overflows", [](DamagedProfiles &t) { t.setEntry(0, 0x80, 0xFFFFFF90u); }, -4, 0},
        {"header claims more than there is",
         [](DamagedProfiles &t) {
             // The header's size field now claims 16 MiB, so the entry at 0x00F00000 passes the
             // check against it. The tag is offered, and only fetching its bytes fails, with -2.
             t.put32(0, 0x01000000);
             t.setEntry(0, 0x00F00000, 0x100);
         },
         -2, 1},
        {"tag above the size limit",
         [](DamagedProfiles &t) {
             // The larger claimed size lets a 512 KiB tag pass the range check, so that the
             // separate size limit is what refuses it. That happens after the offer, hence one tag
             // offered with -4.
             t.put32(0, 0x01000000);
             t.setEntry(0, t.entryOffset(0), 0x80000);
         },
         -4, 1},
    };
    for (const Case &c : cases) {
        // Reloads the intact profile by hand, as the damage of the previous case would otherwise
        // stay in place.
        SetUp();
        c.damage(*this);
        TextCollector receiver;
        EXPECT_EQ(walk(receiver), c.result) << c.what;
        EXPECT_EQ(receiver.offered, c.offered) << c.what;
    }
}

TEST_F(DamagedProfiles, ReceiverEndsTheWalk)
{
    TextCollector receiver;
    receiver.answerFirst = 1;
    EXPECT_EQ(walk(receiver), 1);
    EXPECT_EQ(receiver.offered, 1);

    // A non-zero answer to the header must come back unchanged as the result of the walk, before
    // any tag is offered.
    struct RefuseHeader : TextCollector {
        int OnHeader(const uint8_t *) override { return 7; }
    } refuser;
    EXPECT_EQ(walk(refuser), 7);
    EXPECT_EQ(refuser.offered, 0);
}

// Numbers in a profile are stored with the highest byte first, whatever the byte order of the
// machine.
QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

QByteArray be16(uint16_t v)
{
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(v, b.data());
    return b;
}

// A "desc" tag: ASCII count and bytes, Unicode language, count and units, ScriptCode code, count, bytes.
QByteArray desc(uint32_t asciiCount, const QByteArray &ascii, uint32_t unicodeCount, const QByteArray &units,
                uint8_t scriptCount, const QByteArray &script)
{
    // Counts are passed apart from the bytes, so a case can make them disagree. With nothing in it
    // the tag has 4 + 4 + 4 + 4 + 4 + 2 + 1 = 23 bytes, which is why the case cut to 22 must fail.
    return QByteArray("desc") + QByteArray(4, '\0') + be32(asciiCount) + ascii + be32(0x656E) + be32(unicodeCount) +
           units + be16(0x1234) + QByteArray(1, char(scriptCount)) + script;
}

QByteArray textTag(const QByteArray &text)
{
    return QByteArray("text") + QByteArray(4, '\0') + text;
}

// An "mluc" tag of (language, country, big-endian UTF-16 text) records.
QByteArray mluc(const std::vector<std::tuple<const char *, const char *, QByteArray>> &records)
{
    QByteArray head = QByteArray("mluc") + QByteArray(4, '\0') + be32(uint32_t(records.size())) + be32(12);
    QByteArray texts;
    // Texts follow the 16-byte head and the records, and their offsets count from the start of the
    // tag. With two records they start at 16 + 24 = 40, and the second text lies behind the first
    // one's bytes.
    const uint32_t textsAt = uint32_t(16 + 12 * records.size());
    for (const auto &[language, country, text] : records) {
        head += QByteArray(language, 2) + QByteArray(country, 2) + be32(uint32_t(text.size())) +
                be32(textsAt + uint32_t(texts.size()));
        texts += text;
    }
    return head + texts;
}

// Two of the refusals hinge on 32-bit arithmetic. The ASCII bytes start at 12, and 12 + 0xFFFFFFF8
// wraps to 4; a Unicode count of 2^31 units doubled to bytes wraps to 0. Either would look like a
// small size if the parser added or multiplied in 32 bits.
TEST(IccParseText, Table)
{
    // Three units, "Hi" and a zero; the parsed length leaves the zero out and is 2.
    const QByteArray utf16be("\0H\0i\0\0", 6);
    // 67 bytes, of which the last is NUL, so the expected script length is 66. A script text
    // without a NUL is accepted whole, unlike an ASCII or Unicode one in a "desc" tag.
    const QByteArray script67 = QByteArray("sc\0", 3) + QByteArray(64, '\0');
    struct Case {
        const char *what;
        QByteArray tag;
        int result;
        std::string ascii;
        uint32_t unicodeLength; // 0: no Unicode entry
        uint32_t scriptLength;
    } cases[] = {
        {"text with NUL", textTag(QByteArray("abc", 4)), 0, "abc", 0, 0},
        {"text without NUL", textTag("abc"), 0, "abc", 0, 0},
        {"empty text", textTag(""), 0, "", 0, 0},
        {"too short", QByteArray("text\0\0\0", 7), -4, "", 0, 0},
        {"mluc, en-US among others", mluc({{"de", "DE", QByteArray("\0X", 2)}, {"en", "US", QByteArray("\0H\0i", 4)}}),
         0, "", 2, 0},
        {"mluc, first without en-US",
         mluc({{"en", "GB", QByteArray("\0H\0i\0\0", 6)}, {"fr", "FR", QByteArray("\0X", 2)}}), 0, "", 2, 0},
        {"mluc, no records", mluc({}), 0, "", 0, 0},
        {"mluc, shorter than its head", mluc({}).left(12), -4, "", 0, 0},
        {"mluc, records past the end", mluc({{"en", "US", QByteArray("\0H\0i", 4)}}).left(20), -4, "", 0, 0},
        {"mluc, text past the end", mluc({{"en", "US", QByteArray("\0H\0i", 4)}}).left(30), -4, "", 0, 0},
        {"other type", QByteArray("XYZ ") + QByteArray(20, '\0'), -5, "", 0, 0},
        {"desc, all parts", desc(4, QByteArray("abc", 4), 3, utf16be, 67, script67), 0, "abc", 2, 66},
        {"desc, nothing", desc(0, "", 0, "", 0, ""), 0, "", 0, 0},
        {"desc, script without NUL", desc(0, "", 0, "", 2, "sc"), 0, "", 0, 2},
        {"desc, 22 bytes", desc(0, "", 0, "", 0, "").left(22), -4, "", 0, 0},
        {"desc, ASCII without NUL", desc(3, "abc", 0, "", 0, ""), -4, "", 0, 0},
        {"desc, ASCII past the end", desc(40, QByteArray("abc", 4), 0, "", 0, ""), -4, "", 0, 0},
        {"desc, ASCII count wraps", desc(0xFFFFFFF8u, QByteArray("abc", 4), 0, "", 0, ""), -4, "", 0, 0},
        {"desc, Unicode without 0", desc(0, "", 2, QByteArray("\0H\0i", 4), 0, ""), -4, "", 0, 0},
        {"desc, Unicode count 2^31", desc(0, "", 0x80000000u, utf16be, 0, ""), -4, "", 0, 0},
        {"desc, Unicode past the end", desc(0, "", 9, utf16be, 0, ""), -4, "", 0, 0},
        {"desc, Unicode leaves no ScriptCode", desc(0, "", 3, utf16be, 0, "").left(27), -4, "", 0, 0},
        {"desc, script past the end", desc(0, "", 0, "", 67, "sc"), -4, "", 0, 0},
    };
    for (const Case &c : cases) {
        iccText text;
        // A leftover value the parser must overwrite, also when it refuses the tag; otherwise the
        // string built below would take 99 characters.
        text.asciiLength = 99;
        ASSERT_EQ(iccParseText(reinterpret_cast<const uint8_t *>(c.tag.constData()), uint32_t(c.tag.size()), text),
                  c.result)
            << c.what;
        EXPECT_EQ(std::string(text.ascii ? text.ascii : "", text.asciiLength), c.ascii) << c.what;
        EXPECT_EQ(text.unicode.empty() ? 0 : text.unicode[0].length, c.unicodeLength) << c.what;
        EXPECT_EQ(text.scriptLength, c.scriptLength) << c.what;
        if (c.unicodeLength) {
            // 0x656E is "en" in ASCII: a "desc" tag carries it as a number, an "mluc" record as
            // two letters, and both must give the same value.
            EXPECT_EQ(text.unicode[0].language, 0x656E) << c.what;
            EXPECT_EQ(iccUnicodeToWide(text.unicode[0].units, text.unicode[0].length), CString("Hi")) << c.what;
        }
        if (c.scriptLength) {
            EXPECT_EQ(text.scriptCode, 0x1234) << c.what;
        }
    }
}

// Without a mark the units are read as big-endian; FE FF confirms that and FF FE switches to
// little-endian. The mark itself must not appear in the result.
TEST(IccUnicodeToWide, ByteOrders)
{
    struct Case {
        QByteArray units;
        CString expected;
    } cases[] = {
        {QByteArray(), CString()},
        {QByteArray("\0H\0i", 4), CString("Hi")},
        {QByteArray("\xFE\xFF\0H\0i", 6), CString("Hi")},
        {QByteArray("\xFF\xFEH\0i\0", 6), CString("Hi")},
        {QByteArray("\x00\xE9\x20\xAC", 4), CString(u"\u00E9\u20AC")},
    };
    for (const Case &c : cases) {
        const auto *units = reinterpret_cast<const uint8_t *>(c.units.constData());
        // The length is in 16-bit units, not bytes, and includes the mark: the six bytes of a
        // marked "Hi" are three units.
        EXPECT_EQ(iccUnicodeToWide(units, uint32_t(c.units.size() / 2)), c.expected) << c.units.toHex().constData();
    }
}

} // namespace
