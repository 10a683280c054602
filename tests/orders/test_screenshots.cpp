// Pictures of the Orders mode for a person to look at (ctest OrdersModeUnderXvfb writes them to
// build/screenshots/orders144): the mode in a main window with its menu, toolbar, tools dock,
// filter bar and tabs, each popup of its menu with the commands not yet handled greyed, and the
// "View all orders" and "Text" pages over the orders pages' fixture job, the tools bar with its
// subject pick list open, the order-code dialog in both modes and a paper-order entry of two items.
#include "orders/ordersframe.h"

#include "orders/ordercodedlg.h"
#include "orders/ordersfilterdlg.h"
#include "orders/ordersstart.h"
#include "orders/orderstoolsdlg.h"
#include "orders/ordersview.h"
#include "platform/ui/window/menus.h"
#include "tests/orders/ordersmodetest.h"
#include "tests/orders/orderspagestest.h"
#include "tests/model/details/detailstesting.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

using namespace ordersmodetest;

// Puts the Orders mode's windows on a live display, drives them with key presses and document
// events, and saves what they paint as PNG files, with a few checks on texts and counts beside
// each picture. Two fixtures share one rule: without TESSALIN_XVFB a test is skipped, and
// TESSALIN_SCREENSHOTS names the output folder, made if absent. The first starts from a job
// holding one order set, and its tests build the windows they need; the second opens and fills a
// job and uses its base's view. Each picture comes after a wait for its window to be exposed,
// since an unexposed window may not have painted yet.
class Screenshots : public OrdersModeTest {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once and gtest then leaves out the test body, so no
        // folder or job is made on a machine without the display.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R OrdersModeUnderXvfb";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        StartOrders();
        // A fatal failure here also keeps the test body from running, so the tests may take the
        // job as open.
        ASSERT_TRUE(document->CreateJob(path("Spring school.gqv"), 0, {}, false));
        document->AddPreOrderSet(CString("Reorders"));
    }
    QString folder;
};

TEST_F(Screenshots, TheOrdersModeAndItsMenus)
{
    // Set before the frame is made, so anything read from the options while it is built or
    // activated already finds this value.
    GetOptions().OrdersFilter = 2;
    ui::FrameWnd main;
    COrdersFrame *frame = COrdersFrame::Make(document.get(), &main);
    ASSERT_TRUE(frame);
    // The main window takes ownership of the frame here. It is a local, so the frame is destroyed
    // at the end of the test, while the fixture's document still exists.
    main.setCentralWidget(frame);
    const ui::MenuRoute route = ui::RouteOf(*frame);
    // Kept in the order of the menu resource: index i here is also title i of the menu bar and
    // file name i below.
    std::vector<QMenu *> popups;
    for (const ui::MenuItem &item : *ui::FindMenu(COrdersFrame::IDR_MENU))
        popups.push_back(ui::AppendPopup(*main.menuBar(), item.text, item.popup, route));
    main.resize(1250, 760);
    main.show();
    frame->ActivateMode();
    frame->GetView()->SelectPage(1);
    ASSERT_TRUE(uitest::WaitExposed(&main));
    uitest::ExpectWindowShot(main, folder + "/orders-mode.png");
    uitest::ExpectShowsText(main, "From order set");
    uitest::ExpectShowsText(main, "Show completed");
    EXPECT_EQ(frame->GetView()->GetTabControl()->tabText(1), "View all orders");

    const char *const names[] = {"menu-file.png", "menu-edit.png", "menu-orders.png", "menu-find.png"};
    // Fatal, because the loop indexes the names by popup and the check after it reads popups[2].
    ASSERT_EQ(popups.size(), std::size(names));
    for (std::size_t i = 0; i < popups.size(); ++i) {
        SCOPED_TRACE(names[i]);
        QMenu *menu = popups[i];
        const QAction *title = main.menuBar()->actions()[int(i)];
        // popup() returns at once, where exec() would block the test until the menu closed. The
        // title's bottom left corner, in screen coordinates, puts the menu where a click would
        // open it.
        menu->popup(
            main.menuBar()->mapToGlobal(main.menuBar()->actionGeometry(const_cast<QAction *>(title)).bottomLeft()));
        ASSERT_TRUE(uitest::WaitExposed(menu));
        uitest::ExpectWindowShot(*menu, folder + "/" + names[i]);
        // Closed before the next turn, so that only one popup is open at a time.
        menu->close();
    }
    // What the Orders popup shows: the page commands not built yet are grey.
    for (QAction *action : popups[2]->actions())
        if (action->data().toUInt() == 35285)
            EXPECT_FALSE(action->isEnabled());
}

TEST_F(Screenshots, TheToolsBarWithItsSubjectListOpen)
{
    // The keys "f" and "l" are those the loop below stores each subject's names under.
    document->SetItemDetailFields(Fields({Field(CString("f"), CString("First"), SpecialFirstName),
                                          Field(CString("l"), CString("Last"), SpecialLastName)}));
    const CString room = document->AddFolder(CString(), CString("Room 4"), CDetailsValues());
    for (const auto &[first, last] : {std::pair<const char *, const char *>{"Ann", "Smith"},
                                      {"Ben", "Smithers"},
                                      {"Cal", "Small"},
                                      {"Dee", "Jones"}}) {
        CDetailsValues names;
        names.Set(CString("f"), Variant(CString(first)));
        names.Set(CString("l"), Variant(CString(last)));
        document->AddItem(room, CString(), names);
    }
    ui::FrameWnd main;
    COrdersFrame *frame = COrdersFrame::Make(document.get(), &main);
    ASSERT_TRUE(frame);
    main.setCentralWidget(frame);
    main.resize(1000, 640);
    main.show();
    frame->ActivateMode();
    // The job was opened before the frame was made: the bar starts on the open event.
    document->RaiseEvent(FileOpenEvent());
    ASSERT_TRUE(uitest::WaitExposed(&main));
    COrdersToolsDlg *tools = frame->GetToolsBar();
    auto *subject = static_cast<QLineEdit *>(tools->GetDlgItem(COrdersToolsDlg::IDC_SUBJECT));
    subject->setFocus();
    QTest::keyClicks(subject, QStringLiteral("Sm"));
    COrdersToolsDlg::CObjectPickList *list = tools->GetPickList(COrdersToolsDlg::Subjects);
    ASSERT_TRUE(list);
    // The list may open some time after the keys, so events are processed for up to 2000 ms until
    // it shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    // "Sm" begins Smith, Smithers and Small but not Jones, which leaves 3 of the 4 subjects.
    EXPECT_EQ(list->GetCount(), 3);
    // Sent to the edit field and not to the list.
    QTest::keyClick(subject, Qt::Key_Down);
    ASSERT_TRUE(uitest::WaitExposed(list));
    // The list is a window of its own over the main window: one picture of the screen shows both,
    // each part as its window paints itself.
    const QRect area = QRect(main.mapToGlobal(QPoint(0, 0)), main.size()).united(list->geometry());
    const QRect listArea = uitest::AreaOf(*list, area);
    const QRect mainArea = uitest::AreaOf(main, area);
    const auto listShare = [&](const QImage &shot) { return uitest::ShareLikeWidget(shot.copy(listArea), *list); };
    const auto mainShare = [&](const QImage &shot) {
        // The list covers part of the main window, so its rectangle is passed along, moved into
        // the main window's own coordinates. With the main window at (10, 0) in the picture and
        // the list at (0, 80), it becomes (-10, 80).
        return uitest::ShareLikeWidget(shot.copy(mainArea), main, listArea.translated(-mainArea.topLeft()));
    };
    const QImage shot = uitest::ExpectScreenShot(area, folder + "/tools-bar.png", [&](const QImage &picture) {
        return listShare(picture) >= uitest::kSameWindowShare && mainShare(picture) >= uitest::kSameWindowShare;
    });
    // The shares are measured again on the returned picture, one by one, so a failure tells which
    // window differs.
    EXPECT_GE(listShare(shot), uitest::kSameWindowShare) << "the list";
    EXPECT_GE(mainShare(shot), uitest::kSameWindowShare) << "the main window beside the list";
    uitest::ExpectWindowShot(*list, folder + "/tools-bar-subject-list.png");
    uitest::ExpectShowsText(*tools, "Find subject");
    QTest::keyClick(subject, Qt::Key_Escape);
}

TEST_F(Screenshots, TheOrderCodeDialogInBothModes)
{
    COffer offer;
    offer.Present = true;
    // The only package on offer: typing K below has to bring up its name, "Kids pack".
    offer.Packages.push_back({CString("pk"), CString("K"), CString("Kids pack"), {}});
    COrderCodeDlg package(offer);
    ASSERT_TRUE(package.Create());
    package.show();
    QWidget *input = package.GetDlgItem(COrderCodeDlg::IDC_INPUT);
    QTest::keyClick(input, Qt::Key_K);
    ASSERT_TRUE(uitest::WaitExposed(&package));
    uitest::ExpectWindowShot(package, folder + "/order-code-package.png");
    uitest::ExpectShowsText(package, "Kids pack");
    package.hide();

    COrderCodeDlg free(false);
    ASSERT_TRUE(free.Create());
    free.show();
    // Pointed at the second dialog's own input; the earlier value belongs to the hidden package
    // dialog.
    input = free.GetDlgItem(COrderCodeDlg::IDC_INPUT);
    // All five keys go to this one widget wherever the focus is, so it receives A, 2 and 3 parted
    // by Tabs.
    for (int key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_2, Qt::Key_Tab, Qt::Key_3})
        QTest::keyClick(input, Qt::Key(key));
    ASSERT_TRUE(uitest::WaitExposed(&free));
    uitest::ExpectWindowShot(free, folder + "/order-code-free.png");
    uitest::ExpectShowsText(free, "Set portrait pose");
}

class PagesScreenshots : public orderspagestest::OrdersPagesTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R OrdersModeUnderXvfb";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        // The filter and sorting are fixed before the job is opened and filled, so the listing
        // does not depend on options left by something else.
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersSort = 0;
        GetOptions().OrdersSortDescending = true;
        openJob();
        fillJob();
    }
    QString folder;
};

TEST_F(PagesScreenshots, TheOrdersAndTextPages)
{
    QWidget &window = *view->window();
    window.resize(900, 520);
    // The view is resized as well, since a window does not stretch a child that is in no layout.
    view->resize(900, 520);
    view->SelectPage(1);
    view->SetActive(true);
    ASSERT_TRUE(uitest::WaitExposed(&window));
    uitest::ExpectWindowShot(window, folder + "/orders-page.png");

    view->SelectPage(3);
    document->RaiseEvent(SelectOrderFamilyEvent(brown));
    // Row 0 is not enough: selecting the family has to put the marker further down the text.
    ASSERT_GT(textPage->GetMarkerRow(), 0);
    uitest::ExpectWindowShot(window, folder + "/order-text-page.png");
}

TEST_F(PagesScreenshots, AnEntryOfTwoItems)
{
    QWidget &window = *view->window();
    window.resize(900, 520);
    view->resize(900, 520);
    view->SelectPage(1);
    view->SetActive(true);
    // The subject is selected first, so that the codes that follow have an item to be entered for.
    document->RaiseEvent(SelectOrderItemEvent(ann));
    document->RaiseEvent(BCOrderEvent(CString("A")));
    document->RaiseEvent(BCOrderEvent(CString("B.2/P12")));
    ASSERT_TRUE(uitest::WaitExposed(&window));
    uitest::ExpectWindowShot(window, folder + "/order-entry.png");
    // One entry for each of the two codes raised, "A" and "B.2/P12".
    EXPECT_EQ(ordersPage->GetEntryCodes().size(), 2);
}

} // namespace
