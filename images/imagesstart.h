#pragma once
// The images layer's start: what it registers with the layers below before the application starts.
#include "images/export/imagesexportdlg.h"

// The export dialog with the document.
inline void StartImages()
{
    RegisterImagesExport();
}
