// Colour spaces: the built-in primaries against numpy's run of the same formulas and the published
// sRGB matrix, the calibrated handle's profile as PIL and transicc read it, and comparison.
#include "foundation/errors/myexception.h"
#include "platform/colour/colourspace.h"
#include "platform/com/hresult.h"
#include "render/colour/colorspace.h"
#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"
#include "tests/render/icctesting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

TEST(BuiltInSpaces, PrimariesEqualNumpysRunOfTheFormulas)
{
    QJsonArray rows;
    for (int number = 1; number <= 9; ++number) {
        const BuiltInSpaceRow &row = *GetBuiltInSpaceRow(number);
        QJsonArray values;
        // Each row becomes eight numbers: x and y of red, green and blue, then of the white. The
        // script indexes them in this order.
        for (const auto &xy : row.primaries)
            values << xy[0] << xy[1];
        values << row.white[0] << row.white[1];
        rows << values;
    }
    // Solving M·s = W finds how much of each primary makes up the white, and multiplying scales
    // M's columns by it. A is the Bradford adaptation from that white to D50. The result is
    // transposed before flattening, so the nine numbers come out as XYZ of red, then green, then
    // blue, the order `primaries` uses.
    const QString script = R"(
import json, sys
import numpy as np
B = np.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])
D50 = np.array([0.9642, 1.0, 0.8249])
def xyz(x, y):
    return np.array([x / y, 1.0, (1 - x - y) / y])
out = []
for r in json.load(sys.stdin):
    M = np.column_stack([xyz(r[0], r[1]), xyz(r[2], r[3]), xyz(r[4], r[5])])
    W = xyz(r[6], r[7])
    N = M * np.linalg.solve(M, W)
    A = np.linalg.inv(B) @ np.diag((B @ D50) / (B @ W)) @ B
    out.append((A @ N).T.flatten().tolist())
print(json.dumps(out))
)";
    const QJsonArray expected = RunPythonJson(script, QJsonDocument(rows)).array();
    // Must stop the test on a mismatch, as the loop below indexes all nine results.
    ASSERT_EQ(expected.size(), 9);
    for (int number = 1; number <= 9; ++number) {
        const auto space = GetBuiltInColorSpace(number);
        const ColorSpace::Data &data = *space->data();
        // A built-in space carries both flags, so it also counts as calibrated and has primaries
        // and gamma to compare.
        EXPECT_EQ(data.kind, ColorSpace::BuiltIn | ColorSpace::Calibrated);
        EXPECT_EQ(data.number, number);
        EXPECT_FLOAT_EQ(data.gamma[1], float(GetBuiltInSpaceRow(number)->gamma));
        const QJsonArray columns = expected[number - 1].toArray();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(data.primaries[size_t(i)], columns[i].toDouble(), 1e-6) << number << " value " << i;
        // Every space is adapted to D50: its white, the sum of the columns, is D50's.
        const double d50[3] = {0.9642, 1.0, 0.8249};
        // Entries i, 3 + i and 6 + i are the same coordinate of red, green and blue. For sRGB's Z
        // that is about 0.0139 + 0.0971 + 0.7139 = 0.8249. This check doesn't depend on the Python
        // run.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(data.primaries[size_t(i)] + data.primaries[size_t(3 + i)] + data.primaries[size_t(6 + i)],
                        d50[i], 1e-5)
                << number;
    }
}

TEST(BuiltInSpaces, SrgbIsThePublishedD50Matrix)
{
    // Bradford-adapted sRGB to the ICC's D50 (0.9642, 1, 0.8249): X, Y, Z of red, green, blue, as
    // the ICC publishes them with its sRGB profiles (4 decimals). Tables made for another D50 (Z
    // 0.82521) differ in the blue Z.
    const float published[9] = {0.4360f, 0.2225f, 0.0139f, 0.3851f, 0.7169f, 0.0971f, 0.1431f, 0.0606f, 0.7139f};
    // The tolerance of 1e-4 leaves room for the published rounding to four decimals, yet is
    // smaller than the 0.0003 between the two D50 Z values, so a table made for the other white
    // fails.
    const auto srgb = GetSrgbColorSpace();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(srgb->data()->primaries[size_t(i)], published[i], 1e-4) << i;
}

TEST(InvertMatrix3, InvertsWithPivotingAndRefusesSingularMatrices)
{
    // The second matrix starts with a tiny pivot rather than a zero one. Dividing by 1e-9 without
    // swapping rows would cost about nine of a double's sixteen digits, too many for the tolerance
    // below. The third is an ordinary matrix of RGB primaries.
    const Matrix3 cases[] = {
        {{{0.0, 2.0, 1.0}, {1.0, 0.0, 3.0}, {4.0, 1.0, 0.0}}}, // a zero where a plain LU would pivot
        {{{1e-9, 1.0, 0.0}, {1.0, 1.0, 1.0}, {0.0, 1.0, 5.0}}},
        {{{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}},
    };
    for (const Matrix3 &m : cases) {
        const Matrix3 inverse = InvertMatrix3(m);
        // Multiplies the matrix by its inverse and expects the identity. One order is enough,
        // since a right inverse of a square matrix is also its left inverse.
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) {
                double sum = 0;
                for (size_t k = 0; k < 3; ++k)
                    sum += m[i][k] * inverse[k][j];
                EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-9);
            }
    }
    // The second row is twice the first. With these small whole numbers elimination stays exact
    // and ends in a true zero, so the refusal doesn't hang on rounding.
    const Matrix3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
    // A try block rather than EXPECT_THROW, because the message is checked too. It is compared
    // letter for letter, so rewording it in the code breaks this test.
    try {
        InvertMatrix3(singular);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "matrix is not invertable!");
    }
}

TEST(BuiltInSpaces, NumbersAndIntentsOutsideTheirRangeAreRefused)
{
    // Valid numbers run from 1 to 9, and these two lie just outside. The intents below are tried
    // the same way, around 0 to 3.
    EXPECT_EQ(failureOf([] { GetBuiltInColorSpace(0); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([] { GetBuiltInColorSpace(10); }), E_INVALIDARG);
    const auto space = GetSrgbColorSpace();
    EXPECT_EQ(failureOf([&] { space->GetHandle(4); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { space->GetHandle(-1); }), E_INVALIDARG);
    // The intent is valid here and the space has nothing set in its data, so the error differs
    // from the one for a bad argument.
    ColorSpace empty(std::make_shared<ColorSpace::Data>());
    EXPECT_EQ(failureOf([&] { empty.GetHandle(0); }), E_UNEXPECTED);
}

TEST(CalibratedHandle, ItsProfileHasTheColumnsAndTransiccAgreesWithTheMatrix)
{
    const auto space = GetBuiltInColorSpace(2);
    HCOLORSPACE handle = space->GetHandle(1);
    // Asking twice for the same intent gives the same handle, not a second one.
    EXPECT_EQ(space->GetHandle(1), handle);
    EXPECT_EQ(ColourSpaceIntent(handle), 1);
    EXPECT_EQ(ColourSpaceIntent(space->GetHandle(0)), 0);
    EXPECT_EQ(ColourSpaceIntent(space->GetHandle(2)), 2);
    EXPECT_EQ(ColourSpaceIntent(space->GetHandle(3)), 3);
    QTemporaryDir dir;
    const QString file = dir.filePath("calibrated.icc");
    // PIL and transicc are separate programs here and need the handle's profile as a file.
    WriteFile(file, ColourSpaceProfile(handle)->bytes());

    // PIL gives each colorant as a pair, XYZ first and then xyY, so c[0] picks the XYZ that
    // corresponds to three neighbouring entries of `primaries`.
    const QString pil = R"(
import json, sys
from PIL import ImageCms
p = ImageCms.getOpenProfile(json.load(sys.stdin)[0]).profile
print(json.dumps([list(c[0]) for c in (p.red_colorant, p.green_colorant, p.blue_colorant)]))
)";
    const QJsonArray colorants = RunPythonJson(pil, QJsonDocument(QJsonArray{file})).array();
    ASSERT_EQ(colorants.size(), 3);
    const auto &primaries = space->data()->primaries;
    // ICC stores these values as fixed-point numbers in steps of 1/65536, about 0.000015, so they
    // can't equal the floats exactly.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(colorants[c].toArray()[i].toDouble(), primaries[size_t(3 * c + i)], 1e-4);

    // One colour through the profile to Lab by transicc, and by numpy from gamma and matrix.
    QProcess transicc;
    // Intent 1 is relative colorimetric, which measures against the D50 white, as the numpy script
    // below does when it divides by D50. The colour is given in values from 0 to 255.
    transicc.start("transicc", {"-i", file, "-o", "*Lab", "-t", "1", "-n"});
    ASSERT_TRUE(transicc.waitForStarted());
    transicc.write("200 100 50\n");
    // Closing the input tells transicc that no more colours follow. Left open, it would go on
    // waiting and the call below would run into its 30 seconds.
    transicc.closeWriteChannel();
    ASSERT_TRUE(transicc.waitForFinished(30000));
    // Only the last line is taken as the result, so anything printed before it does no harm.
    // `simplified` folds runs of blanks, so the split gives exactly the numbers.
    const QList<QByteArray> lines = transicc.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> lab = lines.last().simplified().split(' ');
    ASSERT_EQ(lab.size(), 3);

    QJsonArray matrix;
    for (float p : primaries)
        matrix << double(p);
    // The first nine numbers are the primaries, the tenth the gamma. Reshaping fills rows, so the
    // transpose puts each primary back in its column. Each channel is divided by 255 and raised to
    // the gamma, 200 becoming 0.784 first, then the matrix gives XYZ. The last lines are the CIE
    // Lab formulas, with their linear branch for ratios up to (6/29)³, about 0.0089.
    const QString numpy = R"(
import json, sys
import numpy as np
m = json.load(sys.stdin)
N = np.array(m[:9]).reshape(3, 3).T
rgb = (np.array([200, 100, 50]) / 255.0) ** m[9]
X = N @ rgb / np.array([0.9642, 1.0, 0.8249])
f = np.where(X > (6 / 29) ** 3, np.cbrt(X), X / (3 * (6 / 29) ** 2) + 4 / 29)
print(json.dumps([116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])]))
)";
    // Must follow the nine primaries, as the script reads it as m[9]. One exponent serves all
    // three channels.
    matrix << double(space->data()->gamma[0]);
    const QJsonArray expected = RunPythonJson(numpy, QJsonDocument(matrix)).array();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lab[i].toDouble(), expected[i].toDouble(), 0.02) << i;
}

class SpaceEquality : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_colour.isValid());
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(m_colour.path()));
    }
    // With texts it writes the file first. Without them it uses whatever has that name: a file
    // from an earlier call, or none, since making the space doesn't fail for a missing file.
    std::shared_ptr<ColorSpace> profileSpace(const char *name, const ProfileTexts *texts = nullptr)
    {
        if (texts)
            WriteFile(m_colour.filePath(name), MakeV4Profile(*texts));
        return ColorSpace::FromProfile(std::make_shared<ColorProfile>(CString(name)));
    }
    QTemporaryDir m_colour;
};

TEST_F(SpaceEquality, Table)
{
    // Differs from the standard profile in letter case and in its manufacturer, and is still
    // expected to be equal: the description decides, without regard to case.
    const ProfileTexts upper{u"SRGB iec61966-2.1", u"Other maker"};
    const ProfileTexts alpha{u"Alpha"}, beta{u"Beta"};
    // Neither has any text, so the descriptions can't decide. The fifth value only serves to make
    // the bytes differ.
    const ProfileTexts none{}, noneOtherBytes{nullptr, nullptr, nullptr, nullptr, 0.9};
    // No such file is in the fixture's directory, so this space rests on the described sRGB
    // profile that stands in for it.
    const auto standard = profileSpace("sRGB Color Space Profile.icm");
    const auto srgbUpper = profileSpace("upper.icc", &upper);
    const auto v4a = profileSpace("alpha.icc", &alpha);
    // Relies on the call above having written alpha.icc. It is a second profile object on the same
    // file.
    const auto v4aAgain = profileSpace("alpha.icc");
    const auto v4b = profileSpace("beta.icc", &beta);
    const auto bare1 = profileSpace("bare1.icc", &none);
    const auto bare2 = profileSpace("bare2.icc", &none);
    const auto bare3 = profileSpace("bare3.icc", &noneOtherBytes);
    const auto srgb = GetSrgbColorSpace();
    // Works on a copy of sRGB's data, since built-in spaces share theirs. Dropping the built-in
    // flag and number leaves only the values to compare, so a change of 0 must equal sRGB and 0.5
    // on one channel must not.
    const auto calibrated = [&](float gammaChange) {
        auto data = std::make_shared<ColorSpace::Data>(*srgb->data());
        data->kind = ColorSpace::Calibrated;
        data->number = 0;
        data->gamma[2] += gammaChange;
        return std::make_shared<ColorSpace>(data);
    };
    // Equality here is not transitive. The calibrated copy equals built-in sRGB, and built-in sRGB
    // equals its profile, but the copy doesn't equal the profile. Code that groups spaces by
    // Equals can therefore get results that depend on the order.
    struct Case {
        const char *what;
        std::shared_ptr<ColorSpace> a, b;
        bool equal;
    } cases[] = {
        {"one data", srgb, std::make_shared<ColorSpace>(srgb->data()), true},
        {"built-in 3 twice", GetBuiltInColorSpace(3), GetBuiltInColorSpace(3), true},
        {"built-in 1 and 2", srgb, GetBuiltInColorSpace(2), false},
        {"equal calibrated values", calibrated(0), srgb, true},
        {"other calibrated values", calibrated(0.5f), srgb, false},
        {"built-in sRGB and its profile", srgb, standard, true},
        {"the profile and built-in sRGB", standard, srgb, true},
        {"the profile and built-in 2", GetBuiltInColorSpace(2), standard, false},
        {"descriptions differing in case", standard, srgbUpper, true},
        {"two v4 descriptions", v4a, v4b, false},
        {"one v4 file twice", v4a, v4aAgain, true},
        {"no descriptions, equal bytes", bare1, bare2, true},
        {"no descriptions, other bytes", bare1, bare3, false},
        {"no description and built-in", bare1, srgb, false},
        {"calibrated and a profile", calibrated(0), standard, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a->Equals(*c.b), c.equal) << c.what;
        // Each pair is also tried the other way round, because the two sides are often of
        // different kinds and the answer must not depend on which one is asked.
        EXPECT_EQ(c.b->Equals(*c.a), c.equal) << c.what;
    }
    const auto three = GetBuiltInColorSpace(3), again = GetBuiltInColorSpace(3);
    // Two requests for one built-in number share the same data object, but each space makes its
    // own handle.
    EXPECT_EQ(three->data(), again->data());
    EXPECT_NE(three->GetHandle(0), again->GetHandle(0));

    const auto missing = profileSpace("missing.icc");
    // A profile that can't be read makes the comparison throw rather than answer false, so callers
    // of Equals must expect an exception.
    EXPECT_EQ(failureOf([&] { missing->Equals(*standard); }), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(SpaceEquality, AProfileSpaceHandleCarriesItsProfile)
{
    const auto standard = profileSpace("sRGB Color Space Profile.icm");
    EXPECT_EQ(ColourSpaceProfile(standard->GetHandle(3))->digest(), colour::Profile::describedSrgb()->digest());
    EXPECT_EQ(ColourSpaceIntent(standard->GetHandle(3)), 3);
    const ProfileTexts alpha{u"Alpha"};
    const QByteArray bytes = MakeV4Profile(alpha);
    // The comma runs mkdir first and discards its result, because the folder must exist before
    // profileSpace writes into it.
    const auto sub = (QDir(m_colour.path()).mkdir("sub"), profileSpace("sub/a.icc", &alpha));
    // The handle holds the file's bytes unchanged, not a profile rebuilt from its values.
    EXPECT_EQ(ColourSpaceProfile(sub->GetHandle(0))->bytes(), bytes);
    const auto missing = profileSpace("missing.icc");
    EXPECT_EQ(failureOf([&] { missing->GetHandle(0); }), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    WriteFile(m_colour.filePath("junk.icc"), "not a profile");
    const auto junk = profileSpace("junk.icc");
    // The file exists but isn't a profile, so the error differs from the missing file's. Both
    // surface only when a handle is asked for, not when the space is made.
    EXPECT_EQ(failureOf([&] { junk->GetHandle(0); }), HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE));
}

} // namespace
