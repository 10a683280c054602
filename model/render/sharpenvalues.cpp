#include "model/render/sharpenvalues.h"

namespace {

constexpr BYTE Tag = 42;

} // namespace

void ReadSharpenValuesRecord(Archive &ar, SharpenValues &values)
{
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
