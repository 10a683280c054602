/*
 * Keeps the shared tool state in a function-local static, built on first call.
 */
#include "images/chromakey/keyertool.h"

namespace keyer {

ToolState &GetToolState()
{
    static ToolState state;
    return state;
}

} // namespace keyer
