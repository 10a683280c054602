/*
 * Converts between the integer steps of a colour correction and the float factors that are stored
 * and applied. Each scale is linear on either side of 0 with its own slope, and the inverse
 * functions use the same slopes and round to the nearest step. Reading and writing pass through
 * these pairs, so a step in its range comes back unchanged from a stored block.
 */
#include "model/images/colourcorrection.h"

#include <algorithm>

namespace {

constexpr WORD Version1 = 0x0100;
constexpr WORD Version2 = 0x0200;

// The steps' ranges.
constexpr LONG kBalanceLimit = 40;
constexpr LONG kContrastLimit = 20;
constexpr LONG kSaturationLow = -20;
constexpr LONG kSaturationHigh = 40;

// Rounds half away from zero: 0.5 added or taken away in double precision, then truncated.
LONG roundHalfAway(float value)
{
    // In double the added half is not rounded up: 0.49999997f gives 0, where a single-precision
    // sum could reach 1.
    const double v = value;
    return LONG(v >= 0 ? v + 0.5 : v - 0.5);
}

bool inRange(LONG value, LONG low, LONG high)
{
    return value >= low && value <= high;
}

float readFloat(Archive &ar)
{
    float value = 0;
    ar.ReadDword(value);
    return value;
}

} // namespace

bool ColourCorrection::SetValues(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation)
{
    // Every value is tested before the first one is stored, so a refused call leaves no mixture of
    // old and new steps.
    if (!inRange(intensity, -kBalanceLimit, kBalanceLimit) || !inRange(contrast, -kContrastLimit, kContrastLimit) ||
        !inRange(saturation, kSaturationLow, kSaturationHigh) || !inRange(red, -kBalanceLimit, kBalanceLimit) ||
        !inRange(green, -kBalanceLimit, kBalanceLimit) || !inRange(blue, -kBalanceLimit, kBalanceLimit))
        return false;
    Red = red;
    Green = green;
    Blue = blue;
    Intensity = intensity;
    Contrast = contrast;
    Saturation = saturation;
    return true;
}

ColourCorrection ColourCorrection::AddClamped(const ColourCorrection &a, const ColourCorrection &b)
{
    // For example, 30 + 20 is held at 40.
    const auto balance = [](LONG x, LONG y) { return std::clamp(x + y, -kBalanceLimit, kBalanceLimit); };
    ColourCorrection sum;
    sum.Red = balance(a.Red, b.Red);
    sum.Green = balance(a.Green, b.Green);
    sum.Blue = balance(a.Blue, b.Blue);
    sum.Intensity = balance(a.Intensity, b.Intensity);
    sum.Contrast = std::clamp(a.Contrast + b.Contrast, -kContrastLimit, kContrastLimit);
    sum.Saturation = std::clamp(a.Saturation + b.Saturation, kSaturationLow, kSaturationHigh);
    return sum;
}

ColourCorrection::Factors ColourCorrection::GetFactors() const
{
    // The initialisers follow the field order of Factors. The colours go through BalanceStep
    // first, so they differ from the stored factors, which come from the plain steps.
    return {StepToGamma(BalanceStep(Red, Green, Blue)), StepToGamma(BalanceStep(Green, Red, Blue)),
            StepToGamma(BalanceStep(Blue, Red, Green)), StepToGamma(float(Intensity)),
            ContrastStepToFactor(float(Contrast)),      SaturationStepToFactor(float(Saturation))};
}

float StepToGamma(float v)
{
    // Both branches meet at 1 for step 0. Step 10 gives 1.5 and step -20 gives 0.75.
    return v >= 0 ? 1.0f + 2.0f * v / 40.0f : 1.0f - 0.5f * v / -40.0f;
}

float ContrastStepToFactor(float v)
{
    return v >= 0 ? v / 20.0f * 0.4f : v / -20.0f * -0.4f;
}

float SaturationStepToFactor(float v)
{
    return v >= 0 ? v / 40.0f * 0.8f : v / -20.0f * -0.4f;
}

float BalanceStep(LONG own, LONG other1, LONG other2)
{
    // The weights keep the result within -40..40 for steps in range: 40 against -40 and -40 is 20
    // + 10 + 10 = 40. Equal steps in all three channels cancel to 0.
    return float(0.5 * own - 0.25 * other1 - 0.25 * other2);
}

LONG GammaToStep(float g)
{
    // Undoes StepToGamma: 1.5 gives 0.5 x 40 x 0.5 = 10, and 0.75 gives 0.25 x -40 x 2 = -20.
    return roundHalfAway(g >= 1.0f ? (g - 1.0f) * 40.0f * 0.5f : (1.0f - g) * -40.0f * 2.0f);
}

LONG ContrastFactorToStep(float k)
{
    return roundHalfAway(k >= 0 ? k * 20.0f / 0.4f : k * -20.0f / -0.4f);
}

LONG SaturationFactorToStep(float s)
{
    // The slopes differ by sign: 0.4 gives step 20, while -0.2 gives step -10.
    return roundHalfAway(s >= 0 ? s * 40.0f / 0.8f : s * -20.0f / -0.4f);
}

ColourCorrection ConvertLegacyCorrections(float gamma, float contrast, float saturation)
{
    ColourCorrection steps;
    // A gamma of 5 would be step 80 and is held at 40.
    steps.Intensity = std::clamp(GammaToStep(gamma), -kBalanceLimit, kBalanceLimit);
    steps.Contrast = std::clamp(ContrastFactorToStep(contrast), -kContrastLimit, kContrastLimit);
    steps.Saturation = std::clamp(SaturationFactorToStep(saturation), kSaturationLow, kSaturationHigh);
    return steps;
}

void ReadColourCorrection(Archive &ar, ColourCorrection &correction)
{
    // The version is the high byte of the schema word, 0x0200 >> 8 = 2. It is read before the
    // reset, so an unknown version leaves the correction untouched.
    const int version = ar.ReadKnownSchema(2, __FILE__, __LINE__) >> 8;
    correction = ColourCorrection();
    // One statement per float keeps the reads in stored order. The steps are not clamped here,
    // unlike in ConvertLegacyCorrections.
    correction.Red = GammaToStep(readFloat(ar));
    correction.Green = GammaToStep(readFloat(ar));
    correction.Blue = GammaToStep(readFloat(ar));
    correction.Intensity = GammaToStep(readFloat(ar));
    correction.Contrast = ContrastFactorToStep(readFloat(ar));
    if (version == 2)
        correction.Saturation = SaturationFactorToStep(readFloat(ar));
}

void WriteColourCorrection(Archive &ar, const ColourCorrection &correction)
{
    // This test must match the one before the last float, because the reader takes a sixth float
    // for version 2 alone.
    ar.WriteSchema(correction.Saturation != 0 ? Version2 : Version1);
    for (const LONG step : {correction.Red, correction.Green, correction.Blue, correction.Intensity})
        ar.WriteDword(StepToGamma(float(step)));
    ar.WriteDword(ContrastStepToFactor(float(correction.Contrast)));
    if (correction.Saturation != 0)
        ar.WriteDword(SaturationStepToFactor(float(correction.Saturation)));
}
