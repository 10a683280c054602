// Profile names: the path forms settings and old jobs hold, names relative to the colour directory
// and back, and the listing of the installed profiles over a directory the test fills.
#include "foundation/files/profilepaths.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/icm.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "tests/platform/settingsfixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(ClassifyPath, Table)
{
    struct Case {
        const char *path;
        bool normalise, strip;
        int kind;
        const char *after; // the text afterwards
    } cases[] = {
        {"", true, true, kPathRelative, ""},
        {"x.icm", true, true, kPathRelative, "x.icm"},
        {"SUB\\\\y.icc\\", true, true, kPathRelative, "SUB/y.icc"},
        {"SUB\\y.icc\\", false, true, kPathRelative, "SUB\\y.icc"},
        {"/usr//share/", true, false, kPathAbsolute, "/usr/share/"},
        {"/usr//share/", true, true, kPathAbsolute, "/usr/share"},
        {"/", false, false, kPathAbsolute, "/"},
        {"C:\\a\\\\b", true, true, kPathAbsolute, "C:/a/b"},
        {"c:/a", false, false, kPathAbsolute, "c:/a"},
        {"\\\\server\\\\share\\x", true, true, kPathAbsolute, "//server/share/x"},
        {"//srv/s", true, false, kPathAbsolute, "//srv/s"},
        {"\\\\?\\C:\\a//b\\", true, true, kPathAbsolute, "\\\\?\\C:\\a//b\\"},
        {"C:", true, true, kPathInvalid, "C:"},
        {"C:x", true, true, kPathInvalid, "C:x"},
        {"1:\\x", true, true, kPathInvalid, "1:\\x"},
        {":x", true, true, kPathInvalid, ":x"},
        {"\\x", true, true, kPathInvalid, "\\x"},
        {"\\\\ab", true, true, kPathInvalid, "\\\\ab"},
        {"\\\\\\abc", true, true, kPathInvalid, "\\\\\\abc"},
        {"\\\\?x\\y", true, true, kPathInvalid, "\\\\?x\\y"},
    };
    for (const Case &c : cases) {
        // The last error outlives a call, so it is cleared for each row; a valid path must then
        // leave it at 0, not merely repeat what an earlier row set.
        SetLastError(0);
        CString path(c.path);
        EXPECT_EQ(ClassifyPath(path, c.normalise, c.strip), c.kind) << c.path;
        EXPECT_EQ(path, CString(c.after)) << c.path;
        EXPECT_EQ(GetLastError(), c.kind == kPathInvalid ? ERROR_INVALID_NAME : 0u) << c.path;
    }
}

// Gives each test an empty icc folder inside its own temporary directory and names it in the
// settings as the colour directory. Files that a test writes there are therefore the only ones the
// listing can find on disk.
class ProfilePaths : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_colour.isValid());
        directory = m_colour.path() + "/icc";
        ASSERT_TRUE(QDir().mkpath(directory));
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(directory));
    }
    QTemporaryDir m_colour;
    QString directory;
};

TEST_F(ProfilePaths, TheDirectoryIsTheSettingElseTheSystemFolder)
{
    CString found;
    ASSERT_TRUE(GetColorDirectory(found));
    EXPECT_EQ(found.qstring(), directory);
    // A null value removes the entry, so the next lookup finds no setting and falls back to the
    // system folder.
    WriteProfileString(u"Color Management", u"ColorDirectory", nullptr);
    ASSERT_TRUE(GetColorDirectory(found));
    EXPECT_EQ(found, CString("/usr/share/color/icc"));
}

// The two functions go opposite ways and treat separators differently. Resolving puts the
// directory before a relative name and normalises it, but leaves an absolute path as typed,
// doubled slashes included. Making relative normalises an absolute path and cuts the directory
// off, but leaves an already relative SUB\y.icc as typed.
TEST_F(ProfilePaths, ResolvingAndMakingRelative)
{
    struct Case {
        QString given;
        bool resolved;
        QString path;     // after ResolveProfilePath
        QString relative; // after MakeProfilePathRelative of the given text
    } cases[] = {
        {"x.icm", true, directory + "/x.icm", "x.icm"},
        {"SUB\\y.icc", true, directory + "/SUB/y.icc", "SUB\\y.icc"},
        {directory + "/SUB//y.icc", true, directory + "/SUB//y.icc", "SUB/y.icc"},
        {directory + "\\SUB\\y.icc", true, directory + "\\SUB\\y.icc", "SUB/y.icc"},
        // Outside the directory: another folder, one whose name only starts like it, another case.
        {"/opt/p//q.icc", true, "/opt/p//q.icc", "/opt/p/q.icc"},
        {directory + "2/x.icc", true, directory + "2/x.icc", directory + "2/x.icc"},
        {directory.toUpper() + "/x.icc", true, directory.toUpper() + "/x.icc", directory.toUpper() + "/x.icc"},
        {"\\\\?\\C:\\p\\x.icc", true, "\\\\?\\C:\\p\\x.icc", "\\\\?\\C:\\p\\x.icc"},
        {"\\\\server\\share\\x.icc", true, "\\\\server\\share\\x.icc", "//server/share/x.icc"},
        {"C:", false, "C:", "C:"},
        {":x", false, ":x", ":x"},
        {"\\\\ab", false, "\\\\ab", "\\\\ab"},
        {"\\x.icm", false, "\\x.icm", "\\x.icm"},
    };
    for (const Case &c : cases) {
        CString path(c.given);
        EXPECT_EQ(ResolveProfilePath(path), c.resolved) << c.given.toStdString();
        EXPECT_EQ(path.qstring(), c.path) << c.given.toStdString();
        // Starts again from the given text, because resolving has already rewritten the first
        // copy.
        CString relative(c.given);
        // One flag serves both calls: a text that cannot be resolved cannot be made relative
        // either, and both leave it unchanged.
        EXPECT_EQ(MakeProfilePathRelative(relative), c.resolved) << c.given.toStdString();
        EXPECT_EQ(relative.qstring(), c.relative) << c.given.toStdString();
        if (!c.resolved)
            EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << c.given.toStdString();
    }
}

// A file of 128 header bytes (with 'acsp' and the data colour space) and an empty tag table.
void writeProfile(const QString &path, const char *space, bool signature = true, const char *deviceClass = "mntr")
{
    // The last four of the 132 bytes are the tag count, left at zero for the empty table.
    QByteArray bytes(132, '\0');
    // ICC numbers are big-endian, so the size 132 goes into the lowest byte of the four-byte size
    // field, which is byte 3.
    bytes[3] = char(132);
    if (signature)
        bytes.replace(36, 4, "acsp");
    // The device class sits at byte 12 and the colour space at 16, four characters each; this is
    // why callers pass "RGB " with its trailing space.
    bytes.replace(12, 4, deviceClass);
    bytes.replace(16, 4, space);
    QFile file(path);
    // A failed ASSERT leaves only this helper, so the calling test would run on without the
    // profile.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(ProfilePaths, EnumeratingListsProfilesOfTheTreeSortedWithTheStandardSrgb)
{
    ASSERT_TRUE(QDir(directory).mkpath("sub/deeper"));
    writeProfile(directory + "/b.icc", "RGB ");
    writeProfile(directory + "/a.icm", "CMYK");
    writeProfile(directory + "/sub/deeper/c.icc", "RGB ");
    // Has the same header as b.icc but no signature, and must stay out of every list below.
    writeProfile(directory + "/notes.ti3", "RGB ", false);

    ENUMTYPEW all;
    std::vector<CString> names;
    ASSERT_TRUE(EnumInstalledProfiles(all, names));
    // The standard sRGB name is listed although no such file was written, and takes its sorted
    // place among the real ones. Files in subfolders appear by their path relative to the colour
    // directory.
    EXPECT_EQ(names, (std::vector<CString>{"a.icm", "b.icc", "sRGB Color Space Profile.icm", "sub/deeper/c.icc"}));

    ENUMTYPEW rgb;
    rgb.dwFields = ET_DATACOLORSPACE;
    // The number form of the "RGB " that writeProfile puts at byte 16, so the CMYK a.icm drops
    // out.
    rgb.dwDataColorSpace = 0x52474220;
    // The vector still holds the names of the first call; the expected list shows that each call
    // replaces them and does not append.
    ASSERT_TRUE(EnumInstalledProfiles(rgb, names));
    EXPECT_EQ(names, (std::vector<CString>{"b.icc", "sRGB Color Space Profile.icm", "sub/deeper/c.icc"}));

    // A real file of the standard name is listed once; a field not offered is refused.
    writeProfile(directory + "/sRGB Color Space Profile.icm", "CMYK");
    // The real file is CMYK, so under the RGB filter the standard name vanishes altogether. Had
    // the built-in entry still been added, it would show here.
    ASSERT_TRUE(EnumInstalledProfiles(rgb, names));
    EXPECT_EQ(names, (std::vector<CString>{"b.icc", "sub/deeper/c.icc"}));
    ENUMTYPEW byClass;
    byClass.dwFields = 0x200;
    EXPECT_FALSE(EnumInstalledProfiles(byClass, names));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProfilePaths, AClassAndAColourSpaceTogetherNarrowTheList)
{
    writeProfile(directory + "/cmyk-printer.icc", "CMYK", true, "prtr");
    writeProfile(directory + "/rgb-printer.icc", "RGB ", true, "prtr");
    writeProfile(directory + "/scanner.icc", "RGB ", true, "scnr");
    ENUMTYPEW printers;
    printers.dwFields = ET_CLASS;
    printers.dwClass = 0x70727472; // 'prtr'
    std::vector<CString> names;
    ASSERT_TRUE(EnumInstalledProfiles(printers, names));
    // The standard sRGB entry is missing because the class filter applies to it as well as to the
    // files.
    EXPECT_EQ(names, (std::vector<CString>{"cmyk-printer.icc", "rgb-printer.icc"}));
    // Fields combine as "and": adding the colour space to the class leaves one of the two printer
    // profiles.
    printers.dwFields |= ET_DATACOLORSPACE;
    printers.dwDataColorSpace = 0x52474220;
    ASSERT_TRUE(EnumInstalledProfiles(printers, names));
    EXPECT_EQ(names, (std::vector<CString>{"rgb-printer.icc"}));
}

TEST_F(ProfilePaths, APrintersProfilesAreItsSettingElseEveryPrinterProfile)
{
    writeProfile(directory + "/cmyk-printer.icc", "CMYK", true, "prtr");
    writeProfile(directory + "/rgb-printer.icc", "RGB ", true, "prtr");
    writeProfile(directory + "/scanner.icc", "RGB ", true, "scnr");
    // No setting exists for this printer yet, so the answer comes from the files of class prtr,
    // and the scanner's profile is left out.
    EXPECT_EQ(EnumPrinterProfiles("Studio"), (QStringList{"cmyk-printer.icc", "rgb-printer.icc"}));
    // The setting's names as listed, whatever their class, and only for that printer.
    WriteProfileString(u"Color Management\\Printers", u"Studio", u"scanner.icc;;/elsewhere/lab proof.icc");
    // The doubled semicolon yields no empty name. The path outside the colour directory comes back
    // as written, with its space.
    EXPECT_EQ(EnumPrinterProfiles("Studio"), (QStringList{"scanner.icc", "/elsewhere/lab proof.icc"}));
    EXPECT_EQ(EnumPrinterProfiles("Office"), (QStringList{"cmyk-printer.icc", "rgb-printer.icc"}));
}

TEST_F(ProfilePaths, TheWindowsCallsAskForTheBufferTheyNeed)
{
    // Sizes here count bytes, so the two-character buffer is given as 4.
    DWORD size = 4;
    char16_t small[2];
    EXPECT_FALSE(GetColorDirectoryW(nullptr, small, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The refused call reports the full need: the path and its terminating null, at two bytes a
    // character.
    EXPECT_EQ(size, DWORD(directory.size() + 1) * 2);
    // Only the local machine, given as null, is answered; a named one is refused whatever the
    // buffer.
    EXPECT_FALSE(GetColorDirectoryW(u"other", nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    ENUMTYPEW all;
    DWORD count = 0;
    size = 0;
    EXPECT_FALSE(EnumColorProfilesW(nullptr, &all, nullptr, &size, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    const QString standard = QString::fromUtf16(kStandardSrgbProfileName);
    // The list ends each name with a null and itself with one more, hence two extra characters.
    // The folder is empty, so the only name is the standard one.
    EXPECT_EQ(size, DWORD(standard.size() + 2) * 2);
    EXPECT_EQ(count, 1u);
}

TEST_F(ProfilePaths, TheContextsProfileNameIsReadWhateverItsLength)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CString name;
    ASSERT_TRUE(GetDCProfileName(dc.GetSafeHdc(), name));
    // A new context answers with the standard profile's path in the colour directory, although no
    // such file was written there.
    EXPECT_EQ(name.qstring(), directory + "/sRGB Color Space Profile.icm");
    // A name beyond the first buffer of 260 characters takes a second call.
    const QString deep = directory + "/" + QString(120, 'a') + "/" + QString(120, 'b');
    // Two folders of 120 letters pass the limit together while each stays within what a file
    // system allows for one name.
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString path = deep + "/adobe.icc";
    ASSERT_TRUE(QFile::copy("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", path));
    // Both folders, the file name and their slashes come to 252 characters and the temporary
    // directory brings the rest. Its length varies by machine, so the test makes sure that it
    // really passes the first buffer.
    ASSERT_GT(path.size(), 260);
    ASSERT_TRUE(SetICMProfileW(dc.GetSafeHdc(), path.toStdU16String().c_str()));
    ASSERT_TRUE(GetDCProfileName(dc.GetSafeHdc(), name));
    EXPECT_EQ(name.qstring(), path);
    // The name still holds the long path from the call before, so finding it empty proves that a
    // failure clears it.
    EXPECT_FALSE(GetDCProfileName(nullptr, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
