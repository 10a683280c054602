#pragma once
// The images layer's start: what it registers with the layers below before the application starts.
#include "images/export/imagesexportdlg.h"
#include "images/importsettings.h"

// The import options with the job file store and the export dialog with the document.
inline void StartImages()
{
    RegisterImagesImportOptions();
    RegisterImagesExport();
}
