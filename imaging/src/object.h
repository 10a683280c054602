#pragma once
// The base of every object of the component: reference counting and QueryInterface (ComObject), the
// live-object count and hidden interfaces of imaging/include/hvz/testing.h, and `guarded`, which runs
// a method body under the platform's one guard with the class's name as the error source
// ("hvzImage.<Class>").
#include "imaging/include/hvz/testing.h"
#include "imaging/src/failure.h"
#include "platform/comerror.h"

#include <QString>

namespace imaging {

namespace detail {
void countObject(int delta);
bool isHidden(REFCLSID clsid, REFIID iid);
} // namespace detail

// Class: the derived class, which provides `static constexpr const CLSID &kClassId` and
// `static constexpr char16_t kSource[]` (its program id).
template <class Class, class... Interfaces> class Object : public ComObject<Interfaces...> {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (ppv && detail::isHidden(Class::kClassId, riid)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject<Interfaces...>::QueryInterface(riid, ppv);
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

    // Runs a method body of interface I (see ComGuard).
    template <class I, class Body> static HRESULT guarded(Body &&body)
    {
        static const QString source = QString::fromUtf16(Class::kSource); // made once: events are hot paths
        return ComGuard(I::iid(), source, std::forward<Body>(body));
    }
};

} // namespace imaging
