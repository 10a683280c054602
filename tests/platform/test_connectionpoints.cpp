/*
 * Tests connection points: sinks connect to a source with Advise, get a cookie, and are called in
 * turn when the source fires. Each sink writes its id to a shared log, so the log shows who was
 * called and in which order. Sinks can also run an action in the middle of an event, which is how
 * the tests change the connections while the source is still calling them.
 */
#include "platform/com/connectionpoints.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct ITicks : IUnknown {
    TESSALIN_IID(ITicks, "{7D2A5E31-94C8-4B0F-8E17-6A3C5B9D0E01}")
    virtual HRESULT Tick(int n) = 0;
};

struct IOther : IUnknown {
    TESSALIN_IID(IOther, "{7D2A5E31-94C8-4B0F-8E17-6A3C5B9D0E02}")
};

// A sink that records its calls in a shared log and then runs an action.
class Sink : public ComObject<ITicks> {
public:
    // Keeps a reference to the caller's log, so the log must outlive every call to the sink.
    Sink(std::vector<int> &log, int id, HRESULT answer = S_OK) : m_log(log), m_id(id), m_answer(answer) {}
    HRESULT Tick(int) override
    {
        // Logged before the action runs, so a sink that disconnects itself still appears in the
        // log.
        m_log.push_back(m_id);
        if (action)
            action();
        return m_answer;
    }
    std::function<void()> action;

private:
    std::vector<int> &m_log;
    int m_id;
    HRESULT m_answer;
};

// An object with one outgoing interface.
class Source : public ComObject<IConnectionPointContainer> {
public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override
    {
        *ppEnum = nullptr;
        // The container offers no enumeration; callers reach the point through
        // FindConnectionPoint.
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) override { return m_points.find(riid, ppCP); }
    // Calls Tick on the connected sinks and passes on the result that forEachSink makes of their
    // answers. One failing sink makes it E_FAIL, but the sinks after it are still called.
    HRESULT fire(int n)
    {
        return m_points.point(ITicks::iid()).forEachSink<ITicks>([&](ITicks *sink) { return sink->Tick(n); });
    }

private:
    // The points are given their owner, which GetConnectionPointContainer hands out while the
    // source lives. ITicks is the only interface listed, so asking for IOther finds nothing.
    ConnectionPoints m_points{this, {ITicks::iid()}};
};

ComPtr<IConnectionPoint> pointOf(const ComPtr<Source> &source)
{
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(source->FindConnectionPoint(ITicks::iid(), point.put()), S_OK);
    return point;
}

} // namespace

TEST(ConnectionPoints, CookiesAndConnections)
{
    auto source = MakeCom<Source>();
    ComPtr<IConnectionPoint> point = pointOf(source);
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(source->FindConnectionPoint(IOther::iid(), none.put()), CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(none);

    IID iid;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, ITicks::iid());
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
    EXPECT_EQ(container.get(), static_cast<IConnectionPointContainer *>(source.get()));

    std::vector<int> log;
    auto a = MakeCom<Sink>(log, 1), b = MakeCom<Sink>(log, 2);
    DWORD ca = 0, cb = 0, cc = 0;
    EXPECT_EQ(point->Advise(a.get(), &ca), S_OK);
    EXPECT_EQ(point->Advise(b.get(), &cb), S_OK);
    EXPECT_NE(ca, 0u);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(point->Unadvise(ca), S_OK);
    EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
    // The same sink connects again and must get a new cookie, so a holder of the old one cannot
    // disconnect the new connection.
    EXPECT_EQ(point->Advise(a.get(), &cc), S_OK);
    EXPECT_NE(cc, ca) << "a cookie is never reused";
    EXPECT_NE(cc, cb);

    // A sink without the outgoing interface cannot connect.
    auto wrong = MakeCom<Source>();
    // Starts at 7 so that the zero checked below must have been written by the refused Advise.
    DWORD cw = 7;
    EXPECT_EQ(point->Advise(wrong.get(), &cw), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cw, 0u);

    EXPECT_EQ(source->fire(5), S_OK);
    // Sink 1 was removed and advised again after sink 2, so its place is now last.
    EXPECT_EQ(log, (std::vector<int>{2, 1})) << "advise order";

    // Once the object is gone its points no longer lead to it, and its sinks are let go.
    container.reset();
    // The container pointer had to go first, since it also held the source alive. The point
    // outlives both and must cope without its owner.
    source.reset();
    EXPECT_EQ(point->GetConnectionPointContainer(container.put()), E_UNEXPECTED);
    EXPECT_EQ(point->Unadvise(cb), CONNECT_E_NOCONNECTION);
}

TEST(ConnectionPoints, EventTable)
{
    struct Case {
        const char *what;
        // Sinks 1..3 are advised in order; this sets up their answers and actions.
        std::function<void(std::vector<ComPtr<Sink>> &, IConnectionPoint *, std::vector<DWORD> &)> arrange;
        // The ids expected in the log. A sink removed before its turn is missing: when sink 1
        // removes sink 2, the log reads 1, 3.
        std::vector<int> called;
        HRESULT hr;
    } cases[] = {
        {"all called in advise order", [](auto &, auto *, auto &) {}, {1, 2, 3}, S_OK},
        {"a failing sink between two good ones", [](auto &, auto *, auto &) {}, {1, 2, 3}, E_FAIL},
        {"a sink unadvises itself",
         [](auto &s, auto *p, auto &c) { s[0]->action = [p, &c] { p->Unadvise(c[0]); }; },
         {1, 2, 3},
         S_OK},
        {"a sink unadvises a later one",
         [](auto &s, auto *p, auto &c) { s[0]->action = [p, &c] { p->Unadvise(c[1]); }; },
         {1, 3},
         S_OK},
        {"a sink unadvises everyone",
         [](auto &s, auto *p, auto &c) {
             // Sink 2 disconnects all three, itself included. Sink 1 has already run and sink 3 is
             // skipped, which gives 1, 2.
             s[1]->action = [p, &c] {
                 for (DWORD k : c)
                     p->Unadvise(k);
             };
         },
         {1, 2},
         S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto source = MakeCom<Source>();
        ComPtr<IConnectionPoint> point = pointOf(source);
        std::vector<int> log;
        // The failing row has nothing to arrange; sink 2's answer follows from the result the row
        // expects.
        const bool failing = c.hr == E_FAIL;
        std::vector<ComPtr<Sink>> sinks{MakeCom<Sink>(log, 1), MakeCom<Sink>(log, 2, failing ? E_FAIL : S_OK),
                                        MakeCom<Sink>(log, 3)};
        std::vector<DWORD> cookies(3);
        for (size_t i = 0; i < sinks.size(); ++i)
            ASSERT_EQ(point->Advise(sinks[i].get(), &cookies[i]), S_OK);
        // Comes after the Advise loop. The actions refer to cookies itself and read it when the
        // event fires.
        c.arrange(sinks, point.get(), cookies);
        EXPECT_EQ(source->fire(1), c.hr);
        EXPECT_EQ(log, c.called);
        // The actions hold a bare point pointer and a reference to cookies, so they are dropped
        // before either goes away.
        for (auto &s : sinks)
            s->action = nullptr;
    }
}

TEST(ConnectionPoints, SinkAdvisedDuringAnEventWaitsForTheNext)
{
    auto source = MakeCom<Source>();
    ComPtr<IConnectionPoint> point = pointOf(source);
    std::vector<int> log;
    auto first = MakeCom<Sink>(log, 1), late = MakeCom<Sink>(log, 2);
    DWORD c1 = 0, c2 = 0;
    point->Advise(first.get(), &c1);
    first->action = [&] {
        // Connects the late sink once. The first event sets c2 and calls only sink 1; the second
        // skips the Advise and calls both, so the log grows from 1 to 1, 1, 2.
        if (!c2)
            point->Advise(late.get(), &c2);
    };
    source->fire(1);
    EXPECT_EQ(log, (std::vector<int>{1}));
    source->fire(2);
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2}));
    first->action = nullptr;
}
