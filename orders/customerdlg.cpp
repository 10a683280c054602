/*
 * Builds a form of nine edits from a customer record and writes them back when the user presses
 * OK. The constructor fills the widgets from the record passed in, and accept copies their texts
 * into m_customer before the dialog closes. Cancel goes through reject, which leaves m_customer as
 * it was constructed.
 */
#include "orders/customerdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The buddy makes the label's & mnemonic move the focus to the edit, e.g. Alt+L for "&Last name".
QLabel *buddyLabel(const char *text, QWidget *buddy)
{
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

} // namespace

CCustomerDlg::CCustomerDlg(const CCustomer &customer, QWidget *parent) : QDialog(parent), m_customer(customer)
{
    setWindowTitle(QStringLiteral("Customer"));
    auto *layout = new QVBoxLayout(this);
    // Must exist before the first addLine, which appends its row to it.
    m_form = new QFormLayout;
    layout->addLayout(m_form);

    m_lastname = addLine("&Last name", IdLastname, customer.Lastname);
    m_firstname = addLine("&First name", IdFirstname, customer.Firstname);
    m_email = addLine("&E-mail", IdEmail, customer.Email);
    m_phone = addLine("&Phone", IdPhone, customer.Phone);

    // The stored address separates its lines with CR LF, as the multi-line edit of the other
    // programs that share the job does.
    m_address = new QPlainTextEdit;
    m_address->setObjectName(QString::number(IdAddress));
    // Otherwise Tab would type a tab character into the address instead of going on to the city.
    m_address->setTabChangesFocus(true);
    // Works on a copy, as replace changes the string in place. "A\r\nB" is shown as "A\nB", and
    // accept turns it back into "A\r\nB".
    m_address->setPlainText(QString(customer.Address.qstring()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_form->addRow(buddyLabel("&Address", m_address), m_address);

    m_city = addLine("&City", IdCity, customer.City);
    m_state = addLine("&State", IdState, customer.State);
    m_postal = addLine("&ZIP/Postal Code", IdPostal, customer.Postal);
    m_country = addLine("&Country", IdCountry, customer.Country);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The form's layout takes over label and edit, so neither needs a parent here.
QLineEdit *CCustomerDlg::addLine(const char *label, int id, const CString &text)
{
    auto *edit = new QLineEdit(text.qstring());
    edit->setObjectName(QString::number(id));
    m_form->addRow(buddyLabel(label, edit), edit);
    return edit;
}

void CCustomerDlg::accept()
{
    // The fields are copied before QDialog::accept ends the dialog, so a caller finds them in
    // GetCustomer once exec returns.
    m_customer.Lastname = m_lastname->text();
    m_customer.Firstname = m_firstname->text();
    m_customer.Email = m_email->text();
    m_customer.Phone = m_phone->text();
    m_customer.Address = m_address->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    m_customer.City = m_city->text();
    m_customer.State = m_state->text();
    m_customer.Postal = m_postal->text();
    m_customer.Country = m_country->text();
    QDialog::accept();
}
