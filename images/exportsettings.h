#pragma once
// The images export's settings: one object for the process that the export, its dialog and its setup
// dialog share, kept in the profile section "Image Export" (loaded at start-up, saved at exit by the
// settings pass), with its LUT list and sharpen values under a name of its own, "ImagesExport".
#include "model/images/lutlist.h"
#include "model/render/sharpenvalues.h"
#include "platform/text/cstring.h"

#include <map>

// A file type the export writes: its name in the setup dialog, the image component's type code and
// the usual extension (the written extension is always the settings' FilenameExt).
struct ExportFileType {
    const char16_t *Name;
    int Type;
    const char16_t *Extension;
};

class ImagesExportSettings {
public:
    // How the name part of an exported file is made.
    enum FileNameChoice { Numbered = 0, OriginalName = 1, TextTemplate = 2 };
    // The object type whose file-name values every reader uses (an image).
    static constexpr int ImageType = 6;
    static constexpr int FileTypeCount = 7;
    static constexpr int DefaultType = 10; // JPEG

    static ImagesExportSettings &Get();
    static void Load();
    static void Save();
    // Row 0 to FileTypeCount - 1 of the file types, in the setup dialog's order.
    static const ExportFileType &GetFileType(int index);

    // The file-name values of an object type, the default when the type has none.
    int GetFileNameChoice(int type) const;
    CString GetFilenamePre(int type) const;
    CString GetFilenamePost(int type) const;
    CString GetFilenameText(int type) const;
    void SetFileNameChoice(int type, int choice) { m_choice[type] = choice; }
    void SetFilenamePre(int type, const CString &text) { m_prefix[type] = text; }
    void SetFilenamePost(int type, const CString &text) { m_suffix[type] = text; }
    void SetFilenameText(int type, const CString &text) { m_template[type] = text; }

    CString Path;          // destination folder of the normal export
    CString PathEdit;      // destination folder when exporting a given list of images
    int FilenameWidth = 1; // least digits of a numbered name
    CString FilenameExt = CString(u"jpg");
    int Type = DefaultType; // file type code of the image component
    int Bits = 24;          // 24 or 8
    bool SameSize = true;   // else crop and scale to SizeX by SizeY
    int SizeX = 100;
    int SizeY = 100;
    int DPI = 75;
    CString LUT; // id of the entry of LutList applied; empty = none
    bool DoSelected = false;
    bool DoFiltered = false;
    bool DoOff = false;
    bool TransparencyUse = false;
    int TransparencyColor = 0; // COLORREF
    bool CopyOriginals = false;
    bool UseDrafts = false;
    bool WithMask = true;
    bool WithBackground = true;
    LUTList LutList;
    SharpenValues Sharpen; // off, 3, 100 until loaded

    ImagesExportSettings();

private:
    void load();
    void save() const;

    std::map<int, int> m_choice;
    std::map<int, CString> m_prefix;
    std::map<int, CString> m_suffix;
    std::map<int, CString> m_template;
};
