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
// The file stays only when the whole run succeeds; any failure deletes it.
#include "imaging/include/hvz/printscript.h"
#include "print/outputs/printto.h"

#include <QSize>

class Archive;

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
    // Releases what is still held; never deletes the file.
    ~CPrintToScript() override;

    // The print-job file's path; empty until this output has made the file.
    const CString &GetFilePath() const { return m_path; }

protected:
    // Makes the output folder and the file; false with the failure recorded, and nothing left in
    // the folder.
    bool PrepareOutput(const CString &jobName) override;
    // Shows the file on the dialog's file line.
    bool StartDocument(CPrintingDlg *dialog) override;
    // Writes the page's record, its design item and preview; false with the failure recorded (an
    // exception is shown at once and recorded with code 0).
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    // Ends the cutter when it is on, then closes the file: kept only when both succeeded.
    bool Finish(bool success) override;

private:
    // Creates the file under a free name (drawing another number while the name is taken; every
    // number tried once) with its streams, storages and writer, and writes the header up to the
    // page count. False with the failure recorded; the caller deletes what was made.
    bool CreateFile();
    // Patches the page count and commits the file on success, releases everything and deletes the
    // file unless the run and the commit succeeded. Answers whether the file was kept.
    bool Close(bool success);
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
    ComPtr<IStorage> m_root;
    ComPtr<IStream> m_header;
    ComPtr<IPrintScript> m_writer;
    ComPtr<IStorage> m_bitmaps;
    ComPtr<IStream> m_cutter;
    int32_t m_pageCounter = 0;
    ULONG m_pageCountPosition = 0;
};
