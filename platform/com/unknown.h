#pragma once
// The COM object model: IUnknown, reference-counted objects and a smart pointer.
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

// Interfaces declare their id with this macro inside the struct: TESSALIN_IID(IStream, "{...}").
#define TESSALIN_IID(Iface, text)                                                                                      \
    static const IID &iid()                                                                                            \
    {                                                                                                                  \
        static const IID id = [] {                                                                                     \
            IID g;                                                                                                     \
            GuidFromString(QStringLiteral(text), g);                                                                   \
            return g;                                                                                                  \
        }();                                                                                                           \
        return id;                                                                                                     \
    }

struct IUnknown {
    TESSALIN_IID(IUnknown, "{00000000-0000-0000-C000-000000000046}")
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// Implements IUnknown for a class deriving from one or more interfaces. The object starts with a
// count of 0; the first ComPtr takes it to 1. QueryInterface answers IUnknown and each listed interface.
template <class... Interfaces> class ComObject : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IUnknown::iid())
            *ppv = static_cast<IUnknown *>(static_cast<First *>(this));
        else
            (void)(tryInterface<Interfaces>(riid, ppv) || ...);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    template <class I> bool tryInterface(REFIID riid, void **ppv)
    {
        if (riid != I::iid())
            return false;
        *ppv = static_cast<I *>(this);
        return true;
    }
    std::atomic<ULONG> m_refs{0};
};

// Holds one reference to a COM object.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T *p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr &o) : ComPtr(o.m_p) {}
    ComPtr(ComPtr &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    ComPtr(const ComPtr<U> &o) : ComPtr(static_cast<T *>(o.get()))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr &operator=(ComPtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }

    // Takes over a reference the caller already owns (as from a creating call).
    static ComPtr attach(T *p)
    {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    T *detach() { return std::exchange(m_p, nullptr); }
    void reset()
    {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    // For out-parameters: releases what is held and gives the address to fill.
    T **put()
    {
        reset();
        return &m_p;
    }
    template <class U> HRESULT query(ComPtr<U> &out) const
    {
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(U::iid(), reinterpret_cast<void **>(out.put()));
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const ComPtr &a, const ComPtr &b) { return a.m_p == b.m_p; }
    friend bool operator!=(const ComPtr &a, const ComPtr &b) { return a.m_p != b.m_p; }

private:
    T *m_p = nullptr;
};

// Creates a COM object and hands it out with one reference held by the result.
template <class T, class... Args> ComPtr<T> MakeCom(Args &&...args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}
