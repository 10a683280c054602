/*
 * Hands out one placement record, a function-local static built on the first call.
 */
#include "document/importexport/importplacement.h"

ImportPlacement &GetImportPlacement()
{
    static ImportPlacement placement;
    return placement;
}
