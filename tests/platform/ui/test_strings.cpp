/*
 * Checks the string tables in two ways: by scanning source text for ids that clash or lack a
 * definition, and by loading strings through ui::LoadString at run time. The scan is one function
 * that takes a root folder. It runs on the project's own tree, which must be free of faults, and
 * on a small tree written by the test with known faults, which proves that the scan can find them.
 */
#include "platform/ui/strings.h"

#include "tests/platform/ui/uitest.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads every strings.inc and every source below `root` (build folders aside) and lists the
// faults: an id defined twice with different texts, an id cited in code that no table defines.
QStringList stringTableFaults(const QString &root)
{
    QMap<uint, QPair<QString, QString>> defined; // id -> (text, file)
    // QMap iterates in ascending order of its keys, so the faults about citations come out sorted
    // by id; a test below relies on this.
    QMap<uint, QString> cited;                   // id -> file
    QStringList faults;
    // Group 1 is the id and group 2 the text as written, with a backslash and the character after
    // it taken as a pair, so an escaped quote does not end the text.
    const QRegularExpression row(QString::fromLatin1(R"re(\{\s*(\d+)\s*,\s*u"((?:[^"\\]|\\.)*)"\s*\})re"));
    // Finds a number given directly as the first argument of a call (group 1) or assigned to an
    // IDS_ constant (group 2). A call that passes a constant's name is not matched, as the
    // constant's definition already counts as the citation.
    const QRegularExpression citation(
        QString::fromLatin1(R"((?:\bLoadString|\bAfxMessageBox)\(\s*(\d+)\b|\bIDS_\w+\s*=\s*(\d+)\s*;)"));
    QDirIterator files(root, {"strings.inc", "*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The path is taken relative to root so that the names of folders above it play no part in
        // the exclusions.
        const QString relative = QDir(root).relativeFilePath(path);
        // This file's own fixtures cite ids on purpose.
        if (relative.startsWith("build") || relative.startsWith(".") || relative.endsWith("ui/test_strings.cpp"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (path.endsWith("strings.inc")) {
            for (auto m = row.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const uint id = match.captured(1).toUInt();
                const QString value = match.captured(2);
                auto found = defined.constFind(id);
                // An id may be repeated with the same text. On a clash the text found first stays
                // as the one to compare with.
                if (found != defined.constEnd() && found->first != value)
                    faults << QStringLiteral("%1 defined twice: %2, %3").arg(id).arg(found->second, relative);
                else
                    defined.insert(id, {value, relative});
            }
        } else {
            for (auto m = citation.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const QString number = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
                // A later file replaces an earlier one, so an id is reported once however often it
                // is cited.
                cited.insert(number.toUInt(), relative);
            }
        }
    }
    // This waits until all files are read, since a citation may be met before the table that
    // defines it.
    for (auto it = cited.cbegin(); it != cited.cend(); ++it)
        if (!defined.contains(it.key()))
            faults << QStringLiteral("%1 cited in %2 but defined nowhere").arg(it.key()).arg(it.value());
    return faults;
}

// Creates missing folders on the way. A failed ASSERT_TRUE leaves only this function, not the test
// that called it.
void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(StringTable, TheProjectsTablesAgreeAndCoverEveryCitation)
{
    const QString root = QDir(QStringLiteral(TEST_SOURCE_DIR "/../..")).canonicalPath();
    const QStringList faults = stringTableFaults(root);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(StringTable, TheCheckFindsBothFaults)
{
    QTemporaryDir dir;
    write(dir.filePath("app/strings.inc"), "{1281, u\"Screen too small\"},\n{7, u\"same\"},\n");
    write(dir.filePath("images/strings.inc"), "{1281, u\"Another text\"},\n{7, u\"same\"},\n");
    write(dir.filePath("app/start.cpp"), "AfxMessageBox(1281, MB_OK); ui::LoadString(4242);\n");
    write(dir.filePath("app/ids.h"), "constexpr UINT IDS_X = 9999;\n");
    const QStringList faults = stringTableFaults(dir.path());
    // Id 1281 has two texts, and 4242 and 9999 are cited without a row; 7 is repeated with equal
    // text and is no fault. The clash comes first because it is noted during reading.
    ASSERT_EQ(faults.size(), 3) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].startsWith("1281 defined twice"));
    EXPECT_TRUE(faults[1].startsWith("4242 cited"));
    EXPECT_TRUE(faults[2].startsWith("9999 cited"));
}

TEST(StringTable, LoadsBuiltInAndRegisteredRows)
{
    EXPECT_EQ(ui::LoadString(ui::IDS_APPLICATION_TITLE), "Tessalin");
    EXPECT_EQ(ui::LoadString(ui::IDS_READY), "Ready");
    EXPECT_TRUE(ui::LoadString(1).IsEmpty());
    static const ui::StringRow rows[] = {{50001, u"First"}, {ui::IDS_READY, u"Different"}};
    ui::RegisterStringTable(rows, 2);
    EXPECT_EQ(ui::LoadString(50001), "First");
    EXPECT_EQ(ui::LoadString(ui::IDS_READY), "Ready") << "the first text of an id stays";
}

} // namespace
