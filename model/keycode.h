#pragma once
// Random key codes: 8 characters from an alphabet without the look-alikes 0, 1, I and O.
#include "platform/cstring.h"

CString MakeRandomKeyCode();
