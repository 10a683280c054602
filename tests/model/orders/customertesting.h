#pragma once
// A customer record with every field filled, and the check that two records hold the same texts:
// shared by the record's tests and its dialog's.
#include "model/orders/customer.h"

#include <gtest/gtest.h>

#include <iterator>

// Every text set; the id and key as given.
inline CCustomer SampleCustomer(const char *id, const char *key)
{
    CCustomer c;
    c.CustomerID = id;
    c.CustomerKey = key;
    c.Username = "user";
    c.Lastname = "Smith";
    c.Firstname = "Ann";
    c.Password = "pw";
    c.Address = "1 Main St\r\nFlat 2";
    c.City = "Springfield";
    c.State = "IL";
    c.Postal = "62701";
    c.Country = "USA";
    c.Email = "ann@example.com";
    c.Phone = "555-1234";
    c.Notes = "note";
    return c;
}

// Each of the fifteen texts equal.
inline void ExpectSameCustomer(const CCustomer &a, const CCustomer &b)
{
    const CString CCustomer::*fields[] = {&CCustomer::CustomerID, &CCustomer::CustomerKey, &CCustomer::Username,
                                          &CCustomer::Lastname,   &CCustomer::Firstname,   &CCustomer::Password,
                                          &CCustomer::Address,    &CCustomer::City,        &CCustomer::State,
                                          &CCustomer::Postal,     &CCustomer::Country,     &CCustomer::CountryCode,
                                          &CCustomer::Email,      &CCustomer::Phone,       &CCustomer::Notes};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(a.*fields[i], b.*fields[i]) << "field " << i;
}
