#pragma once
// How the controls call the image component's interfaces: a failing call becomes a `_com_error`
// whose error information names the interface called, so that the error box says which one failed.
#include "platform/com/comerror.h"

// Nothing for a success. For a failure raises `_com_error(hr)` with the error information the call
// left when it names `iid`, else with new information naming `iid` (keeping the description the
// call left, if any).
void CheckInterfaceCall(HRESULT hr, REFIID iid);
