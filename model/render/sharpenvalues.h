#pragma once
// SharpenValues: whether and how strongly a picture is sharpened, its settings form in the profile
// section "Sharpen\<name>" and the stored form that other records (an image's adjustments) embed.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

struct SharpenValues {
    bool On = false;
    SHORT Kernel = 3; // 3, 5 or 7
    SHORT Strength = 100;

    friend bool operator==(const SharpenValues &a, const SharpenValues &b)
    {
        return a.On == b.On && a.Kernel == b.Kernel && a.Strength == b.Strength;
    }
};

// Stored form, 8 bytes: tag byte 42 ('*'), schema word 0x0100, On (byte), Kernel (int16), Strength
// (int16). Another tag or a version other than 1 raises Archive::BadSchema (the schema word's low byte
// is not looked at); a short read Archive::EndOfFile, leaving the values partly read.
void ReadSharpenValuesRecord(Archive &ar, SharpenValues &values);
void WriteSharpenValuesRecord(Archive &ar, const SharpenValues &values);

// Settings form: "On" (0 or 1), "Kernel" and "Strength" in the profile section "Sharpen\" + `name`
// ("Print", "ImportFromDisk", "ImportFromHot"). Missing values read as off, 3 and 50; a kernel other
// than 3, 5 or 7 reads as 3; the strength is taken as stored.
void ReadSharpenValues(const CString &name, SharpenValues &values);
void WriteSharpenValues(const CString &name, const SharpenValues &values);
