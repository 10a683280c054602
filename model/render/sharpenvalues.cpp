/*
 * Moves sharpening values through two forms that treat bad input differently. The archive record
 * is strict and raises an error on a wrong tag or version, while the profile form replaces missing
 * values and unknown kernels with defaults.
 */
#include "model/render/sharpenvalues.h"

#include "platform/settings/profile.h"

namespace {

constexpr BYTE Tag = 42;
constexpr int kDefaultKernel = 3;
constexpr int kDefaultStrength = 50;

CString sectionOf(const CString &name)
{
    return CString(u"Sharpen\\") + name;
}

} // namespace

void ReadSharpenValuesRecord(Archive &ar, SharpenValues &values)
{
    // Tag and version are both checked before the first field is read, so a record of another kind
    // leaves the values untouched.
    BYTE tag = 0;
    ar.ReadByte(tag);
    if (tag != Tag)
        throw Archive::BadSchema(__FILE__, __LINE__);
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ar.ReadByte(values.On);
    ar.ReadWord(values.Kernel);
    ar.ReadWord(values.Strength);
}

void WriteSharpenValuesRecord(Archive &ar, const SharpenValues &values)
{
    ar.WriteByte(Tag);
    ar.WriteSchema(0x0100);
    ar.WriteByte(BYTE(values.On ? 1 : 0));
    ar.WriteWord(values.Kernel);
    ar.WriteWord(values.Strength);
}

void ReadSharpenValues(const CString &name, SharpenValues &values)
{
    const CString section = sectionOf(name);
    values.On = int(GetProfileInt(section, u"On", 0)) != 0;
    const int kernel = int(GetProfileInt(section, u"Kernel", kDefaultKernel));
    // A stored 5 is kept, while a 4 becomes 3.
    values.Kernel = SHORT(kernel == 3 || kernel == 5 || kernel == 7 ? kernel : kDefaultKernel);
    // A missing strength gives 50, not the 100 that a newly built SharpenValues holds.
    values.Strength = SHORT(int(GetProfileInt(section, u"Strength", kDefaultStrength)));
}

void WriteSharpenValues(const CString &name, const SharpenValues &values)
{
    const CString section = sectionOf(name);
    WriteProfileInt(section, u"On", values.On ? 1 : 0);
    WriteProfileInt(section, u"Kernel", values.Kernel);
    WriteProfileInt(section, u"Strength", values.Strength);
}
