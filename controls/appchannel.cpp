/*
 * Keeps a pointer to the installed event source and falls back to a static one, created on first
 * use.
 */
#include "controls/appchannel.h"

namespace {
EventSource *g_installed = nullptr;

EventSource &plainChannel()
{
    static EventSource channel;
    return channel;
}
} // namespace

EventSource &AppChannel()
{
    return g_installed ? *g_installed : plainChannel();
}

void SetAppChannel(EventSource *source)
{
    g_installed = source;
}
