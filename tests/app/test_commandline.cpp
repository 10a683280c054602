/*
 * Checks how ParseCommandLine() sorts arguments into one file name, a list of switches and the
 * splash flag. A table covers the fixed rules, and a second test takes a real entry of the root
 * folder to tell a path with one slash from a slash switch. The argument lists hold no program
 * name.
 */
#include "app/commandline.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *what;
    QStringList args;
    QString file;
    QStringList switches;
    bool splash;
};

TEST(CommandLine, SwitchesFilesAndReservedOptions)
{
    // Switches lose one leading slash or dash and keep their case, so "--x" gives "-x". "/b"
    // counts as a switch only because no such entry exists, while "/tmp" is a file because the
    // folder does.
    const Case cases[] = {
        {"file then two switches", {"job.gqv", "-a", "/b"}, "job.gqv", {"a", "b"}, true},
        {"slash switch", {"/FIN12"}, "", {"FIN12"}, true},
        {"dash switch", {"-FIN12"}, "", {"FIN12"}, true},
        {"absolute path is a file", {"/home/a/job.gqv"}, "/home/a/job.gqv", {}, true},
        {"existing root folder is a file", {"/tmp"}, "/tmp", {}, true},
        {"double dash keeps one", {"--x"}, "", {"-x"}, true},
        {"first plain argument is the file", {"a.gqv", "b.gqv"}, "a.gqv", {}, true},
        {"Qt options with values are skipped",
         {"-platform", "offscreen", "-style", "fusion", "job.gqv", "-k"},
         "job.gqv",
         {"k"},
         true},
        {"Qt options without values are skipped", {"-reverse", "-sync", "-z"}, "", {"z"}, true},
        {"Embedding has no splash", {"/Embedding"}, "", {"Embedding"}, false},
        {"Automation in any case has no splash", {"-aUTOMATION"}, "", {"aUTOMATION"}, false},
        {"a lone slash or dash is a file", {"-"}, "-", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.fileName.qstring(), c.file);
        QStringList switches;
        for (const CString &s : line.switches)
            switches << s.qstring();
        EXPECT_EQ(switches, c.switches);
        EXPECT_EQ(line.showSplash, c.splash);
    }
}

TEST(CommandLine, SlashNameOfAnExistingEntryIsAFile)
{
    // A name with one leading "/" and no other is a switch only when nothing of that name exists.
    const QString root = QStringLiteral("/");
    // The entry is looked up at run time, so the test depends on no particular folder name.
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(entries.isEmpty());
    const QString existing = root + entries.front();
    const CommandLine line = ParseCommandLine({existing, QStringLiteral("/NoSuchEntry12345")});
    EXPECT_EQ(line.fileName.qstring(), existing);
    // Has to stop the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(line.switches.size(), 1u);
    EXPECT_EQ(line.switches[0].qstring(), QStringLiteral("NoSuchEntry12345"));
}

} // namespace
