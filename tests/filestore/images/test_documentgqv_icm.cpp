// Colour profiles in a job file: the codes and their edge cases, a profile of Debian's
// icc-profiles-free kept byte for byte (checked by the python reader and opened by lcms2), the
// temporary files, the move of an old root "@ICM", and the default colour spaces of an open.
#include "tests/filestore/gqvtest.h"

#include "foundation/errors/myexception.h"
#include "model/render/colormanagementsettings.h"

#include <QDir>
#include <QJsonArray>

#include <lcms2.h>
#include <sys/stat.h>

namespace {

using namespace gqvtest;

// Read from the system, so the tests that use it need the profile installed at this path; for a
// missing file SetColorProfile only answers false.
const CString kSRGB("/usr/share/color/icc/sRGB.icc");

// Runs the job file tool's "sales" command and takes its "icm" object, keyed by stream path such
// as "@Images-Group/@ICM". Output that is not JSON gives an empty object, so a failed run shows up
// later as code 0 or an empty profile, not here.
QJsonObject DecodeIcm(const CString &file)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("sales"), file.qstring()}))
        .object()["icm"]
        .toObject();
}

// Collects what a profile read delivers; stops after `stopAfter` pieces when set.
class Sink : public ColorProfileStreamOut {
public:
    // The piece is kept before the limit is tested: with stopAfter 1 the first piece is stored and
    // the answer is already false. A negative stopAfter takes everything.
    bool Write(const QByteArray &piece) override
    {
        bytes += piece;
        sizes.push_back(piece.size());
        return stopAfter < 0 || int(sizes.size()) < stopAfter;
    }
    QByteArray bytes;
    std::vector<int> sizes;
    int stopAfter = -1;
};

// Delivers the bytes in pieces of the size asked.
class Source : public ColorProfileStreamIn {
public:
    explicit Source(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // Near the end mid() gives what is left and after that an empty piece, which marks the end.
    // For 600000 bytes asked for in pieces of 262144 the reads give 262144, 262144, 75712 and then
    // 0 bytes.
    QByteArray Read(int maxBytes) override
    {
        const QByteArray piece = m_bytes.mid(m_at, maxBytes);
        m_at += piece.size();
        return piece;
    }

private:
    QByteArray m_bytes;
    int m_at = 0;
};

// Long enough for two full pieces of 262144 bytes and a rest. With i * 7 alone the bytes would
// repeat every 256, so the first two pieces would be equal and a swap would go unseen; i / 300
// adds 873 or 874 between them, which is 105 or 106 modulo 256.
QByteArray bigProfile()
{
    QByteArray bytes(600000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 300);
    return bytes;
}

class ColourProfiles : public StoreTest {
protected:
    // The old TMPDIR is read in the initialiser, before the body points the variable into the
    // test's own folder. That has to happen before the job is created, so that the temporary files
    // can be counted there. The counter is cleared last, which leaves out signals raised by the
    // creation.
    ColourProfiles() : m_oldTemp(qgetenv("TMPDIR"))
    {
        tempDir = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tempDir);
        qputenv("TMPDIR", QFile::encodeName(tempDir));
        QObject::connect(document.get(), &CTheDocument::icmChanged, [this] { ++icmChanges; });
        EXPECT_TRUE(store().CreateJob(path("icm.gqv"), 0, {}, false));
        icmChanges = 0;
    }
    // TMPDIR and the colour settings belong to the whole process and would otherwise leak into
    // later tests. A null value means the variable was not set, so it is removed rather than set
    // to an empty text.
    ~ColourProfiles() override
    {
        GetColorManagementSettings() = ColorManagementSettings(); // what the next test starts with
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }
    // Counts by the "~kq" prefix, so a temporary file with another name would not be noticed by
    // these tests.
    QStringList temporaryFiles() const { return QDir(tempDir).entryList({QStringLiteral("~kq*")}, QDir::Files); }
    QByteArray dataOf(int kind)
    {
        Sink sink;
        store().GetColorProfileData(sink, kind);
        return sink.bytes;
    }
    // Needs an open job made as icm.gqv: it is saved and closed first because the tool reads it
    // from disk. The result goes to changed.gqv, with the given streams replaced and those given
    // as null left out; no job is open afterwards. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void rebuild(const QJsonObject &streams)
    {
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        RunJobFileTool({QStringLiteral("rebuild"), path("changed.gqv").qstring(), path("icm.gqv").qstring()},
                       QJsonDocument(streams).toJson());
    }

    IsolatedSettings settings;
    QString tempDir;
    int icmChanges = 0;

private:
    QByteArray m_oldTemp;
};

TEST_F(ColourProfiles, CodesAreSetOnceAndTheReservedOnesRefused)
{
    ASSERT_TRUE(store().SaveJob());
    struct Case {
        const char *what;
        int code;
        bool answer, modifies;
        int icm, expected;
    };
    // Read rather than assumed: the two refused codes must leave whatever space a new job has.
    const int before = store().GetColorProfile(-1);
    // The rows build on each other: the second 5 is "the same space" only because the row before
    // set it. An equal code still answers true, but neither modifies the job nor signals.
    const Case cases[] = {
        {"not set", 0, false, false, 0, before}, {"embedded without bytes", -2, false, false, 0, before},
        {"a space", 5, true, true, 1, 5},        {"the same space", 5, true, false, 0, 5},
        {"none", -1, true, true, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The save clears the modified flag, so that IsModified tells about this row's call alone.
        ASSERT_TRUE(store().SaveJob());
        icmChanges = 0;
        EXPECT_EQ(store().SetColorSpaceKind(c.code, -1), c.answer);
        EXPECT_EQ(store().IsModified(), c.modifies);
        EXPECT_EQ(icmChanges, c.icm);
        EXPECT_EQ(store().GetColorProfile(-1), c.expected);
    }
    ASSERT_TRUE(store().SaveJob());
    // Kind -1 is stored under "@Images-Group" and kind -2 under "@Images-Individual"; the file
    // holds the code of the last row.
    EXPECT_EQ(DecodeIcm(path("icm.gqv"))["@Images-Group/@ICM"].toObject()["code"].toInt(), -1);
}

TEST_F(ColourProfiles, AProfileFileIsKeptByteForByte)
{
    QFile file(kSRGB.qstring());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray profile = file.readAll();

    // Here -2 is the kind, the individual images. As a code, -2 means an embedded profile, which
    // is why the next read of kind -2 also answers -2.
    ASSERT_TRUE(store().SetColorProfile(kSRGB, -2));
    EXPECT_EQ(icmChanges, 1);
    EXPECT_EQ(store().GetColorProfile(-2), -2);
    // The profile waits in a temporary file only its owner can read.
    const QStringList waiting = temporaryFiles();
    ASSERT_EQ(waiting.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(tempDir).filePath(waiting[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing is saved yet, so these bytes come from the waiting temporary file.
    EXPECT_EQ(dataOf(-2), profile);

    ASSERT_TRUE(store().SaveJob());
    const QJsonObject stored = DecodeIcm(path("icm.gqv"))["@Images-Individual/@ICM"].toObject();
    EXPECT_EQ(stored["code"].toInt(), -2);
    const QByteArray extracted = QByteArray::fromHex(stored["profile"].toString().toLatin1());
    EXPECT_EQ(extracted, profile);
    // Parsing by lcms2 shows that the stored bytes still form a usable RGB profile, independently
    // of the store's own reading.
    cmsHPROFILE opened = cmsOpenProfileFromMem(extracted.constData(), cmsUInt32Number(extracted.size()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(cmsGetColorSpace(opened), cmsSigRgbData);
    cmsCloseProfile(opened);

    ASSERT_TRUE(store().CloseJob());
    // With the temporary file gone, the read after the reopen can only be served from the job
    // file.
    EXPECT_TRUE(temporaryFiles().isEmpty());
    ASSERT_TRUE(store().OpenJob(path("icm.gqv"), 0));
    EXPECT_EQ(dataOf(-2), profile);
    EXPECT_FALSE(store().SetColorProfile(path("missing.icc"), -2));
}

// A store destroyed with profiles waiting to be saved (the job neither saved nor closed) removes
// their temporary files as it does its job's.
TEST_F(ColourProfiles, DestroyingTheStoreRemovesTheWaitingProfilesFiles)
{
    // One profile for each kind, hence two waiting files.
    ASSERT_TRUE(store().SetColorProfile(kSRGB, -2));
    Source source(bigProfile());
    ASSERT_TRUE(store().SetColorProfileData(source, -1));
    ASSERT_EQ(temporaryFiles().size(), 2);
    document.reset();
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
}

TEST_F(ColourProfiles, DataTravelsInPiecesAndASinkMayStop)
{
    const QByteArray profile = bigProfile();
    Source source(profile);
    ASSERT_TRUE(store().SetColorProfileData(source, -1));
    // The first pass reads the waiting file; the save and reopen at its end make the second pass
    // read the job file. Both must cut the data alike.
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "from the file" : "from the temporary file");
        Sink all;
        EXPECT_TRUE(store().GetColorProfileData(all, -1));
        EXPECT_EQ(all.sizes, (std::vector<int>{262144, 262144, 600000 - 2 * 262144}));
        EXPECT_EQ(all.bytes, profile);
        Sink first;
        first.stopAfter = 1;
        // A sink that stops makes the read answer false, the same answer as for a kind without an
        // embedded profile.
        EXPECT_FALSE(store().GetColorProfileData(first, -1));
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().ReopenJob(0));
    }
    Sink none;
    EXPECT_FALSE(store().GetColorProfileData(none, -2)); // not an embedded profile
}

TEST_F(ColourProfiles, AnEmptySourceFailsAndKeepsThePreviousProfile)
{
    ASSERT_TRUE(store().SetColorProfile(kSRGB, -2));
    const QByteArray before = dataOf(-2);
    ASSERT_TRUE(store().SaveJob());
    icmChanges = 0;
    Source empty{QByteArray()};
    try {
        store().SetColorProfileData(empty, -2);
        ADD_FAILURE() << "no failure";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), HRESULT(0x800707DB));
    }
    EXPECT_EQ(dataOf(-2), before);
    EXPECT_FALSE(store().IsModified());
    EXPECT_EQ(icmChanges, 0);
    // The save before did not remove the waiting file, so one is expected here although the job is
    // saved.
    EXPECT_EQ(temporaryFiles().size(), 1); // the previous profile's, and no other
}

TEST_F(ColourProfiles, AnOldRootProfileMovesToTheIndividualImages)
{
    struct Case {
        const char *what;
        QString root;
        int code;
    };
    // The raw stream starts with the code as a little-endian 32-bit number, followed by the
    // profile: feffffff is -2 and 03000000 is 3. Two bytes are too few for a code and -2 without a
    // profile means nothing, so both give 0.
    const Case cases[] = {
        {"an embedded profile",
         "feffffff"
         "0102030405",
         -2},
        {"-2 without bytes", "feffffff", 0},
        {"a space", "03000000", 3},
        {"too short", "0300", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The individual images' own stream is taken out, so that the root stream is the only
        // source of their code.
        rebuild(QJsonObject{{"@Images-Individual/@ICM", QJsonValue()}, {"@ICM", QJsonArray{V("raw", c.root)}}});
        ASSERT_TRUE(store().OpenJob(path("changed.gqv"), 0));
        EXPECT_EQ(store().GetColorProfile(-2), c.code);
        if (c.code == -2) {
            EXPECT_EQ(dataOf(-2), QByteArray::fromHex("0102030405"));
        }
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject icm = DecodeIcm(path("changed.gqv"));
        EXPECT_FALSE(icm.contains("@ICM"));
        EXPECT_EQ(icm["@Images-Individual/@ICM"].toObject()["code"].toInt(), c.code);
        ASSERT_TRUE(store().CloseJob());
        // The next row's rebuild saves and closes an open job, so one has to exist again under the
        // same name.
        ASSERT_TRUE(store().CreateJob(path("icm.gqv"), 0, {}, false));
    }
}

TEST_F(ColourProfiles, AnOpenGivesKindsWithoutASpaceTheDefault)
{
    rebuild(QJsonObject{{"@Images-Individual/@ICM", QJsonValue()}, {"@Images-Group/@ICM", QJsonValue()}});
    WriteProfileInt(u"Color Management", u"Enabled", 1);
    // BitmapSpace 0 takes the standard space in BitmapSpaceStd; 1 takes the profile file in
    // BitmapSpaceIccFile.
    WriteProfileInt(u"Color Management", u"BitmapSpace", 0);
    WriteProfileInt(u"Color Management", u"BitmapSpaceStd", 4);
    LoadColorManagementSettings();
    prompter.boxes.clear();
    ASSERT_TRUE(store().OpenJob(path("changed.gqv"), 0));
    // Two kinds get the default, yet the user sees one message.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Default color space has been set in job."));
    EXPECT_EQ(store().GetColorProfile(-2), 4);
    EXPECT_EQ(store().GetColorProfile(-1), 4);
    // The open does not mark the job as modified for the default; it reaches the file with the
    // explicit save that follows.
    EXPECT_FALSE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(DecodeIcm(path("changed.gqv"))["@Images-Group/@ICM"].toObject()["code"].toInt(), 4);

    // With colour management off an open leaves the kinds as the file has them.
    WriteProfileInt(u"Color Management", u"Enabled", 0);
    LoadColorManagementSettings();
    ASSERT_TRUE(store().CloseJob());
    RunJobFileTool({QStringLiteral("rebuild"), path("again.gqv").qstring(), path("changed.gqv").qstring()},
                   QJsonDocument(QJsonObject{{"@Images-Group/@ICM", QJsonValue()}}).toJson());
    prompter.boxes.clear();
    ASSERT_TRUE(store().OpenJob(path("again.gqv"), 0));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(store().GetColorProfile(-1), 0);
}

TEST_F(ColourProfiles, ADefaultThatCannotBeSetTurnsTheKindsOffWithAWarning)
{
    rebuild(QJsonObject{{"@Images-Group/@ICM", QJsonValue()}});
    // Opening for writing creates a file of no bytes: it is found, but gives no profile.
    QFile(dir.filePath(QStringLiteral("empty.icc"))).open(QIODevice::WriteOnly);
    WriteProfileInt(u"Color Management", u"Enabled", 1);
    WriteProfileInt(u"Color Management", u"BitmapSpace", 1); // the profile file named below
    WriteProfileString(u"Color Management", u"BitmapSpaceIccFile", path("empty.icc").GetString());
    LoadColorManagementSettings();
    prompter.boxes.clear();
    ASSERT_TRUE(store().OpenJob(path("changed.gqv"), 0));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.qstring().startsWith("An error occurred reading the default color space"));
    EXPECT_EQ(store().GetColorProfile(-1), -1); // colour management off for the kind without a space
    EXPECT_EQ(store().GetColorProfile(-2), 1);  // the kind that had one keeps it
}

TEST_F(ColourProfiles, ADefaultProfileNamedRelativelyIsFoundInTheColourDirectory)
{
    rebuild(QJsonObject{{"@Images-Group/@ICM", QJsonValue()}});
    ASSERT_TRUE(QDir(dir.path()).mkdir("colour"));
    QFile profile(dir.filePath(QStringLiteral("colour/default.icc")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // Three bytes that are no real profile suffice, because the default is embedded without a
    // check of its format.
    profile.write(QByteArray::fromHex("0a0b0c"));
    // Closed before the job is opened, so that the buffered bytes are on disk when the store reads
    // them.
    profile.close();
    WriteProfileString(u"Color Management", u"ColorDirectory", path("colour").GetString());
    WriteProfileInt(u"Color Management", u"Enabled", 1);
    WriteProfileInt(u"Color Management", u"BitmapSpace", 1);
    WriteProfileString(u"Color Management", u"BitmapSpaceIccFile", u"default.icc");
    LoadColorManagementSettings();
    ASSERT_TRUE(store().OpenJob(path("changed.gqv"), 0));
    EXPECT_EQ(dataOf(-1), QByteArray::fromHex("0a0b0c"));
}

} // namespace
