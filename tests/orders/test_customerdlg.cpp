// The customer dialog: the nine fields it shows, what OK takes from them and what Cancel leaves.
#include "orders/customerdlg.h"

#include "tests/foundation/widgetapplication.h"
#include "tests/model/orders/customertesting.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The dialog's controls carry their decimal id as object name, and the tests reach each one
// through that. OK and Cancel are the buttons named "1" and "2".
class CustomerDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A widget cannot be built without a QApplication. Skipping in SetUp also keeps the test
        // body from running.
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "another kind of application object exists";
    }
    template <class W> static W *control(QDialog &dialog, int id)
    {
        // A control that is not found, or is of another class than W, gives null. The id is then
        // reported first, but the caller's use of the pointer still crashes the run.
        W *w = dialog.findChild<W *>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
};

TEST_F(CustomerDialog, ShowsTheNineFieldsAndTakesThemOnOK)
{
    CCustomer c = SampleCustomer("id", "key");
    // The code is not among the nine fields. It stays in the expected record below, so OK must
    // keep "US" even though the country text becomes "Canada".
    c.CountryCode = "US";
    CCustomerDlg dialog(c);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Customer");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdLastname)->text(), "Smith");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdFirstname)->text(), "Ann");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdEmail)->text(), "ann@example.com");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdPhone)->text(), "555-1234");
    EXPECT_EQ(control<QPlainTextEdit>(dialog, CCustomerDlg::IdAddress)->toPlainText(), "1 Main St\nFlat 2");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdCity)->text(), "Springfield");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdState)->text(), "IL");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdPostal)->text(), "62701");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdCountry)->text(), "USA");

    control<QLineEdit>(dialog, CCustomerDlg::IdLastname)->setText("Jones");
    control<QLineEdit>(dialog, CCustomerDlg::IdPhone)->clear();
    // The edit separates lines with \n, while the record taken on OK has \r\n, as the expected
    // address shows.
    control<QPlainTextEdit>(dialog, CCustomerDlg::IdAddress)->setPlainText("2 High St\nTop");
    control<QLineEdit>(dialog, CCustomerDlg::IdCountry)->setText("Canada");
    control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CCustomer expected = c;
    expected.Lastname = "Jones";
    expected.Phone = "";
    expected.Address = "2 High St\r\nTop";
    expected.Country = "Canada";
    ExpectSameCustomer(dialog.GetCustomer(), expected);
}

TEST_F(CustomerDialog, CancelLeavesTheRecordUnchanged)
{
    const CCustomer c = SampleCustomer("id", "key");
    CCustomerDlg dialog(c);
    dialog.show();
    // This gives Cancel something to drop: GetCustomer must still return the old address after the
    // dialog is rejected.
    control<QLineEdit>(dialog, CCustomerDlg::IdEmail)->setText("typed@example.com");
    control<QPushButton>(dialog, 2)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ExpectSameCustomer(dialog.GetCustomer(), c);
}

} // namespace
