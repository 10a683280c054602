/*
 * Hands out one function-local record, the same on every call.
 */
#include "model/images/newimagesettings.h"

NewImageSettings &GetNewImageSettings()
{
    static NewImageSettings settings;
    return settings;
}
