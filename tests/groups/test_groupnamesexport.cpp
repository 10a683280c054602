// The group names export: the blocks the groups write, the order of the folders, the file's bytes
// as python reads them, a target that cannot be written, the tick tree of dialog 688, and its
// settings in the profile.
#include "grouppagetest.h"

#include "groups/names/exportgroupnamesdlg.h"
#include "groups/names/groupnamesexport.h"
#include "tests/foundation/python.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/killedruns.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace grouppagetest {
namespace {

// The dialog with its OK handler in reach.
class ExportDialog : public CExportGroupNamesDlg {
public:
    using CExportGroupNamesDlg::CExportGroupNamesDlg;
    using CExportGroupNamesDlg::OnOK;
};

class GroupNamesExport : public GroupPageTest {
protected:
    // The file's bytes.
    std::string exported(const IdList &folders, const CString &extra = CString())
    {
        const QString path = dir.filePath("names.txt");
        EXPECT_TRUE(ExportGroupNamesFile(*document, path, folders, extra).isEmpty());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
};

TEST_F(GroupNamesExport, TheBlocksOfTheEdgeCases)
{
    const CString ben = subject("Ben", "Cole", room);
    const CString gone = subject("Cy", "Gone", room);
    document->DeleteItem(gone);
    document->SetFolderDetails(
        room, values(*document->GetFolderDetailFields(), {{"Room", Variant(u"B12")}, {"Grade", Variant(int32_t(4))}}));
    const CGroupNames row =
        rows({{"Front", {CGroupNames::POSITION(), typed("Anna"), person(gone), person(ben, "Dr")}}});
    const struct {
        const char *format;
        const char *extra;
        const char *text;
    } cases[] = {
        {"", "", "\uFEFF[Group Class]\r\n\r\nFront\t, Anna, , Dr Ben Cole\r\n\r\n\r\n"},
        // A format without the prefix and suffix fields leaves them out.
        {"@Last", "", "\uFEFF[Group Class]\r\n\r\nFront\t, Anna, , Cole\r\n\r\n\r\n"},
        {"@\"{prefix}\" @Last", "", "\uFEFF[Group Class]\r\n\r\nFront\t, Anna, , Dr Cole\r\n\r\n\r\n"},
        // Extra items: a leading @ dropped, a quoted name unquoted, an unknown field empty, empty
        // fields skipped.
        {"", "@Room\t\"Grade\"\t\tNothing",
         "\uFEFF[Group Class]\r\n\r\nFront\t, Anna, , Dr Ben Cole\r\nRoom\tB12\r\nGrade\t4\r\nNothing\t\r\n\r\n\r\n"},
    };
    for (const auto &c : cases) {
        const CString key = group(room, "Class", base("none", c.format), {}, row);
        EXPECT_EQ(exported({room}, CString(c.extra)), c.text) << c.format << " " << c.extra;
        document->DeleteGroupPage(key);
    }
}

// Groups of one file name their places each by their own names format.
TEST_F(GroupNamesExport, EachGroupNamesByItsOwnFormat)
{
    const CString plain = folder("A plain");
    const CString byLast = folder("B by last name");
    const CString plainAgain = folder("C plain");
    const CString ben = subject("Ben", "Cole", plain);
    group(plain, "A", base("none"), {}, rows({{"Row", {person(ben, "Dr")}}}));
    group(byLast, "B", base("none", "@Last"), {}, rows({{"Row", {person(ben, "Dr")}}}));
    group(plainAgain, "C", base("none"), {}, rows({{"Row", {person(ben)}}}));
    EXPECT_EQ(exported({plainAgain, byLast, plain}), "\uFEFF[Group A]\r\n\r\nRow\tDr Ben Cole\r\n\r\n\r\n"
                                                      "[Group B]\r\n\r\nRow\tCole\r\n\r\n\r\n"
                                                      "[Group C]\r\n\r\nRow\tBen Cole\r\n\r\n\r\n");
}

// A row's subjects are looked up together before its names are made: each name keeps its own
// subject's values and its own place's prefix and suffix, with and without a names format.
TEST_F(GroupNamesExport, EachPlaceOfARowKeepsItsOwnValues)
{
    const CString plain = folder("A plain");
    const CString formatted = folder("B formatted");
    const CString ben = subject("Ben", "Cole", plain);
    const CString eva = subject("Eva", "Dunn", plain);
    const CString gone = subject("Cy", "Gone", plain);
    document->DeleteItem(gone);
    const CGroupNames row = rows(
        {{"Row", {person(ben, "Dr"), person(gone, "Mr"), typed("Al"), person(eva, "", "Jr"), person(ben, "", "MD")}}});
    group(plain, "A", base("none"), {}, row);
    group(formatted, "B", base("none", "@\"{prefix}\"@Last/@\"{suffix}\""), {}, row);
    EXPECT_EQ(exported({plain, formatted}),
              "\uFEFF[Group A]\r\n\r\nRow\tDr Ben Cole, , Al, Eva Dunn Jr, Ben Cole MD\r\n"
              "\r\n\r\n"
              "[Group B]\r\n\r\nRow\tDrCole/, , Al, Dunn/Jr, Cole/MD\r\n\r\n\r\n");
}

TEST_F(GroupNamesExport, FoldersGoByNameWithoutCaseThenById)
{
    const CString upper = folder("ROOM B");
    const CString lower = folder("room b");
    const CString first = folder("Annex");
    const CString bare = folder("Zoo"); // no group: ticked, yet nothing written
    group(upper, "", base("none"));
    group(lower, "Lower", base("none"), {}, rows({{"Row", {typed("Al")}}}));
    group(first, "First", base("none"));
    const IdList ordered = OrderGroupNamesFolders(*document, {bare, lower, upper, first});
    const IdLess less;
    const IdList sameName = less(upper, lower) ? IdList{upper, lower} : IdList{lower, upper};
    EXPECT_EQ(ordered, (IdList{first, sameName[0], sameName[1], bare}));
    const std::string text = exported({bare, lower, upper, first});
    std::string blocks = "\uFEFF[Group First]\r\n\r\n\r\n\r\n";
    for (const CString &id : sameName)
        blocks += id == upper ? "[Group ROOM B]\r\n\r\n\r\n\r\n" : "[Group Lower]\r\n\r\nRow\tAl\r\n\r\n\r\n";
    EXPECT_EQ(text, blocks);

    // Only folders without a group: an empty file, without a byte order mark.
    EXPECT_EQ(exported({bare}), "");
}

// Names folded once for the sort order as Qt's comparison without case orders them, beyond ASCII
// too: special foldings, a sign folding to a letter, characters outside the basic plane.
TEST_F(GroupNamesExport, FolderNamesOrderAsQtComparesThemWithoutCase)
{
    const char16_t *names[] = {
        u"\u00e4",     u"\u00c4b",     u"\u00df",     u"SS",     u"ss",      u"\u01c5", u"\u01c6", u"\u03c3",
        u"\u03c2",     u"\u03a3",      u"\u0130",     u"\u0131", u"i",       u"\u212a", u"k",      u"\U00010400",
        u"\U00010428", u"\U00010401x", u"\U000118a0", u"\uff41", u"a\u0301", u"A",      u""};
    IdList folders;
    std::vector<std::pair<QString, CString>> expected;
    for (const char16_t *name : names) {
        folders.push_back(folder(""));
        document->SetFolderName(folders.back(), CString(name));
        expected.emplace_back(QString::fromUtf16(name), folders.back());
    }
    const IdLess less;
    std::sort(expected.begin(), expected.end(), [&less](const auto &a, const auto &b) {
        const int order = a.first.compare(b.first, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : less(a.second, b.second);
    });
    IdList ordered;
    for (const auto &entry : expected)
        ordered.push_back(entry.second);
    EXPECT_EQ(OrderGroupNamesFolders(*document, folders), ordered);
}

TEST_F(GroupNamesExport, TheFileIsUtf8WithABomAndCrLfOnly)
{
    const CString ben = subject("Zoë", "Ærø", room);
    group(room, "Klasse 1ä", base("none"), {}, rows({{"Vorn", {person(ben), typed("Anna")}}, {"Hinten", {}}}));
    const QString path = dir.filePath("names.txt");
    ASSERT_TRUE(ExportGroupNamesFile(*document, path, {room}, CString(u"Room")).isEmpty());
    const QByteArray report = RunPython(QString("data = open('%1', 'rb').read()\n"
                                                "print(data[:3].hex())\n"
                                                "body = data[3:]\n"
                                                "print(body.count(b'\\r\\n'), body.count(b'\\n'), body.count(b'\\r'))\n"
                                                "print(body.decode('utf-8').split('\\r\\n'))\n")
                                            .arg(path));
    EXPECT_EQ(report.toStdString(), "efbbbf\n7 7 7\n['[Group Klasse 1ä]', '', 'Vorn\\tZoë Ærø, Anna', "
                                    "'Hinten\\t', 'Room\\t', '', '', '']\n");
}

TEST_F(GroupNamesExport, AFailedWriteKeepsTheOldFile)
{
    group(room, "Class", base("none"));
    const QString target = dir.filePath("names.txt");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old names");
    }
    // A folder in the target's place cannot be replaced: it stays with what it holds.
    const QString occupied = dir.filePath("occupied.txt");
    ASSERT_TRUE(QDir(dir.path()).mkpath("occupied.txt/inside"));
    EXPECT_THROW(ExportGroupNamesFile(*document, occupied, {room}, CString()), CMyException);
    EXPECT_TRUE(QFileInfo(occupied + "/inside").isDir());
    // A target in a missing folder cannot be opened at all.
    EXPECT_THROW(ExportGroupNamesFile(*document, dir.filePath("missing/names.txt"), {room}, CString()), CMyException);
    // The other target was not touched.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll().toStdString(), "old names");
}

// An export over an old file: a full disk at any point of it (the file size limit stands in for it)
// fails it with the system's text, and a kill at any moment leaves the old file or the new one whole;
// what a killed export left beside goes with the next export to the file.
TEST_F(GroupNamesExport, AFullDiskOrAKillLeavesTheOldFileOrTheNewOneWhole)
{
    const CString ben = subject("Ben", "Brown", room);
    group(room, "Class", base("none"), {}, rows({{"Front", {person(ben), typed("Anna")}}, {"Back", {}}}));
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString target = out + "/names.txt";
    const auto bytesOf = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const QByteArray old("old names");
    const auto writeOld = [&] {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(old);
    };
    ExportGroupNamesFile(*document, target, {room}, CString());
    const QByteArray whole = bytesOf();
    const QStringList onlyTheTarget{"names.txt"};
    for (const int64_t space : {int64_t(0), int64_t(1), int64_t(whole.size() / 2), int64_t(whole.size() - 1)}) {
        SCOPED_TRACE("room for " + std::to_string(space) + " of " + std::to_string(whole.size()));
        writeOld();
        try {
            const FileSizeLimit limit(space);
            ExportGroupNamesFile(*document, target, {room}, CString());
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_STREQ(e.what(), "There is not enough space on the disk.");
        }
        EXPECT_EQ(bytesOf(), old);
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), onlyTheTarget);
    }
    killedruns::KillRuns(
        20, 40, [&](int) { ExportGroupNamesFile(*document, target, {room}, CString()); },
        [&] {
            const QByteArray now = bytesOf();
            EXPECT_TRUE(now == old || now == whole) << now.size();
            writeOld();
        });
    killedruns::DateBack(out, QStringLiteral("*"));
    ExportGroupNamesFile(*document, target, {room}, CString());
    EXPECT_EQ(bytesOf(), whole);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), onlyTheTarget);
}

TEST_F(GroupNamesExport, TheTickTreeCascadesDownAndUnticksAll)
{
    uitest::App();
    const CString school = folder("School");
    const CString a = folder("Class A", school);
    const CString b = folder("Class B", school);
    group(a, "A", base("none"));
    ExportDialog dialog(*document, CString(u"@Room\t\"Grade\""));
    dialog.Create();
    QPushButton *ok = static_cast<QPushButton *>(dialog.GetDlgItem(IDOK));
    EXPECT_FALSE(ok->isEnabled());
    using Ids = std::set<CString, IdLess>;
    // Ticking "All" ticks every folder.
    dialog.Toggle(dialog.ItemOf(CString()));
    EXPECT_EQ(dialog.GetTicked(), (Ids{room, school, a, b}));
    EXPECT_TRUE(ok->isEnabled());
    // Unticking one unticks "All" but no other folder.
    dialog.Toggle(dialog.ItemOf(a));
    EXPECT_EQ(dialog.GetTicked(), (Ids{room, school, b}));
    EXPECT_EQ(dialog.ItemOf(CString())->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialog.ItemOf(b)->checkState(0), Qt::Checked);
    // Unticking the parent leaves its children ticked; ticking it ticks them all again.
    dialog.Toggle(dialog.ItemOf(school));
    EXPECT_EQ(dialog.GetTicked(), (Ids{room, b}));
    dialog.Toggle(dialog.ItemOf(school));
    EXPECT_EQ(dialog.GetTicked(), (Ids{room, school, a, b}));
    // A click on the check box as Qt reports it toggles the same way.
    dialog.ItemOf(room)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.GetTicked(), (Ids{school, a, b}));
    for (const CString &id : {school, a, b})
        dialog.Toggle(dialog.ItemOf(id));
    EXPECT_FALSE(ok->isEnabled());
    // The extra items: one a line, back to TABs on OK.
    dialog.Toggle(dialog.ItemOf(b));
    dialog.OnOK();
    EXPECT_EQ(u8(dialog.GetExtra()), "@Room\t\"Grade\"");
}

// A picture of dialog 688 for a person to look at (ctest GroupsDialogsUnderXvfb writes it to
// build/screenshots/groups).
using ScreenshotsOfExport = GroupNamesExport;

TEST_F(ScreenshotsOfExport, ExportDialog)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R GroupsDialogsUnderXvfb";
    uitest::App();
    const CString school = folder("School");
    const CString a = folder("Class A", school);
    folder("Class B", school);
    group(a, "A", base("none"));
    group(room, "Room", base("none"));
    ExportDialog dialog(*document, CString(u"@Room\tGrade"));
    QTimer::singleShot(0, [&] {
        const QString shots = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(shots);
        EXPECT_TRUE(uitest::WaitExposed(&dialog));
        dialog.Toggle(dialog.ItemOf(school));
        dialog.ItemOf(school)->setExpanded(true);
        uitest::ExpectWindowShot(dialog, shots + "/exportgroupnames.png");
        for (const char *text : {"Groups to export", "Extra exported items", "OK"})
            uitest::ExpectShowsText(dialog, text);
        uitest::ExpectListsText(dialog, "All");
        EXPECT_EQ(dialog.ItemOf(a)->text(0).toStdString(), "Class A");
        EXPECT_FALSE(dialog.ItemOf(a)->isHidden());
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

using GroupNamesExportProfile = SettingsTest;

TEST_F(GroupNamesExportProfile, PathAndExtraReadBackAndAMissingValueKeepsTheHeldOne)
{
    GroupNamesExportSettings &s = GetGroupNamesExportSettings();
    s = {u"/held/", u"Held"};
    LoadGroupNamesExportSettings();
    EXPECT_EQ(s.Path, CString(u"/held/"));
    EXPECT_EQ(s.Extra, CString(u"Held"));
    s = {u"/out/", u"First\tLast"};
    SaveGroupNamesExportSettings();
    EXPECT_EQ(GetProfileString(u"Group Names Export", u"Path"), CString(u"/out/"));
    EXPECT_EQ(GetProfileString(u"Group Names Export", u"Extra"), CString(u"First\tLast"));
    s = {};
    LoadGroupNamesExportSettings();
    EXPECT_EQ(s.Path, CString(u"/out/"));
    EXPECT_EQ(s.Extra, CString(u"First\tLast"));
    s = {};
}

} // namespace
} // namespace grouppagetest
