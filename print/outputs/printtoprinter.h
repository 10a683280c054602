#pragma once
// The print outputs that send pages to a printer through a page context: CPrintToPrinterOne prints
// a job as one print document, CPrintToPrinterIndividual every page (and every cut piece of a page)
// as a document of its own. Either can print into files instead of the printer. Pages with cut
// marks print piece by piece; on the studio printer driver each page carries its cut positions and
// backprint text.
#include "imaging/include/hvz/records.h"
#include "model/cutmarks.h"
#include "print/pagecontexts/pgcontext.h"
#include "print/outputs/printto.h"

#include <memory>
#include <optional>

class CPrintToPrinter : public CPrintTo {
public:
    CPrintToPrinter(CTheDocument *document, bool toFile);
    ~CPrintToPrinter() override;

    // The cut offset (inches) of a piece of `piece` inches on a sheet of `physical` inches, by the
    // print settings' alignment, along the axis of cut direction 1 (widths) or 2 (heights); 0 for
    // direction 0. The placements follow the printer render device's.
    static double CutOffset(int align, int direction, double physical, double piece);

protected:
    // Makes the page context by "PickBestSize" and opens the printer.
    bool PrepareOutput(const CString &jobName) override;
    // The page plain, or piece by piece when cut marks are on and the page has some.
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    bool Finish(bool success) override;

    // The page whole (no cut marks, or cut marks off) in the output's document or documents.
    virtual bool PrintWhole(CPrintingDlg *dialog, CPage &page, int copies, int index) = 0;
    // The page whole, on a page of the current document.
    bool printPlain(CPage &page, int copies);
    // One cut piece of the page in cut direction `direction`, on a page of the current document.
    bool printPieceOnPage(CPage &page, int copies, const CutPiece &piece, int direction);
    // One cut piece (`section` its number) in the output's document or documents.
    virtual bool PrintPiece(CPrintingDlg *dialog, CPage &page, int copies, int index, int section,
                            const CutPiece &piece, int direction) = 0;
    // Records the system's last error, unshown; false.
    bool lastError();

    CPgContext *context() { return m_context.get(); }
    bool toFile() const { return m_toFile; }
    const CString &jobName() const { return m_jobName; }

private:
    // Draws the page (the piece's frame when one is given) on the started page and ends it.
    bool drawAndEndPage(CDC &dc, CPage &page, const hvzImage::THvzSize &paper, const CutPiece *piece);
    bool isStudioDriver(CDC &dc);
    // On the studio driver: the piece's cut positions moved by `offset` inches, or none (cleared)
    // for direction 0; then the page's backprint text.
    void sendStudioPackets(CDC &dc, CPage &page, const std::vector<float> &positions, int direction, double offset);

    std::unique_ptr<CPgContext> m_context;
    bool m_toFile;
    CString m_jobName;
    std::optional<bool> m_studioDriver;
};

class CPrintToPrinterOne : public CPrintToPrinter {
public:
    using CPrintToPrinter::CPrintToPrinter;

protected:
    // Asks for the file when printing to file, then starts the document named after the job.
    bool StartDocument(CPrintingDlg *dialog) override;
    bool EndDocument(CPrintingDlg *dialog, bool success) override;
    bool PrintWhole(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    bool PrintPiece(CPrintingDlg *dialog, CPage &page, int copies, int index, int section, const CutPiece &piece,
                    int direction) override;
};

class CPrintToPrinterIndividual : public CPrintToPrinter {
public:
    using CPrintToPrinter::CPrintToPrinter;

protected:
    // Advances "FilenameNextNo" for pages printed into numbered files, unless the user cancelled.
    bool EndPage(CPrintingDlg *dialog, bool goOn) override;
    bool PrintWhole(CPrintingDlg *dialog, CPage &page, int copies, int index) override;
    bool PrintPiece(CPrintingDlg *dialog, CPage &page, int copies, int index, int section, const CutPiece &piece,
                    int direction) override;

private:
    // A document for the page or its piece `section` (-1 the whole page).
    bool startPageDocument(CPrintingDlg *dialog, CPage &page, int copies, int index, int section);
    // Ends it: sent (and a file turned to the page) on success, else dropped.
    bool endPageDocument(CPrintingDlg *dialog, bool success);
    // Turns the written file by the page context's rotation, in its own format.
    bool turnFile(float rotation);

    CString m_outputFile;
};
