/*
 * Forwards reading and writing to the inherited CodedEntryList form.
 */
#include "model/graphics/graphicslist.h"

void ReadGraphicsList(Archive &ar, CGraphicsList &list)
{
    list.Read(ar);
}

void WriteGraphicsList(Archive &ar, const CGraphicsList &list)
{
    list.Write(ar);
}
