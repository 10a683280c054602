/*
 * Turns the byte counts of a file read or write into event calls on connected sinks. A Run
 * brackets the work with start and end notices; read and written report in between and fail when a
 * sink asks to stop.
 */
#include "imaging/src/pictures/fileprogress.h"

#include "imaging/src/core/failure.h"

#include <algorithm>
#include <limits>

namespace imaging {

namespace {

// Holds counts at the LONG maximum, so a 3 GiB total is reported as 2147483647.
LONG clamped(int64_t bytes)
{
    return LONG(std::min<int64_t>(bytes, std::numeric_limits<LONG>::max()));
}

// Raises an event to every sink; fails with E_ABORT when one of them answered 0.
template <class Event> void raise(ConnectionPoint &point, Event &&event)
{
    bool stopped = false;
    point.forEachSink<IBitmapEvents>([&](IBitmapEvents *sink) {
        // The call stands left of the or, so later sinks still get the event after one answered 0.
        stopped = !event(sink) || stopped;
        return S_OK;
    });
    if (stopped)
        fail(E_ABORT, QStringLiteral("The picture file's reading or writing was stopped."));
}

} // namespace

FileProgress::FileProgress(ConnectionPoint *point, IBitmap *source, const ProgressRequest &request)
    : m_point(point), m_source(source), m_request(request)
{
}

int64_t FileProgress::stepBytes(int64_t total) const
{
    if (!active())
        return std::max<int64_t>(total, 1);
    // Rounds up: 10 bytes in 4 steps gives 3, hence reads of 3, 3, 3 and 1. An empty file still
    // gets a step of 1.
    return std::max<int64_t>((total + m_request.steps - 1) / m_request.steps, 1);
}

void FileProgress::notify(LONG code) const
{
    if (active())
        m_point->forEachSink<IBitmapEvents>([&](IBitmapEvents *sink) {
            sink->Notify(code);
            return S_OK;
        });
}

// Only a reference is kept, so the progress object must outlive the run.
FileProgress::Run::Run(const FileProgress &progress) : m_progress(progress)
{
    m_progress.notify(BITMAP_NOTIFY_START);
}

FileProgress::Run::~Run()
{
    m_progress.notify(BITMAP_NOTIFY_END);
}

void FileProgress::read(int64_t done, int64_t total) const
{
    if (active())
        raise(*m_point, [&](IBitmapEvents *sink) {
            return sink->ReadProgress(m_source, clamped(done), clamped(total), 0, 0, 0, 0, 0, m_request.context);
        });
}

void FileProgress::written(int64_t done, int64_t total) const
{
    if (active())
        raise(*m_point, [&](IBitmapEvents *sink) {
            return sink->WriteProgress(clamped(done), clamped(total), 0, 0, 0, m_request.context);
        });
}

} // namespace imaging
