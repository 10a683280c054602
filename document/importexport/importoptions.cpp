/*
 * Hands out one options object by reference, built on first use.
 */
#include "document/importexport/importoptions.h"

ImportOptions &GetImportOptions()
{
    static ImportOptions options;
    return options;
}
