// The report options dialog offscreen over the fake printer backend and a job file: its lists, the
// enabling by options and printer, what OK stores in the report settings and what Cancel leaves;
// and, under Xvfb, a screenshot of it.
#include "print/reports/reportorderdlg.h"

#include "tests/platform/ui/screenshotcheck.h"
#include "tests/print/reports/reportjobtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace reporttest;

namespace {

using Dlg = CReportOrderDlg;

// Runs the dialog modally while `act` works it.
int run(Dlg &dialog, const std::function<void(Dlg &)> &act)
{
    QMetaObject::invokeMethod(
        &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
    return dialog.DoModal();
}

QComboBox *comboOf(Dlg &d, UINT id)
{
    return qobject_cast<QComboBox *>(d.GetDlgItem(id));
}

QStringList itemsOf(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Picks the printer as the user does: the selection changes and the list tells the dialog.
void choosePrinter(Dlg &d, const QString &name)
{
    QComboBox *printers = comboOf(d, Dlg::IDC_PRINTER);
    const int index = printers->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    printers->setCurrentIndex(index);
    emit printers->activated(index);
}

void click(Dlg &d, UINT id)
{
    QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton);
}

using ReportDialogTest = ReportJobTest;

} // namespace

// The folder-field list: "[name]" first, then the job's folder fields in their order; the stored
// field (any case) selected, else "[name]", which OK stores as an empty field.
TEST_F(ReportDialogTest, TheFolderFieldListOffersTheJobsFolderFields)
{
    const struct {
        const char *what;
        bool withFields;
        const char *stored;
        QStringList items;
        int selected;
        bool enabled;
        const char *pick; // chosen before OK; null: as shown
        const char *kept;
    } cases[] = {
        {"no folder fields", false, "Teacher", {"[name]"}, 0, false, nullptr, ""},
        {"the stored field, any case", true, "room", {"[name]", "Teacher", "Room"}, 2, true, nullptr, "Room"},
        {"a field no longer there", true, "Grade", {"[name]", "Teacher", "Room"}, 0, true, nullptr, ""},
        {"another field chosen", true, "", {"[name]", "Teacher", "Room"}, 0, true, "Teacher", "Teacher"},
        {"back to the name", true, "Room", {"[name]", "Teacher", "Room"}, 2, true, "[name]", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        document->SetFolderDetailFields(c.withFields ? Fields({Field(CString("id-Teacher"), CString("Teacher")),
                                                               Field(CString("id-Room"), CString("Room"))})
                                                     : CDetailsFields());
        GetReportSettings() = CReportSettings();
        GetReportSettings().printer = PrinterChoice(CString("Photo"));
        GetReportSettings().folderFields[kReportUnphotographed] = CString(c.stored);
        Dlg dialog(document.get(), kReportUnphotographed, 0);
        QStringList items;
        int selected = -1;
        bool enabled = false;
        const int result = run(dialog, [&](Dlg &d) {
            QComboBox *fields = comboOf(d, Dlg::IDC_FOLDER_FIELD);
            items = itemsOf(fields);
            selected = fields->currentIndex();
            enabled = fields->isEnabled();
            if (c.pick)
                fields->setCurrentIndex(fields->findText(QString::fromLatin1(c.pick)));
            click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(GetReportSettings().GetFolderField(kReportUnphotographed), c.kept);
        ASSERT_EQ(GetReportSettings().folderFields.count(kReportUnphotographed), 1u);
    }
}

// Lines of the extra text are kept with tabs between them and shown one a line; the extra text and
// the page break are offered only to reports that have them, and others keep theirs.
TEST_F(ReportDialogTest, ExtraTextAndPageBreakFollowTheReportsOptions)
{
    const struct {
        const char *what;
        int options;
        bool extraEnabled, pageBreakEnabled;
        const char *extraKept;
        bool pageBreakKept;
    } cases[] = {
        {"both", Dlg::kOptionExtraText | Dlg::kOptionPageBreak, true, true, "First\tSecond\tThird", false},
        {"extra text only", Dlg::kOptionExtraText, true, false, "First\tSecond\tThird", true},
        {"neither", 0, false, false, "One\tTwo\tThree", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GetReportSettings() = CReportSettings();
        GetReportSettings().printer = PrinterChoice(CString("Photo"));
        GetReportSettings().extraTexts[kReportFolderOrders] = CString("One\tTwo\tThree");
        GetReportSettings().pageBreaks[kReportFolderOrders] = true;
        Dlg dialog(document.get(), kReportFolderOrders, c.options);
        QString shown;
        int lines = 0;
        bool extraEnabled = false, pageBreakEnabled = false, pageBreakShown = false;
        run(dialog, [&](Dlg &d) {
            auto *edit = qobject_cast<QPlainTextEdit *>(d.GetDlgItem(Dlg::IDC_EXTRA_TEXT));
            auto *pageBreak = qobject_cast<QCheckBox *>(d.GetDlgItem(Dlg::IDC_PAGE_BREAK));
            shown = edit->toPlainText();
            lines = edit->document()->blockCount();
            extraEnabled = edit->isEnabled();
            pageBreakEnabled = pageBreak->isEnabled();
            pageBreakShown = pageBreak->isChecked();
            edit->setPlainText(QStringLiteral("First\nSecond\nThird"));
            pageBreak->setChecked(false);
            click(d, IDOK);
        });
        EXPECT_EQ(extraEnabled, c.extraEnabled);
        EXPECT_EQ(pageBreakEnabled, c.pageBreakEnabled);
        if (c.extraEnabled) {
            EXPECT_EQ(shown, "One\nTwo\nThree");
            EXPECT_EQ(lines, 3);
        }
        if (c.pageBreakEnabled) {
            EXPECT_TRUE(pageBreakShown);
        }
        EXPECT_EQ(GetReportSettings().GetExtraText(kReportFolderOrders), c.extraKept);
        EXPECT_EQ(GetReportSettings().GetPageBreak(kReportFolderOrders), c.pageBreakKept);
    }
}

// The printer list is the backend's, sorted, with the report printer selected; choosing another
// printer without its properties stores it without settings; its properties, when confirmed, come
// with it; the stored printer keeps its own.
TEST_F(ReportDialogTest, ThePrinterChoiceAndItsPropertiesAreStored)
{
    DEVMODE stored = FakePaperSettings(kLetter, DMORIENT_LANDSCAPE);
    stored.dmCopies = 2;
    backend.printers["Reports"].dialogEdit = [](DEVMODE &settings) { settings.dmCopies = 7; };
    const struct {
        const char *what;
        const char *choose; // null: the stored printer
        int properties;     // the driver's dialog answer; 0: not opened
        const char *kept;
        SHORT copies; // of the kept settings; 0: none
    } cases[] = {
        {"the stored printer", nullptr, 0, "Photo", 2},
        {"another printer", "Reports", 0, "Reports", 0},
        {"another printer's properties", "Reports", IDOK, "Reports", 7},
        {"properties cancelled", "Reports", IDCANCEL, "Reports", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        backend.printers["Reports"].dialogAnswer = c.properties;
        backend.dialogs = 0;
        GetReportSettings() = CReportSettings();
        GetReportSettings().printer = PrinterChoice(CString("Photo"));
        GetReportSettings().printer.UpdateDevMode(nullptr, false);
        *GetReportSettings().printer.GetDevMode() = stored;
        Dlg dialog(document.get(), kReportUnphotographed, 0);
        QStringList printers;
        QString selected;
        run(dialog, [&](Dlg &d) {
            printers = itemsOf(comboOf(d, Dlg::IDC_PRINTER));
            selected = comboOf(d, Dlg::IDC_PRINTER)->currentText();
            if (c.choose)
                choosePrinter(d, QString::fromLatin1(c.choose));
            if (c.properties)
                click(d, Dlg::IDC_PROPERTIES);
            click(d, IDOK);
        });
        EXPECT_EQ(printers, (QStringList{"archive", "Photo", "Reports"}));
        EXPECT_EQ(selected, "Photo");
        EXPECT_EQ(backend.dialogs, c.properties ? 1 : 0);
        const PrinterChoice &kept = GetReportSettings().printer;
        EXPECT_EQ(kept.GetName(), c.kept);
        if (c.copies) {
            ASSERT_TRUE(kept.GetDevMode());
            EXPECT_EQ(kept.GetDevMode()->dmCopies, c.copies);
        } else {
            EXPECT_FALSE(kept.GetDevMode());
        }
    }
}

// OK and Properties wait for a printer: none is selected when the stored one is gone, and none can
// be when there are none.
TEST_F(ReportDialogTest, OkAndPropertiesWaitForAPrinter)
{
    GetReportSettings().printer = PrinterChoice(CString("Gone"));
    Dlg dialog(document.get(), kReportUnphotographed, 0);
    bool okBefore = true, propertiesBefore = true, okAfter = false, propertiesAfter = false;
    run(dialog, [&](Dlg &d) {
        okBefore = d.GetDlgItem(IDOK)->isEnabled();
        propertiesBefore = d.GetDlgItem(Dlg::IDC_PROPERTIES)->isEnabled();
        choosePrinter(d, QStringLiteral("archive"));
        okAfter = d.GetDlgItem(IDOK)->isEnabled();
        propertiesAfter = d.GetDlgItem(Dlg::IDC_PROPERTIES)->isEnabled();
        click(d, IDCANCEL);
    });
    EXPECT_FALSE(okBefore);
    EXPECT_FALSE(propertiesBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(propertiesAfter);
    EXPECT_EQ(GetReportSettings().printer.GetName(), "Gone") << "Cancel keeps the settings";

    backend.printers.clear();
    Dlg empty(document.get(), kReportUnphotographed, 0);
    run(empty, [&](Dlg &d) {
        EXPECT_EQ(comboOf(d, Dlg::IDC_PRINTER)->count(), 0);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_PROPERTIES)->isEnabled());
        click(d, IDCANCEL);
    });
}

// Cancel leaves every setting as it was, whatever was changed in the dialog.
TEST_F(ReportDialogTest, CancelChangesNothing)
{
    GetReportSettings().printer = PrinterChoice(CString("Photo"));
    GetReportSettings().extraTexts[kReportComments] = CString("Kept");
    GetReportSettings().folderFields[kReportComments] = CString("Room");
    Dlg dialog(document.get(), kReportComments, Dlg::kOptionExtraText | Dlg::kOptionPageBreak);
    const int result = run(dialog, [&](Dlg &d) {
        choosePrinter(d, QStringLiteral("Reports"));
        qobject_cast<QPlainTextEdit *>(d.GetDlgItem(Dlg::IDC_EXTRA_TEXT))->setPlainText(QStringLiteral("Changed"));
        comboOf(d, Dlg::IDC_FOLDER_FIELD)->setCurrentIndex(0);
        qobject_cast<QCheckBox *>(d.GetDlgItem(Dlg::IDC_PAGE_BREAK))->setChecked(true);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(GetReportSettings().printer.GetName(), "Photo");
    EXPECT_EQ(GetReportSettings().GetExtraText(kReportComments), "Kept");
    EXPECT_EQ(GetReportSettings().GetFolderField(kReportComments), "Room");
    EXPECT_EQ(GetReportSettings().pageBreaks.count(kReportComments), 0u);
}

// The template: caption, texts and ids as the resource gives them.
TEST_F(ReportDialogTest, TheDialogIsBuiltFromItsTemplate)
{
    GetReportSettings().printer = PrinterChoice(CString("Photo"));
    Dlg dialog(document.get(), kReportComments, Dlg::kOptionExtraText | Dlg::kOptionPageBreak);
    run(dialog, [&](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Report");
        EXPECT_EQ(qobject_cast<QPushButton *>(d.GetDlgItem(Dlg::IDC_PROPERTIES))->text(), "P&roperties");
        EXPECT_EQ(qobject_cast<QCheckBox *>(d.GetDlgItem(Dlg::IDC_PAGE_BREAK))->text(), "Page &break");
        EXPECT_TRUE(ui::IsDefaultButton(d.GetDlgItem(IDOK)));
        if (!qEnvironmentVariableIsEmpty("TESSALIN_XVFB")) {
            const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
            QDir().mkpath(folder);
            qobject_cast<QPlainTextEdit *>(d.GetDlgItem(Dlg::IDC_EXTRA_TEXT))
                ->setPlainText(QStringLiteral("Class photographs\nTerm 2"));
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(uitest::WaitExposed(&d));
            uitest::ExpectWindowShot(d, folder + "/report-options.png");
            uitest::ExpectShowsText(d, "Folder field to use");
        }
        click(d, IDCANCEL);
    });
}
