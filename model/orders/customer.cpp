/*
 * Reads and writes one customer record, whose values follow each other in a fixed order that both
 * functions must share. The schema word decides whether a country code is present. Some places in
 * the record have no field of their own in CCustomer: the reader consumes and drops them, and the
 * writer fills them with empty or zero values or with a copy of the phone.
 */
#include "model/orders/customer.h"

#include <QRegularExpression>

namespace {

// A phone text takes part when it holds some character followed by at least one that is not
// white space.
bool holdsPhone(const CString &text)
{
    // Needs two characters at least: "5" fails and "55" passes. The static pattern is built once,
    // on first use.
    static const QRegularExpression pattern(QStringLiteral("[\\S\\s]+[\\S]+"));
    return pattern.match(text.qstring()).hasMatch();
}

} // namespace

void ReadCustomer(Archive &ar, CCustomer &customer)
{
    // The record belongs to the customers list.
    const int version = ar.ReadKnownSchema(2, "customerslist.cpp", __LINE__) >> 8;
    CString ignored, secondPhone, thirdPhone;
    ar.ReadString(customer.CustomerID);
    ar.ReadString(customer.CustomerKey);
    ar.ReadString(customer.Username);
    ar.ReadString(customer.Firstname);
    ar.ReadString(customer.Lastname);
    ar.ReadString(customer.Password);
    ar.ReadString(customer.Address);
    ar.ReadString(customer.City);
    ar.ReadString(customer.State);
    ar.ReadString(customer.Postal);
    ar.ReadString(customer.Country);
    // A version 1 record has no country code, so one left in the caller's object must go.
    customer.CountryCode.Empty();
    if (version >= 2)
        ar.ReadString(customer.CountryCode);
    ar.ReadString(ignored);
    ar.ReadString(ignored);
    ar.ReadString(customer.Email);
    ar.ReadString(secondPhone);
    ar.ReadString(thirdPhone);
    ar.ReadString(customer.Notes);
    WORD word = 0;
    BYTE byte = 0;
    ar.ReadWord(word);
    ar.ReadWord(word);
    ar.ReadByte(byte);
    ar.ReadString(ignored);
    // The notes are stored twice, and this later copy wins.
    ar.ReadString(customer.Notes);

    customer.Phone.Empty();
    // The third text comes first: "0123" there and "0456" in the second give "0123/0456".
    for (const CString *phone : {&thirdPhone, &secondPhone}) {
        if (!holdsPhone(*phone))
            continue;
        if (!customer.Phone.IsEmpty())
            customer.Phone += u'/';
        customer.Phone += *phone;
    }
}

void WriteCustomer(Archive &ar, const CCustomer &customer)
{
    const bool version2 = !customer.CountryCode.IsEmpty();
    ar.WriteSchema(version2 ? 0x0200 : 0x0100);
    ar.WriteString(customer.CustomerID);
    ar.WriteString(customer.CustomerKey);
    ar.WriteString(customer.Username);
    ar.WriteString(customer.Firstname);
    ar.WriteString(customer.Lastname);
    ar.WriteString(customer.Password);
    ar.WriteString(customer.Address);
    ar.WriteString(customer.City);
    ar.WriteString(customer.State);
    ar.WriteString(customer.Postal);
    ar.WriteString(customer.Country);
    if (version2)
        ar.WriteString(customer.CountryCode);
    ar.WriteString(customer.Phone);
    ar.WriteString(CString());
    ar.WriteString(customer.Email);
    // The reader takes this copy of the phone, and with the next place empty a joined "0123/0456"
    // comes back unchanged.
    ar.WriteString(customer.Phone);
    ar.WriteString(CString());
    ar.WriteString(customer.Notes);
    ar.WriteWord(WORD(0));
    ar.WriteWord(WORD(0));
    ar.WriteByte(BYTE(0));
    ar.WriteString(CString());
    ar.WriteString(customer.Notes);
}
