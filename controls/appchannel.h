#pragma once
// The program-wide event channel: the source on which options changes, barcode scans and
// owner-drawn control requests are raised. The application object becomes this source; until it
// exists (and in tests) it is a plain source living for the whole process.
#include "foundation/events/eventsource.h"

// The channel in use. Never null.
EventSource &AppChannel();

// Makes `source` the channel (the application object does this at start-up); null restores the
// plain source. The caller keeps `source` alive while it is installed.
void SetAppChannel(EventSource *source);
