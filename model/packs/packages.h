#pragma once
// CPackages: the offer of a job, its packages (code, description, price) and products (code, price)
// in the order they were added, found by code without regard to case, and two group prices; the
// record the job file keeps, and the application-wide default offer in the profile.
#include "foundation/archive/archive.h"
#include "model/joblist.h"
#include "platform/text/cstring.h"
#include "platform/text/olecurrency.h"

#include <map>
#include <vector>

class CPackages {
public:
    struct PACKAGE {
        CString code;
        CString description;
        COleCurrency price;
    };
    struct PRODUCT {
        CString code;
        COleCurrency price;
    };

    // Empty description, no packages or products, both group prices null.
    CPackages();
    CPackages(const CPackages &other);
    // Copies packages, products and both group prices in order; the description stays.
    CPackages &operator=(const CPackages &other);

    // Takes the packages and products away and makes both group prices null; the description stays.
    void Clear();
    bool IsEmpty() const;

    // Append; a code already present among the packages (or products), in any letter case, raises
    // CMyException E_INVALIDARG and changes nothing.
    void AddPackage(const CString &code, const CString &description, const COleCurrency &price);
    void AddProduct(const CString &code, const COleCurrency &price);
    bool HasPackage(const CString &code) const { return m_packageIndex.count(code) != 0; }
    bool HasProduct(const CString &code) const { return m_productIndex.count(code) != 0; }
    // A code that names nothing raises CMyException E_INVALIDARG.
    CString GetPackageDescription(const CString &code) const;
    COleCurrency GetPackagePrice(const CString &code) const;
    COleCurrency GetProductPrice(const CString &code) const;

    // The composite group price and the traditional group price.
    COleCurrency GetDefaultPrice() const { return m_compositePrice; }
    void SetDefaultPrice(const COleCurrency &price) { m_compositePrice = price; }
    COleCurrency GetDefaultProductPrice() const { return m_traditionalPrice; }
    void SetDefaultProductPrice(const COleCurrency &price) { m_traditionalPrice = price; }
    // Set and read only by the database store.
    CString GetDescription() const { return m_description; }
    void SetDescription(const CString &text) { m_description = text; }

    // Walks in list order: First answers false for an empty list, Next false past the last one.
    // A position is a list index.
    bool FirstPackage(int &position) const;
    bool NextPackage(int &position) const;
    bool FirstProduct(int &position) const;
    bool NextProduct(int &position) const;
    // The code as first added; a position outside the list raises std::out_of_range.
    CString GetCode(int packagePosition) const { return m_packages.at(size_t(packagePosition)).code; }
    CString GetProductCode(int productPosition) const { return m_products.at(size_t(productPosition)).code; }
    const std::vector<PACKAGE> &Packages() const { return m_packages; }
    const std::vector<PRODUCT> &Products() const { return m_products; }

    // The default offer: the byte value "Packages" of the section "General". Load leaves the offer
    // unchanged when the value is absent or empty and answers false when reading it failed (the offer
    // keeps what was read). Save answers false when writing the record failed; the bytes written so
    // far are stored all the same.
    bool LoadFromProfile();
    bool SaveToProfile() const;

private:
    CString m_description;
    std::vector<PACKAGE> m_packages;
    std::map<CString, size_t, NoCaseLess> m_packageIndex;
    std::vector<PRODUCT> m_products;
    std::map<CString, size_t, NoCaseLess> m_productIndex;
    COleCurrency m_compositePrice;
    COleCurrency m_traditionalPrice;
};

// Stored form: schema word 0x0100; package count (int32), per package code, description and price;
// product count, per product code and price; then the composite and the traditional group price.
// A price is a flag byte (1 valid) followed, when the flag is not 0, by its 64-bit amount: invalid and
// null prices are written as flag 0 and read back null.
// The reader raises Archive::BadSchema for another version before touching the offer, clears it, and
// adds what it reads (a repeated code raises CMyException); a short read raises Archive::EndOfFile and
// leaves what was added. A count of 0 or less means none.
void ReadPackages(Archive &ar, CPackages &packages);
void WritePackages(Archive &ar, const CPackages &packages);
