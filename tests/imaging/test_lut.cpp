/*
 * Checks a COM lookup-table object through ILut for the kind and table, ILutPoints for the curves,
 * and IPersistStream for saving, loading and the dirty state. Expected tables come from
 * reference(), or from the object itself before a call that must leave it alone. Curves and table
 * rows share one index from 0 to 3, with the master at 0 and red at 1. Stored records are built
 * byte by byte here or read from a fixture whose stored table differs from what its curves now
 * give, so loading a table can be told apart from computing one.
 */
#include "luttest.h"
#include "littleendian.h"

#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <QtEndian>

namespace {

using Lut = LutTest;

const Curve kIdentity = {{0, 0}, {255, 255}};

// Gives as many points as a curve may have, since 33 are refused below. The y values start 0, 37,
// 14, 64: k = 1 gives 7 + 30 and k = 3 takes the other branch, 24 + 40.
Curve thirtyTwoPoints()
{
    // x spread over 0..255, y zig-zagging so that both slope rules and the flat pieces are met.
    Curve out;
    for (int k = 0; k < 32; ++k) {
        // A curve must end at x = 255, but 31 * 8 is only 248, so the last point is set by hand.
        // The x values still rise strictly, which SetPoints requires.
        const int x = k == 31 ? 255 : k * 8;
        const int y = k % 4 == 3 ? (k * 8 + 40) % 256 : (k * 7 + (k % 2) * 30) % 256;
        out.push_back(LutPoint{BYTE(x), BYTE(y)});
    }
    return out;
}

// The name goes to SCOPED_TRACE, so a failure in a loop tells which set was in use.
struct PointSet {
    const char *what;
    Curves curves;
};

// Other tests pick sets by position: 1 for the kind test and 4 for the save test. Add new sets at
// the end, or those tests will run on different curves.
const PointSet kPointSets[] = {
    {"identity", {kIdentity, kIdentity, kIdentity, kIdentity}},
    {"S-curve on the master",
     {Curve{{0, 0}, {64, 40}, {128, 128}, {192, 216}, {255, 255}}, kIdentity, kIdentity, kIdentity}},
    {"steep step",
     {Curve{{0, 0}, {127, 10}, {128, 245}, {255, 255}}, Curve{{0, 0}, {100, 0}, {101, 255}, {255, 255}}, kIdentity,
      Curve{{0, 255}, {255, 0}}}},
    {"32 points", {thirtyTwoPoints(), kIdentity, thirtyTwoPoints(), kIdentity}},
    {"flat channel with a master curve",
     {Curve{{0, 30}, {90, 60}, {200, 230}, {255, 250}}, Curve{{0, 128}, {255, 128}}, kIdentity,
      Curve{{0, 0}, {50, 80}, {255, 200}}}},
    {"overshooting slopes limited",
     {Curve{{0, 0}, {10, 200}, {20, 210}, {255, 255}}, Curve{{0, 0}, {5, 5}, {6, 250}, {255, 255}},
      Curve{{0, 255}, {30, 250}, {31, 0}, {255, 0}}, Curve{{0, 0}, {128, 255}, {255, 0}}}},
};

// A record of the stored form, made by hand: kind, curves as {interpolation, count, points}, table.
QByteArray lutRecord(quint16 version, quint8 kind, const QList<QByteArray> &curves, int tableBytes = 1024)
{
    // With four two-point curves the record is 1055 bytes: 4 of magic, 2 of version, 1 of kind, 4
    // * 6 of curves and 1024 of table.
    QByteArray out = "HVZL" + le16(version);
    out.append(char(kind));
    for (const QByteArray &c : curves)
        out += c;
    // The table is a falling ramp repeated every 256 bytes, which identity curves would not give.
    // The intact record still loads with S_OK, so a load does not demand that table and curves
    // agree.
    for (int i = 0; i < tableBytes; ++i)
        out.append(char(255 - i % 256));
    return out;
}
QByteArray curve(const Curve &points, quint8 interpolation = 1, int count = -1)
{
    QByteArray out;
    // A negative count writes the real number of points. Any other value goes in as given, so a
    // record can claim 33 points while holding two.
    out.append(char(interpolation)).append(char(count < 0 ? int(points.size()) : count));
    for (const LutPoint &p : points)
        out.append(char(p.x)).append(char(p.y));
    return out;
}
QList<QByteArray> identityCurves()
{
    return {curve(kIdentity), curve(kIdentity), curve(kIdentity), curve(kIdentity)};
}

} // namespace

TEST_F(Lut, ANewTableIsTheIdentityOfKindInput)
{
    ComPtr<ILut> lut = newLut();
    EXPECT_EQ(tableOf(lut), identityTable());
    LONG kind = 0;
    EXPECT_EQ(lut->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, LUT_KIND_INPUT);
    const Curves curves = curvesOf(lut);
    for (const Curve &c : curves)
        EXPECT_EQ(c, kIdentity);
    // S_FALSE is the clean answer of IsDirty and S_OK the dirty one. Both are success codes, so
    // the tests compare exact values.
    EXPECT_EQ(as<IPersistStream>(lut)->IsDirty(), S_FALSE);
}

TEST_F(Lut, TablesEqualTheNumpyReference)
{
    QJsonArray sets;
    for (const PointSet &s : kPointSets) {
        QJsonArray curves;
        for (const Curve &c : s.curves)
            curves.append(pointsJson(c));
        sets.append(curves);
    }
    // sets was filled in the order of kPointSets, so the same n picks the JSON and the curves of
    // one set.
    for (int n = 0; n < sets.size(); ++n) {
        const PointSet &s = kPointSets[n];
        SCOPED_TRACE(s.what);
        const QJsonDocument expected =
            reference({"table", QString::fromUtf8(QJsonDocument(sets[n].toArray()).toJson(QJsonDocument::Compact))});
        ComPtr<ILut> lut = newLut();
        setCurves(lut, s.curves);
        EXPECT_EQ(tableOf(lut), tableFromJson(expected.array()));
        // The points must come back exactly as they were set, not resampled or thinned out.
        EXPECT_EQ(curvesOf(lut), s.curves);
    }
}

TEST_F(Lut, TheKindIsKeptAndDoesNotChangeTheTable)
{
    ComPtr<ILut> lut = newLut();
    setCurves(lut, kPointSets[1].curves);
    const Table table = tableOf(lut);
    // The cases share one object and run in order, so each starts from the kind the one before
    // left. After the first sets 2, the three refused values must leave it at 2.
    const struct {
        LONG kind;
        HRESULT hr;
        LONG after;
    } cases[] = {{LUT_KIND_OUTPUT, S_OK, 2}, {0, E_INVALIDARG, 2},      {3, E_INVALIDARG, 2},
                 {-1, E_INVALIDARG, 2},      {LUT_KIND_INPUT, S_OK, 1}, {LUT_KIND_OUTPUT, S_OK, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(lut->SetKind(c.kind), c.hr);
        LONG kind = 0;
        EXPECT_EQ(lut->GetKind(&kind), S_OK);
        EXPECT_EQ(kind, c.after);
        EXPECT_EQ(tableOf(lut), table);
    }
    EXPECT_EQ(lut->GetKind(nullptr), E_POINTER);
    EXPECT_EQ(lut->GetTable(nullptr), E_POINTER);
}

TEST_F(Lut, SetPointsChangesOnlyItsCurveAndRefusesWhatIsNoCurve)
{
    ComPtr<ILut> lut = newLut();
    const Curve warm = {{0, 10}, {128, 150}, {255, 250}};
    ASSERT_EQ(as<ILutPoints>(lut)->SetPoints(LUT_CURVE_RED, 3, warm.data()), S_OK);
    Table expected = identityTable();
    // The red row is taken from the object itself, so the comparison proves only that the other
    // three rows stayed. The EXPECT_NE below shows that red did change.
    expected[1] = tableOf(lut)[1];
    EXPECT_EQ(tableOf(lut), expected);
    EXPECT_NE(expected[1], identityTable()[1]);
    EXPECT_EQ(as<IPersistStream>(lut)->IsDirty(), S_OK);

    // Here x runs 0, 7, up to 217 and then 255, so it rises and has both ends. Only the count of
    // 33 is wrong.
    Curve tooMany;
    for (int k = 0; k < 33; ++k)
        tooMany.push_back(LutPoint{BYTE(k == 32 ? 255 : k * 7), BYTE(k)});
    // Each case breaks a single rule, so a refusal can be tied to it. The last one aims at red,
    // which already holds a curve of its own, to show that a refused call does not clear it.
    const struct {
        const char *what;
        LONG curveNumber;
        Curve points;
    } refused[] = {
        {"one point", LUT_CURVE_GREEN, {{0, 0}}},
        {"33 points", LUT_CURVE_GREEN, tooMany},
        {"x falling", LUT_CURVE_GREEN, {{0, 0}, {200, 10}, {100, 20}, {255, 255}}},
        {"x repeated", LUT_CURVE_GREEN, {{0, 0}, {100, 10}, {100, 20}, {255, 255}}},
        {"no point at 0", LUT_CURVE_GREEN, {{1, 0}, {255, 255}}},
        {"no point at 255", LUT_CURVE_GREEN, {{0, 0}, {254, 255}}},
        {"curve -1", -1, kIdentity},
        {"curve 4", 4, kIdentity},
        {"the red curve, refused", LUT_CURVE_RED, {{0, 0}}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(as<ILutPoints>(lut)->SetPoints(c.curveNumber, LONG(c.points.size()), c.points.data()), E_INVALIDARG);
        EXPECT_EQ(tableOf(lut), expected);
        EXPECT_EQ(curvesOf(lut)[1], warm);
    }
    EXPECT_EQ(as<ILutPoints>(lut)->SetPoints(LUT_CURVE_RED, -1, warm.data()), E_INVALIDARG);
    EXPECT_EQ(as<ILutPoints>(lut)->SetPoints(LUT_CURVE_RED, 3, nullptr), E_POINTER);
    LONG count = 0;
    // The buffer holds the largest curve, leaving the curve number 4 as the only reason to refuse.
    LutPoint points[LUT_MAX_POINTS];
    EXPECT_EQ(as<ILutPoints>(lut)->GetPoints(4, &count, points), E_INVALIDARG);
}

TEST_F(Lut, SavedAndLoadedWithItsClassGivesTheSameTable)
{
    ComPtr<ILut> lut = newLut();
    setCurves(lut, kPointSets[4].curves);
    ASSERT_EQ(lut->SetKind(LUT_KIND_OUTPUT), S_OK);
    ULARGE_INTEGER size{};
    ASSERT_EQ(as<IPersistStream>(lut)->GetSizeMax(&size), S_OK);

    ComPtr<IStream> stream = streamOver({});
    ASSERT_EQ(OleSaveToStream(as<IPersistStream>(lut).get(), stream.get()), S_OK);
    // OleSaveToStream asks Save to clear the dirty state, so the object is clean afterwards.
    EXPECT_EQ(as<IPersistStream>(lut)->IsDirty(), S_FALSE);
    const QByteArray bytes = bytesOf(stream.get());
    // OleSaveToStream writes the 16-byte class id ahead of the object's data. GetSizeMax covers
    // the data alone and has to be exact here, not just an upper bound.
    EXPECT_EQ(quint64(bytes.size()), 16 + size.QuadPart);

    ComPtr<ILut> back;
    // OleLoadFromStream reads the class id and creates the object from it, so this also needs the
    // class to be creatable through COM.
    ASSERT_EQ(OleLoadFromStream(streamOver(bytes).get(), ILut::iid(), reinterpret_cast<void **>(back.put())), S_OK);
    EXPECT_EQ(tableOf(back), tableOf(lut));
    EXPECT_EQ(curvesOf(back), kPointSets[4].curves);
    LONG kind = 0;
    EXPECT_EQ(back->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, LUT_KIND_OUTPUT);
    EXPECT_EQ(as<IPersistStream>(back)->IsDirty(), S_FALSE);

    // The reader written from the stored form finds every field behind the class id.
    QFile out(path("lut.bin"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // With extra bytes behind the record, the "end" checked below must come from parsing the
    // fields and not from the length of the file.
    out.write(bytes + "tail");
    out.close();
    const QJsonObject read = reference({"read", out.fileName(), "16"}).object();
    EXPECT_EQ(read["kind"].toInt(), LUT_KIND_OUTPUT);
    EXPECT_EQ(read["end"].toInt(), bytes.size());
    EXPECT_EQ(tableFromJson(read["table"].toArray()), tableOf(lut));
    const QJsonArray curves = read["curves"].toArray();
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(curves[c].toObject()["interpolation"].toInt(), 1);
        EXPECT_EQ(curves[c].toObject()["points"].toArray(), pointsJson(kPointSets[4].curves[size_t(c)]));
    }
}

TEST_F(Lut, DirtyAnswersWhetherTheTableChangedSinceItWasSaved)
{
    ComPtr<ILut> lut = newLut();
    auto persist = as<IPersistStream>(lut);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(lut->SetKind(LUT_KIND_INPUT), S_OK); // no change
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(lut->SetKind(LUT_KIND_OUTPUT), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ComPtr<IStream> stream = streamOver({});
    // Saving with FALSE writes the data but leaves the object dirty; only the save with TRUE below
    // clears it.
    ASSERT_EQ(persist->Save(stream.get(), FALSE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // Blue already holds these points, yet the object turns dirty. SetPoints does not compare with
    // the old curve, whereas SetKind with an unchanged kind stays clean.
    ASSERT_EQ(as<ILutPoints>(lut)->SetPoints(LUT_CURVE_BLUE, 2, kIdentity.data()), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(load(lut, fixture("lut-v1-output.hvzl")), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

TEST_F(Lut, TheGoldenRecordOfVersion1KeepsItsStoredTable)
{
    // The fixture's table joins the points by straight lines, which is not what the curves give today:
    // a stored table is used as it is.
    const QByteArray golden = fixture("lut-v1-output.hvzl");
    ComPtr<ILut> lut = newLut();
    ASSERT_EQ(load(lut, golden), S_OK);
    QFile copy(path("golden.hvzl"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(golden);
    copy.close();
    const QJsonObject read = reference({"read", copy.fileName()}).object();
    EXPECT_EQ(tableOf(lut), tableFromJson(read["table"].toArray()));
    LONG kind = 0;
    EXPECT_EQ(lut->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, LUT_KIND_OUTPUT);
    const Curves curves = curvesOf(lut);
    EXPECT_EQ(curves[0], (Curve{{0, 0}, {64, 40}, {192, 220}, {255, 255}}));
    EXPECT_EQ(curves[1], (Curve{{0, 20}, {255, 235}}));
    // Saving gives back the loaded bytes, so the stored table is written out again and not
    // recomputed from the curves.
    EXPECT_EQ(saved(lut), golden);

    ComPtr<ILut> fresh = newLut();
    setCurves(fresh, curves);
    // Setting the same curves on a new object computes the table afresh. The four-point master row
    // then differs from the stored one, while row 2 comes out the same both ways.
    EXPECT_NE(tableOf(fresh)[0], tableOf(lut)[0]);
    EXPECT_EQ(tableOf(fresh)[2], tableOf(lut)[2]);
}

TEST_F(Lut, ADamagedRecordFailsAndLeavesTheTableAsItWas)
{
    const QByteArray golden = fixture("lut-v1-output.hvzl");
    const QList<QByteArray> good = identityCurves();
    // Copies the good curves and swaps one, so good stays intact for the other cases.
    auto with = [&](int at, const QByteArray &c) {
        QList<QByteArray> out = good;
        out[at] = c;
        return out;
    };
    // The intact record is the control: it shows that lutRecord builds something loadable, so the
    // other failures come from the altered part. A version above 1 has its own error, apart from
    // invalid data. The cut at 12 bytes leaves 3 bytes after the 7-byte header and the 2-byte
    // curve head, one and a half of the master's four points.
    const struct {
        const char *what;
        QByteArray bytes;
        HRESULT hr;
    } cases[] = {
        {"intact", lutRecord(1, 1, good), S_OK},
        {"version 0", lutRecord(0, 1, good), HR_ERROR_INVALID_DATA},
        {"version 2", lutRecord(2, 1, good), STG_E_OLDDLL},
        {"kind 0", lutRecord(1, 0, good), HR_ERROR_INVALID_DATA},
        {"kind 3", lutRecord(1, 3, good), HR_ERROR_INVALID_DATA},
        {"interpolation 2", lutRecord(1, 1, with(2, curve(kIdentity, 2))), HR_ERROR_INVALID_DATA},
        {"one point", lutRecord(1, 1, with(0, curve({{0, 0}}))), HR_ERROR_INVALID_DATA},
        {"count 33", lutRecord(1, 1, with(1, curve(kIdentity, 1, 33))), HR_ERROR_INVALID_DATA},
        {"x falling", lutRecord(1, 1, with(3, curve({{0, 0}, {200, 1}, {100, 2}, {255, 3}}))), HR_ERROR_INVALID_DATA},
        {"no end point", lutRecord(1, 1, with(3, curve({{0, 0}, {254, 255}}))), HR_ERROR_INVALID_DATA},
        {"table cut short", lutRecord(1, 1, good, 1023), HR_ERROR_INVALID_DATA},
        {"cut inside a curve", golden.left(12), HR_ERROR_INVALID_DATA},
        {"magic only", "HVZL", HR_ERROR_INVALID_DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<ILut> lut = newLut();
        ASSERT_EQ(load(lut, golden), S_OK);
        // The golden record is of the output kind, so this makes the object differ from both a new
        // one and a freshly loaded one, and makes it dirty. A failed load that reset or half
        // replaced the state would show.
        ASSERT_EQ(lut->SetKind(LUT_KIND_INPUT), S_OK);
        const Table table = tableOf(lut);
        const Curves curves = curvesOf(lut);
        EXPECT_EQ(load(lut, c.bytes), c.hr);
        // A successful load replaces the state, so the checks for an unchanged object do not
        // apply.
        if (c.hr == S_OK)
            continue;
        EXPECT_EQ(tableOf(lut), table);
        EXPECT_EQ(curvesOf(lut), curves);
        LONG kind = 0;
        EXPECT_EQ(lut->GetKind(&kind), S_OK);
        EXPECT_EQ(kind, LUT_KIND_INPUT);
        // A failed load must not clear the dirty state either, or the unsaved change of kind would
        // look saved.
        EXPECT_EQ(as<IPersistStream>(lut)->IsDirty(), S_OK);
    }
}

TEST_F(Lut, ALoadStopsAfterItsRecord)
{
    ComPtr<IStream> stream = streamOver(fixture("lut-v1-output.hvzl") + "next");
    ComPtr<ILut> lut = newLut();
    ASSERT_EQ(as<IPersistStream>(lut)->Load(stream.get()), S_OK);
    // The position must be right behind the record, so that whatever follows in the same stream
    // can be read next.
    EXPECT_EQ(positionOf(stream.get()), ULONGLONG(fixture("lut-v1-output.hvzl").size()));
}

TEST_F(Lut, APayloadOfAnotherFormIsKeptAndAppliedAsTheIdentity)
{
    QByteArray windows;
    // The bytes start 11, 48, 85, so they cannot be taken for the "HVZL" magic. As 37 is odd, all
    // 256 values occur, zero included.
    for (int i = 0; i < 3000; ++i)
        windows.append(char((i * 37 + 11) % 256));
    // None of these starts with the full "HVZL", and that decides the outcome: the bare magic is
    // refused as a damaged record, while these load and are kept.
    const struct {
        const char *what;
        QByteArray payload;
    } cases[] = {{"a long payload", windows},
                 {"empty", QByteArray()},
                 {"shorter than a magic", "HV"},
                 {"another magic", "HVZP" + windows.left(40)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Framed as the system frames it: the class id, then the payload up to the stream's end.
        ComPtr<IStream> stream = streamOver({});
        ASSERT_EQ(WriteClassStm(stream.get(), CLSID_Lut), S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(c.payload.constData(), ULONG(c.payload.size()), &written), S_OK);
        const QByteArray framed = bytesOf(stream.get());
        ComPtr<ILut> lut;
        ASSERT_EQ(OleLoadFromStream(streamOver(framed).get(), ILut::iid(), reinterpret_cast<void **>(lut.put())), S_OK);
        EXPECT_EQ(tableOf(lut), identityTable());
        ULARGE_INTEGER size{};
        EXPECT_EQ(as<IPersistStream>(lut)->GetSizeMax(&size), S_OK);
        EXPECT_EQ(size.QuadPart, ULONGLONG(c.payload.size()));
        ASSERT_EQ(lut->SetKind(LUT_KIND_OUTPUT), S_OK);
        ComPtr<IStream> again = streamOver({});
        ASSERT_EQ(OleSaveToStream(as<IPersistStream>(lut).get(), again.get()), S_OK);
        // The new kind does not reach the kept payload, which is written back byte for byte. The
        // object still remembers it, and it appears in the record saved after the edit below.
        EXPECT_EQ(bytesOf(again.get()), framed);

        // Editing a curve makes it a table of the stored form of our own, the identity but for that curve.
        const Curve dark = {{0, 0}, {255, 128}};
        ASSERT_EQ(as<ILutPoints>(lut)->SetPoints(LUT_CURVE_MASTER, 2, dark.data()), S_OK);
        const QByteArray own = saved(lut);
        EXPECT_TRUE(own.startsWith("HVZL"));
        ComPtr<ILut> back = newLut();
        ASSERT_EQ(load(back, own), S_OK);
        EXPECT_EQ(tableOf(back), tableOf(lut));
        // The master was edited, yet the red row is still the identity: the master curve is not
        // folded into the rows of the other channels.
        EXPECT_EQ(tableOf(back)[1], identityTable()[1]);
        LONG kind = 0;
        EXPECT_EQ(back->GetKind(&kind), S_OK);
        EXPECT_EQ(kind, LUT_KIND_OUTPUT);
    }
}
