/*
 * Hands out one placement record, a function-local static built on the first call.
 */
#include "document/importplacement.h"

ImportPlacement &GetImportPlacement()
{
    static ImportPlacement placement;
    return placement;
}
