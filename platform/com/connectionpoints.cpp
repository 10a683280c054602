/*
 * Keeps the sinks connected to each outgoing interface of an object, with the cookies that name
 * them. ConnectionPoints makes one counted ConnectionPoint per interface and finds it by id;
 * Advise appends to its list, Unadvise removes from it, and forEachSink walks it by cookie, which
 * relies on the list staying in cookie order. Callers may hold a point longer than its owner
 * lives, so the destructor of ConnectionPoints disconnects each one.
 */
#include "platform/com/connectionpoints.h"

#include <algorithm>
#include <cassert>

HRESULT ConnectionPoint::GetConnectionInterface(IID *pIID)
{
    if (!pIID)
        return E_POINTER;
    *pIID = m_iid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer **ppCPC)
{
    if (!ppCPC)
        return E_POINTER;
    *ppCPC = m_container;
    if (!m_container)
        return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown *pUnkSink, DWORD *pdwCookie)
{
    if (!pdwCookie)
        return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink)
        return E_POINTER;
    // The pointer kept is the answer for m_iid, not pUnkSink, because forEachSink casts it
    // straight to the outgoing interface.
    void *sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(m_iid, &sink)) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    // Every interface starts with IUnknown, so the answer is one (its reference is taken over here).
    auto held = ComPtr<IUnknown>::attach(static_cast<IUnknown *>(sink));
    // The counter wraps to 0 after the largest DWORD has been given out and then stays there, so
    // the point refuses new sinks rather than reuse a cookie.
    if (m_nextCookie == 0)
        return CONNECT_E_ADVISELIMIT;
    try {
        m_connections.push_back({m_nextCookie, std::move(held)});
    } catch (const std::bad_alloc &) {
        // The counter has not moved and *pdwCookie is still 0, so the failed call leaves no trace
        // in the point.
        return E_OUTOFMEMORY;
    }
    *pdwCookie = m_nextCookie++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [&](const Connection &c) { return c.cookie == dwCookie; });
    if (it == m_connections.end())
        return CONNECT_E_NOCONNECTION;
    const ComPtr<IUnknown> sink = std::move(it->sink); // released only after the list is whole again
    m_connections.erase(it);
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

void ConnectionPoint::disconnect()
{
    m_container = nullptr;
    // The sinks are released when this local goes out of scope. By then the list is empty and the
    // container forgotten, so code run by a release finds the point in a settled state.
    const std::vector<Connection> released = std::move(m_connections);
    m_connections.clear();
}

ConnectionPoints::ConnectionPoints(IConnectionPointContainer *owner, std::initializer_list<IID> interfaces)
{
    for (const IID &iid : interfaces)
        m_points.push_back(MakeCom<ConnectionPoint>(owner, iid));
}

ConnectionPoints::~ConnectionPoints()
{
    for (const ComPtr<ConnectionPoint> &p : m_points)
        p->disconnect();
}

HRESULT ConnectionPoints::find(REFIID riid, IConnectionPoint **ppCP) const
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    for (const ComPtr<ConnectionPoint> &p : m_points) {
        IID iid;
        p->GetConnectionInterface(&iid);
        if (iid == riid) {
            *ppCP = ComPtr<IConnectionPoint>(p).detach();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

ConnectionPoint &ConnectionPoints::point(REFIID iid) const
{
    for (const ComPtr<ConnectionPoint> &p : m_points) {
        IID own;
        p->GetConnectionInterface(&own);
        if (own == iid)
            return *p;
    }
    assert(!"not an outgoing interface of the object");
    return *m_points.front();
}
