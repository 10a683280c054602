#pragma once
// The program's report boxes: a message with one OK button, styled by Windows MB_* flags. They go
// through the window layer's one box service (ui::Prompter), so tests script them like any box.
#include "platform/text/cstring.h"
#include "platform/types.h"
#include "platform/ui/messagebox.h"

// Shows `text` under `caption` with the icon of `type` and waits until it is closed. The box is
// modal for the application with MB_TASKMODAL, stays above other windows with MB_TOPMOST and is
// activated with MB_SETFOREGROUND. Called on another thread, it is shown on the GUI thread while
// the caller waits; without a widget application the report goes to the log instead.
void ShowReportBox(const CString &text, const CString &caption, UINT type);
