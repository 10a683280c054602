#pragma once
// The progress of a picture's file read or write, raised as IBitmapEvents to the sinks of its
// connection point in about the number of steps IBitmap::SetProgressEvents asked for: Notify at the
// start and the end, ReadProgress or WriteProgress after each step's bytes. A sink answering 0 stops
// the read or write, which then fails with E_ABORT.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapevents.h"
#include "platform/com/connectionpoints.h"

#include <cstdint>

namespace imaging {

// What SetProgressEvents asked for; no progress when steps is 0 or below.
struct ProgressRequest {
    LONG steps = 0;
    intptr_t context = 0;
};

class FileProgress {
public:
    // No progress at all: one step, no events.
    FileProgress() = default;
    // Progress to the sinks of point (none: no progress), naming source as the picture read.
    FileProgress(ConnectionPoint *point, IBitmap *source, const ProgressRequest &request);

    // Whether events are raised at all.
    bool active() const { return m_point && m_request.steps > 0; }
    // The bytes of one step through a file of total bytes: all of them without progress.
    int64_t stepBytes(int64_t total) const;
    // Notify at the start and the end (the end also when the run fails).
    class Run {
    public:
        explicit Run(const FileProgress &progress);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        const FileProgress &m_progress;
    };
    // ReadProgress or WriteProgress after done of total bytes; fails with ComFailure E_ABORT when a
    // sink answers 0.
    void read(int64_t done, int64_t total) const;
    void written(int64_t done, int64_t total) const;

private:
    void notify(LONG code) const;

    ConnectionPoint *m_point = nullptr;
    IBitmap *m_source = nullptr;
    ProgressRequest m_request;
};

} // namespace imaging
