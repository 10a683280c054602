#pragma once
// CPrintToBmpDump: the digital upload. Every page (or every cut piece of it) becomes one or more
// picture files as in the bitmap output, but a dump plug-in (printerpluginkit.h) chosen in the print
// settings decides where each file goes, its resolution, format and quality, the look-up table, the
// sharpening and the print size and turn of each region. The output makes a new plug-in object for
// every job, tells it about the job, each page and each file, and hands it a field source with the
// job's and product's data (CBmpDumpInfoSource). With the cutter on it drives the cutter for every
// piece. Files written before are copied instead of rendered, as in the bitmap output.
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "print/outputs/bmpdumpinfosource.h"
#include "print/plugins/printerpluginkit.h"
#include "print/outputs/printto.h"
#include "print/outputs/writtenfiles.h"

#include <vector>

struct CutPiece;

class CPrintToBmpDump : public CPrintTo {
public:
    explicit CPrintToBmpDump(CTheDocument *document);
    ~CPrintToBmpDump() override;

protected:
    // Makes and prepares the plug-in for a job; false with the error recorded.
    bool Begin(const CString &jobName, CInfoSource &info) override;
    // Sets the product fields, announces the page and writes its files (pieces when cut marks are
    // on and the page has some or the cutter is on).
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    // Ends the cutter's batch and the plug-in's job (twice with 0 after a failure), and resets the
    // field source.
    bool Finish(bool success) override;
    // The rule's size S the plug-in gave at the start of the job.
    float GetCutterWidth() override;

private:
    // How a region of w x h inches is turned and sized under a print-size rule; `cutter` is whether
    // the cutter is on, `direction` a piece's cut direction (0 for none: the cutter's steps are
    // skipped) and `markWidth` the cutter's mark strip in inches.
    struct RegionLayout {
        double width = 0; // the region with the mark strip, in inches
        double height = 0;
        bool turned = false;
        int quarterTurns = 0;
        double bitmapWidth = 0; // the bitmap in inches, after the rule's exact sizes
        double bitmapHeight = 0;
        bool markOnHeight = false; // the cutter's strip is a band above or below (else a column beside)
        bool markAdded = false;    // the strip was added to the region's size
    };
    static RegionLayout layoutRegion(const PluginPrintSize &rule, double w, double h, bool cutter, int direction,
                                     double markWidth);

    // The plug-in's error box for a failure of `code`: its own description, else the system's text
    // (not for an interface's own codes above 0x1FF), else "Error 0x%08X"; OK, no icon. The error
    // is then recorded as shown. Always false.
    bool showPluginError(HRESULT code);
    struct Region;
    // A region's file as the plug-in is asked for it, and how it is drawn.
    struct FileRequest {
        CString title;
        CString fileTitle;
        RegionLayout layout;
        double pixelsWide = 0;
        double pixelsHigh = 0;
        RECT rect{};     // where the page is drawn in the bitmap, beside the cutter's strip
        float width = 0; // the file's size in inches as the plug-in is told it
        float height = 0;
        RenderKey key{};
        int copies = 1;
    };

    bool announcePage(CPage &page, LONG files, int copies);
    // Closes the page towards the plug-in with `ok`; false when `ok` is or the plug-in fails.
    bool endPage(bool ok);
    // The page's pieces (one covering the page when it has no cut marks), with the cutter's page.
    bool printPieces(CPrintingDlg *dialog, CPage &page, const std::vector<CutPiece> &pieces, int copies, int index);
    bool writeRegion(CPrintingDlg *dialog, CPage &page, int copies, int index, const Region &region);
    bool writeFile(CPrintingDlg *dialog, CPage &page, const Region &region, const FileRequest &request);
    // The cutter's line of a piece and its mark on `dc` (none without one, for a copied file); false
    // with the error recorded when the cutter refuses.
    bool addCutterLine(CPage &page, const Region &region, const FileRequest &request, CBitmapDC *dc);
    // The copy files of a path with "#copy#": the path of copy 1, or empty (error recorded).
    CString makeCopies(const CString &path, int copies);
    void setProductFields(CPage &page);
    void releasePlugin();
    // The look-up table and sharpening of the plug-in, and the cutter's batch; false with the error
    // recorded. A plug-in without the setup interface raises E_POINTER, its job ended first.
    bool takeSettings();

    CLSID m_classId = GUID_NULL;
    ComPtr<IPrinterPlugin> m_plugin;
    ComPtr<IPrinterPlugin2> m_plugin2;
    ComPtr<IPrinterPluginFit> m_fit;
    ComPtr<IPrinterPluginFit2> m_fit2;
    PluginOutputFormat m_format;
    PluginPrintSize m_rule;
    ComPtr<CBmpDumpInfoSource> m_fields;
    Variant m_lut;
    SharpenValues m_sharpen;
    CWrittenFiles m_written;
};
