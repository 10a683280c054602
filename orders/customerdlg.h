#pragma once
// The dialog "Customer": corrects a customer's name, address, e-mail and phone. It works on its own
// copy of the record; after OK the copy holds the nine edited fields.
#include "model/orders/customer.h"

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

class CCustomerDlg : public QDialog {
public:
    enum { IDD = 850 };
    // Control ids, as objectName of each edit.
    enum {
        IdFirstname = 4299,
        IdLastname = 4300,
        IdEmail = 4301,
        IdAddress = 4302,
        IdCity = 4303,
        IdState = 4304,
        IdPostal = 4305,
        IdCountry = 4306,
        IdPhone = 4307,
    };

    explicit CCustomerDlg(const CCustomer &customer, QWidget *parent = nullptr);

    const CCustomer &GetCustomer() const { return m_customer; }

    void accept() override;

private:
    QLineEdit *addLine(const char *label, int id, const CString &text);

    CCustomer m_customer;
    QFormLayout *m_form = nullptr;
    QLineEdit *m_lastname = nullptr;
    QLineEdit *m_firstname = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_postal = nullptr;
    QLineEdit *m_country = nullptr;
};
