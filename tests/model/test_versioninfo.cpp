/*
 * Tests how a translation is chosen from a version table, how strings are looked up in the
 * program's version block and how a usage record is built from it. The block is state shared by
 * the whole program, so the test that needs other contents swaps its own in through a scoped
 * guard. Values that depend on the machine are compared with what Python reports for the same
 * process owner and host.
 */
#include "model/usagerecord.h"
#include "model/versioninfo.h"

#include "tests/foundation/python.h"

#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Table = std::vector<std::pair<WORD, WORD>>;

TEST(VersionInfo, ChoosesTheTranslationByLanguageCandidatesAndCodePage)
{
    // The cases follow the order of preference. The low ten bits of a language are its primary
    // language: 0x0807 has primary 0x07, so 0x0007 is tried as its neutral form and 0x0407 as its
    // default sublanguage. English comes after these, and the first entry of the table is the last
    // resort.
    const struct {
        const char *what;
        Table table;
        WORD language;
        std::pair<WORD, WORD> expected;
    } cases[] = {
        {"user's own language", {{0x0409, 1200}, {0x0407, 1252}}, 0x0407, {0x0407, 1252}},
        {"primary language, neutral", {{0x0007, 1200}}, 0x0807, {0x0007, 1200}},
        {"primary language, default sublanguage", {{0x0407, 1252}}, 0x0807, {0x0407, 1252}},
        {"English neutral before US English", {{0x0409, 1200}, {0x0009, 1200}}, 0x0413, {0x0009, 1200}},
        {"US English", {{0x040C, 1200}, {0x0409, 1200}}, 0x0413, {0x0409, 1200}},
        {"code page must be ANSI or Unicode", {{0x0409, 850}, {0x0409, 1252}}, 0x0409, {0x0409, 1252}},
        {"neutral entry takes the first language", {{0x0413, 850}, {0x0000, 1200}}, 0x0407, {0x0413, 1200}},
        {"no match: first language, code page 0", {{0x0411, 932}}, 0x0407, {0x0411, 0}},
        {"empty table", {}, 0x0409, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The ANSI code page is passed as 1252, so an entry is usable with 1252 or with 1200,
        // which is Unicode; 850 and 932 are passed over.
        EXPECT_EQ(CVersionInfo::ChooseTranslation(c.table, c.language, 1252), c.expected);
    }
}

// Replaces the program's version block while it lives.
class ScopedVersionBlock {
public:
    // Guards must end in the reverse order of their creation, since each restores the block it
    // found.
    explicit ScopedVersionBlock(const VersionBlock *block) : m_old(SetVersionBlock(block)) {}
    ~ScopedVersionBlock() { SetVersionBlock(m_old); }

private:
    const VersionBlock *m_old;
};

VersionBlock blockWith(DWORD flags, const CString &computer, const CString &user, const CString &date)
{
    VersionBlock block;
    block.fileFlags = flags;
    block.translations = {{0x0409, 1200}};
    // Filed under the same pair as the only translation, so the chosen translation has strings.
    block.strings[{0x0409, 1200}] = {
        {u"ProductVersion", u"4.0.0"}, {u"BuildComputer", computer}, {u"BuildUser", user}, {u"BuildDate", date}};
    return block;
}

TEST(UsageRecordBuild, BuildTextComesFromTheVersionBlock)
{
    // The flag decides the source: a private build joins computer, user and date with commas,
    // others use the product version. Empty values keep their separators, which leaves two commas.
    const VersionBlock privateBuild = blockWith(VersionBlock::kPrivateBuild, u"host", u"ann", u"2024-05-01");
    const VersionBlock privateEmpty = blockWith(VersionBlock::kPrivateBuild, u"", u"", u"");
    const VersionBlock release = blockWith(0, u"host", u"ann", u"2024-05-01");
    const struct {
        const char *what;
        const VersionBlock *block;
        const char16_t *expected;
    } cases[] = {
        {"private build", &privateBuild, u"host,ann,2024-05-01"},
        {"private build with empty values", &privateEmpty, u",,"},
        {"release", &release, u"4.0.0"},
        {"no version block keeps the old text", nullptr, u"old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVersionBlock scoped(c.block);
        CUsageRecord record;
        record.buildText = u"old";
        record.Build();
        EXPECT_EQ(record.buildText, CString(c.expected));
        EXPECT_FALSE(record.empty);
    }
}

TEST(UsageRecordBuild, KeepsTheWholeHostNameAndTheUser)
{
    CUsageRecord record;
    record.Build();
    // The effective user is asked for, not the login name from the environment.
    const QByteArray expected =
        RunPython("import os, pwd, socket\nprint(socket.gethostname())\nprint(pwd.getpwuid(os.geteuid()).pw_name)", {});
    const QList<QByteArray> lines = expected.trimmed().split('\n');
    // Stops the test before the lines are indexed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(record.computer.qstring(), QString::fromUtf8(lines[0]));
    EXPECT_EQ(record.user.qstring(), QString::fromUtf8(lines[1]));
    EXPECT_EQ(record.applicationTitle, CString(u"Tessalin"));
    EXPECT_GT(record.time, 40000.0); // a date after 2009
}

TEST(VersionInfo, OnlyTheRunningProgramHasABlock)
{
    CVersionInfo version;
    EXPECT_FALSE(version.Load(u"/bin/sh"));
    EXPECT_EQ(version.GetString(u"ProductName"), CString());
    // On Linux this link leads to the running program; it is resolved to the real path first.
    ASSERT_TRUE(version.Load(CString(QFileInfo("/proc/self/exe").canonicalFilePath())));
    EXPECT_EQ(version.GetString(u"ProductName"), CString(u"Tessalin"));
    EXPECT_EQ(version.GetString(u"ProductVersion"), CString(TESSALIN_PROJECT_VERSION)); // the CMake project's
    EXPECT_EQ(version.GetString(u"NoSuchName"), CString());
}

} // namespace
