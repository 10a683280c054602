// The digital-upload output over the scripted plug-in (plugins/scriptedplugin.cpp), a shared library
// built apart against the kit header: its call log against expected tables, the turn and size rules
// read back from the files with PIL, copies, the cutter's lines (Python's csv) and marks, the error
// box, and the field source the plug-in reads.
#include "print/outputs/printtobmpdump.h"

#include "foundation/errors/errortexts.h"
#include "model/render/colormanagementsettings.h"
#include "platform/com/comerror.h"
#include "print/indexline.h"
#include "print/print.h"
#include "print/plugins/printerplugininfo.h"
#include "print/plugins/printerplugins.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printoutput.h"
#include "print/cutter/zkrcutter.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/jobdocument.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <memory>

using namespace printdlgtest;
using printtest::PatternPage;

namespace {

constexpr char kScriptedClass[] = "{7E21C5A4-93B8-4F0D-A6E2-5C1D8B3F9A47}";
// Has to match the second number of "format=75,10,2" in the scripts, which is the resolution: the
// turn test works out its expected pixel sizes from this constant.
constexpr int kDpi = 10;

// A page that answers the product fields it is given.
class ProductPage : public PatternPage {
public:
    using PatternPage::PatternPage;
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        // The object's name is matched without regard to case, but field names have to match
        // exactly, as they are map keys. An unknown product field returns false and leaves the
        // caller's value untouched; other objects are left to PatternPage.
        if (object && object->CompareNoCase(u"product") == 0) {
            const auto found = answers.find(field.qstring());
            if (found == answers.end())
                return false;
            Variant answer(CString(found->second));
            // Frees what the caller's variant held before it is overwritten. detach() then hands
            // over the new string, so from here on the caller owns it.
            VariantClear(value);
            *value = answer.detach();
            return true;
        }
        return PatternPage::GetValue(object, field, flags, value, kind);
    }
    CString GetProductCode() override { return productCode; }
    CString GetProductKey() override { return productKey; }

    std::map<QString, QString> answers;
    // Serves as the product's code when answers has no "code"; productKey does the same for "key".
    CString productCode;
    CString productKey;
};

// Runs the output against a plug-in that follows a script file and logs its calls. script() has to
// come before a job, since it writes that file and drops the old log; after the job calls() tells
// what the plug-in was asked and pil() what is in the files. The plug-in chooses the paths here,
// so the tests steer the file names through the script.
class BmpDumpOutputTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        ResetPrintSettings();
        ASSERT_TRUE(m_dir.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_dir.path().toUtf8());
        // The plug-in is a library of its own, so it learns the script's place through the
        // environment. The path stays the same throughout a test, and script() replaces the
        // contents.
        qputenv("TESSALIN_SCRIPTED_PLUGIN", scriptPath().toUtf8());
        ReleasePrintPageCache();
        RegisterPrintSettings(&CPrint::GetInstance());
        SetPrinterPluginFolderForTests(QStringLiteral(TEST_PLUGIN_DIR));
        CLSID id;
        ASSERT_TRUE(GuidFromString(kScriptedClass, id));
        CPrint &print = CPrint::GetInstance();
        print.SetBmpDumpPlugin(CPrinterPluginInfo::FromClassId(id));
        print.ToScript = kOutputUpload;
        print.FilenameUse = 3;
        QDir().mkpath(out());
    }
    void TearDown() override
    {
        CPrint::GetInstance().SaveSettings(); // ends the cutter while its settings folder is there
        SetPrinterPluginFolderForTests(QString());
        RegisterPrintSettings(nullptr);
        ReleasePrintPageCache();
        GetColorManagementSettings() = ColorManagementSettings();
        ResetPrintSettings();
        qunsetenv("TESSALIN_SCRIPTED_PLUGIN");
        qputenv("TMPDIR", m_oldTemp);
        PrintTest::TearDown();
    }

    QString out() const { return m_dir.filePath("out"); }
    QString file(const QString &name) const { return out() + "/" + name; }
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files, QDir::Name); }
    QString scriptPath() const { return m_dir.filePath("script.txt"); }
    QString logPath() const { return m_dir.filePath("calls.log"); }

    // Writes the plug-in's script (with the log and a path in the output folder unless given) and
    // forgets the earlier log.
    void script(const QStringList &lines)
    {
        QStringList all = lines;
        all << "log=" + logPath();
        // A script without a path gets "{n}.png", where {n} counts the requests: the first file
        // asked for is 1.png, the next 2.png.
        if (!lines.join('\n').contains("path="))
            all << "path=" + file("{n}.png");
        // With the log gone, calls() shows only what happens after this script; tests that run
        // several jobs rely on that.
        QFile::remove(logPath());
        QFile f(scriptPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(all.join('\n').toUtf8());
    }
    // The plug-in's calls, with or without the field reads it logs beside them.
    QStringList calls(bool withFields = false) const
    {
        QFile f(logPath());
        // No log means that nothing was written since the last script, which gives an empty list
        // and not a failure.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (!withFields)
            lines = lines.filter(QRegularExpression("^(?!fields\\()"));
        return lines;
    }
    QStringList callNames() const
    {
        QStringList names;
        for (const QString &line : calls())
            names << line.left(line.indexOf('('));
        return names;
    }

    bool printJob(CPrintTo &output, std::initializer_list<CPage *> pages, int copies = 1)
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<CPrintingDlg>();
            EXPECT_TRUE(m_dialog->Create());
        }
        if (!output.BeginJob(m_dialog.get(), int(pages.size())))
            return false;
        bool ok = true;
        for (CPage *page : pages)
            ok = ok && output.Print(*page, copies, -1);
        return output.EndJob(ok) && ok;
    }
    bool printOne(CPage &page, int copies = 1)
    {
        CPrintToBmpDump output(nullptr);
        return printJob(output, {&page}, copies);
    }
    // PIL's reading of a file: its size, resolution and the corner the red marker is in; a picture
    // fitted into a bitmap of another shape leaves the corners blank, and then "~" and the quarter
    // the marker lies in.
    QString pil(const QString &path)
    {
        // Looks one pixel in from each corner for pure red. If there is none, the positions of the
        // red pixels are averaged and the quarter holding that centre is given, so a marker set in
        // from the left edge of an 80 x 40 file prints "80 40 (10, 10) ~tl".
        return QString::fromUtf8(
                   RunPython(
                       QString("from PIL import Image\n"
                               "im = Image.open('%1').convert('RGB')\n"
                               "dpi = Image.open('%1').info.get('dpi')\n"
                               "w, h = im.size\n"
                               "corners = {'tl': (1, 1), 'tr': (w - 2, 1), 'bl': (1, h - 2), 'br': (w - 2, h - 2)}\n"
                               "red = [k for k, p in corners.items() if im.getpixel(p) == (255, 0, 0)]\n"
                               "if not red:\n"
                               "    px = [(x, y) for y in range(h) for x in range(w) if im.getpixel((x, y)) == (255, 0, 0)]\n"
                               "    if px:\n"
                               "        cx = sum(p[0] for p in px) / len(px)\n"
                               "        cy = sum(p[1] for p in px) / len(px)\n"
                               "        red = ['~' + ('t' if cy < h / 2 else 'b') + ('l' if cx < w / 2 else 'r')]\n"
                               "print(w, h, tuple(round(v) for v in dpi) if dpi else None, ''.join(red))\n")
                           .arg(path)))
            .trimmed();
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
    std::unique_ptr<CPrintingDlg> m_dialog;
};

} // namespace

TEST_F(BmpDumpOutputTest, TheFactoryMakesItForTypeThree)
{
    // The factory goes by the ToScript setting, which SetUp has put to kOutputUpload.
    auto output = CreatePrintOutput(nullptr);
    EXPECT_NE(dynamic_cast<CPrintToBmpDump *>(output.get()), nullptr);
}

TEST_F(BmpDumpOutputTest, AJobTellsThePluginEveryStepInOrder)
{
    struct Case {
        // The interfaces the plug-in offers. Plugin2 replaces BeginPage with BeginPageEx, and
        // PrintSize adds a GetPrintSize before BeginJob. A fit interface adds a FitPage for each
        // page, ahead of GetFilePath, because the rule it gives can change the size passed there.
        const char *answers;
        QStringList expected;
    } cases[] = {
        {"Setup",
         {"GetOutputFormat()", "BeginJob(Tessalin, /studio/jobs/Spring 2026.tsj)", "GetLut()", "GetSharpen()",
          "BeginPage(Page, 1)", "GetFilePath(Page, Page(1), Page, 2, 3, 1)", "FileDone(%1, 1)", "EndPage(1)",
          "BeginPage(Page, 1)", "GetFilePath(Page, Page#2(1), Page, 2, 3, 1)", "FileDone(%2, 1)", "EndPage(1)",
          "EndJob(1)"}},
        {"Setup,Plugin2,PrintSize",
         {"GetOutputFormat()", "GetPrintSize()", "BeginJob(Tessalin, /studio/jobs/Spring 2026.tsj)", "GetLut()",
          "GetSharpen()", "BeginPageEx(Page, 1, Page, 1)", "GetFilePath(Page, Page(1), Page, 2, 3, 1)",
          "FileDone(%1, 1)", "EndPage(1)", "BeginPageEx(Page, 1, Page, 1)",
          "GetFilePath(Page, Page#2(1), Page, 2, 3, 1)", "FileDone(%2, 1)", "EndPage(1)", "EndJob(1)"}},
        // Both fit interfaces: only the second is asked.
        {"Setup,Fit,Fit2",
         {"GetOutputFormat()", "BeginJob(Tessalin, /studio/jobs/Spring 2026.tsj)", "GetLut()", "GetSharpen()",
          "BeginPage(Page, 1)", "Fit2.FitPage(2, 3)", "GetFilePath(Page, Page(1), Page, 2, 3, 1)", "FileDone(%1, 1)",
          "EndPage(1)", "BeginPage(Page, 1)", "Fit2.FitPage(2, 3)", "GetFilePath(Page, Page#2(1), Page, 2, 3, 1)",
          "FileDone(%2, 1)", "EndPage(1)", "EndJob(1)"}},
        {"Setup,Fit",
         {"GetOutputFormat()", "BeginJob(Tessalin, /studio/jobs/Spring 2026.tsj)", "GetLut()", "GetSharpen()",
          "BeginPage(Page, 1)", "Fit.FitPage(2, 3)", "GetFilePath(Page, Page(1), Page, 2, 3, 1)", "FileDone(%1, 1)",
          "EndPage(1)", "BeginPage(Page, 1)", "Fit.FitPage(2, 3)", "GetFilePath(Page, Page#2(1), Page, 2, 3, 1)",
          "FileDone(%2, 1)", "EndPage(1)", "EndJob(1)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers);
        script({QString("answers=") + c.answers, "format=75,10,2"});
        printtest::JobDocument doc;
        // Both pages keep the default description, so the second one's title becomes "Page#2(1)"
        // to stay distinct within the job.
        PatternPage a(2, 3), b(2, 3, 0x808080);
        CPrintToBmpDump output(doc.document.get());
        ASSERT_TRUE(printJob(output, {&a, &b}));
        QStringList expected = c.expected;
        // The log holds full paths in the temporary folder, which are known only at run time, so
        // the table writes %1 and %2 for them.
        expected.replaceInStrings("%1", file("1.png")).replaceInStrings("%2", file("2.png"));
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(pil(file("1.png")), "20 30 (10, 10) tl");
    }
}

TEST_F(BmpDumpOutputTest, AFailureClosesPageAndJobWithZeroAndShowsTheBoxOnce)
{
    // Fetched and not written out, so the expected box follows whatever wording the formatter has
    // for 0x80070005, the code that some of the cases return.
    CString systemText;
    ASSERT_TRUE(FormatWin32ErrorTextW(systemText, uint32_t(E_ACCESSDENIED)));
    struct Case {
        const char *fail;
        const char *result;
        // The text the plug-in supplies with its failure. If it is empty, the box falls back on
        // the system's text for the code, and on the bare code where there is none.
        const char *error;
        QString box;
        // A failed page is followed by EndPage(0) and two EndJob(0), a failed GetLut by a single
        // EndJob(0), which fits with printJob calling EndJob only for a job that began. When
        // BeginJob itself fails, the plug-in has nothing to end and hears no more.
        QStringList tail; // the calls from the failing one on
    } cases[] = {
        {"GetFilePath",
         "80040201",
         "The laboratory's disk is full",
         "The laboratory's disk is full",
         {"GetFilePath", "EndPage(0)", "EndJob(0)", "EndJob(0)"}},
        // An interface's own code has no system text.
        {"GetFilePath", "80040201", "", "Error 0x80040201", {"GetFilePath", "EndPage(0)", "EndJob(0)", "EndJob(0)"}},
        {"FileDone", "80070005", "", systemText.qstring(), {"FileDone", "EndPage(0)", "EndJob(0)", "EndJob(0)"}},
        {"BeginPage", "80070005", "", systemText.qstring(), {"BeginPage", "EndPage(0)", "EndJob(0)", "EndJob(0)"}},
        {"EndJob", "80040201", "", "Error 0x80040201", {"EndJob", "EndJob(0)"}},
        {"BeginJob", "80040201", "Not signed in", "Not signed in", {"BeginJob"}},
        // After the plug-in's job has begun, a failing start ends it.
        {"GetLut", "80040201", "No table", "No table", {"GetLut", "EndJob(0)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        script({"answers=Setup", "format=75,10,2", QString("fail=") + c.fail, QString("result=") + c.result,
                QString("error=") + c.error});
        uitest::ScriptedPrompter prompter;
        PatternPage page(2, 3);
        CPrintToBmpDump output(nullptr);
        EXPECT_FALSE(printJob(output, {&page}));
        // The box has come up during the job, before any call of ReportError; the bitmap output,
        // in contrast, waits for that call.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text.qstring(), c.box);
        EXPECT_EQ(prompter.boxes[0].flags, UINT(MB_OK)) << "an OK button and no icon";
        EXPECT_EQ(uint32_t(output.GetErrorCode()), QString(c.result).toUInt(nullptr, 16));
        output.ReportError();
        EXPECT_EQ(prompter.boxes.size(), 1u) << "recorded as shown";
        const QStringList log = calls();
        // The failing call is found by name alone, as its arguments differ from case to case. The
        // lines after it have to match in full and in number.
        const int at = log.indexOf(QRegularExpression(QString(c.tail[0]) + "\\(.*")); // matches whole lines
        ASSERT_GE(at, 0) << log.join('\n').toStdString();
        QStringList tail = log.mid(at + 1);
        EXPECT_EQ(tail, c.tail.mid(1)) << log.join('\n').toStdString();
    }
}

TEST_F(BmpDumpOutputTest, APluginThatCannotBeMadeIsRecordedWithoutABox)
{
    // The plug-in folder offers no class with this id, so the object cannot be created. The error
    // code is kept, yet no box appears, not even when ReportError is called.
    CLSID missing;
    ASSERT_TRUE(GuidFromString("{00000000-1111-2222-3333-444444444444}", missing));
    CPrint::GetInstance().SetBmpDumpPlugin(CPrinterPluginInfo::FromClassId(missing));
    uitest::ScriptedPrompter prompter;
    PatternPage page(2, 3);
    CPrintToBmpDump output(nullptr);
    EXPECT_FALSE(printJob(output, {&page}));
    EXPECT_EQ(output.GetErrorCode(), REGDB_E_CLASSNOTREG);
    output.ReportError();
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(BmpDumpOutputTest, RefusedInterfacesRaise)
{
    struct Case {
        QStringList script;
        HRESULT raised;
    } cases[] = {
        {{"answers=Setup,Fit", "refuse=Fit"}, E_ACCESSDENIED},
        {{"answers=Setup", "refuse=Info"}, E_ACCESSDENIED},
        {{"answers=Fit2"}, E_POINTER}, // no setup interface
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.join(' ').toStdString());
        script(c.script);
        CPrintToBmpDump output(nullptr);
        HRESULT raised = S_OK;
        try {
            // Called directly and not through printJob, as these errors leave BeginJob as a
            // _com_error and not as a result of false. If nothing is thrown, raised stays S_OK and
            // the comparison fails.
            output.BeginJob(nullptr, 1);
        } catch (const _com_error &e) {
            raised = e.Error();
        }
        EXPECT_EQ(raised, c.raised);
    }
    // script() drops the log for each case, so this looks at the last one, the plug-in without a
    // setup interface.
    EXPECT_EQ(calls().last(), "EndJob(0)") << "a job begun is ended before the error leaves";
}

TEST_F(BmpDumpOutputTest, TurnsFollowTheRuleAndThePluginGetsTheFilesSize)
{
    // The limit in the rule is 8 inches; mode 1 looks at the width, mode 2 at the height. The
    // table fits one pattern: that side becomes the longer one that does not exceed 8, or the
    // shorter one if both do. In mode 1 a 4 x 6 page turns to get 6 across, 4 x 10 stays because
    // 10 is too long, and 12 x 10 turns to get 10 across.
    struct Case {
        double w, h;
        int mode;
        bool turned;
    } cases[] = {
        {6, 4, 1, false}, {4, 6, 1, true}, {4, 10, 1, false}, {10, 4, 1, true}, {12, 10, 1, true}, {10, 12, 1, false},
        {4, 6, 2, false}, {6, 4, 2, true}, {10, 4, 2, false}, {4, 10, 2, true}, {10, 12, 2, true}, {12, 10, 2, false},
    };
    for (const Case &c : cases) {
        const QString name = QString("m%1-%2x%3").arg(c.mode).arg(c.w).arg(c.h);
        SCOPED_TRACE(name.toStdString());
        script({"answers=Setup,Fit2", "format=75,10,2", QString("rule=8,%1,0,0,0,0").arg(c.mode),
                "path=" + file(name + ".png")});
        PatternPage page(c.w, c.h);
        ASSERT_TRUE(printOne(page));
        const int pw = int(c.w * kDpi), ph = int(c.h * kDpi);
        // Turned three quarters: the marker goes from the top left to the top right.
        EXPECT_EQ(pil(file(name + ".png")), c.turned ? QString("%1 %2 (10, 10) tr").arg(ph).arg(pw)
                                                     : QString("%1 %2 (10, 10) tl").arg(pw).arg(ph));
        // value(0) gives an empty text when there was no request, so the check fails and does not
        // read past the list. The request ends in width, height and copies, and the size is the
        // turned one: a turned 4 x 6 page asks for "6, 4, 1".
        const QString request = calls().filter("GetFilePath").value(0);
        EXPECT_TRUE(request.endsWith(c.turned ? QString(", %1, %2, 1)").arg(c.h).arg(c.w)
                                              : QString(", %1, %2, 1)").arg(c.w).arg(c.h)))
            << request.toStdString();
    }
}

TEST_F(BmpDumpOutputTest, FlagsTurnsAndExactSizes)
{
    struct Case {
        double w, h;
        // In order: S, the mode, flags A and B, the size bits and T. With "8,1,0,0,1,5" the 6 x 4
        // page gets a file 8 inches wide, 80 x 40 pixels around a 60 x 40 picture; the blank
        // columns at the sides are why the marker is reported with "~".
        const char *rule;
        // Counted counter-clockwise, one quarter turn takes the marker from the top left to the
        // bottom left, two to the bottom right and three to the top right.
        QString pil;      // width, height and marker corner of the file
        const char *told; // the size the plug-in was told
    } cases[] = {
        // Turned: three quarters when both flags agree, one when exactly one is set.
        {4, 6, "8,1,0,0,0,0", "60 40 (10, 10) tr", "6, 4"},
        {4, 6, "8,1,1,1,0,0", "60 40 (10, 10) tr", "6, 4"},
        {4, 6, "8,1,1,0,0,0", "60 40 (10, 10) bl", "6, 4"},
        {4, 6, "8,1,0,1,0,0", "60 40 (10, 10) bl", "6, 4"},
        // Not turned: half round with flag A.
        {6, 4, "8,1,1,0,0,0", "60 40 (10, 10) br", "6, 4"},
        {6, 4, "8,1,0,1,0,0", "60 40 (10, 10) tl", "6, 4"},
        // Mode 1, bit 0: S is the width (turned: the height); bit 1: T the other side.
        {6, 4, "8,1,0,0,1,5", "80 40 (10, 10) ~tl", "8, 4"},
        {4, 6, "8,1,0,0,1,5", "80 40 (10, 10) ~tr", "8, 4"},
        {6, 4, "8,1,0,0,2,5", "60 50 (10, 10) ~tl", "6, 5"},
        {4, 6, "8,1,0,0,2,5", "60 50 (10, 10) ~tr", "6, 5"},
        {6, 4, "8,1,0,0,3,5", "80 50 (10, 10) ~tl", "8, 5"},
        // Mode 2, bit 0: S is the height (turned: the width); bit 1: T the other side.
        {4, 6, "8,2,0,0,1,5", "40 80 (10, 10) ~tl", "4, 8"},
        {6, 4, "8,2,0,0,1,5", "40 80 (10, 10) ~tr", "4, 8"},
        {4, 6, "8,2,0,0,2,5", "50 60 (10, 10) ~tl", "5, 6"},
        {6, 4, "8,2,0,0,2,5", "50 60 (10, 10) ~tr", "5, 6"},
        // No rule: mode 0 or S 0 never turns or sizes, whatever the flags and bits.
        {4, 6, "8,0,1,1,3,5", "40 60 (10, 10) tl", "4, 6"},
        {4, 6, "0,1,1,0,3,5", "40 60 (10, 10) tl", "4, 6"},
        {12, 10, "0,2,1,1,3,5", "120 100 (10, 10) tl", "12, 10"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.rule);
        const QString name = QString("case%1.png").arg(++n);
        script({"answers=Setup,Fit2", "format=75,10,2", QString("rule=") + c.rule, "path=" + file(name)});
        PatternPage page(c.w, c.h);
        ASSERT_TRUE(printOne(page));
        EXPECT_EQ(pil(file(name)), c.pil);
        // The plug-in hears the final size, after the turn and the size bits, so it agrees with
        // the pixels: a file of 80 x 50 at 10 per inch is told as "8, 5".
        EXPECT_TRUE(calls().filter("GetFilePath").value(0).endsWith(QString(", %1, 1)").arg(c.told)));
    }
}

TEST_F(BmpDumpOutputTest, TheRuleFromTheStartOfTheJobServesWithoutAFitInterface)
{
    // No fit interface is offered, so there is no question for each page. The rule given through
    // PrintSize when the job starts has to turn the 4 x 6 page.
    script({"answers=Setup,PrintSize", "format=75,10,2", "rule=8,1,0,0,0,0"});
    PatternPage page(4, 6);
    CPrintToBmpDump output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}));
    EXPECT_EQ(pil(file("1.png")), "60 40 (10, 10) tr");
}

TEST_F(BmpDumpOutputTest, CopiesByMarkerOrOneRequestPerCopy)
{
    // "#copy#" in the path: one request for three copies, three files named 1, 2 and 3.
    script({"answers=Setup", "format=75,10,2", "path=" + file("p#copy#.png")});
    PatternPage page(2, 3);
    ASSERT_TRUE(printOne(page, 3));
    EXPECT_EQ(calls().filter("GetFilePath").size(), 1);
    EXPECT_TRUE(calls().filter("GetFilePath")[0].endsWith(", 3)"));
    // The plug-in gets its path back as it gave it, with the marker still in it; the numbers take
    // the marker's place in the names on disk.
    EXPECT_TRUE(calls().contains("FileDone(" + file("p#copy#.png") + ", 1)"));
    EXPECT_EQ(outFiles(), (QStringList{"p1.png", "p2.png", "p3.png"}));
    EXPECT_EQ(page.renders, 1);

    // "ToFileCopies": three requests with copies 1, each its own file, one render.
    QDir(out()).removeRecursively();
    // Each copy is now a request of its own with a path of its own, while the picture is still
    // drawn once and serves all three files.
    CPrint::GetInstance().ToFileCopies = true;
    script({"answers=Setup", "format=75,10,2", "path=" + file("c{n}.png")});
    PatternPage copied(2, 3, 0x123456);
    ASSERT_TRUE(printOne(copied, 3));
    const QStringList requests = calls().filter("GetFilePath");
    ASSERT_EQ(requests.size(), 3);
    for (const QString &request : requests)
        EXPECT_TRUE(request.endsWith(", 1)")) << request.toStdString();
    EXPECT_EQ(outFiles(), (QStringList{"c1.png", "c2.png", "c3.png"}));
    EXPECT_EQ(copied.renders, 1);
}

TEST_F(BmpDumpOutputTest, PiecesAreAnnouncedTogetherAndTitledBySection)
{
    script({"answers=Setup,Plugin2", "format=75,10,2"});
    PatternPage page(2, 3);
    page.marks.Units = 3;
    page.marks.Marks = {{1.0, true, false}};
    ASSERT_TRUE(printOne(page));
    EXPECT_EQ(callNames(), (QStringList{"GetOutputFormat", "BeginJob", "GetLut", "GetSharpen", "BeginPageEx",
                                        "GetFilePath", "FileDone", "GetFilePath", "FileDone", "EndPage", "EndJob"}));
    // The second argument is the number of pieces, announced before the first path is asked for.
    // The mark at 1 inch halves the 2 x 3 inch page, so both requests are for 1 x 3 inches.
    EXPECT_TRUE(calls().contains("BeginPageEx(Page, 2, Page, 1)"));
    const QStringList requests = calls().filter("GetFilePath");
    EXPECT_TRUE(requests[0].startsWith("GetFilePath(Page ^1, Page^1(1), Page, 1, 3, 1)")) << requests[0].toStdString();
    EXPECT_TRUE(requests[1].startsWith("GetFilePath(Page ^2, Page^2(1), Page, 1, 3, 1)")) << requests[1].toStdString();

    // One piece: no section.
    page.marks.Marks = {{1.0, false, false}};
    // Writing the same script again clears the log, so the first GetFilePath found below belongs
    // to this job. The mark does not divide the page, and here a single piece gets no "^1",
    // whereas the bitmap output adds it.
    script({"answers=Setup,Plugin2", "format=75,10,2"});
    ASSERT_TRUE(printOne(page));
    EXPECT_TRUE(calls().filter("GetFilePath").value(0).startsWith("GetFilePath(Page, Page(1), Page, 2, 3, 1)"))
        << calls().join('\n').toStdString();
}

TEST_F(BmpDumpOutputTest, TheCutterAddsItsStripLineAndMark)
{
    CPrint &print = CPrint::GetInstance();
    print.PrintCutter = true;
    // A cast to a reference throws if the settings hold another kind of cutter, so the test ends
    // before anything is printed.
    auto &cutter = dynamic_cast<CZKRCutter &>(print.GetCutter());
    CZKRCutter::Settings settings;
    settings.path = CString(m_dir.filePath("cutter"));
    // The batch number names the cutter's file, 100.TXT here. SetSettings in the loop puts it back
    // for each case, so both cases are read from the same path.
    settings.batchNext = settings.batchFrom = 100;
    struct Case {
        bool otherSide; // the mark's strip is on the bottom of the turned file, else on its top
    } cases[] = {{false}, {true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.otherSide);
        settings.otherSide = c.otherSide;
        cutter.SetSettings(settings);
        QDir(out()).removeRecursively();
        // The resolution is 100 and not 10 because the strip is 0.05 inch wide: that is five whole
        // rows at 100, but half a row at 10.
        script({"answers=Setup,PrintSize", "format=75,100,2", "rule=8,1,0,0,0,0", "path=" + file("{n}.png")});
        PatternPage page(4, 6);
        page.description = CString("Cut");
        ASSERT_TRUE(printOne(page, 2));
        // The header page first, then the page without cut marks as one piece per copy, each with
        // copies 1; the strip makes it 4.05 inches wide, and it is turned.
        const QStringList requests = calls().filter("GetFilePath");
        // The header page and two copies make three requests, so 1.png is the header and 2.png,
        // which is read below, the first copy.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_TRUE(requests[1].startsWith("GetFilePath(Cut, Cut(1), Cut, 6, 4.05, 1)")) << requests[1].toStdString();
        EXPECT_TRUE(requests[2].startsWith("GetFilePath(Cut, Cut#2(1), Cut, 6, 4.05, 1)")) << requests[2].toStdString();
        // The file: 600 x 405 with the marker turned to the top right and black squares only in the
        // five rows of the strip.
        const QByteArray read = RunPython(QString("from PIL import Image\n"
                                                  "im = Image.open('%1').convert('RGB')\n"
                                                  "w, h = im.size\n"
                                                  "rows = sorted({y for y in range(h) for x in range(0, w, 3)"
                                                  " if im.getpixel((x, y)) == (0, 0, 0)})\n"
                                                  "print(w, h, im.getpixel((w - 3, 7 if %2 else 2)),"
                                                  " rows[0] if rows else None, rows[-1] if rows else None)\n")
                                              .arg(file("2.png"))
                                              .arg(c.otherSide ? 1 : 0));
        // The strip adds five rows to the 400 of the turned page. With otherSide the squares are
        // in rows 0 to 4, so the marker is looked for below them in row 7; without it they are in
        // rows 400 to 404, the last five, and row 2 already shows the marker.
        EXPECT_EQ(read.trimmed(), c.otherSide ? "600 405 (255, 0, 0) 0 4" : "600 405 (255, 0, 0) 400 404");
        // The batch file: no line for the header page, one per copy of the page (length 4 inches).
        const QByteArray rows =
            RunPython(QString("import csv\n"
                              "for row in csv.reader(open('%1', newline='')): print('|'.join(row))\n")
                          .arg(m_dir.filePath("cutter/100.TXT")));
        // Compared whole, including the last line break, so a line for the header page or one left
        // over from the case before would show. The copies differ in their first number alone.
        EXPECT_EQ(rows, "1|2|400|0|1|0|0|0|0|0|0|1||||\n2|2|400|0|1|0|0|0|0|0|0|1||||\n");
    }

    // Without "CutMarksOn" no page goes to the cutter: an empty batch.
    print.CutMarksOn = false;
    // Another batch number keeps this job's file apart from 100.TXT, which already holds lines.
    settings.batchNext = 200;
    cutter.SetSettings(settings);
    script({"answers=Setup,PrintSize", "format=75,10,2", "rule=8,1,0,0,0,0"});
    PatternPage page(4, 6);
    ASSERT_TRUE(printOne(page));
    EXPECT_EQ(QFile(m_dir.filePath("cutter/200.TXT")).size(), 0);
}

TEST_F(BmpDumpOutputTest, ThePluginReadsJobAndProductFieldsAndItsTexts)
{
    script({"answers=Setup,Info", "format=75,10,2", "request=@product:name"});
    printtest::JobDocument doc;
    // Read from the document and not written out, as field 0 has to repeat whatever key the
    // document has.
    const QString key = doc.document->GetJobKey().qstring();
    ProductPage first(2, 3), second(2, 3, 0x808080);
    first.productCode = CString("P810");
    first.productKey = CString("k-1");
    // An answer from the product fields wins over the page's own code or key. The first page
    // answers "code", so field 9 is PORT and not P810, but it has no "key", so field 8 is k-1. The
    // second page is the other way round: key-2 comes from its answers and W57 from the page.
    first.answers = {{"name", "Portrait 8x10"}, {"code", "PORT"}};
    second.productCode = CString("W57");
    second.productKey = CString("k-2");
    second.answers = {{"key", "key-2"}};
    {
        CPrintToBmpDump output(doc.document.get());
        ASSERT_TRUE(printJob(output, {&first, &second}));
    }
    const QStringList fields = calls(true).filter(QRegularExpression("^fields"));
    ASSERT_EQ(fields.size(), 2);
    const QString job = QString("0=%1, 1=/studio/jobs/Spring 2026.tsj").arg(key);
    EXPECT_EQ(fields[0], QString("fields(%1, 8=k-1, 9=PORT, 10=Portrait 8x10, @product:name=Portrait 8x10)").arg(job));
    // The second page has no name: field 10 keeps the first page's, the text is worked out afresh.
    EXPECT_EQ(fields[1], QString("fields(%1, 8=key-2, 9=W57, 10=Portrait 8x10, @product:name=)").arg(job));

    // After the job the source is reset, and it outlives the output while the plug-in holds it.
    void *library =
        dlopen(QFile::encodeName(QStringLiteral(TEST_PLUGIN_DIR "/libscripted_upload_plugin.so")), RTLD_NOW);
    // The plug-in's library was loaded for the job; opening it again by the same path gives that
    // instance, together with the source it kept.
    ASSERT_TRUE(library);
    using KeptFn = IBmpDumpInfoSource2 *(*)();
    const auto kept = reinterpret_cast<KeptFn>(dlsym(library, "TestKeptFieldSource"));
    ASSERT_TRUE(kept);
    // attach() takes over the reference that the function returns without adding another, so it is
    // given back once, when source goes out of scope.
    const ComPtr<IBmpDumpInfoSource2> source = ComPtr<IBmpDumpInfoSource2>::attach(kept());
    ASSERT_TRUE(source);
    Bstr value;
    // The output was destroyed at the end of the block above, but the source still answers. A job
    // field now gives S_FALSE and an empty value, while a text still gives S_OK, with its field
    // resolved to nothing.
    EXPECT_EQ(source->GetValue(kBmpDumpJobName, value.put()), S_FALSE);
    EXPECT_EQ(value.toCString(), CString());
    EXPECT_EQ(source->GetText(Bstr(CString("@product:name")).get(), value.put()), S_OK);
    EXPECT_EQ(value.toCString(), CString());
    dlclose(library);
}

TEST_F(BmpDumpOutputTest, WithoutTheInfoInterfacePagesStillPrint)
{
    // The script asks for a text but does not offer the Info interface, so the plug-in gets no
    // source to read from and no fields are logged.
    script({"answers=Setup", "format=75,10,2", "request=@product:name"});
    ProductPage page(2, 3);
    ASSERT_TRUE(printOne(page));
    EXPECT_FALSE(calls(true).join('\n').contains("SetInfoSource"));
    EXPECT_TRUE(calls(true).filter(QRegularExpression("^fields")).isEmpty());
    EXPECT_EQ(outFiles(), QStringList{"1.png"});
}

TEST_F(BmpDumpOutputTest, AFormatFilledInPartTakesNothingFromAnEarlierJob)
{
    script({"answers=Setup", "format=75,10,2"});
    PatternPage page(2, 3);
    // One output serves both jobs, so the first format could linger in it. The resolution of 10
    // must not carry over: "partial" leaves it out, and the second job has to fail for want of it.
    CPrintToBmpDump output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}));
    // The next job's plug-in gives only the file type: no resolution, so no picture is made.
    script({"answers=Setup", "format=partial"});
    // Takes away the first job's 1.png, so that the empty listing at the end speaks for the second
    // job.
    QDir(out()).removeRecursively();
    EXPECT_FALSE(printJob(output, {&page}));
    EXPECT_TRUE(output.HasError());
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(BmpDumpOutputTest, ARegionBeyondThePictureLimitFailsWithItsName)
{
    script({"answers=Setup", "format=75,300,2"});
    PatternPage huge(1000, 1000);
    huge.description = CString("Huge page");
    CPrintToBmpDump output(nullptr);
    EXPECT_FALSE(printJob(output, {&huge}));
    EXPECT_EQ(huge.renders, 0);
    EXPECT_EQ(output.GetErrorCode(), E_OUTOFMEMORY);
    EXPECT_TRUE(output.GetErrorText().qstring().startsWith("Huge page"));
    // The path is asked for before the size of 300,000 pixels a side is refused, so the log has a
    // GetFilePath but no FileDone; the page and the job are closed after it as with other
    // failures.
    EXPECT_EQ(callNames().mid(callNames().indexOf("GetFilePath")),
              (QStringList{"GetFilePath", "EndPage", "EndJob", "EndJob"}));
}

TEST_F(BmpDumpOutputTest, TheSameContentIsRenderedOnceAndSharpenedAsThePluginSays)
{
    // Sharpening requested by the plug-in must not keep the second page from sharing the first
    // one's result: one render gives two files with equal pixels.
    script({"answers=Setup", "format=75,10,2", "sharpen=1,5,150"});
    PatternPage a(2, 3), b(2, 3);
    b.design = a.design;
    CPrintToBmpDump output(nullptr);
    ASSERT_TRUE(printJob(output, {&a, &b}));
    EXPECT_EQ(a.renders + b.renders, 1);
    EXPECT_EQ(outFiles(), (QStringList{"1.png", "2.png"}));
    EXPECT_EQ(QImage(file("1.png")), QImage(file("2.png")));
}

// The rule makes a 6 x 4 inch page a 6 x 5 inch file with the page centred: the index line goes in
// the half inch below it. Two pages of one content but other numbers are each rendered with their
// own line.
TEST_F(BmpDumpOutputTest, TheIndexLineGoesInTheFilesRoomBesideThePage)
{
    // These settings are global. They start from their defaults here and are put back at the end,
    // so the text does not reach other tests.
    GetIndexLineSettings() = IndexLineSettings();
    // @n gives way to the page's object number, so the two pages are to carry 7 and 8.
    GetIndexLineSettings().Text = CString("No. @n");
    CPrint::GetInstance().PrintIndexLine = true;
    script({"answers=Setup,Fit2", "format=75,100,2", "rule=8,1,0,0,2,5", "path=" + file("{n}.png")});
    PatternPage seven(6, 4), eight(6, 4);
    seven.objectNumber = CString("7");
    eight.objectNumber = CString("8");
    eight.design = seven.design;
    CPrintToBmpDump output(nullptr);
    ASSERT_TRUE(printJob(output, {&seven, &eight}));
    // The line is part of the rendered picture, so an equal design is not enough for sharing:
    // taking the first page's file again would put number 7 on the page that has number 8.
    EXPECT_EQ(seven.renders + eight.renders, 2);
    const QImage first(file("1.png")), second(file("2.png"));
    ASSERT_EQ(first.size(), QSize(600, 500));
    // At 100 pixels per inch the page's 400 rows lie in the file's 500, from row 50 to row 449.
    // The line is looked for in rows 458 to 473; an equal count over the whole lower margin, rows
    // 450 to 499, means that nothing dark lies outside that band.
    EXPECT_GT(printtest::DarkPixels(first, QRect(0, 458, 600, 16)), 0) << "below the picture";
    EXPECT_EQ(printtest::DarkPixels(first, QRect(0, 450, 600, 50)),
              printtest::DarkPixels(first, QRect(0, 458, 600, 16)))
        << "only in the line";
    EXPECT_EQ(printtest::DarkPixels(first, QRect(0, 0, 600, 50)), 0) << "nothing above";
    EXPECT_NE(first, second) << "each page's own number";
    GetIndexLineSettings() = IndexLineSettings();
}
