#pragma once
// A customer who orders from the job: name, address, contact data, user name and the key by which
// orders name the customer.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

struct CCustomer {
    CString CustomerID;
    CString CustomerKey;
    CString Username;
    CString Lastname;
    CString Firstname;
    CString Password;
    CString Address; // may hold several lines
    CString City;
    CString State;
    CString Postal;
    CString Country;
    CString CountryCode;
    CString Email;
    CString Phone;
    CString Notes;
};

// Version 1, or version 2 when CountryCode is set. Older records kept two phone numbers; reading
// joins those that hold a number with "/".
void ReadCustomer(Archive &ar, CCustomer &customer);
void WriteCustomer(Archive &ar, const CCustomer &customer);
