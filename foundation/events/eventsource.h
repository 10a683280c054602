#pragma once
// The program's synchronous observer framework. A source keeps its sinks in attach order and
// delivers each event to all of them on the raising thread before Broadcast returns. Sinks may
// attach and detach (themselves or others) from inside OnEvent, also during nested raises of the
// same source: while a raise runs, a detached entry is nulled and the array is compacted when the
// outermost raise ends, so a raise never copies, moves or allocates. Main thread only; no locks.
#include <vector>

class EventSink;
class EventSource;

// The base of every event. An event is plain data that lives on the raiser's stack for one raise;
// sinks test its run-time type and must not keep it.
class Event {
public:
    virtual ~Event();
};

class EventSource {
public:
    EventSource() = default;
    EventSource(const EventSource &) = delete;
    EventSource &operator=(const EventSource &) = delete;
    // Detaches every sink, calling its OnDetach. Must not run while a raise of this source runs.
    virtual ~EventSource();

    // Appends the sink (a sink attached twice has two entries and receives each event twice),
    // then calls its OnAttach. On lack of memory both arrays stay as they were and
    // std::bad_alloc passes on.
    void Attach(EventSink *sink);
    // Detaches the first entry of the sink, calling its OnDetach; false for a null or unattached
    // sink (then nothing is called).
    bool Detach(EventSink *sink);
    // Delivers the event to every sink, including sinks attached during this raise. An exception
    // thrown by a sink is dropped and the next sink is called.
    void Broadcast(Event &event);
    void Broadcast(Event &&event) { Broadcast(event); }

private:
    friend class EventSink;
    // Takes the sink's first entry out: nulled while a raise runs, else erased.
    void dropSink(EventSink *sink);

    std::vector<EventSink *> m_sinks; // attach order; entries may be null while a raise runs
    int m_depth = 0;                  // raises of this source now running (nested ones count each)
    int m_removed = 0;                // entries nulled since the last compaction
};

class EventSink {
public:
    EventSink() = default;
    EventSink(const EventSink &) = delete;
    EventSink &operator=(const EventSink &) = delete;
    // Detaches from every source. The derived parts are gone by then, so an OnDetach override is
    // not called.
    virtual ~EventSink();

    virtual void OnAttach(EventSource *source);
    virtual void OnDetach(EventSource *source);
    // The result is ignored by the raise.
    virtual int OnEvent(EventSource *source, Event &event);

    // The sink's half of a detach: calls OnDetach and removes the first entry of the source;
    // false when the source is not in the sink's array.
    bool RemoveSource(EventSource *source);

private:
    friend class EventSource;
    std::vector<EventSource *> m_sources; // attach order
};
