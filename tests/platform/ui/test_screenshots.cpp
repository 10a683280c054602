// Pictures of the dialogs for a person to look at, written to the folder named by TESSALIN_SCREENSHOTS
// (the CTest entry WindowDialogsUnderXvfb runs them under Xvfb with openbox), each checked for what it
// shows; skipped without the folder.
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/resources.h"
#include "tests/platform/ui/dialogfixture.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

// Prepares the application and the output folder for each test. GTEST_SKIP in SetUp keeps the test
// body from running, so the bodies can count on m_folder being set.
class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        m_folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        if (m_folder.isEmpty())
            GTEST_SKIP() << "TESSALIN_SCREENSHOTS names no folder";
        QDir().mkpath(m_folder);
    }
    // Runs the pending events first, so that layout and painting queued by show() are done before
    // the widget is grabbed. The image is returned so that a test can also probe single pixels.
    QImage save(QWidget &widget, const char *name)
    {
        QApplication::processEvents();
        return ExpectGrabbed(widget, m_folder + "/" + name);
    }
    QString m_folder;
};

// Builds the template shared by the test pages, which differ only in caption and in the text of
// the group box. The tests look for that group text to tell which page is showing.
ui::DialogTemplate FolderPageTemplate(const char *caption, const char *label)
{
    using K = ui::ControlKind;
    // As in Windows dialogs, WS_GROUP on "Daily" opens the radio group, and "Weekly", having no
    // such flag, belongs to the same group. An ampersand marks the letter after it as the access
    // key.
    return ui::DialogTemplate{0,
                              CString(caption),
                              220,
                              110,
                              CString("MS Shell Dlg 2"),
                              8,
                              true,
                              false,
                              {{10, K::GroupBox, CString(label), 7, 7, 206, 60, 0},
                               {11, K::Static, CString("&Folder:"), 14, 22, 40, 8, SS_LEFT},
                               {12, K::Edit, CString("/srv/studio/jobs"), 56, 20, 150, 12, WS_TABSTOP | WS_BORDER},
                               {13, K::CheckBox, CString("&Keep a copy"), 14, 40, 100, 10, WS_TABSTOP},
                               {14, K::Radio, CString("&Daily"), 14, 76, 50, 10, WS_TABSTOP | WS_GROUP},
                               {15, K::Radio, CString("&Weekly"), 70, 76, 50, 10, 0}}};
}

// The order of the bases matters: C++ constructs them as listed, so TemplateHolder has filled
// m_tpl before PropertyPage receives its address. Swapping them would hand over the address of a
// template not yet constructed.
class Page : private TemplateHolder, public ui::PropertyPage {
public:
    Page(const char *caption, const char *label)
        : TemplateHolder{FolderPageTemplate(caption, label)}, ui::PropertyPage(&m_tpl)
    {
    }
};

TEST_F(Screenshots, FixtureDialog)
{
    QLabel *swatch = nullptr;
    // The maker is registered before the dialog is created, since the dialog gets its custom
    // control from it. The lambda writes to the local variable swatch by reference, so it must not
    // stay registered after this test; the previous maker is kept to be put back.
    ui::ControlFactory::Maker previous = ui::ControlFactory::Register("TestSwatch", [&swatch](QWidget *parent) {
        swatch = new QLabel(parent);
        swatch->setAutoFillBackground(true);
        swatch->setStyleSheet("background: rgb(40, 120, 200)");
        return swatch;
    });
    ui::Dialog dialog(&FixtureTemplate());
    dialog.Create();
    static_cast<QComboBox *>(dialog.GetDlgItem(IDC_KIND))->addItems({"Portrait", "Passport"});
    static_cast<QListWidget *>(dialog.GetDlgItem(IDC_LIST))->addItems({"one", "two", "three"});
    dialog.SetDlgItemText(IDC_NAME, "Anna");
    dialog.show();
    const QImage shot = save(dialog, "fixture-dialog.png");
    ui::ControlFactory::Register("TestSwatch", previous);
    ExpectShowsText(dialog, "Anna");
    // Stops here if the maker was never called, because the next lines dereference the pointer.
    ASSERT_TRUE(swatch);
    // The centre is mapped to the dialog's coordinates and then scaled to the device pixels of the
    // picture: at a ratio of 2, a centre at (50, 30) is read at (100, 60).
    const QPoint centre = swatch->mapTo(&dialog, swatch->rect().center()) * dialog.devicePixelRatioF();
    EXPECT_EQ(QColor(shot.pixel(centre)), QColor(40, 120, 200)) << "the custom control's swatch";
}

TEST_F(Screenshots, Sheets)
{
    Page general("General", "Storage"), paths("GQV Paths", "Paths"), send("Send File", "Sending");
    ui::PropertySheet sheet("Options");
    for (Page *page : {&general, &paths, &send})
        sheet.AddPage(page);
    sheet.Create();
    sheet.show();
    save(sheet, "property-sheet.png");
    ExpectShowsText(sheet, "Storage"); // the first page's group
    ExpectShowsText(sheet, "Keep a copy");
    sheet.hide();

    Page shadow("Effects::Shadow", "Shadow"), glow("Effects::Glow", "Glow"), text("Text", "Text");
    ui::TreePropertySheet tree("Effects");
    for (Page *page : {&text, &shadow, &glow})
        tree.AddPage(page);
    tree.Create();
    // Page numbers start at 0 in the order of adding, so 1 is the "Shadow" page, not the "Text"
    // page added first.
    tree.SetActivePage(1);
    tree.show();
    save(tree, "tree-sheet.png");
    ExpectShowsText(tree, "Shadow"); // the active page's group
    tree.hide();
}

TEST_F(Screenshots, WarningBox)
{
    // ui::MessageBox does not return until the box is answered, so the work on the box is queued
    // beforehand and runs from the box's own event loop. It finds the visible box among the
    // top-level windows, saves it and clicks Cancel, which ends the loop and gives the IDCANCEL
    // expected below.
    QMetaObject::invokeMethod(
        qApp,
        [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    save(*box, "warning-box.png");
                    ExpectShowsText(*box, "The job has changed. Save the changes before closing?");
                    box->button(QMessageBox::Cancel)->click();
                }
        },
        Qt::QueuedConnection);
    EXPECT_EQ(ui::MessageBox(nullptr, "The job has changed. Save the changes before closing?", "Tessalin",
                             MB_YESNOCANCEL | MB_ICONWARNING),
              IDCANCEL);
}

TEST_F(Screenshots, FileDialogWithPanel)
{
    static const ui::DialogTemplate panelTemplate{
        185,
        CString(),
        300,
        22,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {{1, ui::ControlKind::CheckBox, CString("&Setup after opening"), 7, 5, 120, 10, WS_TABSTOP},
         {2, ui::ControlKind::CheckBox, CString("&Read only"), 140, 5, 80, 10, WS_TABSTOP}}};
    ui::Dialog panel(&panelTemplate);
    ui::FileDialog dialog(true, "gqv", CString(), OFN_FILEMUSTEXIST, "Jobs (*.gqv)|*.gqv|All Files (*.*)|*.*||");
    dialog.SetTitle("Open job");
    dialog.SetInitialFolder(QDir::tempPath());
    dialog.SetPanel(&panel);
    // Queued before DoModal(), which blocks, and run once the dialog's loop is turning. Without
    // the reject() at its end the test would wait for a person; with it DoModal() returns
    // IDCANCEL.
    QMetaObject::invokeMethod(
        &dialog.Widget(),
        [&] {
            save(dialog.Widget(), "file-dialog.png");
            ExpectShowsText(dialog.Widget(), "Open job");
            ExpectShowsText(dialog.Widget(), "Setup after opening");
            dialog.Widget().reject();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(Screenshots, ContactSheetOfPictures)
{
    const QStringList all = ui::Resources::All();
    const int cell = 160, columns = 4;
    // The number of rows is rounded up: 8 pictures give (8 + 3) / 4 = 2 rows, 9 give 12 / 4 = 3
    // rows and a height of 480.
    QImage sheet(columns * cell, ((all.size() + columns - 1) / columns) * cell, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < all.size(); ++i) {
        // Cells are filled row by row: picture 5 goes to column 1 and row 1, at (160, 160).
        const QRect box((i % columns) * cell, (i / columns) * cell, cell, cell);
        QPixmap picture(all[i]);
        // Pictures wider than 150 or taller than 130 are shrunk in proportion, a 300 x 130 one to
        // 150 x 65. An 11 x 11 one is tripled to 33 x 33.
        if (picture.width() > cell - 10 || picture.height() > cell - 30)
            picture = picture.scaled(cell - 10, cell - 30, Qt::KeepAspectRatio);
        else if (picture.width() < 40)
            picture = picture.scaled(picture.size() * 3); // small ones enlarged to be seen
        painter.drawPixmap(box.x() + (cell - picture.width()) / 2, box.y() + 5, picture);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the box
        // is reduced by one to keep the frame inside its own cell.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // The size in the caption is read from the resource again, because picture may have been
        // scaled by now.
        painter.drawText(box.adjusted(2, 0, -2, -4), Qt::AlignHCenter | Qt::AlignBottom,
                         all[i].mid(2) + QString(" %1x%2").arg(QPixmap(all[i]).width()).arg(QPixmap(all[i]).height()));
    }
    // Painting has to be finished before the image is read below.
    painter.end();
    ASSERT_FALSE(all.isEmpty());
    ExpectShows(sheet, QSize(columns * cell, ((all.size() + columns - 1) / columns) * cell));
    // Every cell is framed and holds a picture: some pixel inside it is neither white nor the frame.
    for (int i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].toStdString());
        const QRect box((i % columns) * cell, (i / columns) * cell, cell, cell);
        EXPECT_EQ(QColor(sheet.pixel(box.topLeft())), QColor(Qt::black));
        // Leaves out the frame and the bottom 30 rows, where the caption stands, so that neither
        // can pass for a picture. White alone counts as one colour, hence the demand for two.
        const QImage inside = sheet.copy(box.adjusted(1, 1, -1, -30));
        EXPECT_GE(DistinctColours(inside, 2), 2) << "an empty cell";
    }
    ExpectSaved(sheet, m_folder + "/pictures.png");
}

} // namespace
