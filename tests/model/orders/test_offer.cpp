/*
 * Checks the stored form of offers, their packages and entries, and of plain product lists. Most
 * tests write into a memory archive and read back, or feed hand-made bytes to the reader to reach
 * values and versions the writer would not give. Numbers at the edge of 16 bits get special
 * attention: the setters refuse what does not fit, while the readers cut it.
 */
#include "model/orders/offer.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

// UserType is 0xFFFE so that a reader that took it for a signed number would return -2 and fail
// the comparison. Type and target are left to the caller to try negative values.
COfferProduct product(const char *key, LONG type, LONG target)
{
    COfferProduct p;
    p.ProductKey = key;
    p.Code = "C";
    p.Description = "Print 8x10";
    p.Type = type;
    p.UserType = 0xFFFE;
    p.SubType = "S";
    p.VersionCode = "V";
    p.Target = target;
    p.TemplateKey = "T";
    p.Specialize = "X";
    return p;
}

// The version is followed by a two-byte zero for Present, and nothing else is written, not even
// the code set here. Reading must also clear what the object held before, hence the old
// description and package.
TEST(Offer, AnOfferThatIsNotPresentIsTheSchemaAndAZero)
{
    COffer offer;
    offer.Code = "ignored";
    EXPECT_EQ(Written([&](Archive &ar) { WriteOffer(ar, offer); }), "00 01 00 00");
    QByteArray bytes = Bytes("00 01 00 00");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    COffer read;
    read.Present = true;
    read.Description = "old";
    read.Packages.resize(1);
    ReadOffer(ar, read);
    EXPECT_FALSE(read.Present);
    EXPECT_TRUE(read.Description.IsEmpty());
    EXPECT_TRUE(read.Packages.empty());
}

// The first package has no entries, so the reader must cope with a zero count and go on to the
// next one. The entry's Target 3 and its product's Target -2 are separate fields and must not be
// mixed up. Writing the result again has to give the same bytes.
TEST(Offer, PackagesAndEntriesRoundTripInOrder)
{
    COffer offer;
    offer.Present = true;
    offer.OfferKey = "K";
    offer.Code = "O1";
    offer.Description = "Spring";
    offer.Currency = "EUR";
    offer.Packages.resize(2);
    offer.Packages[0].Code = "EMPTY";
    offer.Packages[1].PackageKey = "P2";
    offer.Packages[1].Name = "Two";
    CPackageProduct entry;
    entry.Product = product("A", -1, -2);
    entry.Target = 3;
    entry.SetCopies(65535);
    entry.SetDigitalDPI(300);
    offer.Packages[1].Products.push_back(entry);

    ArchiveMemory ar(4000);
    WriteOffer(ar, offer);
    ar.Seek(0, STREAM_SEEK_SET);
    COffer read;
    ReadOffer(ar, read);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    EXPECT_TRUE(read.Present);
    EXPECT_TRUE(read.PackagesAdded);
    EXPECT_EQ(read.Description, "Spring");
    EXPECT_EQ(read.Currency, "EUR");
    ASSERT_EQ(read.Packages.size(), 2u);
    EXPECT_EQ(read.Packages[0].Code, "EMPTY");
    EXPECT_TRUE(read.Packages[0].Products.empty());
    ASSERT_EQ(read.Packages[1].Products.size(), 1u);
    const CPackageProduct &e = read.Packages[1].Products[0];
    EXPECT_EQ(e.Product.Type, -1);
    EXPECT_EQ(e.Product.Target, -2);
    EXPECT_EQ(e.Product.UserType, 0xFFFE);
    EXPECT_EQ(e.Product.Specialize, "X");
    EXPECT_EQ(e.Target, 3);
    EXPECT_EQ(e.Copies, 65535);
    EXPECT_EQ(e.DigitalDPI, 300);
    EXPECT_EQ(Written([&](Archive &a) { WriteOffer(a, read); }), Hex(ar));
}

TEST(Offer, StoredCopiesKeepTheirLow16Bits)
{
    // One package with one entry whose Copies field holds 70000.
    const std::string entry = "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 70 11 01 00 2C 01 00 00";
    // Version, Present, four empty texts and a count of one package; then the package's version,
    // three empty texts and a count of one entry.
    QByteArray bytes = Bytes("00 01 01 00 00 00 00 00 01 00 00 00 00 01 00 00 00 01 00 00 00 " + entry);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    COffer read;
    ReadOffer(ar, read);
    ASSERT_EQ(read.Packages.size(), 1u);
    ASSERT_EQ(read.Packages[0].Products.size(), 1u);
    // 70000 is 0x11170, stored as 70 11 01 00. The low 16 bits are 0x1170, which is 4464, and
    // writing gives 70 11 00 00.
    EXPECT_EQ(read.Packages[0].Products[0].Copies, 4464);
    EXPECT_EQ(read.Packages[0].Products[0].DigitalDPI, 300);
    const std::string written = Written([&](Archive &a) { WriteOffer(a, read); });
    EXPECT_NE(written.find("70 11 00 00 2C 01 00 00"), std::string::npos);
}

// The setters must take a wider type than the fields, or 65536 would already have become 0 before
// the check. A refused value leaves the field as it was: 2 for the copies, 0 for the resolution.
TEST(Offer, CopiesAndResolutionBeyond16BitsAreRefusedAtEntry)
{
    CPackageProduct entry;
    entry.SetCopies(2);
    for (long long bad : {70000LL, 65536LL, -1LL}) {
        try {
            entry.SetCopies(bad);
            ADD_FAILURE() << bad;
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
            EXPECT_STREQ(e.what(), "The number of copies must be between 0 and 65535.");
        }
    }
    EXPECT_EQ(entry.Copies, 2);
    EXPECT_THROW(entry.SetDigitalDPI(65536), CMyException);
    EXPECT_EQ(entry.DigitalDPI, 0);
}

// The last two bytes give the entry version 0x0200, which the reader refuses. By then it has
// filled Present and the key "K" (01 4B), and the exception does not undo that.
TEST(Offer, AWrongSchemaInAnEntryFailsAndKeepsWhatWasRead)
{
    QByteArray bytes = Bytes("00 01 01 00 01 4B 00 00 00 01 00 00 00 00 01 00 00 00 01 00 00 00 00 02");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    COffer read;
    EXPECT_THROW(ReadOffer(ar, read), Archive::BadSchema);
    EXPECT_TRUE(read.Present);
    EXPECT_EQ(read.OfferKey, "K");
}

TEST(Products, AnEmptyListIsTheSchemaAndAZeroCount)
{
    EXPECT_EQ(Written([](Archive &ar) { WriteProducts(ar, {}); }), "00 01 00 00 00 00");
}

// The product "old" must vanish, since reading replaces the vector's content instead of adding to
// it.
TEST(Products, AListRoundTripsWithSignedTypes)
{
    const std::vector<COfferProduct> products = {product("A", -1, 70000), product("B", 5, 6)};
    ArchiveMemory ar(4000);
    WriteProducts(ar, products);
    ar.Seek(0, STREAM_SEEK_SET);
    std::vector<COfferProduct> read = {product("old", 0, 0)};
    ReadProducts(ar, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Type, -1);
    EXPECT_EQ(read[0].Target, 70000 - 65536); // the low 16 bits, widened with their sign
    EXPECT_EQ(read[1].ProductKey, "B");
    EXPECT_EQ(read[1].TemplateKey, "T");
}

} // namespace
