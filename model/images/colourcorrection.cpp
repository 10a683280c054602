#include "model/images/colourcorrection.h"

#include <cmath>

namespace {

constexpr WORD Version1 = 0x0100;
constexpr WORD Version2 = 0x0200;

LONG roundHalfAway(double value)
{
    return LONG(std::lround(value));
}

float readFloat(Archive &ar)
{
    float value = 0;
    ar.ReadDword(value);
    return value;
}

} // namespace

float StepToGamma(LONG step)
{
    return 1.0f + float(step) / (step >= 0 ? 20.0f : 80.0f);
}

float StepToFactor(LONG step)
{
    return float(step) / 50.0f;
}

LONG GammaToStep(float gamma)
{
    const double offset = double(gamma) - 1.0;
    return roundHalfAway(offset * (gamma >= 1.0f ? 20.0 : 80.0));
}

LONG FactorToStep(float factor)
{
    return roundHalfAway(double(factor) * 50.0);
}

void ReadColourCorrection(Archive &ar, ColourCorrection &correction)
{
    const int version = ar.ReadKnownSchema(2, __FILE__, __LINE__) >> 8;
    correction = ColourCorrection();
    correction.Red = GammaToStep(readFloat(ar));
    correction.Green = GammaToStep(readFloat(ar));
    correction.Blue = GammaToStep(readFloat(ar));
    correction.Intensity = GammaToStep(readFloat(ar));
    correction.Contrast = FactorToStep(readFloat(ar));
    if (version == 2)
        correction.Saturation = FactorToStep(readFloat(ar));
}

void WriteColourCorrection(Archive &ar, const ColourCorrection &correction)
{
    ar.WriteSchema(correction.Saturation != 0 ? Version2 : Version1);
    for (const LONG step : {correction.Red, correction.Green, correction.Blue, correction.Intensity})
        ar.WriteDword(StepToGamma(step));
    ar.WriteDword(StepToFactor(correction.Contrast));
    if (correction.Saturation != 0)
        ar.WriteDword(StepToFactor(correction.Saturation));
}
