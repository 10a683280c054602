// The customer for subsequent orders in the details data view: customer order numbers scanned or
// made up by New, the customers they find or make (read back by the independent job-file reader
// after a save), the buttons by state, scans while the view is not active, the customer dialog on
// New and Edit (answered by the scripted prompter), and the control's painting: badge, number and
// name line where the dialog base units put them.
#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "details/data/detailscustomerctl.h"
#include "details/data/detailsdatapage.h"
#include "details/data/detailsunits.h"
#include "details/folders/detailsfoldersview.h"
#include "foundation/events/events.h"
#include "orders/customerdlg.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/details/detailsmodetest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <functional>

namespace {

// The grey level below which a smoothed pixel of black text counts as ink.
constexpr int kDarkInk = 96;

using namespace detailsmodetest;
using V = CDetailsDataView;

// A valid order number that is not a valid key code: the 1 is missing from the key alphabet below.
// IsKeyCode therefore tells a made-up key from a copy of this number.
const char *const kNumber = "AB12CD34";
const char *const kKeyAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// The customers of a saved job file as tests/filestore/jobfile.py reads them.
QJsonArray StoredCustomers(const CString &file)
{
    // The reader runs as a separate process on the file itself, so it sees what the last SaveJob
    // wrote and not the document's state in memory.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TEST_SOURCE_DIR "/../filestore/jobfile.py"), QStringLiteral("sales"), file.qstring()});
    python.waitForFinished(60000);
    // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    // Output that is not JSON ends as an empty array, which the caller's size check catches.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object()["customers"].toArray();
}

// True for exactly eight characters of the key alphabet. "AB12CD34" has the length but fails on
// its 1.
bool IsKeyCode(const CString &key)
{
    const QString text = key.qstring();
    if (text.size() != 8)
        return false;
    for (QChar ch : text)
        if (!QString::fromLatin1(kKeyAlphabet).contains(ch))
            return false;
    return true;
}

// Runs the data view alone in a plain window, without the details frame. The base class has
// already registered the page maker, so the view is built with recording pages, which the tests
// ask for the customer key they hold.
class CustomerTest : public DetailsModeTest {
protected:
    void SetUp() override
    {
        // The options are shared by the process, so the old value is kept for TearDown. With the
        // setting off, a scan makes its customer without opening the dialog.
        m_savedSetting = GetOptions().OrdersOrdersOpenCustomerEdit;
        GetOptions().OrdersOrdersOpenCustomerEdit = false;
        window = std::make_unique<QWidget>();
        // The window is the view's Qt parent and deletes it, so the test keeps a plain pointer.
        view = new CDetailsDataView(document.get(), window.get());
        window->show();
        const QSize form = view->GetFormSize();
        // The form's own size is the least the controls need; the extra width goes beyond it for
        // the painting test.
        view->resize(form.width() + kWider, form.height());
        QCoreApplication::processEvents();
    }
    void TearDown() override { GetOptions().OrdersOrdersOpenCustomerEdit = m_savedSetting; }

    // The view has to be active as well as have a job, since scans are ignored while it is not. A
    // failed assertion leaves this helper but not the calling test.
    void openJob()
    {
        ASSERT_TRUE(document->CreateJob(job, 0, {}, false));
        view->SetActive(true);
    }
    // Sends the number over the application channel instead of calling the view, so the view's own
    // listening to the channel is tested too.
    static void scan(const char *code) { AppChannel().Broadcast(BCCustomerEvent(CString(code))); }
    IdList customers() { return document->GetImplementation()->GetCustomers(); }
    // The customer each page books orders to.
    std::vector<CString> pageCustomers() const
    {
        std::vector<CString> keys;
        for (RecordingPage *page : pages)
            keys.push_back(page->GetCustomerKey());
        return keys;
    }
    // The expected value for pageCustomers: the same id once for each page, or an empty id for
    // each when no customer is chosen.
    std::vector<CString> everyPage(const CString &id) const { return std::vector<CString>(pages.size(), id); }
    // The states come in the order New, Edit, Clear, so {true, false, false} means that only New
    // can be pressed.
    std::vector<bool> buttons() const
    {
        std::vector<bool> enabled;
        for (UINT id : {V::IDC_CUSTOMER_NEW, V::IDC_CUSTOMER_EDIT, V::IDC_CUSTOMER_CLEAR})
            enabled.push_back(view->GetDlgItem(id)->isEnabled());
        return enabled;
    }
    // The next customer dialog gets `fill` and then OK, or Cancel.
    void answerDialog(std::function<void(CCustomerDlg &)> fill, bool ok = true)
    {
        // The function outlives this call, so it holds copies of `fill` and `ok`. It stays in
        // place for later dialogs until another answer replaces it.
        prompter.onDialog = [fill, ok](QDialog &d) {
            auto *dialog = dynamic_cast<CCustomerDlg *>(&d);
            if (!dialog)
                return int(QDialog::Rejected);
            // The fields are filled before the dialog is closed, also for Cancel, so a cancelled
            // dialog really has typed text to throw away.
            fill(*dialog);
            if (ok)
                d.accept();
            else
                d.reject();
            // accept and reject have set the result by now, so the prompter gets the same code as
            // from a user's click.
            return d.result();
        };
    }
    // The edit fields are found by object name, which is the control's id in decimal. The id must
    // belong to a line edit of the dialog.
    static void type(CCustomerDlg &dialog, int id, const char *text)
    {
        dialog.findChild<QLineEdit *>(QString::number(id))->setText(QString::fromUtf8(text));
    }

    // Wider than the form, so that the control has room for a long name line.
    static constexpr int kWider = 300;
    // As a member of the derived class it goes before the base's members. The pages inside it
    // write to the base's log and detach from the document when they are destroyed, so both must
    // still exist then.
    std::unique_ptr<QWidget> window;
    CDetailsDataView *view = nullptr;
    CString job = path("customers.gqv");

private:
    bool m_savedSetting = false;
};

TEST_F(CustomerTest, ANewNumberMakesOneCustomerAndScanningItAgainChoosesIt)
{
    openJob();
    scan(kNumber);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(prompter.dialogs, 0) << "the dialog setting is off";
    const IdList made = customers();
    ASSERT_EQ(made.size(), 1u);
    const CCustomer customer = document->GetCustomer(made.front());
    // The user name is "Order#" and the scanned number. This is the link by which a later scan
    // finds the customer again.
    EXPECT_EQ(customer.Username, CString("Order#AB12CD34"));
    // The key is made up separately from the number, which would fail this check because of its 1.
    EXPECT_TRUE(IsKeyCode(customer.CustomerKey)) << customer.CustomerKey.qstring().toStdString();
    EXPECT_EQ(view->GetChosenCustomer(), made.front());
    EXPECT_EQ(pageCustomers(), everyPage(made.front()));
    EXPECT_EQ(view->CustomerCtl().GetNumber(), CString(kNumber));

    // Clearing drops the choice in the view, its pages and the control, while the record stays in
    // the job. The scan after it must therefore find the customer instead of making one.
    view->OnClearCustomer();
    EXPECT_TRUE(view->GetChosenCustomer().IsEmpty());
    EXPECT_EQ(pageCustomers(), everyPage(CString()));
    EXPECT_TRUE(view->CustomerCtl().GetNumber().IsEmpty());
    scan(kNumber);
    EXPECT_EQ(customers().size(), 1u) << "the same customer, not a second one";
    EXPECT_EQ(view->GetChosenCustomer(), made.front());
    EXPECT_EQ(pageCustomers(), everyPage(made.front()));
    EXPECT_EQ(view->CustomerCtl().GetNumber(), CString(kNumber));
}

TEST_F(CustomerTest, NumbersNotOfEightCapitalsAndDigitsAreRefused)
{
    openJob();
    // Each number breaks the rule in one way: seven characters, nine, a small letter, a hyphen, a
    // trailing space that must not be trimmed away, and a capital outside A to Z.
    for (const char *number : {"AB12CD3", "AB12CD345", "Ab12CD34", "AB-2CD34", "AB12CD3 ", "ÄB12CD34"}) {
        SCOPED_TRACE(number);
        // Emptied for each number, so that the count of one below belongs to this scan alone.
        prompter.boxes.clear();
        scan(number);
        // Fatal, because the next lines read the first box.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text,
                  CString("Invalid customer order number: ") + CString(number) +
                      CString("\n\nIt must be 8 characters long, capital letters or numbers only."));
        // The mask leaves just the button part of the flags, so the check holds whatever icon the
        // box has.
        EXPECT_EQ(prompter.boxes[0].flags & MB_TYPEMASK, MB_OK);
        EXPECT_TRUE(customers().empty());
        EXPECT_TRUE(view->GetChosenCustomer().IsEmpty());
    }
}

TEST_F(CustomerTest, ANumberOfSeveralCustomersChoosesNothing)
{
    openJob();
    // A customer is chosen first, since otherwise keeping the choice and clearing it would look
    // the same at the end.
    scan("ZZ99ZZ99");
    const CString chosen = view->GetChosenCustomer();
    CCustomer twin;
    twin.Username = CString("Order#AB12CD34");
    // Adding the same record twice gives two customers with one user name, a state that scanning
    // alone would not reach. With the one from the first scan the job has three.
    document->AddCustomer(twin);
    document->AddCustomer(twin);
    scan(kNumber);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Customer order number AB12CD34 exists for multiple customers!"));
    EXPECT_EQ(customers().size(), 3u);
    EXPECT_EQ(view->GetChosenCustomer(), chosen) << "the chosen customer stays";
    EXPECT_EQ(pageCustomers(), everyPage(chosen));
    EXPECT_EQ(view->CustomerCtl().GetNumber(), CString("ZZ99ZZ99"));
}

TEST_F(CustomerTest, AnEmptyScanClearsTheSearchOnly)
{
    openJob();
    QTest::keyClicks(&view->SearchEdit(), "Reed");
    scan(kNumber);
    const CString chosen = view->GetChosenCustomer();
    // An empty code is not refused as a wrong number: no message appears, and the chosen customer
    // stays.
    scan("");
    EXPECT_TRUE(view->SearchEdit().text().isEmpty());
    for (RecordingPage *page : pages)
        EXPECT_TRUE(page->GetSearchText().IsEmpty());
    EXPECT_EQ(view->GetChosenCustomer(), chosen);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(CustomerTest, WithTheDialogSettingNewNeedsANameOrAnAddress)
{
    // Overrides the set-up's setting, so each new number now goes through the customer dialog.
    GetOptions().OrdersOrdersOpenCustomerEdit = true;
    openJob();
    struct Case {
        const char *what;
        bool ok;
        std::vector<std::pair<int, const char *>> typed;
        bool made;
    };
    // A name or a part of the address is enough to make a customer; an e-mail or a phone number is
    // not. The last case shows that an e-mail beside a name does no harm.
    const Case cases[] = {
        {"cancelled", false, {{CCustomerDlg::IdLastname, "Smith"}}, false},
        {"nothing typed", true, {}, false},
        {"an e-mail alone", true, {{CCustomerDlg::IdEmail, "ann@example.com"}}, false},
        {"a phone alone", true, {{CCustomerDlg::IdPhone, "555-0100"}}, false},
        {"a city", true, {{CCustomerDlg::IdCity, "Springfield"}}, true},
        {"a last name and an e-mail",
         true,
         {{CCustomerDlg::IdLastname, "Smith"}, {CCustomerDlg::IdEmail, "s@x.org"}},
         true},
    };
    size_t count = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the choice of the case before, so that an empty choice after the scan tells of
        // this case alone.
        view->OnClearCustomer();
        // The case is captured by reference, which is sound because the scan that opens the dialog
        // comes within the same turn of the loop.
        answerDialog(
            [&](CCustomerDlg &dialog) {
                for (const auto &[id, text] : c.typed)
                    type(dialog, id, text);
            },
            c.ok);
        // The prompter counts dialogs over the whole test, so the check is on the difference.
        const int dialogsBefore = prompter.dialogs;
        scan(kNumber);
        EXPECT_EQ(prompter.dialogs, dialogsBefore + 1);
        count += c.made ? 1 : 0;
        const IdList all = customers();
        // Fatal, as the code below takes the last customer of the list when one was made.
        ASSERT_EQ(all.size(), count);
        EXPECT_EQ(view->GetChosenCustomer().IsEmpty(), !c.made);
        // New needs just an open job, while Edit and Clear need a chosen customer, so those two
        // follow the outcome of the case.
        EXPECT_EQ(buttons(), (std::vector<bool>{true, c.made, c.made}));
        if (c.made) {
            const CCustomer stored = document->GetCustomer(all.back());
            EXPECT_EQ(stored.Username, CString("Order#AB12CD34"));
            EXPECT_TRUE(IsKeyCode(stored.CustomerKey));
            EXPECT_EQ(view->CustomerCtl().GetCustomer().Lastname, stored.Lastname);
            // One customer per number is what the scan finds next.
            document->GetImplementation()->DeleteCustomer(all.back());
            // Keeps the expected total in step with the delete: the city case raises it to 1 and
            // this brings it back to 0. Had the record stayed, the next scan would choose it and
            // open no dialog for a new customer.
            --count;
        }
    }
}

TEST_F(CustomerTest, ButtonsFollowTheJobAndTheChoice)
{
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false})) << "no job";
    openJob();
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false})) << "no customer";
    QTest::mouseClick(qobject_cast<QAbstractButton *>(view->GetDlgItem(V::IDC_CUSTOMER_NEW)), Qt::LeftButton);
    ASSERT_EQ(customers().size(), 1u);
    const CCustomer made = document->GetCustomer(customers().front());
    // Numbers made up by New keep to the key alphabet, which is narrower than what a scan accepts:
    // a scanned number may hold a 0 or a 1.
    EXPECT_TRUE(IsKeyCode(view->CustomerCtl().GetNumber())) << "New makes up a number of the key alphabet";
    EXPECT_EQ(made.Username, CString("Order#") + view->CustomerCtl().GetNumber());
    // Number and key have the same form, so this makes sure that one code was not used for both.
    EXPECT_NE(made.CustomerKey, view->CustomerCtl().GetNumber());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));

    // Asks the view for a command's state as a menu would, and returns whether it is enabled and
    // whether it is checked.
    const auto update = [&](UINT id) {
        ui::CmdUI cmd(id);
        ui::UpdateCommand(*view, cmd);
        return std::pair{cmd.enabled, cmd.check};
    };
    EXPECT_EQ(update(V::ID_EDIT_CUSTOMER), std::pair(true, 0));
    EXPECT_EQ(update(V::ID_CUSTOMER_WINDOW), std::pair(true, 0));
    // The command flips the option itself, and the check mark read below follows the option.
    EXPECT_TRUE(ui::ExecuteCommand(*view, V::ID_CUSTOMER_WINDOW));
    EXPECT_TRUE(GetOptions().OrdersOrdersOpenCustomerEdit);
    EXPECT_EQ(update(V::ID_CUSTOMER_WINDOW), std::pair(true, 1));

    QTest::mouseClick(qobject_cast<QAbstractButton *>(view->GetDlgItem(V::IDC_CUSTOMER_CLEAR)), Qt::LeftButton);
    EXPECT_TRUE(view->GetChosenCustomer().IsEmpty());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(update(V::ID_CLEAR_CUSTOMER).first, false);

    // With the customer window off again, a new number makes its customer without asking.
    EXPECT_TRUE(ui::ExecuteCommand(*view, V::ID_CUSTOMER_WINDOW));
    EXPECT_EQ(update(V::ID_CUSTOMER_WINDOW), std::pair(true, 0));
    scan(kNumber);
    ASSERT_FALSE(view->GetChosenCustomer().IsEmpty());
    // Closed while a customer is chosen, since its id means nothing without the job. The view, the
    // pages and the buttons must all let go of it.
    ASSERT_TRUE(document->CloseJob());
    EXPECT_TRUE(view->GetChosenCustomer().IsEmpty()) << "closing the job forgets the customer";
    EXPECT_EQ(pageCustomers(), everyPage(CString()));
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(update(V::ID_NEW_CUSTOMER).first, false);
    scan("QQ11QQ11");
    EXPECT_TRUE(view->GetChosenCustomer().IsEmpty()) << "no job, no customer";
    // Holds for the whole test, and so also for the scan without a job: it is ignored silently,
    // not answered with a message.
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(CustomerTest, EditStoresTheDialogsRecordAndShowsIt)
{
    openJob();
    scan(kNumber);
    const CString id = view->GetChosenCustomer();
    // The setting for the customer window is off here, yet Edit opens the dialog: the setting
    // governs new customers only.
    answerDialog([](CCustomerDlg &dialog) {
        type(dialog, CCustomerDlg::IdFirstname, "Ann");
        type(dialog, CCustomerDlg::IdLastname, "Smith");
    });
    QTest::mouseClick(qobject_cast<QAbstractButton *>(view->GetDlgItem(V::IDC_CUSTOMER_EDIT)), Qt::LeftButton);
    const CCustomer stored = document->GetCustomer(id);
    EXPECT_EQ(stored.Lastname, CString("Smith"));
    // The dialog's answer is merged into the stored record. Losing the user name would cut the
    // link to the order number, and the next scan would make a second customer.
    EXPECT_EQ(stored.Username, CString("Order#AB12CD34")) << "the rest of the record stays";
    // The filled parts are joined by a comma and a space, first name before last name.
    EXPECT_EQ(V::CCustomerCtl::NameLine(view->CustomerCtl().GetCustomer()), CString("Ann, Smith"));
    EXPECT_EQ(view->CustomerCtl().GetNumber(), CString(kNumber));

    // A name is typed and then cancelled, so the old one must still be stored.
    answerDialog([](CCustomerDlg &dialog) { type(dialog, CCustomerDlg::IdLastname, "Jones"); }, false);
    view->OnEditCustomer();
    EXPECT_EQ(document->GetCustomer(id).Lastname, CString("Smith")) << "Cancel stores nothing";
}

TEST_F(CustomerTest, ANewCustomerIsAChangeOfTheJobThatASaveKeeps)
{
    openJob();
    // Creating the job may itself count as a change, so it is saved first to start from an
    // unmodified document.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_FALSE(document->IsModified());
    scan(kNumber);
    EXPECT_TRUE(document->IsModified());
    const CCustomer made = document->GetCustomer(view->GetChosenCustomer());
    ASSERT_TRUE(document->SaveJob());
    // Read back by the Python script and not by the document, so that an error made alike in
    // writing and reading cannot hide.
    const QJsonArray stored = StoredCustomers(job);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject()["username"].toString(), "Order#AB12CD34");
    EXPECT_EQ(stored[0].toObject()["key"].toString(), made.CustomerKey.qstring());

    // Reopening makes the document load the customer from the file, so the next scan depends on
    // what was stored.
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(job, 0));
    scan(kNumber);
    EXPECT_EQ(customers().size(), 1u);
    // The same key shows that the stored customer was found, not a new one made under the same
    // number.
    EXPECT_EQ(document->GetCustomer(view->GetChosenCustomer()).CustomerKey, made.CustomerKey);
    EXPECT_FALSE(document->IsModified()) << "choosing a customer changes nothing in the job";
}

// ---- Inside details mode ----

class CustomerInModeTest : public DetailsModeTest {
protected:
    // No window is made here: each test calls makeFrame itself, because one of them has to change
    // the page maker first.
    void SetUp() override
    {
        m_savedSetting = GetOptions().OrdersOrdersOpenCustomerEdit;
        GetOptions().OrdersOrdersOpenCustomerEdit = false;
    }
    void TearDown() override { GetOptions().OrdersOrdersOpenCustomerEdit = m_savedSetting; }

private:
    bool m_savedSetting = false;
};

TEST_F(CustomerInModeTest, ScansCountOnlyWhileDetailsModeShows)
{
    makeFrame();
    CDetailsDataView &view = frame->DataView();
    AppChannel().Broadcast(BCCustomerEvent(CString(kNumber)));
    // A wrong number brings a message box while the view listens. That none appears shows the scan
    // was ignored, not checked and refused.
    AppChannel().Broadcast(BCCustomerEvent(CString("bad")));
    EXPECT_TRUE(document->GetImplementation()->GetCustomers().empty()) << "another mode shows";
    EXPECT_TRUE(prompter.boxes.empty());
    frame->ActivateMode();
    AppChannel().Broadcast(BCCustomerEvent(CString(kNumber)));
    EXPECT_EQ(document->GetImplementation()->GetCustomers().size(), 1u);
    const CString chosen = view.GetChosenCustomer();
    EXPECT_FALSE(chosen.IsEmpty());
    frame->DeactivateMode();
    // A valid number not used before: if the view still listened, it would make a second customer
    // and change the choice.
    AppChannel().Broadcast(BCCustomerEvent(CString("ZZ99ZZ99")));
    EXPECT_EQ(document->GetImplementation()->GetCustomers().size(), 1u);
    EXPECT_EQ(view.GetChosenCustomer(), chosen);
}

TEST_F(CustomerInModeTest, TheMenuCommandsReachTheView)
{
    makeFrame();
    frame->ActivateMode();
    // Sent to the frame, which has to pass the command on to the data view inside it.
    EXPECT_TRUE(ui::ExecuteCommand(*frame, V::ID_NEW_CUSTOMER));
    EXPECT_EQ(document->GetImplementation()->GetCustomers().size(), 1u);
    EXPECT_TRUE(ui::ExecuteCommand(*frame, V::ID_CLEAR_CUSTOMER));
    EXPECT_TRUE(frame->DataView().GetChosenCustomer().IsEmpty());
    ui::CmdUI cmd(V::ID_EDIT_CUSTOMER);
    ui::UpdateCommand(*frame, cmd);
    EXPECT_FALSE(cmd.enabled);
}

// After New the focus is on the customer group's button: Delete, which acts on the grid or the tree
// with the focus, is grey until one of them has it again.
TEST_F(CustomerInModeTest, AfterNewDeleteWaitsForTheGridOrTheTree)
{
    // A null maker gives the frame the real pages, as this test needs a grid with rows and focus.
    // The recording maker that comes back is registered again once the frame is made. The
    // fixture's `pages` stay null in this test.
    const CDetailsDataView::PageMaker recording = CDetailsDataView::RegisterPageMaker(nullptr);
    makeFrame();
    CDetailsDataView::RegisterPageMaker(recording);
    document->AddItem(CString(), CString("Ann"), CDetailsValues());
    frame->ActivateMode();
    frame->FoldersView().SelectAllRoot();
    auto &page = dynamic_cast<CDetailsDataPage &>(*frame->DataView().GetPage(0));
    // Row 0 is the heading, so two rows mean that the added subject is listed.
    ASSERT_GE(page.Grid().GetRowCount(false), 2);
    QWidget *newButton = frame->DataView().GetDlgItem(V::IDC_CUSTOMER_NEW);
    ASSERT_TRUE(newButton);
    QTest::mouseClick(newButton, Qt::LeftButton);
    // Focus may arrive only after events have been handled, so the test waits up to two seconds
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return newButton->hasFocus(); }, 2000));
    EXPECT_EQ(document->GetImplementation()->GetCustomers().size(), 1u);
    const auto deleteEnabled = [&] {
        ui::CmdUI cmd(CDetailsFrame::ID_DELETE);
        ui::UpdateCommand(*frame, cmd);
        return cmd.enabled;
    };
    EXPECT_FALSE(deleteEnabled());
    // Selects the first data row as well, because focus on a grid without a selection would give
    // Delete nothing to act on.
    page.Grid().SetSelectedRows(1, 1);
    page.Grid().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.Grid().hasFocus(); }, 2000));
    EXPECT_TRUE(deleteEnabled());
}

// ---- Painting ----

// The font of the control as its description gives it: the dialog font, 6.5 vertical dialog units
// high (a cell height).
void MakeFont(CFont &font, LONG weight)
{
    LOGFONTW log;
    // A positive height asks for the cell height, a negative one for the character height. A
    // vertical dialog unit is an eighth of BaseY, so a BaseY of 16 gives 16 * 6.5 / 8 = 13 pixels.
    log.lfHeight = LONG(ui::DialogUnits::Standard().BaseY() * 6.5 / 8);
    log.lfWeight = weight;
    const std::u16string face = u"MS Shell Dlg 2";
    std::copy(face.begin(), face.end(), log.lfFaceName);
    font.CreateFontIndirect(&log);
}

// Measures text without drawing it, so one pixel of image is enough for the painter. The painting
// test works out the expected positions from these sizes.
CSize Extent(CFont &font, const CString &text)
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    CDC dc;
    dc.CreateOverPainter(&painter);
    dc.SelectObject(&font);
    return dc.GetTextExtent(text);
}

// The bounding box of the pixels that are not `background` inside `area`.
QRect Ink(const QImage &picture, const QRect &area, QRgb background)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. If nothing
    // differs from the background, the result stays null.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRgb Sys(int index)
{
    // Brings the system colour into the opaque form that QImage::pixel returns, so the two can be
    // compared directly.
    return ColorRefToQColor(GetSysColor(index)).rgb();
}

TEST_F(CustomerTest, WithoutANumberTheControlIsAnEmptySunkenField)
{
    // No job is open, so the control has no number. Converting to RGB32 makes each pixel opaque
    // and comparable with Sys.
    const QImage picture = view->CustomerCtl().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    EXPECT_EQ(picture.pixel(w / 2, h / 2), Sys(COLOR_BTNFACE));
    // A dark line at the left and top with a light one at the right and bottom is what makes the
    // field look sunken.
    EXPECT_EQ(picture.pixel(0, h / 2), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.pixel(w / 2, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.pixel(w - 1, h / 2), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(picture.pixel(w / 2, h - 1), Sys(COLOR_BTNHIGHLIGHT));
}

TEST_F(CustomerTest, TheBadgeAndTheNameLineSitWhereTheDialogUnitsPutThem)
{
    openJob();
    scan(kNumber);
    CCustomer customer = view->CustomerCtl().GetCustomer();
    customer.Firstname = CString("Ann");
    customer.Lastname = CString("Smith");
    customer.Email = CString("ann@example.com");
    customer.Phone = CString("555-0100");
    // Fills the control alone. The customer in the job keeps its empty name, so the test needs
    // neither the dialog nor a store.
    view->CustomerCtl().SetCustomer(CString(kNumber), customer);
    const CString line("Ann, Smith, ann@example.com, 555-0100");
    ASSERT_EQ(V::CCustomerCtl::NameLine(customer), line);

    const QImage picture = view->CustomerCtl().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int width = picture.width(), height = picture.height();
    // BaseX is four horizontal dialog units wide, so `u` is four units and u / 2 further down is
    // two.
    const int u = ui::DialogUnits::Standard().BaseX();
    const int x = u, c = height / 2;
    CFont bold, normal;
    MakeFont(bold, FW_BOLD);
    MakeFont(normal, FW_NORMAL);
    const CSize number = Extent(bold, CString(kNumber));
    const CSize name = Extent(normal, line);
    const QRgb pen = qRgb(32, 32, 32), fill = qRgb(96, 96, 96), white = qRgb(255, 255, 255);
    // The outline stands outside the measured text. With u = 8 and a number 60 wide, the text
    // begins at 8, the left side is at 5 and the right side at 70.
    const int left = x - 3, right = x + number.cx + 2;
    // Integer halves: for a text 13 high, cy / 2 is 6, so the outline runs from c - 8 to c + 7.
    const int top = c - (number.cy / 2 + 2), bottom = c + number.cy / 2 + 1;

    EXPECT_EQ(picture.pixel(width / 2, 0), Sys(COLOR_BTNSHADOW)) << "the sunken edge";
    // With a number the inside has the window colour; the empty field has the button colour.
    EXPECT_EQ(picture.pixel(1, c), Sys(COLOR_WINDOW));
    // The badge's outline at its four sides, its fill just inside.
    EXPECT_EQ(picture.pixel(left, c), pen);
    EXPECT_EQ(picture.pixel(left - 1, c), Sys(COLOR_WINDOW));
    EXPECT_EQ(picture.pixel(left + 1, c), fill);
    EXPECT_EQ(picture.pixel(right, c), pen);
    EXPECT_EQ(picture.pixel(right + 1, c), Sys(COLOR_WINDOW));
    EXPECT_EQ(picture.pixel(x, top), pen);
    EXPECT_EQ(picture.pixel(x, top - 1), Sys(COLOR_WINDOW));
    EXPECT_EQ(picture.pixel(x, top + 1), fill);
    EXPECT_EQ(picture.pixel(x, bottom), pen);
    EXPECT_EQ(picture.pixel(x, bottom + 1), Sys(COLOR_WINDOW));
    // The number in white inside the badge, not beyond it.
    const QRect inside(left + 1, top + 1, right - left - 1, bottom - top - 1);
    EXPECT_TRUE(uitest::HasColour(picture, inside, QColor(white)));
    // Against the fill colour, whatever differs inside the outline is the number's text, smoothed
    // edges included.
    const QRect numberInk = Ink(picture, inside, fill);
    EXPECT_TRUE(inside.contains(numberInk));
    // The margins left and right of the ink may differ by three pixels, because glyphs do not fill
    // their measured width evenly.
    EXPECT_LE(std::abs((numberInk.left() - inside.left()) - (inside.right() - numberInk.right())), 3) << "centred";

    // The name line: begins two dialog units after the badge, and all of it shows (as wide as the
    // same text drawn without any limit).
    const int x2 = x + number.cx + 6 + u / 2;
    // Checked first, since in a narrower control the line could not show whole and the width
    // comparison below would mean nothing.
    ASSERT_LT(x2 + name.cx, width - 1) << "the control is wide enough for the test";
    // Starts right of the badge and stops before the sunken edge, whose lines would count as ink.
    // With a width of 400 and `right` at 70, it covers columns 71 to 397.
    const QRect nameInk = Ink(picture, QRect(right + 1, 1, width - right - 3, height - 2), Sys(COLOR_WINDOW));
    // Wider than the text by ten pixels, so that the reference cannot be cut off at its right end.
    QImage reference(x2 + name.cx + 10, height, QImage::Format_RGB32);
    reference.fill(Sys(COLOR_WINDOW));
    {
        // The painter lives in a block of its own, so it has finished with the image before the
        // pixels are read.
        QPainter painter(&reference);
        CDC dc;
        dc.CreateOverPainter(&painter);
        dc.SelectObject(&normal);
        // Keeps the window colour behind the letters, so Ink finds just the glyphs.
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        // Uses the same font and left position as expected of the control, so the ink of both must
        // begin in the same column. TextOut takes the top of the text, hence half its height above
        // the centre.
        dc.TextOut(x2 - 2, c - name.cy / 2, line);
    }
    const QRect referenceInk = Ink(reference, reference.rect(), Sys(COLOR_WINDOW));
    EXPECT_EQ(nameInk.left(), referenceInk.left());
    // An equal width means the control neither cut the line nor shortened it.
    EXPECT_EQ(nameInk.width(), referenceInk.width()) << "the whole line";
    EXPECT_GE(nameInk.top(), c - (name.cy / 2 + 2));
    EXPECT_LE(nameInk.bottom(), c + name.cy / 2 + 2);
    // Black text, smoothed: some of its pixels are near black.
    bool dark = false;
    // Smoothing leaves many pixels grey, and in thin strokes perhaps nearly all of them, so one
    // pixel darker than the limit is enough.
    for (int y = nameInk.top(); y <= nameInk.bottom(); ++y)
        for (int x = nameInk.left(); x <= nameInk.right(); ++x)
            dark = dark || qGray(picture.pixel(x, y)) < kDarkInk;
    EXPECT_TRUE(dark) << "the name is drawn in black";
}

// ---- Screenshot ----

class ScreenshotsCustomer : public CustomerTest {
protected:
    // The skip returns before the view is made, and googletest then leaves out the test's body.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
        CustomerTest::SetUp();
    }
};

TEST_F(ScreenshotsCustomer, TheCustomerGroupWithAChosenCustomer)
{
    const QString shots = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(shots);
    openJob();
    // With the setting on, the scan opens the customer dialog, and the answer below gives the
    // control a name line to show.
    GetOptions().OrdersOrdersOpenCustomerEdit = true;
    answerDialog([](CCustomerDlg &dialog) {
        type(dialog, CCustomerDlg::IdFirstname, "Ann");
        type(dialog, CCustomerDlg::IdLastname, "Smith");
        type(dialog, CCustomerDlg::IdEmail, "ann@example.com");
    });
    scan(kNumber);
    ASSERT_FALSE(view->GetChosenCustomer().IsEmpty());
    // The picture is taken only once the window is really on the screen and its pending events are
    // handled; an earlier one could miss the final state.
    ASSERT_TRUE(uitest::WaitExposed(window.get()));
    QCoreApplication::processEvents();
    const QRect group = view->GetDlgItem(V::IDC_CUSTOMER_GROUP)->geometry();
    const QImage shot = view->grab(group).toImage();
    uitest::ExpectShows(shot, group.size());
    uitest::ExpectSaved(shot, shots + "/details-customer.png");
    // The shot begins at the group's corner, so the control's position is shifted by it: a control
    // at (16, 412) in a group at (10, 400) is at (6, 12) in the picture.
    const QRect control = view->CustomerCtl().geometry().translated(-group.topLeft());
    // The two greys are the badge's fill and its outline, so finding both shows that the badge was
    // painted.
    EXPECT_TRUE(uitest::HasColour(shot, control, QColor(96, 96, 96)));
    EXPECT_TRUE(uitest::HasColour(shot, control, QColor(32, 32, 32)));
    uitest::ExpectShowsText(*view, "Edit");
}

} // namespace
