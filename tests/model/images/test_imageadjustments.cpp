#include "model/images/imageadjustments.h"

#include "model/images/imagerecord.h"
#include "platform/guid.h"
#include "tests/model/packs/packstesting.h"
#include "tests/model/recordtesting.h"

namespace {

// A stored look-up table entry whose persisted object is a class id and `body`.
StoredLut storedLut(const CString &id, const CString &name, const GUID *clsid, const QByteArray &body)
{
    ArchiveMemory ar(4000);
    WriteId(ar, id);
    ar.WriteString(name);
    ar.WriteByte(BYTE(42));
    if (!clsid) {
        ar.WriteDword(DWORD(0));
    } else {
        ar.WriteDword(DWORD(16 + body.size()));
        ar.WriteDword(clsid->Data1);
        ar.WriteWord(clsid->Data2);
        ar.WriteWord(clsid->Data3);
        ar.Write(clsid->Data4, 8);
        ar.Write(body.constData(), ULONG(body.size()));
    }
    return StoredLut{std::vector<BYTE>(ar.GetData(), ar.GetData() + ar.GetSize())};
}

QString hexOf(const ArchiveMemory &ar)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize())).toHex());
}

GUID sampleClsid()
{
    GUID g;
    GuidFromString(QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"), g);
    return g;
}

} // namespace

TEST(ImageAdjustments, DefaultsAndIsSet)
{
    const ImageAdjustments defaults;
    EXPECT_FALSE(defaults.IsSet());
    EXPECT_EQ(defaults.Sharpen.Kernel, 3);
    EXPECT_EQ(defaults.Sharpen.Strength, 100);
    const GUID clsid = sampleClsid();
    struct Case {
        const char *what;
        ImageAdjustments a;
        bool set;
    } cases[] = {
        {"turn", [] { ImageAdjustments a; a.Orientation = 3; return a; }(), true},
        {"flip", [] { ImageAdjustments a; a.FlipHorizontal = 1; return a; }(), true},
        {"sharpen", [] { ImageAdjustments a; a.Sharpen.On = true; return a; }(), true},
        {"table", [&] { ImageAdjustments a; a.Lut = storedLut(u"id", u"n", &clsid, "xy"); return a; }(), true},
        {"entry without a table", [] { ImageAdjustments a; a.Lut = storedLut(u"id", u"n", nullptr, {}); return a; }(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.IsSet(), c.set);
    }
}

TEST(ImageAdjustments, RoundTripThroughTheImageRecord)
{
    CImageRecord record;
    EXPECT_FALSE(record.GetAdjustments().IsSet()); // flag clear: the defaults
    const GUID clsid = sampleClsid();
    for (bool withLut : {false, true}) {
        for (bool sharpen : {false, true}) {
            SCOPED_TRACE(std::to_string(withLut) + std::to_string(sharpen));
            ImageAdjustments a;
            a.Orientation = 2;
            a.FlipVertical = 1;
            if (withLut)
                a.Lut = storedLut(u"Key22Characters_______", u"Warm \u00e9", &clsid, QByteArray("table", 5));
            a.Sharpen = sharpen ? SharpenValues{true, 5, 80} : SharpenValues{};
            record.SetAdjustments(a);
            EXPECT_TRUE(record.flags & CImageRecord::FlagAdjustments);
            const ImageAdjustments back = record.GetAdjustments();
            EXPECT_EQ(back.Orientation, 2);
            EXPECT_EQ(back.FlipVertical, 1);
            EXPECT_EQ(back.FlipHorizontal, 0);
            EXPECT_TRUE(back.Sharpen == a.Sharpen);
            EXPECT_EQ(back.Lut.HasTable(), withLut);
            if (withLut) {
                EXPECT_TRUE(back.Lut == a.Lut); // the entry's bytes come back unchanged
            }
            // The independent decoder reads both archives.
            const QJsonObject s = RunPacksScript("sharpen", {{"hex", hexOf(record.sharpen)}});
            EXPECT_EQ(s["on"].toInt(), sharpen ? 1 : 0);
            EXPECT_EQ(s["strength"].toInt(), a.Sharpen.Strength);
            const QJsonObject lut = RunPacksScript("lut", {{"hex", hexOf(record.lut)}});
            EXPECT_EQ(lut["clsid"].toString(), withLut ? GuidToString(clsid) : QString());
            EXPECT_EQ(lut["data"].toString(), withLut ? QString("7461626c65") : QString());
            EXPECT_EQ(lut["name"].toString(), withLut ? QStringLiteral(u"Warm \u00e9") : QString());
        }
    }
}

TEST(ImageAdjustments, StoredLutFailures)
{
    StoredLut lut;
    // A count far past the end: EndOfFile after the bytes that exist, no large allocation.
    EXPECT_THROW(ReadHex("00 01 00 00 2A FF FF FF 7F 01 02 03", lut, ReadStoredLut), Archive::EndOfFile);
    EXPECT_TRUE(lut.record.empty());
    EXPECT_THROW(ReadHex("00 01 00 00 2B 00 00 00 00", lut, ReadStoredLut), Archive::BadSchema);
    EXPECT_THROW(ReadHex("00 02 00 00 2A 00 00 00 00", lut, ReadStoredLut), Archive::BadSchema);
    ReadHex("00 01 00 00 2A 02 00 00 00 AA BB", lut, ReadStoredLut);
    EXPECT_EQ(lut.record.size(), 11u);
    EXPECT_TRUE(lut.HasTable());
    // An empty entry writes the form of an entry without a table.
    EXPECT_EQ(Written([](Archive &ar) { WriteStoredLut(ar, StoredLut()); }), "00 01 00 00 2A 00 00 00 00");
}
