/*
 * Checks the correction steps a user sets against the factors they stand for, in both directions,
 * and how corrections are limited, added and stored. Steps are whole numbers around 0, while the
 * stored block has single-precision factors, so reading rounds each factor back to a step. The
 * tests cover the range of each field, the conversion of older gamma, contrast and saturation
 * values, and the two block versions, which differ by the saturation.
 */
#include "model/images/colourcorrection.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

// Gamma rises by 1/20 for each step above 0 but falls by only 1/80 for each step below, so 20
// gives 2.0 and -20 gives 0.75. The functions also take fractions, such as -2.5, and do not clamp:
// contrast 25 gives 0.5.
TEST(ColourCorrection, StepsToFactors)
{
    struct Case {
        float step;
        float gamma;
        float contrast;
        float saturation;
    } cases[] = {
        {-40, 0.5f, -0.8f, -0.8f}, {-20, 0.75f, -0.4f, -0.4f}, {-8, 0.9f, -0.16f, -0.16f},
        {0, 1.0f, 0.0f, 0.0f},     {1, 1.05f, 0.02f, 0.02f},   {20, 2.0f, 0.4f, 0.4f},
        {25, 2.25f, 0.5f, 0.5f},   {40, 3.0f, 0.8f, 0.8f},     {-2.5f, 0.96875f, -0.05f, -0.05f},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(StepToGamma(c.step), c.gamma) << c.step;
        EXPECT_FLOAT_EQ(ContrastStepToFactor(c.step), c.contrast) << c.step;
        EXPECT_FLOAT_EQ(SaturationStepToFactor(c.step), c.saturation) << c.step;
    }
    // The factors are the rule's single-precision arithmetic to the last bit: v/20 x 0.4, not v/50.
    for (LONG v = -20; v <= 20; ++v) {
        const float step = float(v);
        // Below 0 both constants are negative: the quotient is positive and the last factor
        // restores the sign.
        const float expected = v >= 0 ? step / 20.0f * 0.4f : step / -20.0f * -0.4f;
        EXPECT_EQ(ContrastStepToFactor(step), expected) << v;
    }
    EXPECT_NE(ContrastStepToFactor(3), 3.0f / 50.0f);
}

// Gamma converts back as 20 x (g - 1) from 1 upwards and 80 x (g - 1) below it; contrast and
// saturation as 50 times the factor. Nothing is clamped here, so gamma 0 gives -80 and contrast
// 3.0 gives 150, both outside the ranges that SetValues accepts.
TEST(ColourCorrection, FactorsToSteps)
{
    struct Case {
        float stored;
        LONG gammaStep;
        LONG contrastStep;
        LONG saturationStep;
    } cases[] = {
        {0.5f, -40, 25, 25},
        {1.0f, 0, 50, 50},
        {3.0f, 40, 150, 150},
        {0.0f, -80, 0, 0},
        // Halves round away from zero: 20 x 0.125 = 2.5, 80 x -0.03125 = -2.5, 50 x -0.25 = -12.5.
        {1.125f, 3, 56, 56},
        {0.96875f, -3, 48, 48},
        {-0.25f, -100, -13, -13},
        // Factors written for steps come back as those steps even when the float is not exact.
        {1.05f, 1, 53, 53},
        {0.9875f, -1, 49, 49},
        {-0.02f, -82, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GammaToStep(c.stored), c.gammaStep) << c.stored;
        EXPECT_EQ(ContrastFactorToStep(c.stored), c.contrastStep) << c.stored;
        EXPECT_EQ(SaturationFactorToStep(c.stored), c.saturationStep) << c.stored;
    }
}

// The colours and intensity go from -40 to 40, contrast from -20 to 20, and saturation from -20 to
// 40. One value outside its range refuses the whole call and leaves the correction untouched.
TEST(ColourCorrection, SetValuesTakesAllSixOrNone)
{
    ColourCorrection c;
    ASSERT_TRUE(c.SetValues(1, 2, 3, 4, 5, 6));
    const ColourCorrection before = c;
    EXPECT_EQ(before, (ColourCorrection{1, 2, 3, 4, 5, 6}));
    // Each refused row breaks a single limit by one, and the two accepted rows lie exactly on the
    // limits.
    struct Case {
        LONG red, green, blue, intensity, contrast, saturation;
        bool taken;
    } cases[] = {
        {0, 0, 0, 0, 21, 0, false},       {0, 0, 0, 0, -21, 0, false},        {0, 0, 0, 41, 0, 0, false},
        {0, 0, 0, -41, 0, 0, false},      {0, 0, 0, 0, 0, 41, false},         {0, 0, 0, 0, 0, -21, false},
        {41, 0, 0, 0, 0, 0, false},       {0, -41, 0, 0, 0, 0, false},        {0, 0, 41, 0, 0, 0, false},
        {40, -40, 40, -40, 20, 40, true}, {-40, 40, -40, 40, -20, -20, true},
    };
    for (const Case &k : cases) {
        // Every row starts again from 1 to 6, so a refused call that had stored some of its zeros
        // would be noticed.
        c = before;
        EXPECT_EQ(c.SetValues(k.red, k.green, k.blue, k.intensity, k.contrast, k.saturation), k.taken);
        const ColourCorrection asked{k.red, k.green, k.blue, k.intensity, k.contrast, k.saturation};
        EXPECT_EQ(c, k.taken ? asked : before);
    }
}

TEST(ColourCorrection, AddClampedClampsEachFieldIntoItsOwnRange)
{
    const ColourCorrection a{30, -30, 10, 35, 15, 35};
    const ColourCorrection b{20, -20, 5, -50, 10, 10};
    // The sums are 50, -50, 15, -15, 25 and 45 before clamping; only the third and fourth stay as
    // they are.
    EXPECT_EQ(ColourCorrection::AddClamped(a, b), (ColourCorrection{40, -40, 15, -15, 20, 40}));
    const ColourCorrection low{-30, 0, 0, 0, -15, -15};
    // Saturation -30 stops at -20 while red -60 stops at -40, since the lower limits differ.
    EXPECT_EQ(ColourCorrection::AddClamped(low, low), (ColourCorrection{-40, 0, 0, 0, -20, -20}));
    EXPECT_EQ(ColourCorrection::AddClamped(a, ColourCorrection()), a);
}

TEST(ColourCorrection, GetFactorsInItsOrder)
{
    ColourCorrection c;
    // Contrast -10 gives -10/20 x 0.4 = -0.2. Intensity is a gamma of its own and is not balanced
    // against the colours, so 20 gives 2.0.
    ASSERT_TRUE(c.SetValues(40, 0, 0, 20, -10, 20));
    const ColourCorrection::Factors f = c.GetFactors();
    // b_red 20 (gamma 2), b_green = b_blue = -10 (gamma 0.875).
    EXPECT_FLOAT_EQ(f.Red, 2.0f);
    EXPECT_FLOAT_EQ(f.Green, 0.875f);
    EXPECT_FLOAT_EQ(f.Blue, 0.875f);
    EXPECT_FLOAT_EQ(f.Intensity, 2.0f);
    EXPECT_FLOAT_EQ(f.Contrast, -0.2f);
    EXPECT_FLOAT_EQ(f.Saturation, 0.4f);
    const ColourCorrection::Factors none = ColourCorrection().GetFactors();
    // With no correction the gammas are exactly 1 and the other factors exactly 0, so these checks
    // allow no tolerance.
    EXPECT_EQ(none.Red, 1.0f);
    EXPECT_EQ(none.Intensity, 1.0f);
    EXPECT_EQ(none.Contrast, 0.0f);
    EXPECT_EQ(none.Saturation, 0.0f);
}

TEST(ColourCorrection, ConvertLegacyCorrectionsRoundsAndClamps)
{
    // The old gamma becomes the intensity, and the three colour steps stay 0. Clamping follows the
    // rounding, so contrast 1.0 gives 50 and then 20, and saturation 2.0 gives 100 and then 40.
    struct Case {
        float gamma, contrast, saturation;
        ColourCorrection steps;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, {}},
        {2.0f, 0.4f, 0.8f, {0, 0, 0, 20, 20, 40}},
        {0.5f, -0.4f, -0.4f, {0, 0, 0, -40, -20, -20}},
        // 0.25 gives -60, clamped to -40; factors past the ends clamp.
        {0.25f, 1.0f, 2.0f, {0, 0, 0, -40, 20, 40}},
        {4.0f, -1.0f, -1.0f, {0, 0, 0, 40, -20, -20}},
        // Halves away from zero: 1.125 gives 2.5 -> 3, 0.05 x 50 = 2.5 -> 3, -0.05 -> -3.
        {1.125f, 0.05f, -0.05f, {0, 0, 0, 3, 3, -3}},
        {0.96875f, -0.05f, 0.05f, {0, 0, 0, -3, -3, 3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertLegacyCorrections(c.gamma, c.contrast, c.saturation), c.steps) << c.gamma;
}

// Each step must survive being stored as a float factor and rounded on reading. At v = 0 there is
// no saturation and the block is version 1; the other rounds use version 2.
TEST(ColourCorrection, EveryStepInItsRangeReadsBack)
{
    for (LONG v = -40; v <= 40; ++v) {
        ColourCorrection c;
        c.Red = v;
        c.Green = -v;
        // Halving keeps Blue and Contrast between -20 and 20, the whole range of contrast.
        c.Blue = v / 2;
        c.Intensity = v;
        c.Contrast = v / 2;
        c.Saturation = v;
        ArchiveMemory ar(4000);
        WriteColourCorrection(ar, c);
        ar.Seek(0, STREAM_SEEK_SET);
        ColourCorrection read;
        ReadColourCorrection(ar, read);
        EXPECT_EQ(read, c) << v;
    }
}

TEST(ColourCorrection, Versions)
{
    ColourCorrection c;
    c.Red = -40;
    // Assigned directly, past the limit of 20 in SetValues: the writer stores 0.5 without
    // clamping. Red -40 is stored as its own gamma 0.5, not balanced against green and blue, which
    // remain 1.0.
    c.Contrast = 25;
    // Version 1: schema word and five floats; red 0.5, contrast 0.5.
    EXPECT_EQ(Written([&](Archive &ar) { WriteColourCorrection(ar, c); }),
              "00 01 00 00 00 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 3F");
    // A saturation other than 0 makes the writer choose version 2.
    c.Saturation = -20;
    ArchiveMemory ar(4000);
    WriteColourCorrection(ar, c);
    // Two bytes of schema and six floats of four bytes; version 1 has five floats and 22 bytes.
    EXPECT_EQ(ar.GetSize(), 26u);
    EXPECT_EQ(Hex(ar).substr(0, 5), "00 02");

    // A version-1 block reads as into a new value: no saturation, whatever the value held.
    ArchiveMemory v1(4000);
    ColourCorrection noSaturation;
    noSaturation.Green = 7;
    WriteColourCorrection(v1, noSaturation);
    v1.Seek(0, STREAM_SEEK_SET);
    ColourCorrection read;
    // Must not survive the read, although a version 1 block has no saturation to overwrite it
    // with.
    read.Saturation = 9;
    ReadColourCorrection(v1, read);
    EXPECT_EQ(read.Green, 7);
    EXPECT_EQ(read.Saturation, 0);
}

TEST(ColourCorrection, ReadFailures)
{
    ColourCorrection c;
    // Versions 3 and 0 lie just outside the known ones. The five neutral floats after them are
    // well formed, so only the schema word can cause the error.
    for (const char *bytes : {"00 03", "00 00"}) {
        QByteArray data = Bytes(std::string(bytes) + " 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00");
        ArchiveMemory ar(data.data(), ULONG(data.size()));
        EXPECT_THROW(ReadColourCorrection(ar, c), Archive::BadSchema) << bytes;
    }
    // Version 2 announces six floats but only five follow, so the read runs out at the saturation.
    QByteArray data = Bytes("00 02 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00");
    ArchiveMemory ar(data.data(), ULONG(data.size()));
    EXPECT_THROW(ReadColourCorrection(ar, c), Archive::EndOfFile);
}
