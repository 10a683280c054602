/*
 * Tests the package offer: lookup by code, assignment and clearing, its binary record and its
 * place in the settings store. The record is checked from several sides: written and read back,
 * read from hand-made bytes, and compared with what the independent Python encoder makes. Prices
 * are counted in ten-thousandths, so COleCurrency(2, 5000) is 2.5 and its integer form is 25000. A
 * price without a value is a null currency, not zero.
 */
#include "model/packs/packages.h"

#include "foundation/errors/myexception.h"
#include "tests/model/packs/packstesting.h"
#include "tests/model/recordtesting.h"
#include "tests/platform/settingsfixture.h"

#include <QJsonArray>

// Codes are matched without regard to case, but the list gives back the spelling of the first
// AddPackage. Packages and products are looked up separately, which is why Pk1 and pk1 can stand
// side by side, one in each list.
TEST(Packages, CodesAreCaseInsensitiveAndKeptAsAdded)
{
    CPackages offer;
    offer.AddPackage(u"Pk1", u"Gold", COleCurrency(10, 0));
    EXPECT_THROW(offer.AddPackage(u"pK1", u"Other", COleCurrency()), CMyException);
    EXPECT_TRUE(offer.HasPackage(u"PK1"));
    EXPECT_EQ(offer.GetPackageDescription(u"pk1"), CString(u"Gold"));
    offer.AddProduct(u"pk1", COleCurrency(2, 5000)); // a product may share a package's code
    // FirstPackage sets pos and tells whether there is a package at all; GetCode is asked before
    // NextPackage is called on the same variable.
    int pos = 0;
    ASSERT_TRUE(offer.FirstPackage(pos));
    EXPECT_EQ(offer.GetCode(pos), CString(u"Pk1"));
    EXPECT_FALSE(offer.NextPackage(pos));
    EXPECT_EQ(offer.GetProductPrice(u"PK1").GetInt64(), 25000);
    EXPECT_THROW(offer.GetPackagePrice(u"none"), CMyException);
    EXPECT_THROW(offer.GetProductPrice(u"none"), CMyException);
}

TEST(Packages, EmptinessAssignmentAndClear)
{
    CPackages offer;
    EXPECT_TRUE(offer.IsEmpty());
    offer.SetDescription(u"Spring");
    EXPECT_FALSE(offer.IsEmpty());

    // Assignment takes over packages and default prices but leaves the target's description alone,
    // so Spring survives. B is added before A to show that the order of adding is kept, not an
    // alphabetical one.
    CPackages source;
    source.SetDescription(u"Source");
    source.AddPackage(u"B", u"second", COleCurrency(1, 0));
    source.AddPackage(u"A", u"first", COleCurrency::Null());
    source.SetDefaultPrice(COleCurrency(5, 0));
    offer = source;
    EXPECT_EQ(offer.GetDescription(), CString(u"Spring"));
    ASSERT_EQ(offer.Packages().size(), 2u);
    EXPECT_EQ(offer.Packages()[0].code, CString(u"B"));
    EXPECT_EQ(offer.GetDefaultPrice(), COleCurrency(5, 0));
    EXPECT_EQ(offer.GetDefaultProductPrice().GetStatus(), COleCurrency::null);
    offer.Clear();
    EXPECT_TRUE(offer.Packages().empty());
    EXPECT_EQ(offer.GetDefaultPrice().GetStatus(), COleCurrency::null);
    EXPECT_FALSE(offer.IsEmpty()); // the description stays
}

// The record knows a price only as present or null, so the invalid price of B is read back as
// null. The price of A lies one step above the lowest 64-bit value, which shows that all eight
// bytes and the sign survive.
TEST(Packages, PricesStoredValidOrNull)
{
    COleCurrency invalid;
    invalid.SetStatus(COleCurrency::invalid);
    CPackages offer;
    offer.AddPackage(u"A", u"\u00c9t\u00e9", COleCurrency::FromInt64(-9223372036854775807LL));
    offer.AddPackage(u"B", u"", invalid);
    offer.AddProduct(u"X", COleCurrency::Null());
    offer.SetDefaultProductPrice(COleCurrency(3, 0));
    ArchiveMemory ar(4000);
    WritePackages(ar, offer);
    // Writing leaves the position at the end of the data, so the archive has to be rewound before
    // the same object can be read.
    ar.Seek(0, STREAM_SEEK_SET);
    CPackages back;
    // A package present beforehand shows that reading replaces the contents instead of adding to
    // them.
    back.AddPackage(u"old", u"", COleCurrency());
    ReadPackages(ar, back);
    ASSERT_EQ(back.Packages().size(), 2u);
    EXPECT_EQ(back.GetPackagePrice(u"A").GetInt64(), -9223372036854775807LL);
    EXPECT_EQ(back.GetPackageDescription(u"a"), CString(u"\u00c9t\u00e9"));
    EXPECT_EQ(back.GetPackagePrice(u"B").GetStatus(), COleCurrency::null);
    EXPECT_EQ(back.GetProductPrice(u"X").GetStatus(), COleCurrency::null);
    EXPECT_EQ(back.GetDefaultPrice().GetStatus(), COleCurrency::null);
    EXPECT_EQ(back.GetDefaultProductPrice(), COleCurrency(3, 0));
    EXPECT_FALSE(back.HasPackage(u"old"));
}

// The records begin with a little-endian schema word whose high byte is the version: 00 01 is
// version 1. In the last record the codes are 41 and 61, "A" and "a", which clash because codes
// ignore case.
TEST(Packages, ReaderFailures)
{
    CPackages offer;
    offer.AddPackage(u"keep", u"", COleCurrency());
    // Version 2 is refused before the offer is touched.
    EXPECT_THROW(ReadHex("00 02 00 00 00 00", offer, ReadPackages), Archive::BadSchema);
    EXPECT_TRUE(offer.HasPackage(u"keep"));
    // A count of -1 means no packages; the products follow.
    ReadHex("00 01 FF FF FF FF 01 00 00 00 01 50 01 10 27 00 00 00 00 00 00 00 00", offer, ReadPackages);
    // The package "keep" is gone although the record brought none, so the old contents are cleared
    // even when the count is negative.
    EXPECT_TRUE(offer.Packages().empty());
    // The price bytes begin with 10 27, which is 0x2710 or 10000 ten-thousandths, hence exactly 1.
    EXPECT_EQ(offer.GetProductPrice(u"P"), COleCurrency(1, 0));
    // A huge count with one package: the package stays, the read ends at the end of the data.
    CPackages partial;
    EXPECT_THROW(ReadHex("00 01 FF FF FF 7F 01 41 00 00", partial, ReadPackages), Archive::EndOfFile);
    EXPECT_TRUE(partial.HasPackage(u"A"));
    // A repeated code raises the lookup error.
    EXPECT_THROW(ReadHex("00 01 02 00 00 00 01 41 00 00 01 61 00 00", partial, ReadPackages), CMyException);
}

TEST(Packages, PythonEncoderReadBack)
{
    // Prices are given to the script in ten-thousandths, with JSON null for a null price: 1234500
    // is 123.45. The value "composite" arrives as the default price and "traditional" as the
    // default product price.
    const QJsonObject doc{
        {"packages", QJsonArray{QJsonArray{"P1", "Portrait \u00e9", 1234500}, QJsonArray{"P2", "", QJsonValue()}}},
        {"products", QJsonArray{QJsonArray{"X", -5}}},
        {"composite", QJsonValue()},
        {"traditional", 70000}};
    CPackages offer;
    ReadScriptHex(RunPacksScript("packages", doc), [&](Archive &ar) { ReadPackages(ar, offer); });
    ASSERT_EQ(offer.Packages().size(), 2u);
    EXPECT_EQ(offer.GetPackageDescription(u"P1"), CString(u"Portrait \u00e9"));
    EXPECT_EQ(offer.GetPackagePrice(u"P1").GetInt64(), 1234500);
    EXPECT_EQ(offer.GetPackagePrice(u"P2").GetStatus(), COleCurrency::null);
    EXPECT_EQ(offer.GetProductPrice(u"X").GetInt64(), -5);
    EXPECT_EQ(offer.GetDefaultPrice().GetStatus(), COleCurrency::null);
    EXPECT_EQ(offer.GetDefaultProductPrice().GetInt64(), 70000);
    // Our writer makes the same bytes as the independent one.
    EXPECT_EQ(WrittenHex([&](Archive &ar) { WritePackages(ar, offer); }),
              RunPacksScript("packages", doc)["hex"].toString());
}

using PackagesProfile = SettingsTest;

// The load into the untouched offer has to come before the first save, because it depends on the
// store having no value yet. The Python part then checks the stored bytes: schema word, count,
// length-prefixed code, and at the end the default price 12 as 120000, followed by a single zero
// byte for the null default product price.
TEST_F(PackagesProfile, RoundTripThroughTheSettingsStore)
{
    CPackages untouched;
    untouched.AddPackage(u"A", u"", COleCurrency());
    EXPECT_TRUE(untouched.LoadFromProfile()); // no value: success, nothing changes
    EXPECT_TRUE(untouched.HasPackage(u"A"));

    CPackages offer;
    offer.AddPackage(u"Gold", u"Gold pack", COleCurrency(49, 9900));
    offer.SetDefaultPrice(COleCurrency(12, 0));
    ASSERT_TRUE(offer.SaveToProfile());
    CPackages back;
    ASSERT_TRUE(back.LoadFromProfile());
    EXPECT_EQ(back.GetPackagePrice(u"gold"), COleCurrency(49, 9900));
    EXPECT_EQ(back.GetDefaultPrice(), COleCurrency(12, 0));

    // Python reads the typed value from the store file and finds the record in it.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import base64, json, struct, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
value = app['General']['values']['Packages']
assert value['type'] == 'REG_BINARY', value
data = base64.b64decode(value['data'])
assert data[:6] == struct.pack('<Hi', 0x0100, 1), data
assert data[6:11] == b'\x04Gold', data
assert data.endswith(struct.pack('<Bq', 1, 120000) + b'\x00'), data
)")));

    // The schema word is valid, but only one of the four count bytes follows. Loading reports this
    // as false and lets no exception out.
    const BYTE damaged[] = {0x00, 0x01, 0x05};
    WriteProfileBinary(u"General", u"Packages", damaged, sizeof damaged);
    EXPECT_FALSE(back.LoadFromProfile());
}
