// The C++ writer's records read back by the independent Python decoder.
#include "archivetesting.h"

#include <QJsonObject>

#include <functional>
#include <vector>

namespace {

// One record: the kind name handed to the decoder, the call that writes it, and the JSON the
// decoder must answer.
struct Sample {
    QString kind;
    std::function<void(Archive &)> write;
    QJsonValue expected;
};

// The JSON expected for a string record: which character form was stored, and the text it decodes
// to.
QJsonObject Text(const char *form, const QString &text)
{
    return {{"form", form}, {"text", text}};
}

// Writes all samples back to back into one archive and decodes them in a single run. A record
// whose length is written or read wrongly therefore also upsets the records after it.
void ExpectDecoded(const std::vector<Sample> &samples)
{
    ArchiveMemory ar(4000);
    QStringList kinds;
    for (const Sample &s : samples) {
        s.write(ar);
        // The kinds must stay in writing order, as they alone tell the decoder what comes next.
        kinds << s.kind;
    }
    const QJsonArray decoded = DecodeWithPython(ar, kinds);
    // A failed decoder run answers an empty array, so the size is asserted before the elements are
    // compared by index.
    ASSERT_EQ(decoded.size(), int(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(decoded[int(i)], samples[i].expected)
            << i << ": " << QJsonDocument(QJsonArray{decoded[int(i)]}).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST(ArchiveDecoder, FixedValuesAndStrings)
{
    // The lengths pass the limits of small counters: 300 does not fit in one byte (255), and the
    // 70000 below does not fit in two (65535).
    const QString longAscii(300, 'x');
    const QString longWide = QString(70000, QChar(0x0416));
    // The qword is expected as text because a JSON number held as a double is exact only up to
    // 2^53. The dword 4000000000 is given as a double since it exceeds a signed 32-bit int. The
    // fractions -2.5 and 0.75 are exact in binary, so plain equality works. In the WriteStringA
    // sample, byte 0x80 must come back as the euro sign, as in Windows-1252.
    ExpectDecoded({
        {"schema", [](Archive &ar) { ar.WriteSchema(0x0302); }, 0x0302},
        {"byte", [](Archive &ar) { ar.WriteByte(BYTE(200)); }, 200},
        {"word", [](Archive &ar) { ar.WriteWord(WORD(0xBEEF)); }, 0xBEEF},
        {"int32", [](Archive &ar) { ar.WriteDword(LONG(-123456)); }, -123456},
        {"dword", [](Archive &ar) { ar.WriteDword(DWORD(4000000000u)); }, 4000000000.0},
        {"qword", [](Archive &ar) { ar.WriteQword(uint64_t(0xFEDCBA9876543210)); }, "18364758544493064720"},
        {"double", [](Archive &ar) { ar.WriteQword(-2.5); }, -2.5},
        {"float", [](Archive &ar) { ar.WriteDword(0.75f); }, 0.75},
        {"string", [](Archive &ar) { ar.WriteString(""); }, Text("8bit", "")},
        {"string", [](Archive &ar) { ar.WriteString("ABC"); }, Text("8bit", "ABC")},
        {"string", [](Archive &ar) { ar.WriteString(u"A\u00E9C"); }, Text("utf16", u8"A\u00E9C")},
        {"string", [&](Archive &ar) { ar.WriteString(longAscii); }, Text("8bit", longAscii)},
        {"string", [&](Archive &ar) { ar.WriteString(longWide); }, Text("utf16", longWide)},
        {"string", [](Archive &ar) { ar.WriteStringA("caf\xE9 \x80"); }, Text("8bit", u8"caf\u00E9 \u20AC")},
        {"string", [](Archive &ar) { ar.WriteString(u"\U0001F600"); }, Text("utf16", u8"\U0001F600")},
    });
}

TEST(ArchiveDecoder, VariantsAndArrays)
{
    CY cy;
    // A currency value counts ten-thousandths, so this is -123.4567; the decoder is expected to
    // answer the raw integer.
    cy.int64 = -1234567;
    // A 2 x 3 array of 32-bit integers numbered in storage order, bounds (1, 2) and (-1, 3).
    const SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}};
    // Each bound above gives the element count first and the lower bound second, while the
    // expected JSON lists the lower bound first: {2, 1} becomes [1, 2].
    SAFEARRAY *grid = SafeArrayCreate(VT_I4, 2, bounds);
    void *data;
    SafeArrayAccessData(grid, &data);
    // Storage order runs through the first index fastest, so the third element, 30, belongs to (1,
    // 0) and not to (1, 1).
    for (LONG i = 0; i < 6; ++i)
        static_cast<LONG *>(data)[i] = 10 * (i + 1);
    // Ends the access begun above; an array that is still locked cannot be destroyed.
    SafeArrayUnaccessData(grid);
    Variant gridValue;
    gridValue.vt = VT_ARRAY | VT_I4;
    gridValue.parray = grid;
    // Each entry holds the first index, the second index and the value.
    const QJsonArray gridElements{QJsonArray{1, -1, 10}, QJsonArray{2, -1, 20}, QJsonArray{1, 0, 30},
                                  QJsonArray{2, 0, 40},  QJsonArray{1, 1, 50},  QJsonArray{2, 1, 60}};
    const QJsonObject gridJson{
        {"vt", VT_I4}, {"bounds", QJsonArray{QJsonArray{1, 2}, QJsonArray{-1, 3}}}, {"elements", gridElements}};
    Variant strings;
    strings.vt = VT_ARRAY | VT_BSTR;
    // The four strings are never set. The expected JSON keeps the bounds [0, 4] but has no
    // elements.
    strings.parray = SafeArrayCreateVector(VT_BSTR, 0, 4);

    // An empty BSTR is expected back as null, not as an empty text. The grid is written twice,
    // inside a variant and as a bare array, and both must decode to the same description; only the
    // variant's own type carries the VT_ARRAY flag.
    ExpectDecoded({
        {"variant", [](Archive &ar) { ar.WriteVariant(Variant()); }, QJsonObject{{"vt", VT_EMPTY}}},
        {"variant", [](Archive &ar) { ar.WriteVariant(Variant(int32_t(-5))); },
         QJsonObject{{"vt", VT_I4}, {"value", -5}}},
        {"variant", [](Archive &ar) { ar.WriteVariant(Variant(0.125)); }, QJsonObject{{"vt", VT_R8}, {"value", 0.125}}},
        {"variant", [](Archive &ar) { ar.WriteVariant(Variant(false)); }, QJsonObject{{"vt", VT_BOOL}, {"value", 0}}},
        {"variant", [&](Archive &ar) { ar.WriteVariant(Variant::fromCy(cy)); },
         QJsonObject{{"vt", VT_CY}, {"value", -1234567}}},
        {"variant", [](Archive &ar) { ar.WriteVariant(Variant(u"Stra\u00DFe")); },
         QJsonObject{{"vt", VT_BSTR}, {"value", QString::fromUtf16(u"Stra\u00DFe")}}},
        {"variant", [](Archive &ar) { ar.WriteVariant(Variant(u"")); },
         QJsonObject{{"vt", VT_BSTR}, {"value", QJsonValue()}}},
        {"variant", [&](Archive &ar) { ar.WriteVariant(gridValue); },
         QJsonObject{{"vt", VT_ARRAY | VT_I4}, {"array", gridJson}}},
        {"safearray", [&](Archive &ar) { ar.WriteSafeArray(grid); }, gridJson},
        {"variant", [&](Archive &ar) { ar.WriteVariant(strings); },
         QJsonObject{
             {"vt", VT_ARRAY | VT_BSTR},
             {"array",
              QJsonObject{{"vt", VT_BSTR}, {"bounds", QJsonArray{QJsonArray{0, 4}}}, {"elements", QJsonArray()}}}}},
    });
}
