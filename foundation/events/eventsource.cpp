#include "foundation/events/eventsource.h"

#include <algorithm>

Event::~Event() = default;

EventSource::~EventSource()
{
    // Indexes, not iterators: an OnDetach handler may attach or detach sinks of this source.
    for (size_t i = 0; i < m_sinks.size(); ++i) {
        EventSink *sink = m_sinks[i];
        if (!sink)
            continue;
        sink->RemoveSource(this);
        m_sinks[i] = nullptr;
        ++m_removed;
    }
    if (m_depth == 0)
        m_sinks.clear();
}

void EventSource::Attach(EventSink *sink)
{
    m_sinks.push_back(sink);
    try {
        sink->m_sources.push_back(this);
    } catch (...) {
        m_sinks.pop_back();
        throw;
    }
    sink->OnAttach(this);
}

bool EventSource::Detach(EventSink *sink)
{
    if (!sink || std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        return false;
    sink->RemoveSource(this);
    dropSink(sink);
    return true;
}

void EventSource::Broadcast(Event &event)
{
    ++m_depth;
    // The length is read before every step so that sinks appended during the raise are reached.
    for (size_t i = 0; i < m_sinks.size(); ++i) {
        EventSink *sink = m_sinks[i];
        if (!sink)
            continue;
        try {
            sink->OnEvent(this, event);
        } catch (...) {
            // A failing sink must not keep the event from the others, nor reach the raiser.
        }
    }
    if (--m_depth == 0 && m_removed != 0) {
        m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), nullptr), m_sinks.end());
        m_removed = 0;
    }
}

void EventSource::dropSink(EventSink *sink)
{
    auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end())
        return;
    if (m_depth > 0) {
        *it = nullptr;
        ++m_removed;
    } else {
        m_sinks.erase(it);
    }
}

EventSink::~EventSink()
{
    while (!m_sources.empty()) {
        EventSource *source = m_sources.front();
        m_sources.erase(m_sources.begin());
        source->dropSink(this);
    }
}

void EventSink::OnAttach(EventSource *) {}

void EventSink::OnDetach(EventSource *) {}

int EventSink::OnEvent(EventSource *, Event &)
{
    return 0;
}

bool EventSink::RemoveSource(EventSource *source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        return false;
    OnDetach(source);
    // Looked up again: the handler may have changed the array.
    auto it = std::find(m_sources.begin(), m_sources.end(), source);
    if (it != m_sources.end())
        m_sources.erase(it);
    return true;
}
