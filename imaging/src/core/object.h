#pragma once
// The base of every object of the component: reference counting and QueryInterface (ComObject), the
// live-object count and hidden interfaces of imaging/include/hvz/testing.h, and `guarded`, which runs
// a method body under the platform's one guard with the class's name as the error source
// ("hvzImage.<Class>").
#include "imaging/include/hvz/testing.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/core/idtable.h"
#include "platform/com/comerror.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace imaging {

namespace detail {
void countObject(int delta);
// Whether any interface is hidden at all: every query reads it, so it is checked here, inline.
extern std::atomic<bool> anyHidden;
bool isHidden(REFCLSID clsid, REFIID iid);

// Whether two ids are equal, compared as two 64-bit words: QueryInterface compares many of them.
inline bool sameId(const GUID &a, const GUID &b)
{
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}
} // namespace detail

// Class: the derived class, which provides `static constexpr const CLSID &kClassId` and
// `static constexpr char16_t kSource[]` (its program id).
template <class Class, class... Interfaces> class Object : public ComObject<Interfaces...> {
public:
    // Answers as ComObject does, IUnknown first and each interface by its first place in the list,
    // less the interfaces tests hide.
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        return queryListed(riid, ppv, [](REFIID) { return true; });
    }

    // Makes a new object and asks it for riid: the maker registered for the class.
    static HRESULT make(REFIID riid, void **ppv)
    {
        return guarded<IUnknown>([&] {
            ComPtr<Class> object(new Class);
            return object->QueryInterface(riid, ppv);
        });
    }

protected:
    Object() { detail::countObject(+1); }
    ~Object() override { detail::countObject(-1); }

    using Cast = void *(*)(Object *);

    // The cast to riid when the class lists it, `allowed(riid)` agrees and no test hides it; else null.
    // allowed is asked only for an interface the class lists, as most queries are kind tests it
    // refuses anyway.
    template <class Allowed> static Cast answeredCast(REFIID riid, Allowed &&allowed)
    {
        const Cast cast = interfaceTable().find(riid);
        if (!cast || !allowed(riid) ||
            (detail::anyHidden.load(std::memory_order_acquire) && detail::isHidden(Class::kClassId, riid)))
            return nullptr;
        return cast;
    }

    // QueryInterface for a class whose state may deny some of its interfaces (see answeredCast).
    template <class Allowed> HRESULT queryListed(REFIID riid, void **ppv, Allowed &&allowed)
    {
        if (!ppv)
            return E_POINTER;
        const Cast cast = answeredCast(riid, std::forward<Allowed>(allowed));
        if (!cast) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = cast(this);
        this->AddRef();
        return S_OK;
    }

    // Runs a method body of interface I (see ComGuard).
    template <class I, class Body> static HRESULT guarded(Body &&body)
    {
        static const QString source = QString::fromUtf16(Class::kSource); // made once: events are hot paths
        return ComGuard(I::iid(), source, std::forward<Body>(body));
    }

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

    template <class I> static void *castTo(Object *self) { return static_cast<I *>(self); }
    static void *castToUnknown(Object *self) { return static_cast<IUnknown *>(static_cast<First *>(self)); }

    static const detail::IdTable<Cast> &interfaceTable()
    {
        static const detail::IdTable<Cast> table({std::pair<const GUID *, Cast>(&IUnknown::iid(), &castToUnknown),
                                                  std::pair<const GUID *, Cast>(&Interfaces::iid(),
                                                                                &castTo<Interfaces>)...});
        return table;
    }
};

} // namespace imaging
