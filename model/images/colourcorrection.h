#pragma once
// The colour correction of an image: six integer steps, all 0 for none. The job file keeps each step
// as the factor the picture adjustment works with.
#include "foundation/archive/archive.h"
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

    // Stores all six when each is in its range, tested in the order intensity, contrast, saturation,
    // red, green, blue; otherwise false, nothing changed.
    bool SetValues(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation);
    // The field-wise sum, each field clamped into its own range.
    static ColourCorrection AddClamped(const ColourCorrection &a, const ColourCorrection &b);

    // The factor form of the holder dialogs: the red, green and blue balance gammas, the intensity
    // gamma, the contrast factor and the saturation factor.
    struct Factors {
        float Red, Green, Blue, Intensity, Contrast, Saturation;
    };
    Factors GetFactors() const;
};

// The one rule from steps to factors, in single precision, that the colour table, the stored form and
// the holder dialogs share:
// gamma 1 + 2v/40 from 0 up, 1 - 0.5v/-40 below (-40..40 gives 0.5..3);
// contrast v/20 x 0.4 from 0 up, v/-20 x -0.4 below (-20..20 gives -0.4..0.4);
// saturation v/40 x 0.8 from 0 up, v/-20 x -0.4 below (-20..40 gives -0.4..0.8).
float StepToGamma(float step);
float ContrastStepToFactor(float step);
float SaturationStepToFactor(float step);
// A channel's balance step: its own step against the mean of the other two, in double precision,
// kept in single.
float BalanceStep(LONG own, LONG other1, LONG other2);
// The steps back from factors, rounded half away from zero: (g - 1) x 40 x 0.5 from 1 up,
// (1 - g) x -40 x 2 below; k x 20 / 0.4 from 0 up, k x -20 / -0.4 below; s x 40 / 0.8 from 0 up,
// s x -20 / -0.4 below.
LONG GammaToStep(float gamma);
LONG ContrastFactorToStep(float factor);
LONG SaturationFactorToStep(float factor);

// The steps of the factor form of the holder dialogs (intensity gamma, contrast and saturation
// factors), red, green and blue 0, each step clamped into its range.
ColourCorrection ConvertLegacyCorrections(float gamma, float contrast, float saturation);

// Schema word 1 (five floats) or 2 (six, with saturation); a version-1 block reads no saturation
// (0), whatever the value held. Another version raises Archive::BadSchema.
void ReadColourCorrection(Archive &ar, ColourCorrection &correction);
// Version 2 when saturation is not 0, else version 1.
void WriteColourCorrection(Archive &ar, const ColourCorrection &correction);
