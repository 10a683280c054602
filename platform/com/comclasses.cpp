/*
 * Keeps one process-wide map from class id to maker function, which RegisterComClass fills and
 * CoCreateInstance reads, both under the same mutex.
 */
#include "platform/com/comclasses.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<CLSID, ComClassMaker> makers;
};

Registry &registry()
{
    // Built on first use, so a class can be registered during static initialisation, whatever
    // order the files are initialised in.
    static Registry r;
    return r;
}

} // namespace

void RegisterComClass(REFCLSID clsid, ComClassMaker maker)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.makers[clsid] = maker;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    ComClassMaker maker = nullptr;
    {
        // The lock ends with this block, before the maker runs; a maker that creates another class
        // would otherwise lock the non-recursive mutex twice.
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.makers.find(rclsid);
        if (it == r.makers.end())
            return REGDB_E_CLASSNOTREG;
        maker = it->second;
    }
    return maker(riid, ppv);
}

HRESULT OleRun(IUnknown *pUnknown)
{
    return pUnknown ? S_OK : E_INVALIDARG;
}
