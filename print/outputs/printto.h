#pragma once
// CPrintTo: the print output a print command sends its pages to. The command drives it with
// BeginJob, Print once per page and EndJob for each batch, and ReportError after a failure; each
// output fills in the virtual steps. The base holds what the outputs share: the first error of the
// run and its report, the progress count, the names of output files, the page labels and backprint
// text, the white memory bitmap the bitmap outputs render on and the saving of it as a picture file.
// Main thread only.
#include "document/subjects/infosource.h"
#include "foundation/graphics/bitmapdc.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/records.h"
#include "model/render/sharpenvalues.h"
#include "platform/text/cstring.h"
#include "platform/com/hresult.h"
#include "print/indexlinelayout.h"

#include <functional>
#include <map>

class CPage;
class CPrintingDlg;
class CTheDocument;

class CPrintTo {
public:
    class CBitmapDC;
    class CBlankInfoSource;
    class CBackprintInfoSource;

    explicit CPrintTo(CTheDocument *document);
    virtual ~CPrintTo();
    CPrintTo(const CPrintTo &) = delete;
    CPrintTo &operator=(const CPrintTo &) = delete;

    // Starts a job of `count` pages: the destination, the document and, with the cutter on, the
    // cutter's header page (printed as a page, not counted). False when any of them fails.
    bool BeginJob(CPrintingDlg *dialog, int count);
    // One page with its copies (index -1 for none), then the progress unless the user cancelled.
    bool Print(CPage &page, int copies, int index);
    // Ends the job BeginJob started; true and nothing done when none is started.
    bool EndJob(bool success);
    // Shows the recorded error once, in an error box.
    void ReportError();
    // Records the error unless one is already recorded; always false, the failing step's result.
    bool SetError(HRESULT code, const CString &text, bool shown);

    bool HasError() const { return m_errorSet; }
    HRESULT GetErrorCode() const { return m_errorCode; }
    const CString &GetErrorText() const { return m_errorText; }

    // The file name of a page made of the print settings' naming parts (index and section -1 when
    // absent); a name given before in this output's life gets "#2", "#3" ...
    CString MakeFileName(CPage &page, int copies, int index, int section);
    // The same name in the output folder of the current print type.
    CString GetOutputPath(CPage &page, int copies, int index, int section);
    // The page's description, with its owner's name in brackets when the page shows one.
    CString GetPageName(CPage &page);
    // The name with the section's suffix when the section is 0 or more.
    CString GetPageTitle(CPage &page, int section);
    // The print settings' backprint text filled in for the page; empty when the setting is.
    CString GetBackprintText(CPage &page);

    // The DC's bitmap as a new picture at the DC's resolution; the DC gives its bitmap up. A failing
    // picture call raises its COM error.
    static ComPtr<IBitmap> TakePicture(CBitmapDC &dc);
    // Writes the DC's bitmap to `path` as a picture file of the format: mirrored when asked, at the
    // DC's resolution, through the look-up table (the component's table form, LUTEntry::GetTable;
    // none when VT_EMPTY), sharpened, turned by quarter turns; the quality goes with JPEG only. The
    // DC gives its bitmap up. A failing picture call raises its COM error.
    static void SaveBitmap(CBitmapDC &dc, const CString &path, const VARIANT &lut, const SharpenValues &sharpen,
                           LONG format, LONG quality, bool mirror, int quarterTurns);

    // What the page's index line shows: the file of its picture (the one job image it shows; none
    // when it shows several or the document is null), now, its image's number, tag and corrections,
    // and its pack. No page is printed from a queue, so the queue stays empty.
    static IndexLineFacts GetIndexLineFacts(CTheDocument *document, CPage &page);
    // With the print settings' PrintIndexLine on, the page's index line beside its picture on the
    // sheet (the context's device units); nothing when it is off.
    static void PrintIndexLine(HDC hdc, CTheDocument *document, CPage &page, const QRect &sheet, const QRect &picture);

protected:
    // The output's steps, in the order a job calls them; each answers false to stop the run.
    virtual bool Begin(const CString &jobName, CInfoSource &info);
    virtual bool PrepareOutput(const CString &jobName);
    virtual bool StartDocument(CPrintingDlg *dialog);
    virtual bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) = 0;
    // `goOn` is false once the user has cancelled.
    virtual bool EndPage(CPrintingDlg *dialog, bool goOn);
    virtual bool EndDocument(CPrintingDlg *dialog, bool success);
    virtual bool Finish(bool success);
    // The width (inches) of the cutter's header page; 0 lets the cutter choose.
    virtual float GetCutterWidth();

    CTheDocument *GetJobDocument() const { return m_document; }

    // Creates the output folder of the current print type, every missing level; else false with the
    // system's code and "Unable to create directory <folder>" recorded.
    bool CreateOutputFolder();
    // Renames the file written at `path` to copy 1's name (replacing a file there) and copies it to
    // copies 2 to `copies`, each named by `copyName`; copy 1's name, or empty with the file error
    // recorded when a rename or copy fails.
    CString MakeNumberedCopies(const CString &path, int copies, const std::function<CString(int)> &copyName);

    // Whether a picture of width x height pixels is within the image component's limit; else false
    // with E_OUTOFMEMORY recorded, the region's title and the system's text as its text.
    bool CheckPictureSize(CPage &page, int section, double width, double height);
    // Renders the page into `rect` of the bitmap through the printer device with the settings'
    // alignment, on paper of `paperWidth` x `paperHeight` inches: the piece's frame scaled over the
    // rectangle, or the whole page (null piece) placed on the paper. False with the exception's code
    // and text recorded (not shown) when rendering throws.
    bool RenderRegion(CBitmapDC &dc, CPage &page, const RECT &rect, double paperWidth, double paperHeight,
                      const hvzImage::THvzFrame *piece);

private:
    CTheDocument *m_document;
    CString m_jobName;
    CPrintingDlg *m_dialog = nullptr;
    bool m_started = false;
    bool m_errorSet = false;
    bool m_errorShown = false;
    HRESULT m_errorCode = 0;
    CString m_errorText;
    int m_total = 0;
    int m_done = 0;
    std::map<CString, int> m_usedNames;
};

// The white memory bitmap the bitmap outputs render pages on.
class CPrintTo::CBitmapDC : public ::CBitmapDC {
public:
    CBitmapDC() { m_background = White; }
};

// Answers no field: the info source a job starts with.
class CPrintTo::CBlankInfoSource : public CInfoSource {
public:
    CBlankInfoSource() : CInfoSource(nullptr) {}
    bool GetValue(const CString *, const CString &, UINT32, VARIANT *, int) override { return false; }
};

// The backprint fields of one page ("page", "description", "owner", "unique", "product",
// "jobname", "date", "time", "objectnumber", "objecttag", "colorcorrections"); everything else, and
// those fields when empty, the page's own fields. A qualified name goes by its qualifier: "job" to
// the document, "page" to the page, any other to the page with the qualifier.
class CPrintTo::CBackprintInfoSource : public CInfoSource {
public:
    CBackprintInfoSource(CPrintTo &output, CTheDocument *document, CPage &page);
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    CString fieldText(const CString &field);

    CPrintTo &m_output;
    CPage &m_page;
};

// Whether the code is an interface's own (facility FACILITY_ITF, code 0x200 and above), for which
// the system has no text.
bool IsInterfaceOwnCode(HRESULT code);

// Lets the user interface run while a page is produced: the waiting events, then the application's
// idle work.
void PumpWaitingMessages();
