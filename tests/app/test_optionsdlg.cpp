// The options sheet: which pages a selection adds, each page's round trip between its controls and
// the options, what Cancel and unshown pages leave alone, the unit conversion and the size refusal,
// the enabling rules, the default-value imports from job files, the editor-program filter, and the
// sheet run through COptions::ShowOptionsDialog (template reload, restart message, OptionsChange).
#include "app/optionsdlg.h"
#include "app/optionspages.h"

#include "app/appmenus.h"
#include "controls/appchannel.h"
#include "document/orders/defaultpackages.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "model/details/defaultdetails.h"
#include "model/units.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/app/apptest.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Keeps the file-send settings in memory. A test seeds values before the sheet opens and reads
// them afterwards; sets tells a page that stored nothing from one that stored the same values
// again.
class FakeFileSend : public FileSendSettingsStore {
public:
    FileSendSettings Get() const override { return values; }
    void Set(const FileSendSettings &settings) override
    {
        values = settings;
        ++sets;
    }
    FileSendSettings values;
    int sets = 0;
};

// Attached to the application channel, it picks OptionsChange out of the events by type and lets
// others pass uncounted.
struct ChangeCounter : EventSink {
    int count = 0;
    int OnEvent(EventSource *, Event &event) override
    {
        if (dynamic_cast<OptionsChange *>(&event))
            ++count;
        return 0;
    }
};

// The cast gives null when the control is of another class. text() relies on this to tell a
// single-line box from a multi-line one.
template <class T> T *item(QWidget &page, UINT id)
{
    return dynamic_cast<T *>(ui::GetDlgItem(&page, id));
}
QString text(QWidget &page, UINT id)
{
    if (auto *edit = item<QLineEdit>(page, id))
        return edit->text();
    return item<QPlainTextEdit>(page, id)->toPlainText();
}
void setText(QWidget &page, UINT id, const QString &value)
{
    // The text is set without key events, so QLineEdit emits textChanged but not textEdited.
    item<QLineEdit>(page, id)->setText(value);
}
bool checked(QWidget &page, UINT id)
{
    return item<QAbstractButton>(page, id)->isChecked();
}
QStringList captions(COptionsDlg &sheet)
{
    QStringList list;
    // Works on a sheet that was never run, because the pages exist once the sheet is constructed;
    // PageSelection depends on that.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        list << sheet.GetPage(i)->GetCaption().qstring();
    return list;
}
bool enabled(QWidget &page, UINT id)
{
    return ui::GetDlgItem(&page, id)->isEnabled();
}
// Clicks near the left end, where a check box or radio button has its mark.
void click(QWidget &page, UINT id)
{
    // The click goes to the control itself, and a disabled control does not react to it.
    // FtpEnabling therefore checks its radio button by code while FTP is off.
    QWidget *control = ui::GetDlgItem(&page, id);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

std::vector<CString> gridTexts(CGridCtrl &grid)
{
    std::vector<CString> texts;
    // Column 1 holds the editable text, both in the group rows grid and in the folder lists.
    for (int row = 0; row < grid.GetRowCount(false); ++row)
        texts.push_back(grid.GetItemText(row, 1));
    return texts;
}

// The options and the first list of the three path arrays are global, and the pages store into
// them on OK. The fixture therefore copies them first, puts its own file-send store in place, and
// hands everything back at the end, so that one test's changes do not reach the next.
class OptionsDlg : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_savedOptions = GetOptions();
        m_savedPaths = {ImageFilePaths[0], GraphicFilePaths[0], TemplateFilePaths[0]};
        // With 0 here the Portal page is left out, as PageSelection shows, so tests over the full
        // set of pages need the 1.
        GetOptions().OrderingServiceKind = 1;
        // Registering answers the store that was registered before, which TearDown needs to put it
        // back.
        m_previousStore = RegisterFileSendSettings(&fileSend);
    }
    void TearDown() override
    {
        // fileSend is a member of this fixture, so its address has to leave the registry before
        // the fixture is destroyed.
        RegisterFileSendSettings(m_previousStore);
        GetOptions() = m_savedOptions;
        ImageFilePaths[0] = m_savedPaths[0];
        GraphicFilePaths[0] = m_savedPaths[1];
        TemplateFilePaths[0] = m_savedPaths[2];
        SettingsTest::TearDown();
    }

    // Runs the sheet; `act` works it while it shows and presses OK or Cancel (Cancel is pressed for
    // it when it leaves the sheet open).
    int run(COptionsDlg &sheet, const std::function<void(COptionsDlg &)> &act)
    {
        // The call is queued before DoModal starts and runs once the modal loop handles events.
        // Capturing by reference is sound because DoModal does not return until the sheet is
        // closed, so act and sheet are still alive when the call runs.
        QMetaObject::invokeMethod(
            &sheet,
            [&] {
                act(sheet);
                // A failed ASSERT inside act returns from act alone, so this line still ends the
                // modal loop and the test does not hang.
                if (sheet.isVisible())
                    sheet.PressButton(PSBTN_CANCEL);
            },
            Qt::QueuedConnection);
        return sheet.DoModal();
    }
    // Shows the page with `caption` and answers it.
    static ui::PropertyPage &show(COptionsDlg &sheet, const QString &caption)
    {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (sheet.GetPage(i)->GetCaption().qstring() == caption) {
                // Going through the sheet's own page switch matters: a page that was never shown
                // stores nothing on OK, so a test has to show a page before its edits can count.
                sheet.SetActivePage(i);
                return *sheet.GetPage(i);
            }
        throw std::runtime_error("no such page");
    }

    uitest::AppReady m_app;
    uitest::ScriptedPrompter prompter;
    FakeFileSend fileSend;

private:
    COptions m_savedOptions;
    // Held in the order image, graphic, template; TearDown reads them back by these positions.
    std::vector<FolderList> m_savedPaths;
    FileSendSettingsStore *m_previousStore = nullptr;
};

TEST_F(OptionsDlg, PageSelection)
{
    const QStringList all = {"General",   "GQV Default", "GQV Paths",      "Group Rows", "Image Correct",
                             "Send File", "My details",  "Job/file types", "Portal"};
    struct Case {
        const char *what;
        // 0 asks for every page that applies, another value for the pages with that number. Number
        // 6 covers two pages.
        UINT page;
        int orderingKind;
        bool fileSendStore;
        QStringList captions;
    } cases[] = {
        {"every page", 0, 1, true, all},
        {"image correction only", 5, 1, true, {"Image Correct"}},
        {"both file-send pages", 6, 1, true, {"Send File", "My details"}},
        {"no page has number 7", 7, 1, true, {}},
        {"portal", 9, 1, true, {"Portal"}},
        {"no portal before the options are loaded", 9, 0, true, {}},
        {"no file-send pages without their settings",
         0,
         0,
         false,
         {"General", "GQV Default", "GQV Paths", "Group Rows", "Image Correct", "Job/file types"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GetOptions().OrderingServiceKind = c.orderingKind;
        // A null store means there are no file-send settings. In the last case this removes Send
        // File and My details, while the ordering kind of 0 removes Portal, which leaves six of
        // the nine pages.
        RegisterFileSendSettings(c.fileSendStore ? &fileSend : nullptr);
        // The constructor alone decides which pages are added, so the sheet need not be run here.
        COptionsDlg sheet(GetOptions().record, c.page);
        EXPECT_EQ(captions(sheet), c.captions);
    }
    // The last case left null registered, so the fixture's store goes back to where SetUp put it.
    RegisterFileSendSettings(&fileSend);
}

// Each page shows what it edits, takes the user's changes and stores them on OK.
TEST_F(OptionsDlg, EachPageRoundTrip)
{
    // One case drives one page. prepare runs before the sheet is built, checkShown and edit run on
    // the live page, and checkStored runs after OK. Values that live in the record are checked
    // through its argument; program-wide ones are read from GetOptions(), the path arrays or
    // fileSend.
    struct Case {
        const char *caption;
        std::function<void(COptions::Record &)> prepare; // also sets program-wide values
        std::function<void(QWidget &)> checkShown;
        std::function<void(QWidget &)> edit;
        std::function<void(const COptions::Record &)> checkStored;
    };
    const Case cases[] = {
        {"General",
         [](COptions::Record &r) {
             // The height is left alone, so the page has to show the record's default of 11.0 and
             // store it unchanged.
             r.ViewSizeWidth = 8.5;
             r.EditImageEXE = u"/usr/bin/gimp";
             GetOptions().ResizeDraftOnly = true;
         },
         [](QWidget &p) {
             EXPECT_TRUE(checked(p, IDC_UNITS_IMPERIAL));
             EXPECT_EQ(text(p, IDC_VIEW_WIDTH), "8.5");
             EXPECT_EQ(text(p, IDC_VIEW_HEIGHT), "11.0");
             EXPECT_EQ(text(p, IDC_EDIT_IMAGE_EXE), "/usr/bin/gimp");
             EXPECT_TRUE(checked(p, IDC_THUMBS_RESIZE));
         },
         [](QWidget &p) {
             setText(p, IDC_VIEW_WIDTH, "9.25");
             setText(p, IDC_EDIT_IMAGE_EXE, "/opt/editor");
             // Takes ResizeDraftOnly, which prepare set to true, to false on OK.
             click(p, IDC_THUMBS_RESAMPLE);
         },
         [](const COptions::Record &r) {
             EXPECT_DOUBLE_EQ(r.ViewSizeWidth, 9.25);
             EXPECT_DOUBLE_EQ(r.ViewSizeHeight, 11.0);
             EXPECT_EQ(r.EditImageEXE, CString(u"/opt/editor"));
             EXPECT_FALSE(r.UseMetricUnits);
             EXPECT_FALSE(GetOptions().ResizeDraftOnly);
         }},
        {"Group Rows",
         [](COptions::Record &r) {
             r.GroupRows = {u"Back", u"Middle", u"Front"};
         },
         [](QWidget &p) {
             auto *grid = item<CGridCtrl>(p, IDC_ROWS_GRID);
             ASSERT_NE(grid, nullptr);
             EXPECT_EQ(gridTexts(*grid), (std::vector<CString>{u"Back", u"Middle", u"Front"}));
             for (UINT id : {IDC_ROWS_UP, IDC_ROWS_DOWN, IDC_ROWS_REMOVE})
                 EXPECT_FALSE(enabled(p, id)) << "no focus row yet: " << id;
         },
         [](QWidget &p) {
             auto *grid = item<CGridCtrl>(p, IDC_ROWS_GRID);
             // The rows start as Back, Middle, Front with the focus on Front. The first Up gives
             // Back, Front, Middle with the focus on row 1, the second gives Front, Back, Middle
             // with the focus on row 0, and New then adds row 3.
             grid->SetFocusRow(2);
             click(p, IDC_ROWS_UP); // Front above Middle, focus follows
             EXPECT_EQ(grid->GetFocusRow(), 1);
             EXPECT_TRUE(enabled(p, IDC_ROWS_DOWN));
             click(p, IDC_ROWS_UP);
             EXPECT_FALSE(enabled(p, IDC_ROWS_UP)) << "the focus row is the first";
             click(p, IDC_ROWS_NEW); // an empty row at the end, being edited
             EXPECT_EQ(grid->GetFocusRow(), 3);
             EXPECT_FALSE(enabled(p, IDC_ROWS_DOWN)) << "the focus row is the last";
         },
         [](const COptions::Record &r) {
             // The new row was never given a name, yet it is stored as an empty one and not
             // dropped.
             EXPECT_EQ(r.GroupRows, (std::vector<CString>{u"Front", u"Back", u"Middle", u""}));
         }},
        {"Image Correct",
         [](COptions::Record &r) {
             r.ImagesCorrectUseKbd = true;
             // A key's code is the position of its choice in the box: 7 shows as +Int., and
             // picking position 12 below stores 12.
             r.ImagesCorrect[3] = 7;
             r.ImagesCorrectUseFaceDetect = true;
         },
         [](QWidget &p) {
             auto *three = item<QComboBox>(p, COptionsImageCorrectPpg::KeyControl(3));
             EXPECT_EQ(three->currentText(), "+Int.");
             EXPECT_EQ(three->count(), 13);
             EXPECT_EQ(item<QComboBox>(p, IDC_CORRECT_KEY_DOT)->currentText(), "+Int.");
             EXPECT_EQ(item<QComboBox>(p, IDC_CORRECT_KEY_DIVIDE)->currentText(), "+Con.");
             EXPECT_TRUE(three->isEnabled());
             // The box is hidden although its option is on. OK must still hand the true value
             // through, which the last check of this case covers.
             EXPECT_TRUE(ui::GetDlgItem(&p, IDC_CORRECT_FACE_DETECT)->isHidden());
         },
         [](QWidget &p) {
             item<QComboBox>(p, COptionsImageCorrectPpg::KeyControl(3))->setCurrentIndex(12);
             // The plus key is kept at index 13 of ImagesCorrect, after the minus key at 12.
             item<QComboBox>(p, IDC_CORRECT_KEY_PLUS)->setCurrentIndex(1);
             click(p, IDC_CORRECT_SPINS);
             click(p, IDC_CORRECT_USE_DEVICE);
         },
         [](const COptions::Record &r) {
             EXPECT_EQ(r.ImagesCorrect[3], 12);
             EXPECT_EQ(r.ImagesCorrect[13], 1);
             EXPECT_EQ(r.ImagesCorrect[0], 8) << "untouched keys keep their codes";
             EXPECT_TRUE(r.ImagesCorrectSpins);
             EXPECT_TRUE(r.ImagesCorrectUseDevice);
             EXPECT_TRUE(r.ImagesCorrectUseKbd);
             EXPECT_TRUE(r.ImagesCorrectUseFaceDetect);
         }},
        {"Job/file types",
         [](COptions::Record &) {
             // JobTypes holds the chosen button: 1 is mainly files and 3 is only files. Both
             // settings of this page live in GetOptions() and not in the record, so the record
             // argument goes unused.
             GetOptions().JobTypes = 1;
             GetOptions().JobSentToSQL = false;
         },
         [](QWidget &p) {
             EXPECT_TRUE(checked(p, IDC_JOBS_MAINLY_FILES));
             EXPECT_FALSE(checked(p, IDC_JOBS_SENT_TO_SQL));
         },
         [](QWidget &p) {
             click(p, IDC_JOBS_ONLY_FILES);
             click(p, IDC_JOBS_SENT_TO_SQL);
         },
         [](const COptions::Record &) {
             EXPECT_EQ(GetOptions().JobTypes, 3);
             EXPECT_TRUE(GetOptions().JobSentToSQL);
         }},
        {"Portal",
         [](COptions::Record &) {
             GetOptions().SQLPortalHost = u"portal.example";
             GetOptions().SQLPortalPassword = u"old";
         },
         [](QWidget &p) {
             EXPECT_EQ(text(p, IDC_PORTAL_SERVER), "portal.example");
             EXPECT_EQ(item<QLineEdit>(p, IDC_PORTAL_PASSWORD)->echoMode(), QLineEdit::Password);
         },
         [](QWidget &p) {
             // The server box is not touched, so the check afterwards also shows that an unedited
             // text is stored as it was.
             setText(p, IDC_PORTAL_USERNAME, "studio");
             setText(p, IDC_PORTAL_PASSWORD, "s3cret");
         },
         [](const COptions::Record &) {
             EXPECT_EQ(GetOptions().SQLPortalHost, CString(u"portal.example"));
             EXPECT_EQ(GetOptions().SQLPortalUsername, CString(u"studio"));
             EXPECT_EQ(GetOptions().SQLPortalPassword, CString(u"s3cret"));
         }},
        {"GQV Paths",
         [](COptions::Record &) {
             // The page's three tabs edit these three lists in the same order, so Child(0) works
             // on the image folders, Child(1) on the graphic and Child(2) on the template folders.
             ImageFilePaths[0] = {u"/photos", u"/more"};
             GraphicFilePaths[0] = {u"/logos"};
             TemplateFilePaths[0] = {u"/designs/a", u"/designs/b"};
         },
         [](QWidget &p) {
             auto &page = dynamic_cast<COptionsPathsPpg &>(p);
             ASSERT_EQ(page.Tabs()->count(), 3);
             EXPECT_EQ(page.Tabs()->tabText(0), "Image Files");
             EXPECT_EQ(page.Tabs()->tabText(1), "Graphic Files");
             EXPECT_EQ(page.Tabs()->tabText(2), "Template Files");
             // Just the current tab's child is visible, but the others are filled already and can
             // be read, as the hint of Child(1) below shows.
             EXPECT_TRUE(page.Child(0).isVisible());
             EXPECT_FALSE(page.Child(2).isVisible());
             EXPECT_EQ(gridTexts(page.Child(0).Editor().Grid()), ImageFilePaths[0]);
             EXPECT_EQ(page.Child(1).GetDlgItemText(IDC_FOLDER_HINT),
                       CString(u"Use @+ to substitute job name, @<field> for a file field"));
         },
         [](QWidget &p) {
             auto &page = dynamic_cast<COptionsPathsPpg &>(p);
             page.Tabs()->setCurrentIndex(2);
             EXPECT_TRUE(page.Child(2).isVisible());
             EXPECT_FALSE(page.Child(0).isVisible());
             COptionsPathsPpgDlg &templates = page.Child(2);
             // Removing row 0 moves the second folder up to row 0, so the same two steps run twice
             // empty the list. With no row left, Remove and Browse must be disabled.
             for (int i = 0; i < 2; ++i) {
                 templates.Editor().Grid().SetFocusRow(0);
                 click(templates, IDC_FOLDER_REMOVE);
             }
             EXPECT_FALSE(enabled(templates, IDC_FOLDER_REMOVE));
             EXPECT_FALSE(enabled(templates, IDC_FOLDER_BROWSE));
             // This child's tab is not the current one; its change must be stored on OK all the
             // same.
             COptionsPathsPpgDlg &graphics = page.Child(1);
             click(graphics, IDC_FOLDER_NEW);
             // New adds row 1 below /logos. Editing is ended first, so that the text set next is
             // not competing with an open cell editor.
             graphics.Editor().Grid().EndEditing();
             graphics.Editor().Grid().SetItemText(1, 1, CString(u"/art"));
         },
         [](const COptions::Record &) {
             EXPECT_EQ(ImageFilePaths[0], (FolderList{u"/photos", u"/more"}));
             EXPECT_EQ(GraphicFilePaths[0], (FolderList{u"/logos", u"/art"}));
             EXPECT_TRUE(TemplateFilePaths[0].empty()) << "a list whose rows were all removed";
         }},
        {"Send File",
         [this](COptions::Record &) {
             fileSend.values.AsZIP = false;
             fileSend.values.Prefix = u"LAB-";
             fileSend.values.FTPPort = 2121;
             // This setting belongs to the My details page. Both pages share one settings object,
             // so Send File must write it back unchanged.
             fileSend.values.MyDetails = u"kept";
         },
         [](QWidget &p) {
             EXPECT_TRUE(checked(p, IDC_SEND_AS_FOLDER));
             EXPECT_EQ(text(p, IDC_SEND_PREFIX), "LAB-");
             EXPECT_EQ(text(p, IDC_FTP_PORT), "2121");
             EXPECT_TRUE(checked(p, IDC_FTP_NORMAL));
         },
         [](QWidget &p) {
             click(p, IDC_SEND_AS_ZIP);
             click(p, IDC_SEND_VIA_FTP);
             setText(p, IDC_FTP_HOST, "ftp.lab.example");
             setText(p, IDC_FTP_USER, "me");
             setText(p, IDC_FTP_PASSWORD, "pw");
             setText(p, IDC_FTP_DIRECTORY, "/in");
             click(p, IDC_FTP_PASSIVE);
         },
         [this](const COptions::Record &) {
             const FileSendSettings &s = fileSend.values;
             // My details was not shown in this case and so stores nothing, which leaves a single
             // Set from the Send File page.
             EXPECT_EQ(fileSend.sets, 1);
             EXPECT_TRUE(s.AsZIP);
             EXPECT_TRUE(s.ViaFTP);
             EXPECT_EQ(s.FTPHost, CString(u"ftp.lab.example"));
             EXPECT_EQ(s.FTPPort, 2121);
             EXPECT_FALSE(s.FTPLogonAnonymous);
             EXPECT_EQ(s.FTPLogonUser, CString(u"me"));
             EXPECT_EQ(s.FTPLogonPassword, CString(u"pw"));
             EXPECT_EQ(s.FTPDirectory, CString(u"/in"));
             EXPECT_TRUE(s.FTPPassive);
             EXPECT_EQ(s.MyDetails, CString(u"kept")) << "another page's setting";
         }},
        {"My details", [this](COptions::Record &) { fileSend.values.MyDetails = u"Studio North\tMain Street 1"; },
         [](QWidget &p) { EXPECT_EQ(text(p, IDC_MY_DETAILS), "Studio North\nMain Street 1"); },
         [](QWidget &p) { item<QPlainTextEdit>(p, IDC_MY_DETAILS)->setPlainText("A\nB\r\nC"); },
         [this](const COptions::Record &) { EXPECT_EQ(fileSend.values.MyDetails, CString(u"A\tB\tC")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        // Clears both the values and the count of Set calls left by the case before.
        fileSend = FakeFileSend();
        COptions::Record record;
        // Has to come before the sheet is constructed, so that the sheet starts from the prepared
        // values.
        c.prepare(record);
        COptionsDlg sheet(record, 0);
        const int result = run(sheet, [&](COptionsDlg &s) {
            QWidget &page = show(s, c.caption);
            c.checkShown(page);
            c.edit(page);
            s.PressButton(PSBTN_OK);
        });
        EXPECT_EQ(result, IDOK);
        // The result is read from the sheet's m_record. Taking it over into GetOptions() is the
        // work of ShowOptionsDialog, which the OptionsDlgShown tests cover.
        c.checkStored(sheet.m_record);
    }
}

TEST_F(OptionsDlg, CancelAndUnshownPagesStoreNothing)
{
    // The first pass edits five pages and cancels; the second edits General alone and presses OK.
    // Several checks below are the same for both passes, because Cancel and a page that was never
    // shown must have the same effect on those settings.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK with the file-send pages never shown" : "Cancel");
        fileSend = FakeFileSend();
        GetOptions().ResizeDraftOnly = false;
        GetOptions().JobTypes = 1;
        TemplateFilePaths[0] = {u"/designs"};
        COptions::Record record;
        COptionsDlg sheet(record, 0);
        const int result = run(sheet, [&](COptionsDlg &s) {
            EXPECT_EQ(s.windowTitle(), "Options");
            QWidget &general = show(s, "General");
            // ResizeDraftOnly starts as false, so this click would make it true; the last checks
            // expect that after OK and not after Cancel.
            click(general, IDC_THUMBS_RESIZE);
            setText(general, IDC_VIEW_WIDTH, "4");
            if (ok) {
                s.PressButton(PSBTN_OK);
                return;
            }
            // The edits from here on each aim at a different place: JobTypes in the global
            // options, the template folder list, and the file-send store. Together they show that
            // no page writes to its target before OK.
            click(show(s, "Job/file types"), IDC_JOBS_ONLY_SQL);
            auto &paths = dynamic_cast<COptionsPathsPpg &>(show(s, "GQV Paths"));
            paths.Child(2).Editor().Grid().SetFocusRow(0);
            click(paths.Child(2), IDC_FOLDER_REMOVE);
            click(show(s, "Send File"), IDC_SEND_VIA_FTP);
            s.PressButton(PSBTN_CANCEL);
        });
        EXPECT_EQ(result, ok ? IDOK : IDCANCEL);
        EXPECT_EQ(fileSend.sets, 0);
        EXPECT_EQ(GetOptions().JobTypes, 1);
        EXPECT_EQ(TemplateFilePaths[0], FolderList{u"/designs"});
        EXPECT_EQ(GetOptions().ResizeDraftOnly, ok);
        // After Cancel the sheet's own record still has the default width of 11.0 and not the
        // typed 4.
        EXPECT_DOUBLE_EQ(sheet.m_record.ViewSizeWidth, ok ? 4.0 : 11.0);
    }
}

// The view sizes as the user switches units; each step: the unit clicked (or none), a width typed
// (or none), then the texts shown.
TEST_F(OptionsDlg, ViewSizeUnits)
{
    struct Step {
        UINT click;
        const char *typed;
        QString width;
        QString height;
    };
    // An inch is 25.4 mm, so 11 in gives 279.4 and shows as 279, and 100 mm gives 3.937 and shows
    // as 3.9. Inches are shown with one decimal after a switch, but stay as typed until then: 7.25
    // is not rounded when the unit in use is clicked again.
    struct Case {
        const char *what;
        bool metric;
        std::vector<Step> steps;
        double storedWidth;
    } cases[] = {
        {"11 in shown in millimetres and back",
         true,
         {{0, nullptr, "279", "279"}, {IDC_UNITS_IMPERIAL, nullptr, "11.0", "11.0"}},
         11.0},
        {"100 mm to inches", true, {{0, "100", "100", "279"}, {IDC_UNITS_IMPERIAL, nullptr, "3.9", "11.0"}}, 3.9},
        {"inches as typed to millimetres",
         false,
         {{0, "3.94", "3.94", "11.0"}, {IDC_UNITS_METRIC, nullptr, "100", "279"}},
         3.94},
        {"the unit already shown changes nothing", false, {{IDC_UNITS_IMPERIAL, "7.25", "7.25", "11.0"}}, 7.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Just the unit flag is set; both sizes start from the default of 11 inches, whichever
        // unit they are shown in.
        COptions::Record record;
        record.UseMetricUnits = c.metric;
        COptionsDlg sheet(record, 1);
        run(sheet, [&](COptionsDlg &s) {
            QWidget &page = show(s, "General");
            for (const Step &step : c.steps) {
                // The text goes in before the click, so a switch of units converts the width just
                // typed.
                if (step.typed)
                    setText(page, IDC_VIEW_WIDTH, step.typed);
                if (step.click)
                    click(page, step.click);
                EXPECT_EQ(text(page, IDC_VIEW_WIDTH), step.width);
                EXPECT_EQ(text(page, IDC_VIEW_HEIGHT), step.height);
            }
            s.PressButton(PSBTN_OK);
        });
        // The tolerance is tight enough to tell values apart that look alike. In the third case
        // 3.94 in shows as 100 mm; reading that text back would give 3.937, which is off by 0.003
        // and fails, so the typed inches must be what is stored. In the second case the expected
        // width is the shown 3.9 and not 3.937.
        EXPECT_NEAR(sheet.m_record.ViewSizeWidth, c.storedWidth, 0.001);
    }
}

TEST_F(OptionsDlg, NewLengthsTakeTheMetricOptionsUnit)
{
    // Must run first; from then on DefaultUnits() has to follow the flag at each call, with no
    // further step after a change.
    StartOptionsDialog();
    const bool kept = GetOptions().record.UseMetricUnits;
    for (const bool metric : {true, false}) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        GetOptions().record.UseMetricUnits = metric;
        EXPECT_EQ(DefaultUnits(), metric ? UnitMillimetres : UnitInches);
    }
    // The flag is put back by hand to the value it had once the dialog was started.
    GetOptions().record.UseMetricUnits = kept;
}

TEST_F(OptionsDlg, NonPositiveViewSizeKeepsTheSheetOpen)
{
    // Zero, a negative number and a text that is no number are refused alike, and focus names the
    // box that has to get the cursor.
    struct Case {
        const char *width;
        const char *height;
        UINT focus;
    } cases[] = {{"0", "5", IDC_VIEW_WIDTH}, {"5", "-2", IDC_VIEW_HEIGHT}, {"abc", "5", IDC_VIEW_WIDTH}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // The prompter lives as long as the fixture, so its count has to be cleared between the
        // cases.
        prompter.beeps = 0;
        COptions::Record record;
        COptionsDlg sheet(record, 0);
        run(sheet, [&](COptionsDlg &s) {
            QWidget &page = show(s, "General");
            // QApplication::focusWidget() answers null while the application has no active window,
            // and the focus check below needs an answer.
            QApplication::setActiveWindow(&s);
            setText(page, IDC_VIEW_WIDTH, c.width);
            setText(page, IDC_VIEW_HEIGHT, c.height);
            // Leaves the page that holds the bad value, so that the refusal has to bring General
            // back by itself.
            show(s, "Group Rows");
            s.PressButton(PSBTN_OK);
            EXPECT_TRUE(s.isVisible());
            EXPECT_EQ(s.GetActivePage(), &page) << "the refusing page is shown";
            EXPECT_EQ(prompter.beeps, 1);
            EXPECT_EQ(QApplication::focusWidget(), ui::GetDlgItem(&page, c.focus));
        });
        // The sheet is still open after the refusal, so run() cancels it. In the second case the
        // width of 5 was valid, yet it is not stored either: the page stores both sizes or
        // neither.
        EXPECT_DOUBLE_EQ(sheet.m_record.ViewSizeWidth, 11.0);
        EXPECT_DOUBLE_EQ(sheet.m_record.ViewSizeHeight, 11.0);
    }
}

TEST_F(OptionsDlg, KeypadBoxesGreyedButStored)
{
    COptions::Record record;
    record.ImagesCorrectUseKbd = true;
    COptionsDlg sheet(record, 5);
    run(sheet, [&](COptionsDlg &s) {
        QWidget &page = show(s, "Image Correct");
        // The option starts as on and is clicked three times: off, on, off. The first click greys
        // the boxes, the second checks that they come back, and the third makes sure that OK is
        // pressed while they are grey.
        click(page, IDC_CORRECT_USE_KEYPAD);
        for (int key = 0; key < COptions::KeypadKeys; ++key)
            EXPECT_FALSE(enabled(page, COptionsImageCorrectPpg::KeyControl(key))) << key;
        // Set by code while the box is disabled. The choice must survive the two clicks that
        // follow and be stored even though the keypad option ends up off.
        item<QComboBox>(page, IDC_CORRECT_KEY_MINUS)->setCurrentIndex(4);
        click(page, IDC_CORRECT_USE_KEYPAD);
        EXPECT_TRUE(enabled(page, IDC_CORRECT_KEY_MINUS));
        click(page, IDC_CORRECT_USE_KEYPAD);
        s.PressButton(PSBTN_OK);
    });
    EXPECT_FALSE(sheet.m_record.ImagesCorrectUseKbd);
    EXPECT_EQ(sheet.m_record.ImagesCorrect[12], 4);
}

TEST_F(OptionsDlg, FtpEnabling)
{
    // The server controls depend on FTP alone; the account boxes need both FTP and a normal logon.
    // The prefix belongs to neither group and stays enabled throughout.
    struct Case {
        const char *what;
        bool viaFtp;
        UINT logon;
        bool server;  // host, port, logon radios, directory, passive
        bool account; // user and password
    } cases[] = {
        {"normal logon with FTP off", false, IDC_FTP_NORMAL, false, false},
        {"anonymous with FTP on", true, IDC_FTP_ANONYMOUS, true, false},
        {"normal logon with FTP on", true, IDC_FTP_NORMAL, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fileSend = FakeFileSend();
        fileSend.values.ViaFTP = !c.viaFtp; // the click below turns it round
        // The sheet starts with the opposite logon as well, so choosing c.logon is a real change
        // that has to update the account boxes.
        fileSend.values.FTPLogonAnonymous = c.logon == IDC_FTP_NORMAL;
        COptionsDlg sheet(COptions::Record(), 6);
        run(sheet, [&](COptionsDlg &s) {
            QWidget &page = show(s, "Send File");
            click(page, IDC_SEND_VIA_FTP);
            // With FTP off the logon buttons are disabled and would ignore a click, so the normal
            // logon is chosen by code. The account boxes must still stay disabled.
            if (c.viaFtp)
                click(page, c.logon);
            else
                item<QAbstractButton>(page, c.logon)->setChecked(true);
            for (UINT id :
                 {IDC_FTP_HOST, IDC_FTP_PORT, IDC_FTP_ANONYMOUS, IDC_FTP_NORMAL, IDC_FTP_DIRECTORY, IDC_FTP_PASSIVE})
                EXPECT_EQ(enabled(page, id), c.server) << id;
            for (UINT id : {IDC_FTP_USER, IDC_FTP_PASSWORD})
                EXPECT_EQ(enabled(page, id), c.account) << id;
            EXPECT_TRUE(enabled(page, IDC_SEND_PREFIX));
        });
    }
}

TEST_F(OptionsDlg, FtpPortMustBeAnInteger)
{
    COptionsDlg sheet(COptions::Record(), 6);
    const int result = run(sheet, [&](COptionsDlg &s) {
        QWidget &page = show(s, "Send File");
        setText(page, IDC_FTP_PORT, "abc");
        // OK is refused with a message and the sheet stays open. run() then presses Cancel, which
        // is why the result is IDCANCEL and the store was never written.
        s.PressButton(PSBTN_OK);
        EXPECT_TRUE(s.isVisible());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, CString(u"Please enter an integer."));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(fileSend.sets, 0);
}

TEST_F(OptionsDlg, EnterAndEscapeInAFolderListCloseTheSheet)
{
    for (auto [key, expected] : {std::pair{Qt::Key_Return, IDOK}, std::pair{Qt::Key_Escape, IDCANCEL}}) {
        SCOPED_TRACE(expected);
        ImageFilePaths[0] = {u"/photos"};
        COptionsDlg sheet(COptions::Record(), 3);
        const int result = run(sheet, [&](COptionsDlg &s) {
            auto &paths = dynamic_cast<COptionsPathsPpg &>(show(s, "GQV Paths"));
            // The key goes to the child dialog inside the tab and not to the sheet. It has to be
            // passed on from there: Enter must end the whole sheet as OK does, Escape as Cancel
            // does.
            QTest::keyClick(&paths.Child(0), key);
        });
        EXPECT_EQ(result, expected);
    }
}

// The editor program: any file name is offered, and only a file that can be run is taken.
TEST_F(OptionsDlg, EditorProgramMustBeExecutable)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("notes.txt");
    const QString program = dir.filePath("editor");
    for (const QString &path : {plain, program}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Gives the second file the owner's execute permission. The first one keeps what it was
    // created with, and this difference is what the page judges by, not the file's name.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QStringList offered;
    // Stands in for the user in the file dialog. The first dialog picks the plain file, which is
    // refused with a message; the dialog then opens again, and the second one picks the program.
    prompter.onDialog = [&](QDialog &d) {
        auto &files = dynamic_cast<QFileDialog &>(d);
        EXPECT_EQ(files.nameFilters(), QStringList{"Application Files (*)"});
        EXPECT_EQ(files.windowTitle(), "Image Editing Application");
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        // Notes the file selected on opening, before the handler picks its own. At first this is
        // the path from the options, although no such file exists in the directory.
        offered << files.selectedFiles().value(0);
        files.selectFile(prompter.dialogs == 1 ? plain : program);
        return int(QDialog::Accepted);
    };
    COptions::Record record;
    record.EditImageEXE = CString(dir.filePath("old"));
    COptionsDlg sheet(record, 1);
    run(sheet, [&](COptionsDlg &s) {
        QWidget &page = show(s, "General");
        // One click covers both dialogs, since the page asks again by itself until it gets a file
        // that can be run.
        click(page, IDC_BROWSE_EDIT_IMAGE_EXE);
        EXPECT_EQ(text(page, IDC_EDIT_IMAGE_EXE), program);
        s.PressButton(PSBTN_OK);
    });
    EXPECT_EQ(prompter.dialogs, 2);
    ASSERT_EQ(prompter.boxes.size(), 1u) << "the plain file is refused";
    EXPECT_EQ(prompter.boxes[0].caption, CString(u"Image Editing Application"));
    EXPECT_EQ(offered.value(0), dir.filePath("old"));
    EXPECT_EQ(offered.value(1), plain) << "the dialog opens again where the refused file was";
    EXPECT_EQ(sheet.m_record.EditImageEXE, CString(program));
}

// The default values come from a job file that the job file store wrote, at once, also when the
// sheet is then cancelled; a file that is no job is reported and changes nothing.
TEST_F(OptionsDlg, ImportDefaultsFromAJobFile)
{
    StartFileStore();
    QTemporaryDir dir;
    const QString job = dir.filePath("source.gqv");
    int jobItemFields = 0;
    {
        // The inner block ends the document's life before the import opens the same file, so the
        // import reads what was saved and not an open job.
        CTheDocument document(2, 1);
        auto store = document.GetImplementation();
        ASSERT_TRUE(store && store->CreateJob(CString(job), 0, JobParameters(), false));
        CAspectRatios ratios;
        CAspectRatioGuide guide;
        guide.Id = u"P45";
        guide.Description = u"Portrait 4:5";
        guide.X = 4;
        guide.Y = 5;
        ratios.AddGuide(guide);
        store->SetAspectRatios(-1, ratios);
        // Counted here because the number of default fields is not fixed by this test. It is
        // compared after the import, and being above zero keeps that comparison from passing on
        // emptied defaults.
        jobItemFields = store->GetDetailFieldSet().itemFields.GetCount();
        ASSERT_GT(jobItemFields, 0) << "a new job file takes the default detail fields";
        ASSERT_TRUE(store->SaveJob());
        ASSERT_TRUE(store->CloseJob());
    }
    const QString notAJob = dir.filePath("broken.gqv");
    {
        // Leaving the block closes the file, so its text is on disk before the import tries to
        // read it.
        QFile file(notAJob);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a job file");
    }
    // Both defaults are emptied, so what is found in them later can have come from nowhere but the
    // imports.
    GetDefaultAspectRatios() = CAspectRatios();
    GetDefaultDetailLevels(2) = DetailLevels();

    QString chosen;
    QStringList titles;
    // chosen is captured by reference: the test changes it between clicks, and the same handler
    // then picks another file.
    prompter.onDialog = [&](QDialog &d) {
        titles << d.windowTitle();
        dynamic_cast<QFileDialog &>(d).selectFile(chosen);
        return int(QDialog::Accepted);
    };
    COptionsDlg sheet(COptions::Record(), 2);
    const int result = run(sheet, [&](COptionsDlg &s) {
        QWidget &page = show(s, "GQV Default");
        chosen = notAJob;
        click(page, IDC_IMPORT_DEFAULT_ASPECT_RATIOS);
        // The broken file must leave the sheet open and the defaults empty, so that the next click
        // can try again with a good file.
        EXPECT_EQ(prompter.boxes.size(), 1u) << "the failure is reported";
        EXPECT_TRUE(GetDefaultAspectRatios().Guides.empty());
        EXPECT_TRUE(s.isVisible());

        chosen = job;
        click(page, IDC_IMPORT_DEFAULT_ASPECT_RATIOS);
        click(page, IDC_IMPORT_DEFAULT_DETAIL_FIELDS);
        s.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The aspect ratio dialog appears twice, once for the broken file and once for the good one.
    EXPECT_EQ(titles,
              (QStringList{"Import aspect ratios from", "Import aspect ratios from", "Import detail fields from"}));
    ASSERT_EQ(GetDefaultAspectRatios().Guides.size(), 1u);
    EXPECT_EQ(GetDefaultAspectRatios().Guides[0].Description, CString(u"Portrait 4:5"));
    EXPECT_EQ(GetDefaultDetailLevels(2).itemFields.GetCount(), jobItemFields);
    EXPECT_EQ(prompter.boxes.size(), 1u) << "the good imports report nothing";
    // Saved for the next run as well.
    CAspectRatios reloaded;
    // Reads the stored defaults into a fresh object, so the values cannot come from the copy in
    // memory.
    ASSERT_TRUE(reloaded.LoadDefaults());
    ASSERT_EQ(reloaded.Guides.size(), 1u);
    EXPECT_EQ(reloaded.Guides[0].X, 4);
}

// "Edit" runs the defaults' editor at once: its result stays when the sheet is cancelled.
TEST_F(OptionsDlg, EditActsAtOnce)
{
    // Replaces the editor window with a function that adds one package and answers true, as if the
    // user had pressed OK. The editor registered before is kept and put back.
    const PackagesEditor previous = RegisterPackagesEditor([](QWidget *, CPackages &packages) {
        packages.AddPackage(u"B", u"Package B", COleCurrency(5, 0));
        return true;
    });
    // Starts from no packages, so that the single one found at the end must be the editor's.
    GetDefaultPackages().Clear();
    COptionsDlg sheet(COptions::Record(), 2);
    const int result = run(sheet, [](COptionsDlg &s) {
        click(show(s, "GQV Default"), IDC_EDIT_DEFAULT_PACKAGES);
        s.PressButton(PSBTN_CANCEL);
    });
    // Comes before the assertions, because a failing ASSERT leaves the test at once and would
    // otherwise leave the function registered.
    RegisterPackagesEditor(previous);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(GetDefaultPackages().Packages().size(), 1u);
    EXPECT_EQ(GetDefaultPackages().Packages()[0].code, CString(u"B"));
}

// The sheet as the program runs it: through COptions::ShowOptionsDialog and the registered hooks.
class OptionsDlgShown : public OptionsDlg {
protected:
    void SetUp() override
    {
        OptionsDlg::SetUp();
        StartOptionsDialog();
        // The hooks can be read only by registering others, so an empty set goes in for a moment.
        // The set that comes back is kept for TearDown; a copy of it with just the template reload
        // replaced is then registered, so the remaining hooks work as in the program.
        OptionsDialogHooks hooks = RegisterOptionsDialogHooks({});
        m_previous = hooks;
        hooks.reloadFolderDesigns = [this] { ++reloads; };
        RegisterOptionsDialogHooks(hooks);
        AppChannel().Attach(&changes);
    }
    void TearDown() override
    {
        // The counter and the reload hook both point into this fixture, so they are taken out
        // before it is destroyed.
        AppChannel().Detach(&changes);
        RegisterOptionsDialogHooks(m_previous);
        OptionsDlg::TearDown();
    }
    // Shows the options over all pages; `act` works the sheet and presses its buttons.
    bool showOptions(const std::function<void(COptionsDlg &)> &act)
    {
        // ShowOptionsDialog builds the sheet itself and blocks until it closes. The timer
        // therefore fires inside its modal loop, where the sheet can be found as the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto *sheet = dynamic_cast<COptionsDlg *>(QApplication::activeModalWidget());
            if (!sheet) {
                // Without a sheet there is nothing to work or close, so the failure is noted and
                // the call ends here.
                ADD_FAILURE() << "no options sheet";
                return;
            }
            act(*sheet);
            if (sheet->isVisible())
                sheet->PressButton(PSBTN_CANCEL);
        });
        return GetOptions().ShowOptionsDialog(nullptr, 0);
    }

    int reloads = 0;
    ChangeCounter changes;
    OptionsDialogHooks m_previous;
};

TEST_F(OptionsDlgShown, OkCopiesBackReloadsTemplatesAndAsksForARestart)
{
    GetOptions().JobTypes = 1;
    GetOptions().record.GroupAutoReference = true;
    // Differs from the folder set below in the case of one letter, which must be enough to count
    // as a change and reload the templates.
    TemplateFilePaths[0] = {u"/designs/A"};
    EXPECT_TRUE(showOptions([](COptionsDlg &s) {
        auto &paths = dynamic_cast<COptionsPathsPpg &>(show(s, "GQV Paths"));
        paths.Child(2).Editor().Grid().SetItemText(0, 1, CString(u"/designs/a"));
        // Changes JobTypes from 1 to 0.
        click(show(s, "Job/file types"), IDC_JOBS_MAINLY_SQL);
        click(show(s, "Group Rows"), IDC_ROWS_NEW);
        s.PressButton(PSBTN_OK);
    }));
    EXPECT_EQ(reloads, 1) << "a folder named in other case is another folder";
    EXPECT_EQ(TemplateFilePaths[0], FolderList{u"/designs/a"});
    EXPECT_EQ(GetOptions().JobTypes, 0);
    // The list was empty before, so New leaves exactly one row, and its name is empty.
    EXPECT_EQ(GetOptions().record.GroupRows, std::vector<CString>{CString()});
    EXPECT_TRUE(GetOptions().record.GroupAutoReference) << "members no page edits stay";
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString(u"You must restart the application for this to take effect."));
    // Three pages were changed, but listeners hear of it once for the whole sheet.
    EXPECT_EQ(changes.count, 1);
}

TEST_F(OptionsDlgShown, CancelChangesNothing)
{
    TemplateFilePaths[0] = {u"/designs/A"};
    // The edits would change the record and the template folders, so the checks cover both, as
    // well as the effects of OK: no reload, no message and no event.
    EXPECT_FALSE(showOptions([](COptionsDlg &s) {
        click(show(s, "Image Correct"), IDC_CORRECT_SPINS);
        auto &paths = dynamic_cast<COptionsPathsPpg &>(show(s, "GQV Paths"));
        paths.Child(2).Editor().Grid().SetItemText(0, 1, CString(u"/other"));
        s.PressButton(PSBTN_CANCEL);
    }));
    EXPECT_FALSE(GetOptions().record.ImagesCorrectSpins);
    EXPECT_EQ(TemplateFilePaths[0], FolderList{u"/designs/A"});
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(changes.count, 0);
}

// The main frame's "Options ..." command shows the sheet.
using OptionsCommand = AppTest;
TEST_F(OptionsCommand, TheMainFrameRunsTheSheet)
{
    CMainFrame_Group &frame = start();
    QStringList pages;
    // Set up before the command runs, since ExecuteCommand does not return until the sheet is
    // closed.
    QTimer::singleShot(0, [&] {
        if (auto *sheet = dynamic_cast<COptionsDlg *>(QApplication::activeModalWidget())) {
            pages = captions(*sheet);
            sheet->PressButton(PSBTN_CANCEL);
        }
    });
    EXPECT_TRUE(ui::ExecuteCommand(frame, ID_OPTIONS));
    // value(0) gives an empty string when no sheet was found, so the test then fails here without
    // reading past the end of the list.
    EXPECT_EQ(pages.value(0), "General");
}

// For a person to look at: run under Xvfb (ctest OptionsDialogUnderXvfb).
TEST_F(OptionsDlg, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R OptionsDialogUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    COptions::Record record;
    record.GroupRows = {u"Back row", u"Middle row", u"Front row"};
    record.ImagesCorrectUseKbd = true;
    record.EditImageEXE = u"/usr/bin/gimp";
    ImageFilePaths[0] = {u"/srv/photos/@+", u"/srv/photos/@CLASS"};
    fileSend.values.ViaFTP = true;
    fileSend.values.FTPHost = u"ftp.lab.example";
    // Tabs separate the lines of these details; the page shows them as line breaks.
    fileSend.values.MyDetails = u"Studio North\tMain Street 1\t0123 456789";
    COptionsDlg sheet(record, 0);
    run(sheet, [&](COptionsDlg &s) {
        // The window must really be on the screen before a picture of it means anything.
        EXPECT_TRUE(uitest::WaitExposed(&s));
        // Starts as a null image, which differs from the first picture, so the comparison below
        // also works for the first page.
        QImage previous;
        for (int i = 0; i < s.GetPageCount(); ++i) {
            s.SetActivePage(i);
            // Lets the new page be laid out and painted before it is captured.
            QCoreApplication::processEvents();
            // Runs of other characters become one hyphen: Job/file types gives job-file-types. The
            // text is put in lower case first, because the pattern would replace capitals too.
            const QString name =
                s.GetPage(i)->GetCaption().qstring().toLower().replace(QRegularExpression("[^a-z]+"), "-");
            SCOPED_TRACE(name.toStdString());
            const QImage shot = uitest::ExpectWindowShot(s, folder + "/options-" + name + ".png");
            // Two equal pictures in a row would mean that switching pages had no visible effect.
            EXPECT_TRUE(shot != previous) << "the page did not change";
            previous = shot;
        }
    });
}

} // namespace
