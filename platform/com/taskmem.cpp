/*
 * Task memory sits on the C heap, and a list of strings is handed out through a reference-counted
 * enumerator that gives a fresh allocation for each string. CreateEnumString detaches the object's
 * first reference, which then belongs to the caller. Next, Skip and Reset move one shared position
 * between 0 and the list's size, and Clone starts from its current value.
 */
#include "platform/com/taskmem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

class EnumString : public ComObject<IEnumString> {
public:
    EnumString(QStringList strings, int position) : m_strings(std::move(strings)), m_position(position) {}

    HRESULT Next(ULONG celt, LPOLESTR *rgelt, ULONG *pceltFetched) override
    {
        if (pceltFetched)
            *pceltFetched = 0;
        if (!rgelt || (!pceltFetched && celt != 1))
            return E_INVALIDARG;
        // Capping at what is left keeps m_position within the list: with 5 strings, position 3 and
        // celt 4, n is 2 and the result S_FALSE.
        const ULONG n = std::min<ULONG>(celt, ULONG(m_strings.size() - m_position));
        for (ULONG i = 0; i < n; ++i) {
            rgelt[i] = CoTaskMemStrDup(m_strings.at(m_position + int(i)));
            if (!rgelt[i]) {
                // Frees the strings already copied and nulls their slots; m_position has not moved
                // yet.
                while (i > 0)
                    CoTaskMemFree(std::exchange(rgelt[--i], nullptr));
                return E_OUTOFMEMORY;
            }
        }
        m_position += int(n);
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG celt) override
    {
        const ULONG n = std::min<ULONG>(celt, ULONG(m_strings.size() - m_position));
        m_position += int(n);
        return n == celt ? S_OK : S_FALSE;
    }

    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }

    HRESULT Clone(IEnumString **ppenum) override
    {
        if (!ppenum)
            return E_INVALIDARG;
        *ppenum = MakeCom<EnumString>(m_strings, m_position).detach();
        return S_OK;
    }

private:
    // Shared with the list given and with clones (implicitly shared): a copy costs no block.
    QStringList m_strings;
    int m_position;
};

} // namespace

void *CoTaskMemAlloc(SIZE_T cb)
{
    // malloc(0) may return null, which callers would take for exhausted memory.
    return std::malloc(cb ? cb : 1);
}

void *CoTaskMemRealloc(void *pv, SIZE_T cb)
{
    // realloc with size 0 may free the block, so at least one byte is requested.
    return std::realloc(pv, cb ? cb : 1);
}

void CoTaskMemFree(void *pv)
{
    std::free(pv);
}

LPOLESTR CoTaskMemStrDup(const QString &text)
{
    const SIZE_T units = SIZE_T(text.size());
    auto *copy = static_cast<LPOLESTR>(CoTaskMemAlloc((units + 1) * sizeof(OLECHAR)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.utf16(), units * sizeof(OLECHAR));
    copy[units] = 0;
    return copy;
}

HRESULT CreateEnumString(const QStringList &strings, IEnumString **ppenum)
{
    if (!ppenum)
        return E_INVALIDARG;
    *ppenum = nullptr;
    try {
        *ppenum = MakeCom<EnumString>(strings, 0).detach();
        return S_OK;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}
