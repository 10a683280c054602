/*
 * Checks the recent file list: adding, the order of entries, and the profile round trip. Adding
 * puts a path at the top, moves it there when already held, and drops the last of the four entries
 * when it is new. Paths starting with SQL: are kept as given, others are treated as files.
 */
#include "app/myrecentfilelist.h"

#include "tests/platform/settingsfixture.h"

#include <QDir>
#include <QFile>

namespace {

class RecentList : public SettingsTest {
protected:
    QStringList entries(const CMyRecentFileList &list)
    {
        QStringList out;
        for (int i = 0; i < list.GetSize(); ++i)
            out << list[i].qstring();
        return out;
    }
    void fill(CMyRecentFileList &list, const QStringList &paths)
    {
        // Add puts its path on top, so going backwards leaves the list in the order of paths.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            list.Add(CString(*it));
    }
};

TEST_F(RecentList, DatabasePathsMatchExactlyAndMoveToTheTop)
{
    struct Case {
        const char *what;
        QStringList before;
        QString added;
        QStringList after;
    };
    const QString a = m_dir.filePath("a.gqv"), b = m_dir.filePath("b.gqv");
    const Case cases[] = {
        {"held at place 3 moves to place 1",
         {"SQL:1", "SQL:2", "SQL:3", "SQL:4"},
         "SQL:3",
         {"SQL:3", "SQL:1", "SQL:2", "SQL:4"}},
        {"not held: the last entry goes",
         {"SQL:1", "SQL:2", "SQL:3", "SQL:4"},
         "SQL:9",
         {"SQL:9", "SQL:1", "SQL:2", "SQL:3"}},
        {"held only as the last entry: replaced in place of the last",
         {"SQL:1", "SQL:2", "SQL:3", "SQL:4"},
         "SQL:4",
         {"SQL:4", "SQL:1", "SQL:2", "SQL:3"}},
        {"case matters", {"SQL:abc", "", "", ""}, "SQL:ABC", {"SQL:ABC", "SQL:abc", "", ""}},
        {"a job file already held moves up", {a, b, "", ""}, b, {b, a, "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CMyRecentFileList list;
        QStringList before = c.before;
        // Blanks in a case are unused places; they are not added, but the list still reports them
        // as empty entries.
        before.removeAll(QString());
        fill(list, before);
        ASSERT_EQ(entries(list), c.before);
        list.Add(CString(c.added));
        EXPECT_EQ(entries(list), c.after);
    }
}

TEST_F(RecentList, LowerCasePrefixIsAJobFileMadeAbsolute)
{
    CMyRecentFileList list;
    // The prefix test minds case, so this is a relative path and gets the current directory in
    // front.
    list.Add(CString("sql:job"));
    EXPECT_EQ(list[0].qstring(), QDir::current().absoluteFilePath("sql:job"));
}

TEST_F(RecentList, ProfileRoundTripUsesTheSectionAndEntryNames)
{
    CMyRecentFileList list;
    list.Add(CString("SQL:2"));
    // Added last, so it is on top and becomes File1.
    list.Add(CString("SQL:1"));
    list.WriteList();
    EXPECT_EQ(GetProfileString(u"Recent File List", u"File1").qstring(), QStringLiteral("SQL:1"));
    EXPECT_EQ(GetProfileString(u"Recent File List", u"File2").qstring(), QStringLiteral("SQL:2"));
    CMyRecentFileList read;
    read.ReadList();
    EXPECT_EQ(entries(read), entries(list));
    EXPECT_EQ(read.GetDisplayName(0).qstring(), QStringLiteral("&1 SQL:1"));
}

} // namespace
