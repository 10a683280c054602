// The queue import settings: the defaults of an empty profile, stored values with a file type out of
// range and non-zero flags, and every key written back as Python's json reads the settings file.
#include "packs/queues/queueimportsettings.h"

#include "platform/settings/profile.h"
#include "tests/platform/settingsfixture.h"

namespace {

const char16_t *const kSection = u"Queue Import";
// Each name is a prefix for three stored values, ending in _From, _No and _To, so the seven names
// stand for 21 keys in the settings file.
const char *const kPositions[] = {"FieldItem", "FieldPackLayout", "FieldPackPlate", "FieldCopies", "Pose",
                                  "View",      "Customer"};

// The values of "Queue Import" as Python reads them: one "name=type:data" a line, sorted.
constexpr char kStoredValues[] = R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app.get('Queue Import', {}).get('values', {})
for name in sorted(values):
    print('%s=%s:%s' % (name, values[name]['type'], values[name]['data']))
)";

// The settings live in one object that GetQueueImportSettings() returns by reference, so it
// outlasts a single test. Resetting it on both sides keeps loaded values from leaking into the
// next test of the same run.
class QueueImportSettingsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        GetQueueImportSettings() = QueueImportSettings();
    }
    void TearDown() override
    {
        GetQueueImportSettings() = QueueImportSettings();
        SettingsTest::TearDown();
    }
    // Reads the file through Python rather than the profile functions, so a save is checked
    // independently of the code that loads it. Skipping empty parts drops the piece after the last
    // newline; a value with empty data, such as "Path=REG_SZ:", is still a line and stays.
    QStringList storedValues() const
    {
        QByteArray out;
        EXPECT_TRUE(runPython(QString::fromLatin1(kStoredValues), &out));
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(QueueImportSettingsTest, AnEmptyProfileGivesTheDefaultsAndSavingWritesEveryKey)
{
    // Path is made to differ from its default first, so the check below proves that loading
    // overwrites it even when nothing is stored.
    GetQueueImportSettings().Path = CString(u"changed");
    LoadQueueImportSettings();
    const QueueImportSettings &s = GetQueueImportSettings();
    EXPECT_EQ(s.Path, CString());
    EXPECT_EQ(s.FileType, 1);
    EXPECT_FALSE(s.FieldDelimitedTab);
    EXPECT_EQ(s.FieldDelimiter, u',');
    for (const ColumnPosition *p :
         {&s.FieldItem, &s.FieldPackLayout, &s.FieldPackPlate, &s.FieldCopies, &s.Pose, &s.View, &s.Customer})
        EXPECT_EQ(*p, ColumnPosition());
    EXPECT_TRUE(s.CopiesOn);
    EXPECT_EQ(s.UniqueField, CString());
    EXPECT_TRUE(s.MultipleLayoutsOn);
    EXPECT_EQ(s.MultipleLayoutsDelimiter, CString(u" "));

    SaveQueueImportSettings();
    // Flags are stored as 0 or 1 and the delimiter as its character code: 44 is the comma.
    QStringList expected = {"CopiesOn=REG_DWORD:1",
                            "FieldDelimitedTab=REG_DWORD:0",
                            "FieldDelimiter=REG_DWORD:44",
                            "FileType=REG_DWORD:1",
                            "MultipleLayoutsDelimiter=REG_SZ: ",
                            "MultipleLayoutsOn=REG_DWORD:1",
                            "Path=REG_SZ:",
                            "UniqueField=REG_SZ:"};
    for (const char *key : kPositions)
        for (const char *suffix : {"_From", "_No", "_To"})
            expected << QStringLiteral("%1%2=REG_DWORD:0").arg(key, suffix);
    // Python sorts by name and this sorts whole lines; the two orders agree because no name here
    // is the start of another.
    expected.sort();
    EXPECT_EQ(storedValues(), expected);
}

TEST_F(QueueImportSettingsTest, StoredValuesLoadMendedAndAreSavedBackUnchanged)
{
    struct Case {
        int fileType, loaded;
    };
    // Out of range, 7 and -1 load as 0, not as the default 1 of a missing value. The case of 1
    // must stay last: it leaves the 1 that the final save is expected to write.
    for (const Case &c : {Case{7, 0}, Case{-1, 0}, Case{0, 0}, Case{1, 1}}) {
        WriteProfileInt(kSection, u"FileType", c.fileType);
        LoadQueueImportSettings();
        EXPECT_EQ(GetQueueImportSettings().FileType, c.loaded) << c.fileType;
    }
    // Any non-zero flag loads as true and is saved as 1, so this 5 comes back as 1.
    WriteProfileInt(kSection, u"FieldDelimitedTab", 5);
    WriteProfileInt(kSection, u"CopiesOn", 0);
    WriteProfileInt(kSection, u"FieldDelimiter", 59);
    WriteProfileString(kSection, u"Path", u"/jobs/queue");
    WriteProfileString(kSection, u"MultipleLayoutsDelimiter", u";");
    // Pose_No is left unwritten: it loads as 0, giving {3, 9, 0} in the order from, to, number,
    // and saving then writes it.
    WriteProfileInt(kSection, u"Pose_From", 3);
    WriteProfileInt(kSection, u"Pose_To", 9);
    WriteProfileInt(kSection, u"FieldCopies_No", 4);
    LoadQueueImportSettings();
    const QueueImportSettings &s = GetQueueImportSettings();
    EXPECT_TRUE(s.FieldDelimitedTab);
    EXPECT_FALSE(s.CopiesOn);
    EXPECT_EQ(s.FieldDelimiter, u';');
    EXPECT_EQ(s.Path, CString(u"/jobs/queue"));
    EXPECT_EQ(s.MultipleLayoutsDelimiter, CString(u";"));
    EXPECT_EQ(s.Pose, (ColumnPosition{3, 9, 0}));
    EXPECT_EQ(s.FieldCopies, (ColumnPosition{0, 0, 4}));

    SaveQueueImportSettings();
    const QStringList stored = storedValues();
    // Each text must equal a whole stored line, so both type and data are checked; keys not listed
    // here are not.
    for (const char *value :
         {"FileType=REG_DWORD:1", "FieldDelimitedTab=REG_DWORD:1", "CopiesOn=REG_DWORD:0",
          "FieldDelimiter=REG_DWORD:59", "Path=REG_SZ:/jobs/queue", "Pose_From=REG_DWORD:3", "Pose_To=REG_DWORD:9",
          "Pose_No=REG_DWORD:0", "FieldCopies_No=REG_DWORD:4", "MultipleLayoutsDelimiter=REG_SZ:;"})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(value))) << value << "\n" << stored.join('\n').toStdString();
}

} // namespace
