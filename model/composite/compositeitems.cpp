// Part of model/composite/composite.h: the composite's item sets in their stored form.
#include "model/composite/composite.h"

void ReadCompositeItems(Archive &ar, CItemsSet &items)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    items = CItemsSet();
    ReadItemsSet(ar, items);
}

void WriteCompositeItems(Archive &ar, const CItemsSet &items)
{
    ar.WriteSchema(0x0100);
    WriteItemsSet(ar, items);
}
