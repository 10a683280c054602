#include "model/images/colourcorrection.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

TEST(ColourCorrection, StepsToStoredFactors)
{
    struct Case {
        LONG step;
        float gamma;
        float factor;
    } cases[] = {
        {-40, 0.5f, -0.8f}, {-20, 0.75f, -0.4f}, {-8, 0.9f, -0.16f}, {0, 1.0f, 0.0f},
        {1, 1.05f, 0.02f},  {20, 2.0f, 0.4f},    {25, 2.25f, 0.5f},  {40, 3.0f, 0.8f},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(StepToGamma(c.step), c.gamma) << c.step;
        EXPECT_FLOAT_EQ(StepToFactor(c.step), c.factor) << c.step;
    }
}

TEST(ColourCorrection, StoredFactorsToSteps)
{
    struct Case {
        float stored;
        LONG gammaStep;
        LONG factorStep;
    } cases[] = {
        {0.5f, -40, 25},
        {1.0f, 0, 50},
        {3.0f, 40, 150},
        {0.0f, -80, 0},
        // Halves round away from zero: 20 x 0.125 = 2.5, 80 x -0.03125 = -2.5, 50 x -0.25 = -12.5.
        {1.125f, 3, 56},
        {0.96875f, -3, 48},
        {-0.25f, -100, -13},
        // Factors written for steps come back as those steps even when the float is not exact.
        {1.05f, 1, 52},
        {0.9875f, -1, 49},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GammaToStep(c.stored), c.gammaStep) << c.stored;
        EXPECT_EQ(FactorToStep(c.stored), c.factorStep) << c.stored;
    }
}

TEST(ColourCorrection, EveryStepInItsRangeReadsBack)
{
    for (LONG v = -40; v <= 40; ++v) {
        ColourCorrection c;
        c.Red = v;
        c.Green = -v;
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
    c.Contrast = 25;
    // Version 1: schema word and five floats; red 0.5, contrast 0.5.
    EXPECT_EQ(Written([&](Archive &ar) { WriteColourCorrection(ar, c); }),
              "00 01 00 00 00 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 3F");
    c.Saturation = -20;
    ArchiveMemory ar(4000);
    WriteColourCorrection(ar, c);
    EXPECT_EQ(ar.GetSize(), 26u);
    EXPECT_EQ(Hex(ar).substr(0, 5), "00 02");

    // A version-1 block reads as into a new value: no saturation, whatever the value held.
    ArchiveMemory v1(4000);
    ColourCorrection noSaturation;
    noSaturation.Green = 7;
    WriteColourCorrection(v1, noSaturation);
    v1.Seek(0, STREAM_SEEK_SET);
    ColourCorrection read;
    read.Saturation = 9;
    ReadColourCorrection(v1, read);
    EXPECT_EQ(read.Green, 7);
    EXPECT_EQ(read.Saturation, 0);
}

TEST(ColourCorrection, ReadFailures)
{
    ColourCorrection c;
    for (const char *bytes : {"00 03", "00 00"}) {
        QByteArray data = Bytes(std::string(bytes) + " 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00");
        ArchiveMemory ar(data.data(), ULONG(data.size()));
        EXPECT_THROW(ReadColourCorrection(ar, c), Archive::BadSchema) << bytes;
    }
    QByteArray data = Bytes("00 02 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00");
    ArchiveMemory ar(data.data(), ULONG(data.size()));
    EXPECT_THROW(ReadColourCorrection(ar, c), Archive::EndOfFile);
}
