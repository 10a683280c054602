#pragma once
// Event tests by exact run-time type, for sinks whose Parts match events one type at a time and
// must not take a derived event for its base.
#include "foundation/events/eventsource.h"

#include <typeinfo>

// The event when its run-time type is exactly T, else null.
template <class T> T *ExactEvent(Event &event)
{
    return typeid(event) == typeid(T) ? static_cast<T *>(&event) : nullptr;
}
