#pragma once
// The offer under which the studio sells a job's photographs (identity, currency, packages with
// their products and copies) and the job's product catalogue.
#include "foundation/archive/archive.h"
#include "model/joblist.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <map>
#include <vector>

struct COfferProduct {
    CString ProductKey;
    CString Code;
    CString Description;
    LONG Type = 0; // stored as a signed 16-bit value
    WORD UserType = 0;
    CString SubType;
    CString VersionCode;
    LONG Target = 0; // stored as a signed 16-bit value
    CString TemplateKey;
    CString Specialize;
};

// A product within a package. Copies and DigitalDPI are stored in 16 bits: values entered through
// the setters are checked against that range rather than cut.
struct CPackageProduct {
    COfferProduct Product;
    WORD Target = 0;
    WORD Copies = 0;
    WORD DigitalDPI = 0;

    // Raise CMyException E_INVALIDARG with a message for the user when the value is not 0 to 65535.
    void SetCopies(long long copies);
    void SetDigitalDPI(long long dpi);
};

struct COfferPackage {
    CString PackageKey;
    CString Code;
    CString Name;
    std::vector<CPackageProduct> Products;
};

struct COffer {
    bool Present = false; // false: the job has no offer and the other fields are empty
    CString OfferKey;
    CString Code;
    CString Description;
    CString Currency;
    std::vector<COfferPackage> Packages;
    // Set when packages were added: the package-code index is then out of date. Neither is stored.
    bool PackagesAdded = false;
    std::map<CString, int, NoCaseLess> PackageIndex;

    // The first package whose code equals `code` without regard to case; null when none does.
    const COfferPackage *FindPackage(const CString &code) const;
};

void ReadProducts(Archive &ar, std::vector<COfferProduct> &products);
void WriteProducts(Archive &ar, const std::vector<COfferProduct> &products);
void ReadOffer(Archive &ar, COffer &offer);
void WriteOffer(Archive &ar, const COffer &offer);
