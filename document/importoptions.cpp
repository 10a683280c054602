/*
 * Hands out one options record, a function-local static built on the first call.
 */
#include "document/importoptions.h"

ImportOptions &GetImportOptions()
{
    static ImportOptions options;
    return options;
}
