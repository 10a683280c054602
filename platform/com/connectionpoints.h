#pragma once
// Connection points: how an object calls the outgoing (event) interfaces of the sinks its callers
// connect. A caller finds the point of an interface through IConnectionPointContainer, connects a
// sink with Advise (getting a cookie) and disconnects it with Unadvise. The object keeps a
// ConnectionPoints and raises an event with ConnectionPoint::forEachSink. Events are raised on the
// calling thread; one thread at a time uses a point.
#include "platform/com/unknown.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

// Connection-point results. They share their values with the program's own interface codes (the
// interface facility is per interface), so they stay out of the table of named results.
constexpr HRESULT CONNECT_E_NOCONNECTION = HRESULT(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = HRESULT(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = HRESULT(0x80040202u);

struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
    TESSALIN_IID(IConnectionPoint, "{B196B286-BAB4-101A-B69C-00AA00341D07}")
    // The outgoing interface of the point.
    virtual HRESULT GetConnectionInterface(IID *pIID) = 0;
    // The object the point belongs to; E_UNEXPECTED once that object is gone.
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) = 0;
    // Connects a sink, which must answer the outgoing interface (else CONNECT_E_CANNOTCONNECT), and
    // gives its cookie: cookies are never 0 and never reused by the point.
    virtual HRESULT Advise(IUnknown *pUnkSink, DWORD *pdwCookie) = 0;
    // Disconnects the sink of the cookie; CONNECT_E_NOCONNECTION for a cookie not connected.
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    // Not offered: E_NOTIMPL.
    virtual HRESULT EnumConnections(IEnumConnections **ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
    TESSALIN_IID(IConnectionPointContainer, "{B196B284-BAB4-101A-B69C-00AA00341D07}")
    // Not offered: E_NOTIMPL.
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) = 0;
    // The point of an outgoing interface; CONNECT_E_NOCONNECTION when the object has none for it.
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) = 0;
};

// The point of one outgoing interface: its sinks in advise order.
class ConnectionPoint : public ComObject<IConnectionPoint> {
public:
    ConnectionPoint(IConnectionPointContainer *container, REFIID iid) : m_container(container), m_iid(iid) {}

    HRESULT GetConnectionInterface(IID *pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override;
    HRESULT Advise(IUnknown *pUnkSink, DWORD *pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections **ppEnum) override;

    // Calls `call(Sink *)` for every sink connected when the event starts, in advise order. A failing
    // sink does not stop the others; a sink disconnected during the event (by itself or another
    // sink) is not called after that, and sinks connected during it wait for the next event.
    // Answers S_OK, or the first failure of a sink.
    template <class Sink, class Call> HRESULT forEachSink(Call &&call)
    {
        // Connections stay in cookie order and cookies only grow, so walking by cookie below the
        // first one not yet given out skips removed sinks and new ones without copying the list.
        const DWORD limit = m_nextCookie;
        HRESULT first = S_OK;
        for (DWORD next = 0;;) {
            const auto it = std::lower_bound(m_connections.begin(), m_connections.end(), next,
                                             [](const Connection &c, DWORD cookie) { return c.cookie < cookie; });
            if (it == m_connections.end() || it->cookie >= limit)
                return first;
            next = it->cookie + 1;
            const ComPtr<IUnknown> sink = it->sink; // held through the call: it may unadvise itself
            const HRESULT hr = call(static_cast<Sink *>(sink.get()));
            if (FAILED(hr) && SUCCEEDED(first))
                first = hr;
        }
    }

    // Whether any sink is connected.
    bool connected() const { return !m_connections.empty(); }

    // Called when the owning object goes: the point no longer names it (callers may still hold the
    // point). Its sinks are released.
    void disconnect();

private:
    struct Connection {
        DWORD cookie;
        ComPtr<IUnknown> sink; // the sink's outgoing-interface pointer
    };

    IConnectionPointContainer *m_container; // not counted: the container owns the point
    IID m_iid;
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
};

// The connection points of one object, which implements IConnectionPointContainer by forwarding
// FindConnectionPoint to find().
class ConnectionPoints {
public:
    ConnectionPoints(IConnectionPointContainer *owner, std::initializer_list<IID> interfaces);
    ~ConnectionPoints();
    ConnectionPoints(const ConnectionPoints &) = delete;
    ConnectionPoints &operator=(const ConnectionPoints &) = delete;

    HRESULT find(REFIID riid, IConnectionPoint **ppCP) const;
    // The point of one of the object's outgoing interfaces (which must be one of them).
    ConnectionPoint &point(REFIID iid) const;

private:
    std::vector<ComPtr<ConnectionPoint>> m_points;
};
