#pragma once
// The destinations of a job sent to a laboratory: a ZIP archive or a send folder. Each takes the
// collected files one at a time under their inner names ("<job>#Images\<file>"; inside the archive
// the folders are joined by "/", as ZIP names are) and is put in place whole by Finish. Until then
// nothing changes under the destination's own path: what was written lies beside it under a name
// made exclusively for this send ("~kq<name>.XXXXXX", and ".TMP" after it for an archive), and a
// destination destroyed unfinished removes exactly that, so a failed send leaves the file or folder
// that was there before as it was. What a killed send left beside goes with the next send to the
// same path.
#include "foundation/files/savefile.h"
#include "platform/text/cstring.h"

#include <memory>

class CFileSendAs {
public:
    virtual ~CFileSendAs() = default;
    // Places the existing file `source` under the relative name `innerName`.
    virtual void AddFile(const CString &source, const CString &innerName) = 0;
    // Completes the destination after the last file and puts it in place.
    virtual void Finish() = 0;
    // Completes the destination after the last file but leaves it beside its path under its
    // temporary name, which it answers (an upload sends it from there); it goes with this object.
    virtual CString FinishBeside() = 0;
};

// A ZIP archive at `path`, deflated at level 9 with UTF-8 names; an entry of 4 GiB or more is
// written with ZIP64. Failures raise ZIPError; putting the archive in place raises CMyException.
class CFileSendAs_ZIP : public CFileSendAs {
public:
    explicit CFileSendAs_ZIP(const CString &path);
    ~CFileSendAs_ZIP() override;
    void AddFile(const CString &source, const CString &innerName) override;
    void Finish() override;
    CString FinishBeside() override;

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
};

// A folder at `root`, inner names as real sub-folders. Finish puts the whole folder in place: an
// existing folder is replaced, never merged with. Failures raise CMyException with the system error.
class CFileSendAs_Folder : public CFileSendAs {
public:
    explicit CFileSendAs_Folder(const CString &root);
    ~CFileSendAs_Folder() override;
    void AddFile(const CString &source, const CString &innerName) override;
    void Finish() override;
    CString FinishBeside() override;

private:
    savefile::SaveFolder m_folder;
};
