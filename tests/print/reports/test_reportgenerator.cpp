// The report generator printing to the fake backend's PDF printer, read back with poppler's tools
// (pdftotext, pdfinfo, pdffonts, pdftoppm), and to its picture printer for the page counts of the
// edge cases.
#include "print/reports/reportgenerator.h"

#include "foundation/errors/errortexts.h"
#include "foundation/errors/myexception.h"
#include "platform/com/hresult.h"
#include "platform/text/olecurrency.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/reports/reporttesting.h"

#include <QFontMetrics>
#include <cmath>
#include <QRegularExpression>
#include <QSet>

using namespace reporttest;

namespace {

struct Group {
    CString title;
    std::vector<std::vector<Variant>> rows;
};

// A report over fixed data: groups of rows, or (not grouped) the rows of the first group.
class FixtureReport : public CReportGenerator {
public:
    FixtureReport(bool grouped, bool pageBreak, bool groupTotals, bool grandTotals, std::vector<Group> groups)
        : CReportGenerator(grouped, pageBreak, groupTotals, grandTotals), m_grouped(grouped),
          m_groups(std::move(groups))
    {
    }
    // GetRow fails at this row (1 the first) of the report.
    int failingRow = 0;

protected:
    bool NextGroup() override
    {
        if (m_group + 1 >= int(m_groups.size()))
            return false;
        ++m_group;
        m_row = -1;
        return true;
    }
    bool GetGroupTitle(CString &title) override
    {
        title = m_groups[size_t(m_group)].title;
        return true;
    }
    bool NextRow() override
    {
        if (!m_grouped && m_group < 0) {
            if (m_groups.empty())
                return false;
            m_group = 0;
        }
        return ++m_row < int(m_groups[size_t(m_group)].rows.size());
    }
    bool GetRow(std::vector<Variant> &values) override
    {
        if (++m_rowsGiven == failingRow)
            return false;
        const std::vector<Variant> &row = m_groups[size_t(m_group)].rows[size_t(m_row)];
        for (size_t i = 0; i < row.size() && i < values.size(); ++i)
            values[i] = row[i];
        return true;
    }

private:
    bool m_grouped;
    std::vector<Group> m_groups;
    int m_group = -1;
    int m_row = -1;
    int m_rowsGiven = 0;
};

COleCurrency pounds(int whole)
{
    return COleCurrency(whole, 0);
}

// A row of the four-column fixture: name, count, amount, done.
std::vector<Variant> row(const QString &name, int count, int amount, bool done)
{
    return {Variant(CString(name)), Variant(int32_t(count)), pounds(amount).ToVariant(), Variant(done)};
}

void addColumns(CReportGenerator &report)
{
    report.AddColumn(CString("Name & Surname"), 4, VT_BSTR);
    report.AddColumn(CString("Count"), 1, VT_I4);
    report.AddColumn(CString("Amount"), 2, VT_CY);
    report.AddColumn(CString("Done"), 1, VT_BOOL);
}

// The line of a page's text that holds `word`; empty when none does.
QString lineWith(const QString &page, const QString &word)
{
    for (const QString &line : page.split(QLatin1Char('\n')))
        if (line.contains(word))
            return line;
    return QString();
}

using ReportGeneratorTest = ReportTest;

} // namespace

// A grouped report with totals over several pages: the title block and headers on every page, the
// rows in order, a group continued on the next page, totals under the number columns only.
TEST_F(ReportGeneratorTest, AGroupedReportPrintsItsPagesAsRead)
{
    std::vector<Group> groups{{CString("Class & Co"), {}}, {CString("Class B"), {}}};
    for (int i = 0; i < 70; ++i)
        groups[0].rows.push_back(row(QStringLiteral("Pupil A%1").arg(i, 2, 10, QLatin1Char('0')), 1, 2, i % 2 == 0));
    groups[1].rows.push_back(row(QStringLiteral("Pupil B00"), 5, 7, true));
    FixtureReport report(true, false, true, true, groups);
    addColumns(report);
    report.SetTitle(CString("Job One - Title & Report"));
    report.SetHeaderText(CString("First every-page line\tSecond & last line"));
    uitest::ScriptedPrompter prompter;

    ASSERT_TRUE(report.Print(printer, CString("Job One")));
    EXPECT_TRUE(prompter.boxes.empty());

    const QStringList pages = pageTexts();
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(info(QStringLiteral("Pages")), QString::number(pages.size()));
    QStringList names;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0].trimmed(), "Job One - Title & Report");
        EXPECT_EQ(lines[1].trimmed(), "First every-page line");
        EXPECT_EQ(lines[2].trimmed(), "Second & last line");
        EXPECT_TRUE(
            lines[3].trimmed().contains(QRegularExpression(QStringLiteral("^Name & Surname +Count +Amount +Done$"))))
            << lines[3].toStdString();
        for (const QString &line : lines)
            if (line.contains(QStringLiteral("Pupil")))
                names << line.trimmed().section(QLatin1Char(' '), 0, 1);
    }
    QStringList expected;
    for (int i = 0; i < 70; ++i)
        expected << QStringLiteral("Pupil A%1").arg(i, 2, 10, QLatin1Char('0'));
    expected << QStringLiteral("Pupil B00");
    EXPECT_EQ(names, expected);

    EXPECT_EQ(lineWith(pages[0], QStringLiteral("Class & Co")).trimmed(), "Class & Co");
    EXPECT_EQ(lineWith(pages[1], QStringLiteral("Class & Co")).trimmed(), "Class & Co (Continued)");
    // Group totals: 70 × 1 and 70 × £2, then 5 and £7; grand totals 75 and £147. Name and done
    // columns have none.
    const QString all = pages.join(QLatin1Char('\n'));
    const QString firstTotals = lineWith(all, QStringLiteral(" 70 ")).trimmed();
    EXPECT_TRUE(firstTotals.contains(QRegularExpression(QStringLiteral("^70 +\\S*140\\.00$"))))
        << firstTotals.toStdString();
    const QString grand = lineWith(pages.back(), QStringLiteral(" 75 ")).trimmed();
    EXPECT_TRUE(grand.contains(QRegularExpression(QStringLiteral("^75 +\\S*147\\.00$")))) << grand.toStdString();

    const QString size = info(QStringLiteral("Page size"));
    const QRegularExpressionMatch points = QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(size);
    ASSERT_TRUE(points.hasMatch()) << size.toStdString();
    EXPECT_LT(points.captured(1).toDouble(), points.captured(2).toDouble()) << "portrait";

    // pdffonts: two heading lines, then one font a line, its name first (after a subset tag).
    QSet<QString> faces;
    const QStringList fontLines =
        RunTool(QStringLiteral("pdffonts"), {pdf()}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : fontLines.mid(2))
        faces.insert(line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1));
    EXPECT_EQ(faces,
              (QSet<QString>{QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold"),
                             QStringLiteral("LiberationSans-Italic"), QStringLiteral("LiberationSans-BoldItalic")}))
        << fontLines.join(QLatin1Char('\n')).toStdString();
}

// The printer's settings decide the orientation; the generator leaves them alone.
TEST_F(ReportGeneratorTest, ALandscapeRecordPrintsLandscapePages)
{
    FixtureReport report(false, false, false, false, {{CString(), {row("One", 1, 1, true)}}});
    addColumns(report);
    PrinterChoice landscape(CString("Reports"));
    landscape.UpdateDevMode(nullptr, false);
    landscape.GetDevMode()->dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_TRUE(report.Print(landscape, CString("Landscape")));
    const QRegularExpressionMatch points =
        QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(info(QStringLiteral("Page size")));
    ASSERT_TRUE(points.hasMatch());
    EXPECT_GT(points.captured(1).toDouble(), points.captured(2).toDouble());
}

// The page's text starts 15 mm in from the paper's left edge whatever the printer cannot print on,
// the rules run the usable width, and a yes/no value is a box of side trunc(0.8 L) centred in its
// cell, with a tick that reaches past its upper right corner for yes only.
TEST_F(ReportGeneratorTest, MarginsRulesAndCheckBoxesLieWhereComputed)
{
    FixtureReport report(
        false, false, false, false,
        {{CString(), {{Variant(CString("Yes")), Variant(true)}, {Variant(CString("No")), Variant(false)}}}});
    report.AddColumn(CString("Name"), 3, VT_BSTR);
    report.AddColumn(CString("Checked"), 1, VT_BOOL);
    report.SetTitle(CString("Boxes"));
    ASSERT_TRUE(report.Print(printer, CString("Boxes")));
    const QImage page = render(1);
    ASSERT_FALSE(page.isNull());
    const int margin = int(kDpi * 15 / 25.4);
    const int width = page.width() - 2 * margin;
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < page.width() && y < page.height() && qGray(page.pixel(x, y)) < 128;
    };

    int leftmost = page.width();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (dark(x, y))
                leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, margin);
    EXPECT_LE(leftmost, margin + 4);
    // The rule under the headers: the first row dark from one margin to the other.
    int ruleRow = -1;
    for (int y = 0; y < page.height() && ruleRow < 0; ++y)
        if (dark(margin + 1, y) && dark(margin + width / 2, y) && dark(margin + width - 2, y) && !dark(margin - 3, y) &&
            !dark(margin + width + 2, y))
            ruleRow = y;
    ASSERT_GE(ruleRow, 0) << "no rule";

    // L from the font: Arial's metrics, Liberation Sans, bold italic at 10 pt.
    QFont header(QStringLiteral("Liberation Sans"));
    header.setPixelSize(int(std::lround(10.0 * kDpi / 72)));
    header.setBold(true);
    header.setItalic(true);
    QImage metricsDevice(1, 1, QImage::Format_RGB32);
    metricsDevice.setDotsPerMeterX(int(kDpi / 0.0254 + 0.5));
    metricsDevice.setDotsPerMeterY(int(kDpi / 0.0254 + 0.5));
    const QFontMetrics metrics(header, &metricsDevice);
    const int L = metrics.ascent() + metrics.descent();
    const int side = int(0.8 * L);

    const CReportGenerator::Column &checked = report.GetColumns()[1];
    const int centreX = margin + checked.left + checked.width / 2;
    // Each box's top edge: the first dark run below the rule at the box's centre column.
    std::vector<int> tops;
    for (int y = ruleRow + 2; y < page.height() && tops.size() < 2; ++y)
        if (dark(centreX, y) && dark(centreX - side / 4, y) && !dark(centreX, y - 1)) {
            tops.push_back(y);
            y += side + 3;
        }
    ASSERT_EQ(tops.size(), 2u);
    for (size_t i = 0; i < tops.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "yes" : "no");
        const int left = centreX - side / 2;
        const int top = tops[i];
        // The outline: left and right edges dark half way down, the middle of the box light.
        EXPECT_TRUE(dark(left, top + side / 2) || dark(left + 1, top + side / 2));
        EXPECT_TRUE(dark(left + side - 1, top + side / 2) || dark(left + side - 2, top + side / 2));
        EXPECT_TRUE(dark(centreX, top + side - 1) || dark(centreX, top + side - 2)) << "bottom edge";
        // The tick: its lowest point (0.4 s, 0.8 s), a point of its first stroke, and its end
        // (1.1 s, -0.1 s) beyond the box's upper right corner.
        auto darkIn = [&](int x0, int y0, int x1, int y1) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (dark(x, y))
                        return true;
            return false;
        };
        auto near = [&](double fx, double fy) {
            const int x = left + int(fx * side), y = top + int(fy * side);
            return darkIn(x - 1, y - 1, x + 1, y + 1);
        };
        EXPECT_EQ(near(0.4, 0.8), i == 0);
        EXPECT_EQ(near(0.3, 0.65), i == 0);
        EXPECT_EQ(darkIn(left + side + 1, top - 3, left + side + 2, top - 1), i == 0);
    }
}

// The edge cases, each printed on the picture printer: pages sent, boxes shown, and the answer.
TEST_F(ReportGeneratorTest, EdgeCasesStartPagesAsTheRulesSay)
{
    uitest::ScriptedPrompter prompter;
    const std::vector<Variant> one = row("One", 1, 1, true);
    std::vector<Group> three{{CString("A"), {one}}, {CString("B"), {one, one}}, {CString("C"), {one}}};
    const struct {
        const char *what;
        bool grouped, pageBreak, groupTotals, grandTotals;
        std::vector<Group> groups;
        size_t pages;
    } cases[] = {
        {"no rows, no totals: an empty document", false, false, false, false, {}, 0},
        {"no rows, grouped, no totals", true, false, true, false, {}, 0},
        {"no rows, grand totals: one page", false, false, false, true, {}, 1},
        {"a page per group", true, true, false, false, three, 3},
        {"groups sharing a page", true, false, true, true, three, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        backend.pages.clear();
        backend.documentsSent = 0;
        FixtureReport report(c.grouped, c.pageBreak, c.groupTotals, c.grandTotals, c.groups);
        addColumns(report);
        report.SetTitle(CString("Edge"));
        EXPECT_TRUE(report.Print(PrinterChoice(CString("Photo")), CString("Edge")));
        EXPECT_EQ(backend.pages.size(), c.pages);
        // A document without pages never reaches the printer.
        EXPECT_EQ(backend.documentsSent, c.pages ? 1 : 0);
        EXPECT_EQ(backend.documentsAborted, 0);
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

// Without rows the grand totals row is empty in every column, numbers included, and the rule ends
// the page.
TEST_F(ReportGeneratorTest, GrandTotalsWithoutRowsAreEmpty)
{
    FixtureReport report(false, false, false, true, {});
    addColumns(report);
    report.SetTitle(CString("Nothing sold"));
    ASSERT_TRUE(report.Print(printer, CString("Empty")));
    const QStringList pages = pageTexts();
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << pages[0].toStdString();
    EXPECT_EQ(lines[0].trimmed(), "Nothing sold");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Name & Surname")));
    // Two rules: under the headers and under the totals.
    const QImage page = render(1);
    const int x = page.width() / 2;
    int rules = 0;
    for (int y = 1; y < page.height(); ++y)
        if (qGray(page.pixel(x, y)) < 128 && qGray(page.pixel(x, y - 1)) >= 128)
            ++rules;
    EXPECT_EQ(rules, 2);
}

// A grand total needs four line units: after the most rows one page holds, it moves to a page of
// its own with the title and headers; three rows fewer leave it room.
TEST_F(ReportGeneratorTest, AGrandTotalWithoutRoomMovesToANewPage)
{
    auto print = [&](int rows, bool totals) {
        std::vector<Group> groups{{CString(), {}}};
        for (int i = 0; i < rows; ++i)
            groups[0].rows.push_back(row(QStringLiteral("Row %1").arg(i), 1, 0, false));
        FixtureReport report(false, false, false, totals, groups);
        addColumns(report);
        report.SetTitle(CString("Totals"));
        EXPECT_TRUE(report.Print(printer, CString("Totals")));
        return pageTexts();
    };
    int most = 1;
    while (print(most + 1, false).size() == 1)
        ++most;
    QStringList pages = print(most, true);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].split(QLatin1Char('\n'), Qt::SkipEmptyParts)[0].trimmed(), "Totals");
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Name & Surname")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Row ")));
    EXPECT_TRUE(lineWith(pages[1], QString::number(most))
                    .trimmed()
                    .contains(QRegularExpression(QStringLiteral("^%1 ").arg(most))));
    EXPECT_EQ(print(most - 3, true).size(), 1);
}

// Equal weights over a width they do not divide: the remainders go to the columns on the right and
// the last column ends at the usable width. The photo printer: 100 dpi, A4 827 pixels wide.
TEST_F(ReportGeneratorTest, ColumnsShareTheWidthByWeight)
{
    const struct {
        const char *what;
        std::vector<int> weights;
        std::vector<std::pair<int, int>> layout; // left, width
    } cases[] = {
        // W = 827 - 2 × 59 = 709, gap 19: 671 over three.
        {"equal weights", {1, 1, 1}, {{0, 223}, {242, 224}, {485, 224}}},
        // 671 over 4 + 8 + 1.
        {"the unphotographed report", {4, 8, 1}, {{0, 206}, {225, 413}, {657, 52}}},
        {"one column", {5}, {{0, 709}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FixtureReport report(false, false, false, false, {});
        for (int weight : c.weights)
            report.AddColumn(CString("C"), weight, VT_BSTR);
        ASSERT_TRUE(report.Print(PrinterChoice(CString("Photo")), CString("Layout")));
        std::vector<std::pair<int, int>> layout;
        for (const CReportGenerator::Column &column : report.GetColumns())
            layout.emplace_back(column.left, column.width);
        EXPECT_EQ(layout, c.layout);
    }
    // A column without a share of the width would leave the others none.
    FixtureReport report(false, false, false, false, {});
    EXPECT_THROW(report.AddColumn(CString("None"), 0, VT_BSTR), CMyException);
    EXPECT_TRUE(report.GetColumns().empty());
}

// A cell tries 10, 9.5 ... 6 pt, whole-point fonts from its cache, each made once: a text that fits
// makes the 10 pt font, one that never fits all five; printing it again makes none.
TEST_F(ReportGeneratorTest, FittingMakesEachFontOnce)
{
    const CString wide(QString(60, QLatin1Char('W')));
    const struct {
        const char *what;
        std::vector<std::vector<Variant>> rows;
        int rowFonts;
    } cases[] = {
        {"fits", {{Variant(CString("Ann"))}}, 1},
        {"never fits", {{Variant(wide)}}, 5},
        {"never fits, twice", {{Variant(wide)}, {Variant(wide)}}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FixtureReport report(false, false, false, false, {{CString(), c.rows}});
        report.AddColumn(CString("Name"), 1, VT_BSTR);
        report.AddColumn(CString("Comments"), 12, VT_BSTR);
        ASSERT_TRUE(report.Print(printer, CString("Fit")));
        // Title, group and every-page fonts, the 10 pt header font, then the rows' own.
        EXPECT_EQ(report.GetFontsMade(), 4 + c.rowFonts);
    }
}

// Values are formatted by their column's type: a text in an integer column leaves the cell empty
// and out of the totals, and the print goes on.
TEST_F(ReportGeneratorTest, AValueOfAnotherTypeLeavesItsCellEmpty)
{
    FixtureReport report(false, false, false, true,
                         {{CString(),
                           {{Variant(CString("First")), Variant(CString("abc")), Variant(CString("12.5"))},
                            {Variant(CString("Second")), Variant(int32_t(7)), Variant(CString("x"))},
                            {Variant(CString("Third")), Variant(CString("40")), Variant(int32_t(3))}}}});
    report.AddColumn(CString("Name"), 2, VT_BSTR);
    report.AddColumn(CString("Count"), 1, VT_I4);
    report.AddColumn(CString("Amount"), 1, VT_CY);
    uitest::ScriptedPrompter prompter;
    ASSERT_TRUE(report.Print(printer, CString("Types")));
    EXPECT_TRUE(prompter.boxes.empty());
    const QString text = pageTexts().join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(QStringLiteral("abc")));
    const struct {
        const char *word;
        const char *line;
    } lines[] = {
        {"First", "^First +\\S*12\\.50$"},
        {"Second", "^Second +7$"},
        {"Third", "^Third +40 +\\S*3\\.00$"},
        // 7 + 40 and 12.50 + 3.00.
        {"47", "^47 +\\S*15\\.50$"},
    };
    for (const auto &l : lines) {
        const QString line = lineWith(text, QString::fromLatin1(l.word)).trimmed();
        EXPECT_TRUE(line.contains(QRegularExpression(QString::fromLatin1(l.line)))) << line.toStdString();
    }
}

// The printer that cannot be opened says so; a failure after it opened drops the document and shows
// one box with the system's text for it; the print answers false both ways.
TEST_F(ReportGeneratorTest, FailuresShowOneBoxAndAnswerFalse)
{
    std::string diskFull;
    ASSERT_TRUE(FormatWin32ErrorText(diskFull, ERROR_DISK_FULL));
    std::vector<Group> many{{CString(), {}}};
    for (int i = 0; i < 120; ++i)
        many[0].rows.push_back(row(QStringLiteral("Row %1").arg(i), 1, 1, true));
    const struct {
        const char *what;
        bool opens;
        int failingPage;
        int failingRow;
        QString box;
        int aborted;
    } cases[] = {
        {"printer not there", false, 0, 0, QStringLiteral("Cannot open printer"), 0},
        {"second page refused", true, 2, 0, QStringLiteral("Print Error: ") + QString::fromStdString(diskFull), 1},
        {"first page refused", true, 1, 0, QStringLiteral("Print Error: ") + QString::fromStdString(diskFull), 0},
        {"the report's data fails", true, 0, 80, QStringLiteral("Print Error"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uitest::ScriptedPrompter prompter;
        backend.documentsSent = backend.documentsAborted = 0;
        photo().opens = c.opens;
        photo().failingPage = c.failingPage;
        photo().pageError = ERROR_DISK_FULL;
        FixtureReport report(false, false, false, true, many);
        report.failingRow = c.failingRow;
        addColumns(report);
        EXPECT_FALSE(report.Print(PrinterChoice(CString("Photo")), CString("Fails")));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text.qstring(), c.box);
        EXPECT_EQ(backend.documentsSent, 0);
        EXPECT_EQ(backend.documentsAborted, c.aborted);
    }
}

// The page's origin lies 15 mm in from the paper's corner whatever the printer cannot print on: a
// printable area that starts further in shifts everything printed back by as much.
TEST_F(ReportGeneratorTest, TheMarginIsMeasuredFromThePapersCorner)
{
    auto firstInk = [&](QPoint offset) {
        photo().offset = offset;
        backend.pages.clear();
        FixtureReport report(false, false, false, false, {{CString(), {row("One", 1, 1, true)}}});
        addColumns(report);
        report.SetTitle(CString("Margins"));
        EXPECT_TRUE(report.Print(PrinterChoice(CString("Photo")), CString("Margins")));
        EXPECT_EQ(backend.pages.size(), 1u);
        if (backend.pages.empty())
            return QPoint();
        const QImage page = backend.pages[0].picture;
        QPoint ink(page.width(), page.height());
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    ink = QPoint(std::min(ink.x(), x), std::min(ink.y(), y));
        return ink;
    };
    const QPoint flush = firstInk(QPoint(0, 0));
    const int margin = int(100 * 15 / 25.4); // the photo printer's 100 dpi
    EXPECT_GE(flush.x(), margin);
    EXPECT_LE(flush.x(), margin + 3);
    EXPECT_GE(flush.y(), margin);
    EXPECT_EQ(firstInk(QPoint(30, 20)), flush - QPoint(30, 20));
}
