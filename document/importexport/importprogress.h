#pragma once
// What the text imports do between lines so that the windows show their progress.
#include "platform/ui/messagebox.h"

// Dispatches the waiting window messages, runs the application's idle processing until it asks for
// no more, and shows the wait cursor again.
void LetWindowsThrough(ui::WaitCursor &cursor);
