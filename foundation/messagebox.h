#pragma once
// The program's report boxes: a message with one OK button, styled by Windows MB_* flags.
#include "platform/cstring.h"
#include "platform/types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Shows `text` under `caption` with the icon of `type` and waits until it is closed. The box is
// modal for the application with MB_TASKMODAL, stays above other windows with MB_TOPMOST and is
// activated with MB_SETFOREGROUND. Called on another thread, it is shown on the GUI thread while
// the caller waits; without a widget application the report goes to the log instead.
void ShowReportBox(const CString &text, const CString &caption, UINT type);
