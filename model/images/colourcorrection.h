#pragma once
// The colour correction of an image: six integer steps, all 0 for none. The job file keeps each step
// as the factor the picture adjustment works with.
#include "foundation/archive.h"
#include "platform/types.h"

struct ColourCorrection {
    LONG Red = 0;        // red/cyan balance, -40..40
    LONG Green = 0;      // green/magenta balance, -40..40
    LONG Blue = 0;       // blue/yellow balance, -40..40
    LONG Intensity = 0;  // brightness, -40..40
    LONG Contrast = 0;   // -20..20
    LONG Saturation = 0; // -20..40

    friend bool operator==(const ColourCorrection &a, const ColourCorrection &b)
    {
        return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Intensity == b.Intensity &&
               a.Contrast == b.Contrast && a.Saturation == b.Saturation;
    }
    friend bool operator!=(const ColourCorrection &a, const ColourCorrection &b) { return !(a == b); }
};

// The stored factor of a balance or intensity step: 1 + v/20 from 0 up, 1 + v/80 below 0 (the gamma
// 0.5..3 of the steps -40..40); contrast and saturation steps are stored as v/50.
float StepToGamma(LONG step);
float StepToFactor(LONG step);
// The steps back from stored factors, rounded half away from zero: 20(f - 1) for f from 1 up,
// 80(f - 1) below 1; 50f.
LONG GammaToStep(float gamma);
LONG FactorToStep(float factor);

// Schema word 1 (five floats) or 2 (six, with saturation); a version-1 block reads no saturation
// (0), whatever the value held. Another version raises Archive::BadSchema.
void ReadColourCorrection(Archive &ar, ColourCorrection &correction);
// Version 2 when saturation is not 0, else version 1.
void WriteColourCorrection(Archive &ar, const ColourCorrection &correction);
