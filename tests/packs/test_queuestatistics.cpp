// The queue statistics over a job file with queued pack pages: copies, printed and held pages per
// description, the unit sizes that cut marks make in millimetres and inches (a page without marks is
// one unit), the selected queue against all queues, the export read back by Python's csv, and the
// dialog with its choices kept in the options and command 33116.
#include "tests/packs/packpageitemtest.h"

#include "controls/options/options.h"
#include "document/commands/documentcommands.h"
#include "model/units.h"
#include "packs/packsstart.h"
#include "packs/queues/queuestatistics.h"
#include "packs/queues/queuestatisticsdlg.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/killedruns.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace {

using namespace packpagetest;
using Dlg = CQueueStatisticsDlg;

struct Row {
    std::string group;
    long total, unprinted, held;
    bool operator==(const Row &o) const
    {
        return group == o.group && total == o.total && unprinted == o.unprinted && held == o.held;
    }
};

std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << row.group << ":" << row.total << "/" << row.unprinted << "/" << row.held;
}

std::vector<Row> rows(const QueueStatistics &table)
{
    std::vector<Row> out;
    for (const auto &[group, counts] : table)
        out.push_back({group.toUtf8(), counts.Total, counts.Unprinted, counts.Held});
    return out;
}

CCutMarks hardMark(bool horizontal, double inches)
{
    CCutMarks marks;
    marks.Horizontal = horizontal;
    marks.Units = UnitInches;
    marks.Marks = {{inches, true, false}};
    return marks;
}

class QueueStatisticsTest : public PackPageTest {
protected:
    void SetUp() override
    {
        PackPageTest::SetUp();
        saved = GetOptions();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
        HoleRecipe plain;
        // 10 x 7 inches cut across at 5: two cells of 127 x 177.8 mm; 7 x 10 cut down at 5: the same
        // cells turned; 7 x 5 cut at 3.5 inches; 4 x 6 without marks.
        MakeTemplate("L", kLayoutTemplate, {kInches, 10, 7, 0}, {plain}, false, hardMark(true, 5));
        MakeTemplate("V", kLayoutTemplate, {kInches, 7, 10, 0}, {plain}, false, hardMark(false, 5));
        MakeTemplate("S", kLayoutTemplate, {kInches, 7, 5, 0}, {plain}, false, hardMark(true, 3.5));
        MakeTemplate("N", kLayoutTemplate, {kInches, 4, 6, 0}, {plain});
        queue = document->GetQueueKeys().value(0);
    }
    void TearDown() override
    {
        GetOptions() = saved;
        PackPageTest::TearDown();
    }

    CString Queued(const char *layout, LONG copies, DWORD status = 0, const CString &queueKey = CString())
    {
        CQueueEntry entry;
        entry.queueKey = queueKey.IsEmpty() ? queue : queueKey;
        entry.kind = CQueueEntry::KindByObject;
        entry.object = {2, ann};
        entry.layout = CString(layout);
        entry.copies = copies;
        entry.status = status;
        return document->AddQueueEntry(entry);
    }

    QueueStatistics Count(int groupBy, bool metric = true, bool all = false)
    {
        return CountQueuePages(*document, queue, all, groupBy, metric);
    }

    template <class D> int run(D &dialog, const std::function<void(D &)> &act)
    {
        QMetaObject::invokeMethod(
            &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
        return dialog.DoModal();
    }

    static std::vector<std::string> gridTexts(Dlg &d)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < d.Grid().GetRowCount(false); ++row) {
            std::string line;
            for (int col = 0; col < Dlg::ColumnCount; ++col)
                line += (col ? "|" : "") + d.Grid().GetItemText(row, col).toUtf8();
            texts.push_back(line);
        }
        return texts;
    }

    COptions saved;
    CString room, ann, queue;
};

TEST_F(QueueStatisticsTest, CopiesAddUpAndPrintedAndHeldPagesAreCounted)
{
    Queued("L", 2);
    const CString second = Queued("L", 3);
    EXPECT_EQ(rows(Count(GroupByDescription)), (std::vector<Row>{{"L", 5, 5, 0}}));
    CQueueEntry printed = document->GetQueueEntry(second);
    printed.status = CQueueEntry::StatusPrinted;
    document->GetImplementation()->UpdateQueuePage(second, printed);
    EXPECT_EQ(rows(Count(GroupByDescription)), (std::vector<Row>{{"L", 5, 2, 0}}));
    Queued("L", 4, CQueueEntry::StatusHeld);
    // No copies, and a layout the job lacks: neither counts.
    Queued("L", 0);
    Queued("missing", 5);
    EXPECT_EQ(rows(Count(GroupByDescription)), (std::vector<Row>{{"L", 9, 6, 4}}));
    // The layouts carry no price or size codes: one group of the empty text.
    EXPECT_EQ(rows(Count(GroupByPriceCode)), (std::vector<Row>{{"", 9, 6, 4}}));
    EXPECT_EQ(rows(Count(GroupBySizeCode)), (std::vector<Row>{{"", 9, 6, 4}}));
}

TEST_F(QueueStatisticsTest, UnitsAreTheCellsOfTheCutMarksUnderTheirSizeSmallerSideFirst)
{
    Queued("L", 1);
    Queued("V", 2, CQueueEntry::StatusPrinted);
    // Without cut marks the whole page is one unit.
    Queued("N", 3);
    EXPECT_EQ(rows(Count(GroupByUnit, true)), (std::vector<Row>{{"102x152", 3, 3, 0}, {"127x178", 6, 2, 0}}));
    EXPECT_EQ(rows(Count(GroupByUnit, false)), (std::vector<Row>{{"4x6", 3, 3, 0}, {"5x7", 6, 2, 0}}));
}

TEST_F(QueueStatisticsTest, InchesAreWrittenAsGeneralNumbersInEveryLocale)
{
    Queued("S", 1);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QueueStatistics inches = Count(GroupByUnit, false);
    QLocale::setDefault(before);
    EXPECT_EQ(rows(inches), (std::vector<Row>{{"3.5x5", 2, 2, 0}}));
    const struct {
        double width, height;
        bool metric;
        const char *text;
    } cases[] = {
        {178, 127, true, "127x178"},  {126.5, 177.4, true, "127x177"}, {0.1234567, 2, false, "0.123457x2"},
        {12.25, 3, false, "3x12.25"}, {1e7, 2, false, "2x1e+07"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnitSizeText(c.width, c.height, c.metric).toUtf8(), c.text);
}

TEST_F(QueueStatisticsTest, TheSelectedQueueAgainstAllQueues)
{
    Queued("L", 2);
    const CString second = document->AddQueue(CString("Second"), CString());
    Queued("L", 3, CQueueEntry::StatusHeld, second);
    EXPECT_EQ(rows(Count(GroupByDescription, true, false)), (std::vector<Row>{{"L", 2, 2, 0}}));
    EXPECT_EQ(rows(Count(GroupByDescription, true, true)), (std::vector<Row>{{"L", 5, 5, 3}}));
    EXPECT_EQ(rows(CountQueuePages(*document, second, false, GroupByDescription, true)),
              (std::vector<Row>{{"L", 3, 3, 3}}));
}

// The export as Python's csv reads it with utf-8-sig, and its raw bytes.
class QueueStatisticsExport : public ::testing::Test {
protected:
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    static QByteArray python(const QString &script, const QString &path)
    {
        return RunProgram("/usr/bin/python3", {"-c", script, path}).trimmed();
    }
    QTemporaryDir dir;
};

TEST_F(QueueStatisticsExport, PythonsCsvReadsEveryGroupWholeAfterTheByteOrderMark)
{
    QueueStatistics table;
    table[CString()] = {1, 1, 0};
    table[CString(u"Say \"cheese\", 8x10")] = {5, 2, 1};
    table[CString(u"Gr\u00fc\u00dfe")] = {7, 0, 3};
    const QString path = file("stats.txt");
    ExportQueueStatistics(path, table);
    const QByteArray read = python("import csv, json, sys\n"
                                   "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                                   "print(json.dumps(rows))",
                                   path);
    EXPECT_EQ(QJsonDocument::fromJson(read).toJson(QJsonDocument::Compact).toStdString(),
              QString::fromUtf8(R"([["","1","1","0"],["Grüße","7","0","3"],["Say \"cheese\", 8x10","5","2","1"]])")
                  .toStdString());
    EXPECT_EQ(RunProgram("sh", {"-c", "head -c3 \"$0\" | xxd -p", path}).trimmed(), "efbbbf");
    // Every line ends in CR LF: no bare LF, no bare CR, and a CR LF after the last line.
    EXPECT_EQ(python("import sys\n"
                     "data = open(sys.argv[1], 'rb').read()\n"
                     "print(data.count(b'\\r\\n'), data.count(b'\\n'), data.count(b'\\r'), data.endswith(b'\\r\\n'))",
                     path),
              "3 3 3 True");
}

TEST_F(QueueStatisticsExport, AnEmptyTableWritesOnlyTheByteOrderMarkAndAnUnwritableFileRaisesItsReason)
{
    const QString path = file("empty.txt");
    ExportQueueStatistics(path, {});
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("\xEF\xBB\xBF"));

    // A folder in the place of the file: the system's reason, with the path, in the error.
    const QString taken = file("taken");
    ASSERT_TRUE(QDir().mkpath(taken));
    try {
        ExportQueueStatistics(taken, {});
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(taken + ": ")) << e.what();
        EXPECT_GT(QString::fromUtf8(e.what()).size(), taken.size() + 2) << e.what();
    }
}

// A table of many groups whose counts tell its version.
QueueStatistics tableOfVersion(long version)
{
    QueueStatistics table;
    for (int group = 0; group < 300; ++group)
        table[CString(QStringLiteral("Group %1").arg(group))] = {version, version, 0};
    return table;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A full disk at any point of the export (the file size limit stands in for it) fails it with the
// system's text and leaves the file that was there whole and nothing beside it.
TEST_F(QueueStatisticsExport, AFullDiskAnywhereLeavesTheOldFileWholeAndSaysSo)
{
    const QString path = file("stats.txt");
    ExportQueueStatistics(path, tableOfVersion(1));
    const QByteArray old = fileBytes(path);
    for (const int64_t room : {int64_t(0), int64_t(1), int64_t(old.size() / 2), int64_t(old.size() - 1)}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(old.size()));
        try {
            const FileSizeLimit limit(room);
            ExportQueueStatistics(path, tableOfVersion(2));
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), path + ": There is not enough space on the disk.");
        }
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stats.txt"});
    }
}

// An export killed at any moment leaves the old file or the new one whole, never a part of one;
// what it left beside goes with the next export to the same file.
TEST_F(QueueStatisticsExport, AKilledExportLeavesAWholeFileAndTheNextExportTidiesUp)
{
    const QString path = file("stats.txt");
    ExportQueueStatistics(path, tableOfVersion(2));
    const QByteArray second = fileBytes(path);
    ExportQueueStatistics(path, tableOfVersion(1));
    const QByteArray first = fileBytes(path);
    killedruns::KillRuns(
        20, 40, [&](int n) { ExportQueueStatistics(path, tableOfVersion(1 + n % 2)); },
        [&] {
            const QByteArray now = fileBytes(path);
            EXPECT_TRUE(now == first || now == second) << now.size();
        });
    killedruns::DateBack(dir.path(), QStringLiteral("~kq*"));
    ExportQueueStatistics(path, tableOfVersion(2));
    EXPECT_EQ(fileBytes(path), second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stats.txt"});
}

TEST_F(QueueStatisticsTest, TheDialogShowsNoneForTheEmptyTextAndKeepsTheChoicesForTheNextOpening)
{
    Queued("L", 2);
    const CString second = document->AddQueue(CString("Second"), CString());
    Queued("N", 1, CQueueEntry::StatusHeld, second);
    GetOptions().GroupBy = GroupByDescription;
    GetOptions().All = false;
    GetOptions().record.UseMetricUnits = true;
    Dlg dlg(*document, queue, nullptr);
    run<Dlg>(dlg, [this](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Queue Statistics");
        dialogtest::ExpectControls(d, Dlg::Template(),
                                   {{2700, dialogtest::is<CGridCtrl>(), nullptr},
                                    {3370, dialogtest::is<QRadioButton>(), "&description"},
                                    {3371, dialogtest::is<QRadioButton>(), "&price code"},
                                    {3378, dialogtest::is<QRadioButton>(), "&size code"},
                                    {3380, dialogtest::is<QRadioButton>(), "&unit"},
                                    {3373, dialogtest::is<QRadioButton>(), "se&lected queue"},
                                    {3374, dialogtest::is<QRadioButton>(), "&all queues"},
                                    {3372, dialogtest::is<QPushButton>(), "&Export ..."}});
        EXPECT_TRUE(qobject_cast<QRadioButton *>(d.GetDlgItem(3370))->isChecked());
        EXPECT_TRUE(qobject_cast<QRadioButton *>(d.GetDlgItem(3373))->isChecked());
        EXPECT_EQ(gridTexts(d), (std::vector<std::string>{"Packs|Total|Unprinted|Held", "L|2|2|0"}));
        qobject_cast<QRadioButton *>(d.GetDlgItem(3374))->click();
        EXPECT_TRUE(GetOptions().All);
        EXPECT_EQ(gridTexts(d), (std::vector<std::string>{"Packs|Total|Unprinted|Held", "L|2|2|0", "N|1|1|1"}));
        qobject_cast<QRadioButton *>(d.GetDlgItem(3371))->click();
        EXPECT_EQ(GetOptions().GroupBy, GroupByPriceCode);
        EXPECT_EQ(gridTexts(d), (std::vector<std::string>{"Packs|Total|Unprinted|Held", "[none]|3|3|1"}));
        // The export goes where the save dialog points and keeps its folder.
        const CString target = path("stats.txt");
        pickInDialog(target);
        QTest::mouseClick(d.GetDlgItem(3372), Qt::LeftButton);
        EXPECT_EQ(GetOptions().ExportPath.qstring(), QFileInfo(target.qstring()).absolutePath());
        QFile written(target.qstring());
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("\xEF\xBB\xBF\"\",3,3,1\r\n"));
        d.EndDialog(IDOK);
    });

    // The next opening starts from the kept choices.
    Dlg again(*document, queue, nullptr);
    run<Dlg>(again, [](Dlg &d) {
        EXPECT_TRUE(qobject_cast<QRadioButton *>(d.GetDlgItem(3371))->isChecked());
        EXPECT_TRUE(qobject_cast<QRadioButton *>(d.GetDlgItem(3374))->isChecked());
        EXPECT_EQ(d.Table().size(), 1u);
        d.EndDialog(IDOK);
    });
}

TEST_F(QueueStatisticsTest, AnExportThatCannotBeWrittenShowsTheSystemsReason)
{
    static const QString kUnwritable = QStringLiteral("/proc/tessalin-queue-statistics.txt");
    Queued("L", 1);
    Dlg dlg(*document, queue, nullptr);
    run<Dlg>(dlg, [this](Dlg &d) {
        // A name the file dialog takes (its folder exists, the file does not) where no file can be
        // made, even by root: the export fails only when it opens the file.
        prompter.onDialog = [](QDialog &box) {
            static_cast<QFileDialog &>(box).selectFile(kUnwritable);
            box.accept();
            return box.result();
        };
        QTest::mouseClick(d.GetDlgItem(3372), Qt::LeftButton);
        d.EndDialog(IDOK);
    });
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.qstring().contains(kUnwritable)) << prompter.boxes[0].text.toUtf8();
    EXPECT_FALSE(QFileInfo::exists(kUnwritable));
}

TEST_F(QueueStatisticsTest, Command33116RunsTheDialogOnTheSelectedQueueWhileAJobIsOpen)
{
    StartPacks();
    const CString second = document->AddQueue(CString("Second"), CString());
    Queued("L", 4, 0, second);
    document->GetImplementation()->SelectQueue(second);
    EXPECT_EQ(document->GetSelectedQueue(), second);
    EXPECT_TRUE(document->CanRunRegisteredCommand(doccmd::kQueueStatistics));
    GetOptions().All = false;
    GetOptions().GroupBy = GroupByDescription;
    std::vector<Row> shown;
    QTimer::singleShot(0, [&shown] {
        auto *dialog = dynamic_cast<Dlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        shown = rows(dialog->Table());
        dialog->EndDialog(IDOK);
    });
    document->OnRegisteredCommand(doccmd::kQueueStatistics);
    EXPECT_EQ(shown, (std::vector<Row>{{"L", 4, 4, 0}}));
    document->CloseJob();
    EXPECT_FALSE(document->CanRunRegisteredCommand(doccmd::kQueueStatistics));
}

} // namespace
