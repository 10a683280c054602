#pragma once
// The settings of the two imports of pictures, from disk and from the hot source: what is done to
// every picture they bring in, kept in the profile (loaded at start-up, saved at exit by the settings
// pass), and the import options that live only while the program runs.
#include "model/images/lutlist.h"
#include "model/render/sharpenvalues.h"
#include "platform/text/cstring.h"

class ImagesFromDiskSettings {
public:
    // The one object of the process, made on first use.
    static ImagesFromDiskSettings &Get();

    // Profile section "Image From Disk", the LUT list (section "LUTs") and the sharpen values
    // (section "Sharpen\ImportFromDisk"), all named "ImportFromDisk".
    static void Load();
    static void Save();

    CString Path;          // last folder imported from
    CString FilenamePre;   // mask: text before the image number
    int FilenameWidth = 1; // mask: digits of the image number; 0 = names carry no number
    CString FilenamePost;  // mask: text after the image number
    CString FilenameExt;   // mask: extension without the dot
    int Rotate = 0;        // quarter turns, 0-3
    bool FlipHorizontal = false;
    bool FlipVertical = false;
    CString LUT;           // id of the entry of LutList applied; empty = none
    bool Reference = true; // import the preview only, reach the original when printing or exporting
    bool KeepPath = true;  // with Reference: keep the file's full path (else its name only)
    int Order = 0;         // 0 numeric, 1 alphabetic
    LUTList LutList;
    SharpenValues Sharpen; // off, 3, 100 until loaded
    // The mask's image-number limits, 0 for none; never saved.
    int MaskLowest = 0;
    int MaskHighest = 0;

private:
    void load();
    void save() const;
};

class ImagesFromHotSettings {
public:
    static ImagesFromHotSettings &Get();

    // Profile section "Images From Hot", the LUT list and the sharpen values named "ImportFromHot".
    static void Load();
    static void Save();

    bool OnClipboard = false; // poll the clipboard
    bool OnVorrel = false;    // take pictures from bitmap devices
    int Rotate = 0;
    bool FlipHorizontal = false;
    bool FlipVertical = false;
    CString LUT;
    LUTList LutList;
    SharpenValues Sharpen;

private:
    void load();
    void save() const;
};

// The process-wide import options, never saved; they serve every import dialog and the import
// options panel.
struct ImagesImportOptions {
    bool ImportEnabled = true;      // false while importing is paused
    bool ImportUseExif = true;      // read barcodes from the files' EXIF data
    bool ImportUseBarcode = false;  // read the picture's barcode and use it for the lead-image rules
    int ImportBarcodeMode = 0;      // 0 only a series' lead image has a barcode, 1 all images have
    bool ImportLeadImage = true;    // mode 0: import the lead image itself
    bool ImportLeadNoMatch = false; // mode 0 with ImportLeadImage: no group assignment for it
};

ImagesImportOptions &GetImagesImportOptions();
