#pragma once
// CPrintToScript: the print output that writes one print-job file per run for the separate print-job
// program. The file is a compound file (version 4, 4096-byte sectors, direct mode) named
// "@<job title>_NNNN.bzx" in the print-job output folder:
//   "@Header"  stream: the run's identity, the job's colour spaces, the page count and a record per
//              page (the layout at CPrintToScript::CreateFile and WritePageRecord);
//   "@Images"  storage: each page's final design item with its preview, "Page0", "Page1" ...,
//              written by the image component's print-script writer (IPrintScript::AddPage);
//   "@Bitmaps" storage: the pictures the pages' image holders save while their items are made;
//   "@Cutter"  stream, only with the cutter on: its type name, its header line, an int32 0.
// The file is written beside the output under a temporary name ("~kq@<job title>.bzx.XXXXXX.TMP") and
// takes its numbered name only when the whole run, the commit and the sync succeeded: no other file
// is ever replaced, and a failure or a killed run leaves no file under a print-job name. What a killed
// run left beside goes with the next run of the job in that folder.
#include "imaging/include/hvz/printscript.h"
#include "print/outputs/printto.h"

#include <QSize>

#include <memory>

class Archive;

namespace savefile {
class SaveFile;
}

// The preview of a page of width x height inches: the page's proportions within 524288 / 3 pixels
// (s = sqrt(524288 / trunc(h x w x 3)), the sides trunc(w x s) and trunc(h x s); the product in single
// precision, the rest in double). An empty size for a page under a third of a square inch.
QSize PrintJobPreviewSize(float width, float height);

// The "NoPreview" value under HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\PrintJobFlags as a REG_DWORD; 0
// for a missing key or value and for a value of another type.
DWORD ReadNoPreviewSwitch();

class CPrintToScript : public CPrintTo {
public:
    explicit CPrintToScript(CTheDocument *document);
    // Releases what is still held; never deletes a file put in place.
    ~CPrintToScript() override;

    // The print-job file's path: the name the file takes when it is whole; empty until the run
    // has started or after it failed.
    const CString &GetFilePath() const { return m_path; }

protected:
    // Makes the output folder and the file; false with the failure recorded, and nothing left in
    // the folder.
    bool PrepareOutput(const CString &jobName) override;
    // Shows the file on the dialog's file line.
    bool StartDocument(CPrintingDlg *dialog) override;
    // Writes the page's record, its design item and preview; false with the failure recorded (as
    // recordCurrentFailure does for an exception).
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    // Ends the cutter when it is on, then closes the file: kept only when both succeeded.
    bool Finish(bool success) override;

private:
    // Draws a free name (another number while the name is taken; every number tried once), creates
    // the file beside it with its streams, storages and writer, and writes the header up to the page
    // count. False with the failure recorded; the caller deletes what was made.
    bool CreateFile();
    // Patches the page count, commits the file and puts it in place on success; releases
    // everything and deletes the file unless the run, the commit and the renaming succeeded.
    // Answers whether the file was kept.
    bool Close(bool success);
    // The file under the name drawn, or the next free one; false with the failure recorded.
    bool putInPlace();
    // The print-job file name of the number in the output folder.
    CString nameOf(int number) const;
    // Records the failure with the system's text for it; false.
    bool setFileError(HRESULT code);
    // Inside a handler, records the exception being handled: a write the file refused as
    // setFileError does, anything else shown at once and recorded with code 0; false.
    bool recordCurrentFailure();
    // The colour-space block: both job spaces (individual -2, group -1), the one set (key 0) or the
    // program's default space (key 0).
    void WriteColorProfiles(Archive &ar);
    // The space value of a job image type and, for an embedded profile (-2), its byte length and
    // bytes as the document streams them out. A space that is not set raises E_FAIL.
    void WriteColorProfile(Archive &ar, CTheDocument *document, int imageType);
    // The bytes of a profile file in the system colour folder, in pieces of at most 128 KiB; a file
    // above 4 MiB or one that cannot be read raises E_FAIL.
    static void WriteProfileFile(Archive &ar, const CString &name);
    // The header stream fields 1 to 10 and the page-count placeholder.
    void writeHeader();
    // False for a page without both design items or without width or height; a failing step raises.
    bool writePage(CPage &page, int copies);
    void writePageRecord(CPage &page, int copies, const CString &itemName, double width, double height);
    // Deletes the file this output made, after releasing it.
    void discard();
    void release();

    CString m_path;
    QString m_folder;
    CString m_title;
    int m_number = 0;
    std::unique_ptr<savefile::SaveFile> m_file;
    ComPtr<IStorage> m_root;
    ComPtr<IStream> m_header;
    ComPtr<IPrintScript> m_writer;
    ComPtr<IStorage> m_bitmaps;
    ComPtr<IStream> m_cutter;
    int32_t m_pageCounter = 0;
    ULONG m_pageCountPosition = 0;
};
