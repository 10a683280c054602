/*
 * Stores the product catalogue and the offer with its packages, and finds a package by code. Both
 * records share readProduct and writeProduct, so a change to a product's layout affects the
 * catalogue and the package entries alike. Each list is a count followed by its elements, and each
 * element starts with a schema word of its own. The package index is not filled here; ReadOffer
 * only marks it as out of date.
 */
#include "model/orders/offer.h"

#include "foundation/errors/myexception.h"

namespace {

constexpr WORD Schema = 0x0100;

void readSchema(Archive &ar, int line)
{
    ar.ReadKnownSchema(1, __FILE__, line);
}

void readProduct(Archive &ar, COfferProduct &product)
{
    // Signed 16-bit locals make the stored word 0xFFFF widen to -1 in the LONG fields; a WORD
    // would give 65535.
    SHORT type = 0, target = 0;
    ar.ReadString(product.ProductKey);
    ar.ReadString(product.Code);
    ar.ReadString(product.Description);
    ar.ReadWord(type);
    ar.ReadWord(product.UserType);
    ar.ReadString(product.SubType);
    ar.ReadString(product.VersionCode);
    ar.ReadWord(target);
    ar.ReadString(product.TemplateKey);
    ar.ReadString(product.Specialize);
    product.Type = type;
    product.Target = target;
}

void writeProduct(Archive &ar, const COfferProduct &product)
{
    ar.WriteString(product.ProductKey);
    ar.WriteString(product.Code);
    ar.WriteString(product.Description);
    ar.WriteWord(WORD(product.Type));
    ar.WriteWord(product.UserType);
    ar.WriteString(product.SubType);
    ar.WriteString(product.VersionCode);
    ar.WriteWord(WORD(product.Target));
    ar.WriteString(product.TemplateKey);
    ar.WriteString(product.Specialize);
}

// The value arrives as long long so that it can be tested before it is cut: as a WORD, 65536 would
// already be 0.
WORD checkedWord(long long value, const char *message)
{
    if (value < 0 || value > 0xFFFF)
        throw CMyException(E_INVALIDARG, message);
    return WORD(value);
}

} // namespace

// A rejected value throws before the assignment, so Copies keeps what it had.
void CPackageProduct::SetCopies(long long copies)
{
    Copies = checkedWord(copies, "The number of copies must be between 0 and 65535.");
}

void CPackageProduct::SetDigitalDPI(long long dpi)
{
    DigitalDPI = checkedWord(dpi, "The digital resolution must be between 0 and 65535 dpi.");
}

void ReadProducts(Archive &ar, std::vector<COfferProduct> &products)
{
    readSchema(ar, __LINE__);
    products.clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        readSchema(ar, __LINE__);
        COfferProduct product;
        readProduct(ar, product);
        products.push_back(std::move(product));
    }
}

void WriteProducts(Archive &ar, const std::vector<COfferProduct> &products)
{
    ar.WriteSchema(Schema);
    ar.WriteDword(LONG(products.size()));
    for (const COfferProduct &product : products) {
        ar.WriteSchema(Schema);
        writeProduct(ar, product);
    }
}

void ReadOffer(Archive &ar, COffer &offer)
{
    readSchema(ar, __LINE__);
    // Clearing first means that an absent offer leaves Present false and no packages from an
    // earlier read.
    offer = COffer();
    WORD present = 0;
    ar.ReadWord(present);
    if (present == 0)
        return;
    COffer read;
    read.Present = true;
    ar.ReadString(read.OfferKey);
    ar.ReadString(read.Code);
    ar.ReadString(read.Description);
    ar.ReadString(read.Currency);
    // Only the head is copied here. Packages are appended straight to offer, so a read that throws
    // part way leaves those already finished.
    offer = read;

    LONG packages = 0;
    ar.ReadInt32(packages);
    for (LONG p = 0; p < packages; ++p) {
        readSchema(ar, __LINE__);
        COfferPackage package;
        ar.ReadString(package.PackageKey);
        ar.ReadString(package.Code);
        ar.ReadString(package.Name);
        LONG entries = 0;
        ar.ReadInt32(entries);
        for (LONG e = 0; e < entries; ++e) {
            readSchema(ar, __LINE__);
            CPackageProduct entry;
            DWORD copies = 0, dpi = 0;
            readProduct(ar, entry.Product);
            ar.ReadWord(entry.Target);
            ar.ReadDword(copies);
            ar.ReadDword(dpi);
            // Stored files keep only the low 16 bits.
            entry.Copies = WORD(copies);
            // For example, 65537 in the file becomes 1, whereas the setters would reject it.
            entry.DigitalDPI = WORD(dpi);
            package.Products.push_back(std::move(entry));
        }
        offer.Packages.push_back(std::move(package));
        // Set with each package, so an offer without packages keeps it false.
        offer.PackagesAdded = true;
    }
}

void WriteOffer(Archive &ar, const COffer &offer)
{
    ar.WriteSchema(Schema);
    // For an absent offer the record ends after this word, which is where ReadOffer returns.
    ar.WriteWord(WORD(offer.Present ? 1 : 0));
    if (!offer.Present)
        return;
    ar.WriteString(offer.OfferKey);
    ar.WriteString(offer.Code);
    ar.WriteString(offer.Description);
    ar.WriteString(offer.Currency);
    ar.WriteDword(LONG(offer.Packages.size()));
    for (const COfferPackage &package : offer.Packages) {
        ar.WriteSchema(Schema);
        ar.WriteString(package.PackageKey);
        ar.WriteString(package.Code);
        ar.WriteString(package.Name);
        ar.WriteDword(LONG(package.Products.size()));
        for (const CPackageProduct &entry : package.Products) {
            ar.WriteSchema(Schema);
            writeProduct(ar, entry.Product);
            ar.WriteWord(entry.Target);
            ar.WriteDword(DWORD(entry.Copies));
            ar.WriteDword(DWORD(entry.DigitalDPI));
        }
    }
}

const COfferPackage *COffer::FindPackage(const CString &code) const
{
    // Searches Packages itself and so does not depend on PackageIndex being up to date. The
    // pointer refers to an element of the vector and must not be kept across a change to Packages.
    for (const COfferPackage &package : Packages)
        if (package.Code.CompareNoCase(code) == 0)
            return &package;
    return nullptr;
}
