#pragma once
// CEditImage: one external edit. It hands a set of images, as files, to the image-editing program the
// user configured, waits in a small window until the user says the editing is done, and gives a fresh
// picture for every image whose file changed meanwhile. Pictures without a file of their own are
// written to temporary TIFF files, which the edit deletes when it ends.
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"

#include <QStringList>

#include <filesystem>
#include <map>
#include <optional>

struct IBitmap;
class QWidget;

class CEditImage {
public:
    struct FILEINFO {
        bool ownsFile = false; // the edit made the file and deletes it at the end
        CString path;
        // Modification times before and after editing; none while unread or for a missing file.
        std::optional<std::filesystem::file_time_type> before;
        std::optional<std::filesystem::file_time_type> after;
    };

    CEditImage() = default;
    ~CEditImage();
    CEditImage(const CEditImage &) = delete;
    CEditImage &operator=(const CEditImage &) = delete;

    // The editing program's path ("EditImageEXE" of the options, which hand it down here when they
    // are loaded and when the options dialog closes with OK); empty: none.
    static void SetEditorProgram(const CString &path);
    // True when an editing program is configured.
    static bool CanEdit();

    // Enters the image as its existing file (not owned). A key already present is replaced.
    void AddFile(const CString &key, const CString &path);
    // Writes the picture to a new temporary TIFF file and enters that. A null picture raises the COM
    // error E_POINTER; a failed save deletes the file and raises the save's COM error, leaving the
    // edit as it was. When no temporary file can be made the entry keeps an empty path.
    void AddImage(const CString &key, IBitmap *picture);
    bool Contains(const CString &key) const;

    // Starts the editing program with the files in key order and waits, keeping the program's windows
    // alive, until the user presses "Continue" (or Esc, or closes the wait window). `parent` is disabled
    // meanwhile. False when the program cannot be started (the user has been told).
    bool DoIt(QWidget *parent);
    // The re-read picture when the file's modification time changed during DoIt; null when it did not
    // or the file cannot be loaded. A failure to create a picture raises its COM error.
    ComPtr<IBitmap> Reload(const CString &key) const;

    // Starts `program` with the arguments as a process of its own, in `folder` (when empty, the
    // program's folder). On failure tells the user and answers false.
    static bool Launch(const CString &program, const QStringList &arguments, const CString &folder);

private:
    std::map<CString, FILEINFO> m_files;
};
