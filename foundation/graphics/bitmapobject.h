#pragma once
// The one way the program makes a picture object of the image component.
#include "imaging/include/hvz/bitmap.h"
#include "platform/com/unknown.h"

// A new, empty picture object: CLSID_Bitmap created in any context, started (OleRun, for a server
// out of process) and asked for IBitmap. Null when the object offers no IBitmap, as an absent
// interface is everywhere; every other failure (REGDB_E_CLASSNOTREG for a class nobody registered)
// raises _com_error with its result and the thread's error information. A caller whose own contract
// answers otherwise for a picture that cannot be made maps these two outcomes where it calls.
ComPtr<IBitmap> CreateBitmapObject();
