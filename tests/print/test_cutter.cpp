/*
 * Drives the cutter through whole batches and reads the outcome back from outside: the batch file
 * with Python's csv, the profile as JSON, the bar codes from saved pictures. A batch runs in a
 * fixed order: BeginBatch takes a number, a WriteRecord before the first BeginPage stands for the
 * header page, BeginPage takes the texts from a source, further WriteRecord calls add lines, and
 * EndBatch keeps or drops the result. A cutter reads its settings from the profile when made and
 * writes them when destroyed, so tests that check storage close a scope first. The failure tests
 * compare the file's bytes with those of an earlier good batch.
 */
#include "print/cutter/zkrcutter.h"

#include "document/subjects/infosource.h"
#include "platform/graphics/dc.h"
#include "platform/settings/profile.h"
#include "platform/com/variant.h"
#include "tests/foundation/python.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/killedruns.h"
#include "tests/print/printtesting.h"

#include <QDir>
#include <QFile>

namespace {

constexpr char16_t kCutterSection[] = u"Print\\Cutter\\ZKR";

// Answers its fields by name.
class PageSource : public CInfoSource {
public:
    PageSource() : CInfoSource(nullptr) {}
    // Answers only for the page itself, that is with no object given; an unknown field returns
    // false and leaves the value alone. The cast works on the caller's VARIANT as a Variant, whose
    // assignment takes care of the old content.
    bool GetValue(const CString *object, const CString &field, UINT32, VARIANT *value, int) override
    {
        const auto found = fields.find(field.qstring());
        if (object || found == fields.end())
            return false;
        static_cast<Variant &>(*value) = Variant(CString(found->second));
        return true;
    }
    std::map<QString, QString> fields;
};

class CutterTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // Only a path: the folder is not created here, so a test can also tell whether the cutter
        // made it.
        folder = m_dir.filePath("batches");
    }
    CZKRCutter::Settings settings()
    {
        CZKRCutter::Settings s;
        s.path = folder;
        // Each line becomes a column after the twelve fixed ones, 16 in all. The third is empty on
        // purpose, to show that an empty line keeps its column and does not shift the ones after
        // it.
        s.lines = {CString("@name"), CString("Class @class"), CString(), CString("@long")};
        return s;
    }
    QString folder;
};

} // namespace

TEST_F(CutterTest, APageInThreeCopiesAsCsvReadsIt)
{
    CZKRCutter cutter;
    cutter.SetSettings(settings());
    ASSERT_TRUE(cutter.BeginBatch(0, false));
    EXPECT_FALSE(cutter.IsBuffered());
    EXPECT_TRUE(cutter.WriteRecord("header", 5, 0)) << "the header page writes no line";
    PageSource page;
    // Each value tests one rule for texts: the comma and the tab would break the columns and
    // become underscores, and the 100 characters are cut to 80.
    page.fields = {{"name", "a,b"}, {"class", "4\tB"}, {"long", QString(100, QLatin1Char('x'))}};
    ASSERT_TRUE(cutter.BeginPage(page));
    // The three copies share one BeginPage. Only the first line carries the texts, the other two
    // leave those columns empty. The second argument is written in hundredths and rounded, 6.005
    // giving 601, and the third ends up in the twelfth column.
    for (int copy = 0; copy < 3; ++copy)
        EXPECT_TRUE(cutter.WriteRecord("", 6.005f, 7));
    EXPECT_EQ(cutter.GetRecordText().qstring(), "1\ta_b\tClass 4_B\t\t" + QString(80, QLatin1Char('x')));
    ASSERT_TRUE(cutter.EndBatch(true));

    const QString file = folder + "/32767.TXT";
    ASSERT_TRUE(QFile::exists(file));
    // The path goes in through standard input. The script splits the raw bytes at CR LF first, so
    // a lone CR or LF or a missing end of the last line is found before csv could hide it.
    const QByteArray read = RunPython(QStringLiteral(R"(
import csv, sys
data = open(sys.stdin.read().strip(), 'rb').read()
lines = data.split(b'\r\n')
assert lines[-1] == b'' and all(b'\n' not in line and b'\r' not in line for line in lines), data
rows = list(csv.reader(data.decode('cp1252').splitlines()))
assert len(rows) == 3, rows
assert all(len(row) == 16 for row in rows), rows
assert rows[0][:12] == ['1', '1', '601', '0', '1', '0', '0', '0', '0', '0', '0', '7'], rows[0]
assert rows[0][12:] == ['a_b', 'Class 4_B', '', 'x' * 80], rows[0]
assert [row[0] for row in rows] == ['1', '2', '3'], rows
assert rows[1][12:] == ['', '', '', ''] and rows[2][12:] == ['', '', '', ''], rows
print('ok')
)"),
                                      file.toUtf8());
    EXPECT_EQ(read.trimmed(), "ok");
}

TEST_F(CutterTest, BatchNumbersWrapAndAreSaved)
{
    // Each case starts at next. At the upper end the following number goes back to from, so 5 in
    // the range 1 to 5 is followed by 1; inside the range it is one more, 40000 being followed by
    // 40001.
    const struct {
        int from, to, next;
        int batch, following;
    } cases[] = {{32767, 32768, 32768, 32768, 32767}, {32767, 65530, 40000, 40000, 40001}, {1, 5, 5, 5, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.next);
        {
            // The cutter sits in a scope of its own because its destructor writes the settings
            // that are checked after it.
            CZKRCutter cutter;
            CZKRCutter::Settings s = settings();
            s.batchFrom = c.from;
            s.batchTo = c.to;
            s.batchNext = c.next;
            cutter.SetSettings(s);
            ASSERT_TRUE(cutter.BeginBatch(0, true));
            EXPECT_EQ(cutter.GetBatch(), c.batch);
            // The number after this one is already set when the batch begins, while GetBatch keeps
            // the one in use.
            EXPECT_EQ(cutter.GetSettings().batchNext, c.following);
        }
        EXPECT_EQ(int(GetProfileInt(kCutterSection, u"Batch Next", 0)), c.following) << "written when destroyed";
        // A new cutter takes its settings from the profile, so this checks the reading half
        // without SetSettings.
        CZKRCutter reread;
        EXPECT_EQ(reread.GetSettings().batchNext, c.following);
        EXPECT_EQ(reread.GetSettings().lines[1], "Class @class");
    }
}

TEST_F(CutterTest, ItsSettingsKeepTheirKeysAndReadBackAndTheHeaderWidthIsOnlyRead)
{
    // Stored as text, unlike the numbers, and put there by the test because the cutter does not
    // write this value.
    WriteProfileString(kCutterSection, u"Header Width", u"4.25");
    {
        CZKRCutter cutter;
        EXPECT_EQ(cutter.GetSettings().path, CString()) << "the defaults of an empty section";
        EXPECT_EQ(cutter.GetSettings().batchFrom, 32767);
        EXPECT_EQ(cutter.GetSettings().batchTo, 65530);
        EXPECT_FALSE(cutter.GetSettings().otherSide);
        EXPECT_EQ(cutter.GetSettings().headerWidth, 4.25f);
        CZKRCutter::Settings s = settings();
        s.batchFrom = 100;
        s.batchTo = 200;
        s.batchNext = 150;
        s.otherSide = true;
        // Changed in memory only: the stored 4.25 must still be there after the destructor has
        // saved the rest.
        s.headerWidth = 6;
        cutter.SetSettings(s);
    }
    // The keys as they were stored before the section moved into one table.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = {k: v['data'] for k, v in app['Print']['keys']['Cutter']['keys']['ZKR']['values'].items()}
expected = {'Path': '%1', 'Batch From': 100, 'Batch To': 200, 'Batch Next': 150, 'Other Side': 1,
            'Lines': '@name\tClass @class\t\t@long', 'Header Width': '4.25'}
assert values == expected, values
)")
                              .arg(folder)));
    // Reads back what the first cutter saved. The lines are stored as one text joined by tabs, and
    // the empty third one must come back as an entry of its own.
    CZKRCutter again;
    const CZKRCutter::Settings &read = again.GetSettings();
    EXPECT_EQ(read.path, CString(folder));
    EXPECT_EQ(read.batchFrom, 100);
    EXPECT_EQ(read.batchTo, 200);
    EXPECT_EQ(read.batchNext, 150);
    EXPECT_TRUE(read.otherSide);
    EXPECT_EQ(read.lines, settings().lines);
    EXPECT_EQ(read.headerWidth, 4.25f);
}

TEST_F(CutterTest, AFailedBatchLeavesNoFile)
{
    CZKRCutter cutter;
    cutter.SetSettings(settings());
    ASSERT_TRUE(cutter.BeginBatch(0, false));
    cutter.WriteRecord("", 1, 0);
    PageSource page;
    cutter.BeginPage(page);
    cutter.WriteRecord("", 1, 0);
    // False tells the cutter to drop the batch, and the return value is false as well: it says
    // whether a finished file exists, not whether the clean-up worked.
    EXPECT_FALSE(cutter.EndBatch(false));
    EXPECT_FALSE(QFile::exists(folder + "/32767.TXT"));
}

// Writes a batch of `records` records to its file; false when a write or EndBatch failed, with the
// text of what was raised in `failure`.
bool writeBatch(CZKRCutter &cutter, int records, std::string &failure)
{
    if (!cutter.BeginBatch(0, false))
        return false;
    // A failed write is raised as an exception from within the batch, not returned, so the calls
    // sit in a try block and their results are not looked at.
    try {
        cutter.WriteRecord("", 1, 0);
        PageSource page;
        cutter.BeginPage(page);
        for (int record = 0; record < records; ++record)
            cutter.WriteRecord("", 1, record);
    } catch (const std::exception &e) {
        failure = e.what();
        // The batch has to be ended after a failure too, with false, so that what was written so
        // far is thrown away and not put under the batch's name.
        cutter.EndBatch(false);
        return false;
    }
    return cutter.EndBatch(true);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, so a comparison with earlier
    // content fails if the file has vanished.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A full disk at any point of the batch (the file size limit stands in for it) fails it with the
// system's text and leaves the batch file that was there whole and nothing beside it.
TEST_F(CutterTest, AFullDiskAnywhereLeavesTheOldBatchFileWholeAndSaysSo)
{
    // The file is written a block at a time: a few hundred records fill one.
    constexpr int kRecords = 2000;
    const QString path = folder + "/32767.TXT";
    {
        CZKRCutter cutter;
        cutter.SetSettings(settings());
        std::string failure;
        // Ten records written without a limit give the old file that every failure below must
        // leave untouched.
        ASSERT_TRUE(writeBatch(cutter, 10, failure));
    }
    const QByteArray old = fileBytes(path);
    // The limits stop the write at different depths: at the first byte, after one, at the size of
    // the old file, and at 20,000 bytes. The last is still too small, since 2000 records of more
    // than 10 bytes each need more room.
    for (const int64_t room : {int64_t(0), int64_t(1), int64_t(old.size()), int64_t(kRecords * 10)}) {
        SCOPED_TRACE("room for " + std::to_string(room));
        CZKRCutter cutter;
        cutter.SetSettings(settings());
        std::string failure;
        {
            // The limit lasts only for this block, so the checks after it run without one.
            const FileSizeLimit limit(room);
            EXPECT_FALSE(writeBatch(cutter, kRecords, failure));
        }
        // The text is filled only from a caught exception, so this also rules out a batch that
        // merely returned false without saying why.
        EXPECT_EQ(failure, "There is not enough space on the disk.");
        EXPECT_EQ(fileBytes(path), old);
        // Hidden files are listed too, so a temporary file left under such a name would be
        // noticed.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"32767.TXT"});
    }
}

// A batch killed at any moment leaves the old batch file or the new one whole under its name; what it
// left beside goes with the next batch of that number.
TEST_F(CutterTest, AKilledBatchLeavesAWholeFileAndTheNextBatchTidiesUp)
{
    const QString path = folder + "/32767.TXT";
    // Each call takes a new cutter with the settings of the fixture, which put the next number
    // back. All batches thus get 32767 and replace the same file.
    const auto write = [&](int records) {
        CZKRCutter cutter;
        cutter.SetSettings(settings());
        std::string failure;
        EXPECT_TRUE(writeBatch(cutter, records, failure)) << failure;
    };
    // Both contents are recorded before anything is killed. They differ in length, and any other
    // content found later must be a torn file.
    write(3000);
    const QByteArray longer = fileBytes(path);
    write(10);
    const QByteArray shorter = fileBytes(path);
    // Runs alternate between the two sizes, odd ones writing 3000 records and even ones 10, so a
    // replacement goes from long to short and back. The second function is the check, and it
    // accepts either whole file because a run may die before or after its file takes the name.
    killedruns::KillRuns(
        20, 40, [&](int n) { write(n % 2 ? 3000 : 10); },
        [&] {
            const QByteArray now = fileBytes(path);
            EXPECT_TRUE(now == longer || now == shorter) << now.size();
        });
    // Files left by killed runs are made to look old before the last batch, whose tidying is
    // checked by the listing below.
    killedruns::DateBack(folder, QStringLiteral("~kq*"));
    write(10);
    EXPECT_EQ(fileBytes(path), shorter);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"32767.TXT"});
}

TEST_F(CutterTest, ABufferedBatchWritesIntoMemory)
{
    CZKRCutter cutter;
    cutter.SetSettings(settings());
    ASSERT_TRUE(cutter.BeginBatch(0, true));
    EXPECT_TRUE(cutter.IsBuffered());
    EXPECT_TRUE(cutter.WriteRecord("", 1, 0));
    PageSource page;
    cutter.BeginPage(page);
    EXPECT_TRUE(cutter.WriteRecord("", 2.5f, 3));
    // The header record left no trace, so this is the only line: 2.5 became 250 and 3 is the
    // twelfth column. The source knows no fields, so "@name" and "@long" give nothing and "Class
    // @class" keeps just "Class " with its space.
    EXPECT_EQ(cutter.GetBuffer(), "1,1,250,0,1,0,0,0,0,0,0,3,,Class ,,\r\n");
    EXPECT_TRUE(cutter.EndBatch(true));
    EXPECT_FALSE(QDir(folder).exists()) << "no file";
}

TEST_F(CutterTest, TheHeaderTextEscapesThePath)
{
    CZKRCutter cutter;
    CZKRCutter::Settings s = settings();
    // The path holds both characters that structure the header text, "=" between name and value
    // and "|" between entries, and these are replaced by names. The "%4" checks that a percent
    // sign passes through unchanged.
    s.path = "/srv/a=b|c%4";
    s.otherSide = true;
    s.batchNext = 40000;
    cutter.SetSettings(s);
    EXPECT_EQ(cutter.GetHeaderText().qstring(),
              "other-side=1|header-width=5|path=/srv/a&equals;b&upright;c%4|batch=40000");
    // No batch has been begun, so the number is the next one to be used, and asking for it must
    // not use it up.
    EXPECT_EQ(cutter.GetBatch(), 40000);
    EXPECT_EQ(cutter.GetSettings().batchNext, 40000) << "not advanced";
}

TEST_F(CutterTest, BarCodesDecodeToTheBatchAndThenTheRecord)
{
    // The print is 400 pixels square in the middle of an 800 pixel picture, which leaves 200
    // pixels on each side for the code. Its 32 cells of 20 pixels are 640 long and centred at 400,
    // so they run from 80 to 720 and fit.
    const CRect print(200, 200, 600, 600);
    for (const int placement : {kBarcodeLeft, kBarcodeRight, kBarcodeAbove, kBarcodeBelow}) {
        SCOPED_TRACE(placement);
        CZKRCutter cutter;
        CZKRCutter::Settings s = settings();
        // A number above 32767 sets the top one of the 16 bits, so the first data cell is tested
        // as well.
        s.batchNext = 40123;
        cutter.SetSettings(s);
        ASSERT_TRUE(cutter.BeginBatch(0, true));
        QStringList pictures;
        for (int record = 0; record < 2; ++record) {
            // Moves the code on: after the first call it shows the batch number, after the second
            // the record number 1.
            cutter.WriteRecord("", 1, 0);
            QImage picture(800, 800, QImage::Format_RGB32);
            picture.fill(Qt::white);
            CBitmap bitmap;
            bitmap.Attach(picture);
            CDC dc;
            ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
            // The device context draws into the attached picture, and is deleted before the
            // picture is read and saved.
            dc.SelectObject(&bitmap);
            cutter.DrawBarcode(dc, print, BarcodeScale{1, 1}, placement);
            dc.DeleteDC();
            const QString path = m_dir.filePath(QString("code%1-%2.png").arg(placement).arg(record));
            ASSERT_TRUE(bitmap.GetImage().save(path));
            pictures << path;
        }
        // Cells of 20 pixels (5 % of 400) from the rules of each side, read at their centres.
        const QByteArray decoded = RunPython(QStringLiteral(R"(
import sys
from PIL import Image
placement, *paths = sys.stdin.read().split()
placement = int(placement)
left, top, right, bottom, w, h = 200, 200, 600, 600, 20, 20
cx, cy = (left + right) // 2, (top + bottom) // 2
start = {6: (left - w, cy - 16 * h, 0, h), 7: (right, cy + 15 * h, 0, -h),
         9: (cx - 16 * w, bottom, w, 0), 8: (cx + 15 * w, top - h, -w, 0)}[placement]
for path in paths:
    image = Image.open(path).convert('L')
    x, y, sx, sy = start
    cells = []
    for i in range(32):
        cells.append(image.getpixel((x + i * sx + w // 2, y + i * sy + h // 2)) < 128)
    assert cells[:8] == [True, False] * 4 and cells[24:] == [False, True] * 4, cells
    print(sum((0 if black else 1) << (15 - bit) for bit, black in enumerate(cells[8:24])))
)"),
                                             (QString::number(placement) + " " + pictures.join(' ')).toUtf8());
        // A code is eight alternating cells starting with black, 16 data cells with the highest
        // bit first, and eight alternating cells starting with white. White counts as 1 and black
        // as 0, so record 1 is fifteen black cells and a white one. The fixed ends show the
        // reading direction, which differs between opposite sides of the print. Simplified turns
        // the two printed lines into one with a space.
        EXPECT_EQ(decoded.simplified(), "40123 1");
    }
}
