// The spill page's colour conversions against a python script of their formulas (itself checked
// against colorsys), and the colour a keyer sample stands for.
#include "images/chromakey/keyercolours.h"
#include "tests/foundation/python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Checks the colour conversions in both directions against values worked out by a Python script,
// and the reduction of a keyer sample to one colour against fixed results. The conversion inputs
// go to the script in one run as JSON, and its answers come back as rows matched by index, so
// their order must hold. The sample test builds two-dimensional arrays and reads each one directly
// and by reference.
QString script()
{
    QFile file(QStringLiteral(TEST_SOURCE_DIR "/chromakey/keyer_hsv.py"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// A two-dimensional sample array of `type` holding `values` (across first).
SAFEARRAY *sampleArray(VARTYPE type, const std::vector<uint32_t> &values, ULONG across, ULONG down)
{
    SAFEARRAYBOUND bounds[2] = {{down, 0}, {across, 0}};
    SAFEARRAY *array = SafeArrayCreate(type, 2, bounds);
    void *data = nullptr;
    SafeArrayAccessData(array, &data);
    // Writes four bytes for each value whatever the element type, so the values must not outgrow
    // the array: the two eight-byte R8 elements of the last case take four values.
    std::copy(values.begin(), values.end(), static_cast<uint32_t *>(data));
    SafeArrayUnaccessData(array);
    return array;
}

} // namespace

TEST(KeyerColours, ConversionsEqualTheFormulasOfThePart)
{
    // Besides plain colours the list holds hues outside 0 to 359 (-20, 380 and -1), zero
    // saturation and zero value.
    const std::vector<std::tuple<int, double, double>> hsv = {
        {0, 1, 1},      {60, 1, 1},     {120, 0.5, 0.75}, {180, 0.25, 1},  {240, 1, 0.5}, {300, 0.75, 0.25},
        {359, 1, 1},    {-20, 1, 1},    {380, 0.5, 0.5},  {90, 0, 0.5},    {45, 0.3, 0.7}, {200, 0.9, 0.1},
        {330, 1, 0.01}, {15, 0.001, 1}, {0, 0, 0},        {272, 0.6, 0.9}, {-1, 1, 1}};
    const std::vector<COLORREF> rgb = {RGB(255, 0, 0),    RGB(0, 255, 0),    RGB(0, 0, 255),   RGB(40, 170, 60),
                                       RGB(127, 127, 127), RGB(0, 0, 0),      RGB(255, 255, 255), RGB(200, 60, 30),
                                       RGB(30, 60, 200),   RGB(250, 5, 128),  RGB(1, 2, 3),     RGB(128, 0, 255),
                                       RGB(255, 254, 253), RGB(90, 200, 200), RGB(0, 1, 0)};
    QJsonArray hsvRows, rgbRows;
    for (const auto &[h, s, v] : hsv)
        hsvRows.append(QJsonArray{h, s, v});
    for (COLORREF c : rgb)
        rgbRows.append(QJsonArray{GetRValue(c), GetGValue(c), GetBValue(c)});
    const QJsonObject expected =
        RunPythonJson(script(), QJsonDocument(QJsonObject{{"hsv", hsvRows}, {"rgb", rgbRows}})).object();
    // Stops when the script returns another number of rows, since the loop below pairs inputs and
    // answers by index.
    ASSERT_EQ(expected["hsv"].toArray().size(), int(hsv.size()));
    for (size_t i = 0; i < hsv.size(); ++i) {
        const auto &[h, s, v] = hsv[i];
        const QJsonArray e = expected["hsv"].toArray()[int(i)].toArray();
        EXPECT_EQ(keyer::HsvToRgb(h, s, v), RGB(e[0].toInt(), e[1].toInt(), e[2].toInt())) << h << " " << s << " " << v;
    }
    ASSERT_EQ(expected["rgb"].toArray().size(), int(rgb.size()));
    for (size_t i = 0; i < rgb.size(); ++i) {
        const QJsonArray e = expected["rgb"].toArray()[int(i)].toArray();
        const keyer::Hsv got = keyer::RgbToHsv(rgb[i]);
        EXPECT_EQ(got.Hue, e[0].toInt()) << i;
        EXPECT_DOUBLE_EQ(got.Saturation, e[1].toDouble()) << i;
        EXPECT_DOUBLE_EQ(got.Value, e[2].toDouble()) << i;
    }
}

TEST(KeyerColours, SampleColourAveragesTwoDimensionalIntegerArraysOnly)
{
    // Three colours: the channels average separately, truncated; the top byte is dropped.
    const std::vector<uint32_t> three = {0xFF0A1420, 0x00141E28, 0x001E2831};
    struct Case {
        const char *name;
        VARTYPE type;
        std::vector<uint32_t> values;
        ULONG across, down;
        LONG expected;
    };
    // The lowest bytes of the three colours add up to 32 + 40 + 49 = 121, and a third of that is
    // cut to 40, or 0x28. The 0xFF on top of the first value leaves no trace.
    const Case cases[] = {
        {"I4 3 x 1", VT_I4, three, 3, 1, LONG(0x00141E28)},
        {"UI4 1 x 3", VT_UI4, three, 1, 3, LONG(0x00141E28)},
        {"one element", VT_I4, {0x00FFFFFF}, 1, 1, LONG(0x00FFFFFF)},
        {"R8 elements", VT_R8, {0, 0, 0, 0}, 2, 1, -1},
    };
    for (const Case &c : cases) {
        Variant sample;
        sample.vt = VT_ARRAY | c.type;
        sample.parray = sampleArray(c.type, c.values, c.across, c.down);
        EXPECT_EQ(keyer::SampleColour(sample), c.expected) << c.name;
        SAFEARRAY *byReference = sample.parray;
        // A plain VARIANT frees nothing by itself, so ref only borrows the array, through the
        // address of the local pointer.
        VARIANT ref{};
        ref.vt = VT_ARRAY | VT_BYREF | c.type;
        ref.pparray = &byReference;
        EXPECT_EQ(keyer::SampleColour(ref), c.expected) << c.name << " by reference";
    }
    // One dimension is no sample of a rectangle.
    SAFEARRAY *vector = SafeArrayCreateVector(VT_I4, 0, 2);
    EXPECT_EQ(keyer::AverageSampleColour(vector), -1);
    // This array was never put into a Variant, so it is destroyed by hand.
    SafeArrayDestroy(vector);
    // A single integer is taken as the colour itself, while a double and a text, even the name of
    // a colour, give -1.
    EXPECT_EQ(keyer::SampleColour(Variant(int32_t(0x123456))), 0x123456);
    EXPECT_EQ(keyer::SampleColour(Variant(1.5)), -1);
    EXPECT_EQ(keyer::SampleColour(Variant(CString("green"))), -1);
}
