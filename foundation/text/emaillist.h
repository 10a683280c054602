#pragma once
#include "platform/text/cstring.h"

// True when every part of the text between commas and semicolons is, as a whole and untrimmed,
// an e-mail address; an empty text, an empty part or a blank after a separator makes it false.
bool IsValidEmailList(const CString &text);
