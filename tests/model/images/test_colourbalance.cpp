/*
 * Checks the colour balance tables, first as numbers and then applied to a real bitmap.
 * ComputeColourBalance turns a correction into four tables of 256 bytes, a master and one for each
 * channel, which are compared with tables computed by numpy in a Python process and with values
 * worked out by hand. The bitmap tests save a picture before and after ApplyColourTable and let
 * Python compare the files. They need the imaging classes registered first, which the fixture does
 * for its whole suite.
 */
#include "model/images/colourbalance.h"

#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A numpy version of the tone curves of the correction steps, in single precision where the steps'
// factors are single, answering the four tables (master, red, green, blue) as JSON lists.
const char kTables[] = R"(
import json, sys
import numpy as np
f32 = np.float32
def gamma(v):
    return f32(1) + f32(2) * v / f32(40) if v >= 0 else f32(1) - f32(0.5) * v / f32(-40)
def contrast(v):
    return v / f32(20) * f32(0.4) if v >= 0 else v / f32(-20) * f32(-0.4)
def curve(g, in_lo, in_hi, out_lo, out_hi):
    g = f32(1) if g == 0 else g
    e = f32(1) / g
    out = []
    for i in range(256):
        if i < in_lo:
            v = out_lo
        elif i > in_hi:
            v = out_hi
        else:
            q = f32(i - in_lo) / f32(in_hi - in_lo)
            p = f32(np.float64(q) ** np.float64(e))
            v = out_lo + int(np.float64(p * f32(out_hi - out_lo)) + 0.5)
        out.append(min(max(v, 0), 255))
    return out
answers = []
for r, g, b, i, c in json.load(sys.stdin):
    k = contrast(f32(c))
    t = int(int(k * f32(255)) / 2)
    if 0 <= k <= 1:
        master = curve(gamma(f32(i)), t, 255 - t, 0, 255)
    elif -1 <= k < 0:
        master = curve(gamma(f32(i)), 0, 255, -t, 255 + t)
    else:
        master = curve(gamma(f32(i)), 0, 255, 0, 255)
    balance = lambda own, o1, o2: f32(0.5 * own - 0.25 * o1 - 0.25 * o2)
    answers.append([master] + [curve(gamma(balance(*s)), 0, 255, 0, 255) for s in ((r, g, b), (g, r, b), (b, r, g))])
print(json.dumps(answers))
)";

// The four tables of the VARIANT, each 256 bytes.
std::vector<std::vector<int>> tablesOf(const VARIANT &table)
{
    // Expectations are used throughout because the fatal assertions of GoogleTest only compile in
    // functions that return void.
    EXPECT_EQ(table.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(SafeArrayGetDim(table.parray), 2u);
    std::vector<std::vector<int>> tables(4, std::vector<int>(256));
    for (LONG c = 0; c < 4; ++c)
        for (LONG i = 0; i < 256; ++i) {
            // The input value is the first index and the table the second, in the order master,
            // red, green, blue.
            const LONG at[2] = {i, c};
            BYTE value = 0;
            EXPECT_EQ(SafeArrayGetElement(table.parray, at, &value), S_OK);
            tables[size_t(c)][size_t(i)] = value;
        }
    return tables;
}

std::vector<int> identityTable()
{
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = i;
    return table;
}

} // namespace

// Compares each entry exactly, so the tables must match numpy's single-precision steps and
// truncations. For contrast -7 the factor is -0.14, times 255 is -35.7, cut to -35 and halved and
// cut to -17, so the master's outputs run from 17 to 238.
TEST(ColourBalance, TablesEqualNumpysToneCurves)
{
    // The rows cover no correction, each control alone, and mixtures of both signs, including
    // steps at the ends of the ranges.
    const ColourCorrection cases[] = {
        {},
        {0, 0, 0, 20, 0, 0},
        {0, 0, 0, 0, 20, 0},
        {0, 0, 0, 0, -20, 0},
        {40, 0, 0, 0, 0, 0},
        {-40, 13, 7, -33, 11, 5},
        {25, -40, 40, 40, -7, 0},
        {-1, -1, -1, -40, -20, 0},
    };
    QJsonArray input;
    // Saturation is not sent to Python. The row with saturation 5 therefore also shows that it has
    // no effect on the tables.
    for (const ColourCorrection &c : cases)
        input.append(QJsonArray{int(c.Red), int(c.Green), int(c.Blue), int(c.Intensity), int(c.Contrast)});
    const QJsonArray expected = RunPythonJson(kTables, QJsonDocument(input)).array();
    // Guards the indexing below: a short answer would otherwise be read past its end.
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::vector<int>> tables = tablesOf(ComputeColourBalance(cases[n]));
        for (size_t t = 0; t < 4; ++t)
            for (size_t i = 0; i < 256; ++i)
                ASSERT_EQ(tables[t][i], expected[int(n)][int(t)][int(i)].toInt()) << "table " << t << " input " << i;
    }
}

TEST(ColourBalance, TheStepsKnownValues)
{
    const std::vector<int> identity = identityTable();
    // All zero: four identity tables.
    for (const std::vector<int> &table : tablesOf(ComputeColourBalance({})))
        EXPECT_EQ(table, identity);
    // Intensity +20: master gamma 2 maps 128 to 181; the colour tables stay identities.
    std::vector<std::vector<int>> tables = tablesOf(ComputeColourBalance({0, 0, 0, 20, 0, 0}));
    // With gamma 2 the exponent is 1/2: the root of 128/255 is about 0.7085, times 255 about
    // 180.7, which rounds to 181.
    EXPECT_EQ(tables[0][128], 181);
    EXPECT_EQ(tables[1], identity);
    // Contrast +20: inputs up to 51 give 0, from 204 give 255.
    tables = tablesOf(ComputeColourBalance({0, 0, 0, 0, 20, 0}));
    // Step 20 gives the factor 0.4; 0.4 x 255 is 102, and half of it, 51, is cut off at each end
    // of the input. Checking the neighbours 52 and 203 pins both limits exactly.
    EXPECT_EQ(tables[0][51], 0);
    EXPECT_GT(tables[0][52], 0);
    EXPECT_EQ(tables[0][204], 255);
    EXPECT_LT(tables[0][203], 255);
    // Contrast -20: outputs between 51 and 204.
    tables = tablesOf(ComputeColourBalance({0, 0, 0, 0, -20, 0}));
    // The same 51 now narrows the output instead of the input, so black rises to 51 and white
    // drops to 204.
    EXPECT_EQ(tables[0][0], 51);
    EXPECT_EQ(tables[0][255], 204);
    // Red +40: red against the others' mean is 20 (gamma 2), each other one -10 (gamma 0.875).
    tables = tablesOf(ComputeColourBalance({40, 0, 0, 0, 0, 0}));
    // A channel's balance is half its own step less a quarter of each of the other two: 0.5 x 40 =
    // 20 for red, -0.25 x 40 = -10 for green and blue.
    EXPECT_EQ(tables[1][128], 181);
    EXPECT_EQ(tables[2], tables[3]);
    // A gamma below 1 gives an exponent above 1, which darkens the middle values.
    EXPECT_LT(tables[2][128], 128);
}

// The factor is the step divided by 20 and multiplied by 0.4, with its sign kept: 10 gives 0.2 and
// -5 gives -0.1.
TEST(ColourBalance, SaturationFactorOfTheStep)
{
    const struct {
        LONG step;
        float factor;
    } cases[] = {{-20, -0.4f}, {-5, -0.1f}, {0, 0.0f}, {10, 0.2f}, {40, 0.8f}};
    for (const auto &c : cases) {
        ColourCorrection correction;
        correction.Saturation = c.step;
        EXPECT_FLOAT_EQ(CorrectionToFactor(correction), c.factor) << c.step;
    }
}

class ColourTable : public ::testing::Test {
protected:
    // Must come before the first CoCreateInstance of a bitmap; once for the suite is enough.
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    // Undoes HideInterface even after a failed test, so later tests find the table interface
    // again.
    void TearDown() override { imaging::testing::ShowAllInterfaces(); }

    // A picture of every channel value (256 x 3 pixels, the rows shifted), loaded from a PNG numpy wrote.
    ComPtr<IBitmap> levels()
    {
        // The path goes to the script through its standard input. In each row every channel takes
        // all 256 values, blue too, because 7 is odd and its multiples modulo 256 do not repeat
        // within the row.
        RunPython(QStringLiteral(R"(
import sys
import numpy as np
from PIL import Image
i = np.arange(256)
rows = [np.stack([i, (i + 85 * r) % 256, (i * 7 + 40 * r) % 256], axis=-1) for r in range(3)]
Image.fromarray(np.array(rows, dtype=np.uint8), 'RGB').save(sys.stdin.read())
)"),
                  m_dir.filePath("levels.png").toUtf8());
        ComPtr<IBitmap> bitmap;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put())),
                  S_OK);
        EXPECT_EQ(bitmap->LoadFile(m_dir.filePath("levels.png").toStdU16String().c_str(), 24), S_OK);
        return bitmap;
    }
    // Returns the full path, ready to be handed to Python.
    QString saved(IBitmap *bitmap, const QString &name)
    {
        EXPECT_EQ(bitmap->SaveFile(m_dir.filePath(name).toStdU16String().c_str(), 3, 24, 0), S_OK);
        return m_dir.filePath(name);
    }

    // Removes the pictures when the fixture is destroyed, so paths from saved() are good only
    // within the test.
    QTemporaryDir m_dir;
};

TEST_F(ColourTable, AppliedToAPictureChannelTableThenMaster)
{
    // The first two corrections change only the master table. The third changes the channel tables
    // as well, so applying master and channel in the wrong order would show there.
    const ColourCorrection corrections[] = {{0, 0, 0, 20, 0, 0}, {0, 0, 0, 0, 20, 0}, {40, -13, 7, -25, -20, 10}};
    for (const ColourCorrection &c : corrections) {
        SCOPED_TRACE(c.Red);
        ComPtr<IBitmap> bitmap = levels();
        // Saved now because ApplyColourTable changes the bitmap in place.
        const QString before = saved(bitmap.get(), "before.tif");
        const Variant table = ComputeColourBalance(c);
        ApplyColourTable(table, bitmap.get());
        QJsonArray tables;
        for (const std::vector<int> &t : tablesOf(table))
            tables.append(QJsonArray::fromVariantList([&] {
                QVariantList list;
                for (const int v : t)
                    list.append(v);
                return list;
            }()));
        const QJsonObject input{{"before", before}, {"after", saved(bitmap.get(), "after.tif")}, {"tables", tables}};
        // Each expected value is looked up in its channel's table first and the result in the
        // master table. The script prints a line end, which is trimmed before the comparison.
        EXPECT_EQ(RunPython(QStringLiteral(R"(
import json, sys
import numpy as np
from PIL import Image
a = json.load(sys.stdin)
before, after = np.asarray(Image.open(a['before'])), np.asarray(Image.open(a['after']))
t = np.array(a['tables'], dtype=np.uint8)
expected = np.stack([t[0][t[c + 1][before[..., c]]] for c in range(3)], axis=-1)
print('ok' if np.array_equal(after, expected) else 'differs')
)"),
                            QJsonDocument(input).toJson())
                      .trimmed(),
                  "ok");
    }
}

TEST_F(ColourTable, APictureWithoutTheTableInterfaceStaysAsItIs)
{
    // This table would visibly brighten the picture if it were applied, so equal pixels mean that
    // it was skipped without an error.
    const Variant table = ComputeColourBalance({0, 0, 0, 20, 0, 0});
    imaging::testing::HideInterface(CLSID_Bitmap, IID_IBitmapLut);
    ComPtr<IBitmap> bitmap = levels();
    const QString before = saved(bitmap.get(), "before.tif");
    ApplyColourTable(table, bitmap.get());
    ApplyColourTable(Variant(), bitmap.get()); // an empty table applies nothing
    EXPECT_EQ(RunPython(QStringLiteral(R"(
import json, sys
from PIL import Image
a = json.load(sys.stdin)
print('same' if Image.open(a[0]).tobytes() == Image.open(a[1]).tobytes() else 'changed')
)"),
                        QJsonDocument(QJsonArray{before, saved(bitmap.get(), "after.tif")}).toJson())
                  .trimmed(),
              "same");
}

TEST_F(ColourTable, AFailingApplicationRaises)
{
    // Created but never loaded, so it has the table interface but no picture to apply the table
    // to.
    ComPtr<IBitmap> empty;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(empty.put())),
        S_OK);
    try {
        ApplyColourTable(ComputeColourBalance({0, 0, 0, 20, 0, 0}), empty.get());
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_UNEXPECTED);
        // The error carries the name of the interface whose call failed, not just the code.
        EXPECT_EQ(e.InterfaceName(), CString("IBitmapLut"));
    }
}
