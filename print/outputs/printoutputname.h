#pragma once
// The name of where the print settings send their output, as the print dialogs show it.
#include "platform/text/cstring.h"

class CPrint;

// By output type: 1 "Quorvane Print Job file", 2 "Bitmap file", 3 the upload plug-in's name (its
// program identifier when the name is empty), 4 "PDF file", any other the chosen printer's name.
CString OutputName(const CPrint &print);
