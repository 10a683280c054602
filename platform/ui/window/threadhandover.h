#pragma once

// Qt's posted-event queue hands an event from the posting thread to the thread that delivers it
// under a lock of its own that ThreadSanitizer cannot see (Qt is not built with it), so the sanitizer
// would take every read of a posted message, and of what its sender wrote before posting, for a race.
// These mark the hand-over at both ends; in other builds they are nothing.

#if defined(__SANITIZE_THREAD__)
#define TESSALIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALIN_THREAD_SANITIZER 1
#endif
#endif

#ifdef TESSALIN_THREAD_SANITIZER
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace ui {

// Called by the posting thread after the event is made, before it is queued.
inline void MarkHandedOver(void *event)
{
#ifdef TESSALIN_THREAD_SANITIZER
    __tsan_release(event);
#else
    (void)event;
#endif
}

// Called by the delivering thread before anything reads the event.
inline void MarkTakenOver(void *event)
{
#ifdef TESSALIN_THREAD_SANITIZER
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

} // namespace ui
