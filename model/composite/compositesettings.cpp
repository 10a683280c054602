// Part of model/composite/composite.h: the composite's settings and their stored form.
#include "model/composite/composite.h"

// Type 1 in the first sort key is part of the default that HasCustomFirstVersion compares with;
// changing it changes which first versions count as custom.
CCompositeSettings::CCompositeSettings()
{
    Sort.keys[0].Type = 1;
}

bool operator==(const CCompositeSettings &a, const CCompositeSettings &b)
{
    return a.Sort == b.Sort && a.UnmatchedWhat == b.UnmatchedWhat && a.UnmatchedGetCopy == b.UnmatchedGetCopy;
}

// All three members are read whatever the version, so no defaults need setting beforehand.
void ReadCompositeSettings(Archive &ar, CCompositeSettings &settings)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ReadObjectsSort(ar, settings.Sort);
    ar.ReadDword(settings.UnmatchedWhat);
    ar.ReadByte(settings.UnmatchedGetCopy);
}

void WriteCompositeSettings(Archive &ar, const CCompositeSettings &settings)
{
    ar.WriteSchema(0x0100);
    WriteObjectsSort(ar, settings.Sort);
    ar.WriteDword(settings.UnmatchedWhat);
    ar.WriteByte(settings.UnmatchedGetCopy);
}
