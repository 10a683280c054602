/*
 * Raises an HRESULT as a CMyException marked "render", without testing for success.
 */
#include "render/componentcalls.h"

#include "foundation/myexception.h"

namespace rendercalls {

void RaiseRenderError(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, "render", line);
}

} // namespace rendercalls
