// Frame values: the frame record as a VT_ARRAY|VT_I1 VARIANT, against python's struct layout of the
// record, and the item-frame operations that take them.
#include "documenttest.h"

#include "imaging/include/hvz/framevalue.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstring>
#include <stdexcept>

using namespace hvzImage;

namespace {

// The record as python's struct reads and writes it: little-endian int32, 4 zero bytes, 5 doubles.
const char kStructScript[] = R"(
import json, struct, sys
LAYOUT = '<i4x5d'
cases = json.load(sys.stdin)
out = []
for case in cases:
    raw = bytes.fromhex(case['bytes'])
    out.append({
        'size': len(raw),
        'reserved': raw[4:8].hex(),
        'decoded': list(struct.unpack(LAYOUT, raw)) if len(raw) == struct.calcsize(LAYOUT) else [],
        'packed': struct.pack(LAYOUT, *case['frame']).hex(),
    })
json.dump(out, sys.stdout)
)";

// Copies exactly kFrameValueBytes bytes out of the array, whatever size it has, so the value must
// hold at least that many. It follows parray directly, so a by-reference value cannot be passed
// here.
QByteArray bytesOf(const VARIANT &value)
{
    void *data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(value.parray, &data), S_OK);
    const QByteArray bytes(static_cast<const char *>(data), int(kFrameValueBytes));
    SafeArrayUnaccessData(value.parray);
    return bytes;
}

// A value over bytes, as an array of count elements of type vt.
Variant arrayValue(const QByteArray &bytes, VARTYPE vt = VT_I1, ULONG count = kFrameValueBytes)
{
    Variant value;
    value.parray = SafeArrayCreateVector(vt, 0, count);
    value.vt = VT_ARRAY | vt;
    void *data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(value.parray, &data), S_OK);
    // The smaller of the two sizes wins, which lets a test build arrays that do not fit the
    // record. 48 bytes into 47 one-byte elements copy 47. Into 48 VT_I4 elements, 192 bytes of
    // room, they copy 48.
    std::memcpy(data, bytes.constData(), std::min<size_t>(size_t(bytes.size()), count * VariantValueSize(vt)));
    SafeArrayUnaccessData(value.parray);
    return value;
}

// The order has to match the '<i4x5d' layout of the script, because the same list is both packed
// by python and compared with what python unpacked.
QJsonArray fieldsOf(const THvzFrame &f)
{
    return {f.units, f.cx, f.cy, f.w, f.h, f.rotation};
}

// The doubles are compared as one block of 40 bytes starting at cx, so the five fields must stay
// adjacent and in this order. Comparing bits rather than values means a difference in the last
// digit fails, and so does 0.0 against -0.0.
void expectSame(const THvzFrame &a, const THvzFrame &b)
{
    EXPECT_EQ(a.units, b.units);
    EXPECT_EQ(std::memcmp(&a.cx, &b.cx, sizeof(double) * 5), 0)
        << a.cx << ' ' << a.cy << ' ' << a.w << ' ' << a.h << ' ' << a.rotation;
}

// Chosen to lose something if a field were narrowed or rounded: the largest double, the smallest
// normal one, the smallest denormal (4.9e-324), a third, and negative units. Other tests take
// entries 1 and 2 by index, so keep the order.
const THvzFrame kFrames[] = {
    {2, 0, 0, 1, 1, 0},
    {0, 812.25, 401.5, 300, 200, 0.25},
    {3, -1.125, 1e-300, 1.7976931348623157e308, 0.1, -0.875},
    {5, 123456789.123, -987654.321, 2.2250738585072014e-308, 4.9e-324, 1.0 / 3},
    {-7, 0.5, 0.5, 0, 0, 0.999999},
};

// What we write, python's struct reads field for field with zero reserved bytes; what python packs
// from the same fields, we read back exactly.
TEST(FrameValue, RoundTripAgainstPythonStruct)
{
    QJsonArray cases;
    for (const THvzFrame &frame : kFrames) {
        const Variant value = MakeFrameValue(frame);
        // 0x2010 is VT_ARRAY (0x2000) with VT_I1 (0x10), written as a number so that the check
        // does not depend on the constants.
        ASSERT_EQ(value.vt, 0x2010);
        ASSERT_EQ(SafeArrayGetDim(value.parray), 1u);
        ASSERT_EQ(SafeArrayGetElemsize(value.parray), 1u);
        LONG low = -1, high = -1;
        ASSERT_EQ(SafeArrayGetLBound(value.parray, 1, &low), S_OK);
        ASSERT_EQ(SafeArrayGetUBound(value.parray, 1, &high), S_OK);
        // Bounds are inclusive, hence the + 1. 48 is 4 bytes of units, 4 reserved bytes and 5
        // doubles of 8.
        EXPECT_EQ(high - low + 1, 48);
        cases.append(QJsonObject{{"bytes", QString::fromLatin1(bytesOf(value).toHex())}, {"frame", fieldsOf(frame)}});
    }
    // All cases go to python in one run, and the answers come back in the same order, so index i
    // below pairs an answer with kFrames[i].
    const QJsonArray answers = RunPythonJson(kStructScript, QJsonDocument(cases)).array();
    ASSERT_EQ(answers.size(), cases.size());
    for (int i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject answer = answers[i].toObject();
        EXPECT_EQ(answer["size"].toInt(), 48);
        EXPECT_EQ(answer["reserved"].toString(), "00000000");
        EXPECT_EQ(answer["decoded"].toArray(), fieldsOf(kFrames[i]));
        const QByteArray packed = QByteArray::fromHex(answer["packed"].toString().toLatin1());
        // The opposite direction: the bytes here were packed by python, not by MakeFrameValue, so
        // an error shared by our writer and reader would still show.
        expectSame(ReadFrameValue(arrayValue(packed)), kFrames[i]);
    }
}

// The ways a frame value is held, and the values that hold no frame.
TEST(FrameValue, ReadingTakesReferencesAndRefusesNonArrays)
{
    const THvzFrame frame = kFrames[1];
    const THvzFrame unit{2, 0, 0, 1, 1, 0};
    Variant value = MakeFrameValue(frame);
    const QByteArray bytes = bytesOf(value);

    // A plain VARIANT that borrows the address of value. It is not cleared, since value keeps the
    // array and must outlive both references.
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_BYREF | VT_VARIANT;
    byReference.pvarVal = &value;
    expectSame(ReadFrameValue(byReference), frame);

    VARIANT arrayByReference;
    VariantInit(&arrayByReference);
    arrayByReference.vt = VT_BYREF | VT_ARRAY | VT_I1;
    // Points at the parray field inside value, one level of indirection more than a direct array
    // has.
    arrayByReference.pparray = &value.parray;
    expectSame(ReadFrameValue(arrayByReference), frame);

    struct Case {
        const char *what;
        Variant value;
        THvzFrame read;
    };
    // An array of the wrong total size is not an error but reads as the unit frame. The VT_I4 case
    // has the right count of 48 and still fails on element size, while unsigned bytes are as good
    // as signed ones.
    const Case cases[] = {
        {"47 bytes", arrayValue(bytes, VT_I1, 47), unit},
        {"49 bytes", arrayValue(bytes, VT_I1, 49), unit},
        {"48 four-byte elements", arrayValue(bytes, VT_I4, 48), unit},
        {"48 unsigned bytes", arrayValue(bytes, VT_UI1, 48), frame},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectSame(ReadFrameValue(c.value), c.read);
    }

    // Values that are no array at all throw instead: an empty one, a number that happens to equal
    // the record size, and a string.
    for (const Variant &none : {Variant(), Variant(int32_t(48)), Variant(u"frame")}) {
        try {
            ReadFrameValue(none);
            ADD_FAILURE() << "read a frame from type " << none.vt;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Invalid argument");
        }
    }
}

using ItemFrameValues = DocumentTest;

// The item-frame operations read and write frame values; a value holding no frame changes nothing.
TEST_F(ItemFrameValues, GetAndSetItemFrameTakeFrameValues)
{
    const ComPtr<IImageItems> document = newDocument();
    const THvzFrame first = frame(0.5, 0.5, 0.25, 0.25);
    ASSERT_EQ(document->Add(Variant(), nullptr, &first, nullptr, imageOf(newDocument()).get()), S_OK);
    const Variant key = shortKey(0);

    // Differs from the frame given to Add, so reading it back proves that SetItemFrame stored it.
    Variant value = MakeFrameValue(kFrames[2]);
    ASSERT_EQ(document->SetItemFrame(key, value), S_OK);
    THvzFrame stored;
    ASSERT_EQ(document->GetItemFrame(key, &stored), S_OK);
    expectSame(stored, kFrames[2]);

    Variant read(int32_t(7)); // cleared before the value is put there
    ASSERT_EQ(document->GetItemFrame(key, &read), S_OK);
    ASSERT_EQ(read.vt, kFrameValueType);
    EXPECT_EQ(bytesOf(read), bytesOf(value));

    EXPECT_EQ(document->SetItemFrame(key, Variant(int32_t(1))), E_INVALIDARG);
    EXPECT_EQ(document->SetItemFrame(shortKey(5), value), E_INVALIDARG);
    EXPECT_EQ(document->GetItemFrame(shortKey(5), &read), E_INVALIDARG);
    // The cast picks the VARIANT overload; a bare nullptr would fit the THvzFrame one as well and
    // not compile.
    EXPECT_EQ(document->GetItemFrame(key, static_cast<VARIANT *>(nullptr)), E_POINTER);
    // Read once more after the refused calls, to show that the item still has the frame set before
    // them.
    ASSERT_EQ(document->GetItemFrame(key, &stored), S_OK);
    expectSame(stored, kFrames[2]);
}

} // namespace
