/*
 * Sends pages or their cut pieces to a Windows printer through a page context that chooses the
 * paper. The base class prepares the context, sets up each sheet, sends a studio driver its cut
 * positions and back print, and draws between StartPage and EndPage. One subclass puts the whole
 * job into a single print document; the other opens and closes a document for each page or piece
 * and can turn the written file afterwards. A sheet needs PrepareSize before SetupPage, and an
 * open document before StartPage.
 */
#include "print/outputs/printtoprinter.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/currentexception.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/lasterror.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/strings.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/indexlinedrawing.h"
#include "print/outputs/printerpagedrawing.h"
#include "print/outputs/printtoshared.h"
#include "print/outputs/studiodriver.h"
#include "render/pages/page.h"
#include "render/pages/pageondevice.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr double kMicrometresPerInch = 25400;
// "PickBestSize" values.
constexpr int kPickCustomSize = 2;
constexpr int kPickPaper = 1;
// The quality level a turned JPEG file is written back at.
constexpr LONG kTurnedJpegLevel = 2;

// OFN_NOCHANGEDIR keeps the dialog from moving the process's working folder, and
// OFN_OVERWRITEPROMPT asks before an existing file is chosen.
constexpr UINT kPrintToFileFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_ENABLESIZING;

struct Inches {
    double width;
    double height;
};

// The page's size in inches, rounded to five places so that a size given in millimetres is not
// taken for just over its size in inches (152.4 mm divides to 6.000000000000001 inches, which no
// 6-inch paper would hold).
Inches pageInches(CPage &page)
{
    const hvzImage::THvzSize size = page.GetPageSize();
    return {hvzImage::RoundTo5Places(hvzImage::ConvertUnits(size.w, size.units, kInches)),
            hvzImage::RoundTo5Places(hvzImage::ConvertUnits(size.h, size.units, kInches))};
}

// The sheet of the started page in inches, as the frame pages are drawn into.
hvzImage::THvzSize physicalInches(CDC &dc)
{
    return {kInches, double(dc.GetDeviceCaps(PHYSICALWIDTH)) / dc.GetDeviceCaps(LOGPIXELSX),
            double(dc.GetDeviceCaps(PHYSICALHEIGHT)) / dc.GetDeviceCaps(LOGPIXELSY), 0};
}

// The abort callback of a page: lets waiting events run (the Abort button among them) and goes on
// until the user cancels.
bool goesOn()
{
    PumpWaitingMessages();
    return !CPrintingDlg::IsCancelled();
}

// A JPEG file with an Exif or Adobe block is written back as a plain one of its kind.
LONG writtenFormat(LONG format)
{
    switch (format) {
    case BITMAP_FILE_JPEG_EXIF:
    case BITMAP_FILE_JPEG_ADOBE:
        return BITMAP_FILE_JPEG;
    case BITMAP_FILE_JPEG_PROGRESSIVE_EXIF:
    case BITMAP_FILE_JPEG_PROGRESSIVE_ADOBE:
        return BITMAP_FILE_JPEG_PROGRESSIVE;
    default:
        return format;
    }
}

// Raises a COM error instead of answering null when the class can't be created.
template <class Interface> ComPtr<Interface> create(const CLSID &clsid)
{
    ComPtr<Interface> object;
    ComCheck(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, Interface::iid(), reinterpret_cast<void **>(object.put())));
    return object;
}

} // namespace

CPrintToPrinter::CPrintToPrinter(CTheDocument *document, bool toFile) : CPrintTo(document), m_toFile(toFile) {}

CPrintToPrinter::~CPrintToPrinter() = default;

// Where a piece starts on the sheet along the cut axis, in the unit of its arguments. Direction 1
// goes across the width and heeds only the left or right part of the alignment, direction 2 goes
// down the height and heeds only top or bottom; anything else centres. A 6-inch piece on 8 inches
// of paper has 2 inches of room and starts at 0, 2 or 1. The result is negative when the piece is
// larger than the sheet. Direction 0 gives 0.
double CPrintToPrinter::CutOffset(int align, int direction, double physical, double piece)
{
    const double room = physical - piece;
    if (direction == 1) {
        switch (align) {
        case kAlignTopLeft:
        case kAlignBottomLeft:
        case kAlignLeft:
            return 0;
        case kAlignTopRight:
        case kAlignBottomRight:
        case kAlignRight:
            return room;
        default:
            return room / 2;
        }
    }
    if (direction == 2) {
        switch (align) {
        case kAlignTopLeft:
        case kAlignTopRight:
        case kAlignTop:
            return 0;
        case kAlignBottomLeft:
        case kAlignBottomRight:
        case kAlignBottom:
            return room;
        default:
            return room / 2;
        }
    }
    return 0;
}

// Starts the job afresh: the old context goes, and so does the remembered answer about the driver,
// because the next job may use another printer.
bool CPrintToPrinter::PrepareOutput(const CString &jobName)
{
    m_jobName = jobName;
    m_context.reset();
    m_studioDriver.reset();
    PgContextSettings settings = PrintPgContextSettings();
    switch (CPrint::GetInstance().PickBestSize) {
    case kPickCustomSize:
        m_context = std::make_unique<CCustomSizerPgContext>(std::move(settings));
        break;
    case kPickPaper:
        m_context = std::make_unique<CPaperPickerPgContext>(std::move(settings));
        break;
    default:
        m_context = std::make_unique<CDefaultPgContext>(std::move(settings));
        break;
    }
    if (!m_context->Open()) {
        // The error is recorded before the context is destroyed, since its clean-up could
        // overwrite the thread's last error.
        const bool recorded = lastError();
        m_context.reset();
        return recorded;
    }
    return true;
}

// The cut path is taken only when cut marks are on, the page has some and they yield at least one
// piece; otherwise the page is printed whole. PrepareSize is called once here with the size of the
// uncut page, and each piece then sets up its own sheet. On the whole-page path printPlain calls
// PrepareSize itself.
bool CPrintToPrinter::PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int index)
{
    const CPrint &print = CPrint::GetInstance();
    const CCutMarks marks = page.GetCutMarks();
    if (!print.CutMarksOn || marks.IsEmpty())
        return PrintWhole(dialog, page, copies, index);
    const Inches size = pageInches(page);
    const std::vector<CutPiece> pieces = marks.Split(kInches, float(size.width), float(size.height));
    if (pieces.empty())
        return PrintWhole(dialog, page, copies, index);
    // A single piece needs no cut direction and gets 0, even though the page has marks.
    const int direction = pieces.size() == 1 ? 0 : (marks.Horizontal ? 1 : 2);
    if (!m_context->PrepareSize(size.width, size.height, direction))
        return false;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!PrintPiece(dialog, page, copies, index, int(i), pieces[i], direction))
            return false;
    return true;
}

bool CPrintToPrinter::Finish(bool)
{
    m_context.reset();
    return true;
}

// Needs an open document. The order is fixed: the sheet is set up, the page started, then
// measured, and the driver's packets go out before anything is drawn.
bool CPrintToPrinter::printPlain(CPage &page, int copies)
{
    const Inches size = pageInches(page);
    if (!m_context->PrepareSize(size.width, size.height, 0))
        return false;
    CDC *dc = m_context->SetupPage(size.width, size.height, copies, 0);
    if (!dc || dc->StartPage() <= 0)
        return lastError();
    const hvzImage::THvzSize paper = physicalInches(*dc);
    sendStudioPackets(*dc, page, {}, 0, 0);
    return drawAndEndPage(*dc, page, paper, nullptr);
}

// Relies on PrintPage having called PrepareSize for the page; only the sheet for this piece is set
// up here.
bool CPrintToPrinter::printPieceOnPage(CPage &page, int copies, const CutPiece &piece, int direction)
{
    const CutPieceFrame &frame = piece.Frame;
    const double width = hvzImage::ConvertUnits(frame.Width, frame.Unit, kInches);
    const double height = hvzImage::ConvertUnits(frame.Height, frame.Unit, kInches);
    CDC *dc = m_context->SetupPage(width, height, copies, direction);
    if (!dc || dc->StartPage() <= 0)
        return lastError();
    const hvzImage::THvzSize paper = physicalInches(*dc);
    const int align = CPrint::GetInstance().Align;
    // The offset is measured along the cut axis, so direction 1 compares widths and direction 2
    // heights. For direction 0 CutOffset ignores the sizes.
    const double offset =
        direction == 1 ? CutOffset(align, direction, paper.w, width) : CutOffset(align, direction, paper.h, height);
    sendStudioPackets(*dc, page, piece.Positions, direction, offset);
    return drawAndEndPage(*dc, page, paper, &piece);
}

// Draws on a page that has been started and ends it whatever happens. Drawing errors are caught
// and recorded here, because an exception passing through would skip EndPage and leave goesOn
// installed. The answer is false as well when the user cancelled during the page.
bool CPrintToPrinter::drawAndEndPage(CDC &dc, CPage &page, const hvzImage::THvzSize &paper, const CutPiece *piece)
{
    const CPrint &print = CPrint::GetInstance();
    dc.SetAbortProc(goesOn);
    bool drawn = true;
    try {
        // The page is placed on the full physical sheet, while the index line further down is
        // given the smaller printable area, where HORZRES and VERTRES apply.
        const RECT rect{0, 0, dc.GetDeviceCaps(PHYSICALWIDTH), dc.GetDeviceCaps(PHYSICALHEIGHT)};
        std::optional<hvzImage::THvzFrame> region;
        Inches picture = pageInches(page);
        if (piece) {
            const CutPieceFrame &f = piece->Frame;
            region = hvzImage::THvzFrame{f.Unit, f.CenterX, f.CenterY, f.Width, f.Height, f.Rotation};
            picture = {hvzImage::ConvertUnits(f.Width, f.Unit, kInches),
                       hvzImage::ConvertUnits(f.Height, f.Unit, kInches)};
        }
        // A null region means the whole page. `region` is declared outside the `if` so that the
        // frame is still alive for this call.
        DrawPageOnPrinter(dc.GetSafeHdc(), print.Align, rect, page, paper, region ? &*region : nullptr, print.Mirror);
        const QRect printable(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        PrintIndexLine(dc.GetSafeHdc(), GetJobDocument(), page, printable,
                       PictureOnSheet(rect, paper, print.Align, picture.width, picture.height));
    } catch (...) {
        CString text;
        const HRESULT code = CCurrentException().GetText(text);
        drawn = SetError(code, text, false);
    }
    dc.SetAbortProc(nullptr);
    if (dc.EndPage() <= 0)
        return lastError();
    return drawn && !CPrintingDlg::IsCancelled();
}

// Asks the driver once per job and keeps the answer; PrepareOutput clears it.
bool CPrintToPrinter::isStudioDriver(CDC &dc)
{
    if (!m_studioDriver)
        m_studioDriver = IsStudioPrinterDriver(dc);
    return *m_studioDriver;
}

// Does nothing for other drivers. `positions` are inches from the start of the piece, and `offset`
// is where the piece starts on the sheet. A driver that reports no cut capabilities still gets the
// back print.
void CPrintToPrinter::sendStudioPackets(CDC &dc, CPage &page, const std::vector<float> &positions, int direction,
                                        double offset)
{
    if (!isStudioDriver(dc))
        return;
    if (const std::optional<StudioCutCapabilities> cuts = GetStudioCutCapabilities(dc)) {
        const DWORD allowed = direction == 1 ? cuts->direction1 : cuts->direction2;
        if (direction == 0) {
            // An uncut sheet gets an explicit empty list.
            SendStudioCutPositions(dc, 0, 0, {});
        } else if (positions.size() <= allowed) {
            std::vector<DWORD> micrometres;
            for (float position : positions)
                micrometres.push_back(DWORD(std::max(0.0, (position + offset) * kMicrometresPerInch + 0.5)));
            const DWORD count = DWORD(micrometres.size());
            SendStudioCutPositions(dc, direction == 1 ? count : 0, direction == 2 ? count : 0, micrometres);
        }
    }
    SendStudioBackprint(dc, GetBackprintText(page));
}

// Call it straight after the failed call, before anything else can change the thread's last error.
// An error of 0 would convert to S_OK, so it is recorded as E_FAIL.
bool CPrintToPrinter::lastError()
{
    const DWORD error = GetLastError();
    return SetError(error ? HRESULT_FROM_WIN32(error) : E_FAIL, CString(), false);
}

bool CPrintToPrinterOne::StartDocument(CPrintingDlg *dialog)
{
    CString output;
    if (toFile()) {
        ui::FileDialog save(false, CString("prn"), CString(), kPrintToFileFlags,
                            CString("Print Files") + CString("  (*.prn)|*.prn|") + CString("All Files") +
                                CString(" (*.*)|*.*||"));
        save.SetTitle(CString("Print to file"));
        save.SetInitialFolder(CPrint::GetInstance().GetOutputFolder());
        // Closing the dialog without a choice stops the job, with no error recorded here.
        if (save.DoModal() != IDOK)
            return false;
        output = save.GetPathName();
        if (dialog)
            dialog->SetFileText(output);
    }
    // Only the last extension is dropped: "trip.v2.abc" becomes "trip.v2".
    const CString title(QFileInfo(jobName().qstring()).completeBaseName());
    const CString name = title + CString(" - ") + ui::LoadString(ui::IDS_APPLICATION_TITLE);
    if (context()->GetDC().StartDoc(name, output) <= 0)
        return lastError();
    return true;
}

bool CPrintToPrinterOne::EndDocument(CPrintingDlg *, bool success)
{
    // Without a context no document can have been opened, so there is nothing to end.
    if (!context())
        return true;
    CDC &dc = context()->GetDC();
    if ((success ? dc.EndDoc() : dc.AbortDoc()) < 0)
        return lastError();
    return true;
}

bool CPrintToPrinterOne::PrintWhole(CPrintingDlg *, CPage &page, int copies, int)
{
    return printPlain(page, copies);
}

bool CPrintToPrinterOne::PrintPiece(CPrintingDlg *, CPage &page, int copies, int, int, const CutPiece &piece,
                                    int direction)
{
    return printPieceOnPage(page, copies, piece, direction);
}

// The running number moves on once per page and not per piece, so the pieces of a cut page see the
// same number. It stays where it is when `goOn` is false.
bool CPrintToPrinterIndividual::EndPage(CPrintingDlg *, bool goOn)
{
    CPrint &print = CPrint::GetInstance();
    if (toFile() && print.FilenameUse == kNameByNumber && goOn)
        ++print.FilenameNextNo;
    return true;
}

bool CPrintToPrinterIndividual::PrintWhole(CPrintingDlg *dialog, CPage &page, int copies, int index)
{
    // Section -1 stands for the uncut page; pieces are numbered from 0.
    if (!startPageDocument(dialog, page, copies, index, -1))
        return false;
    const bool printed = printPlain(page, copies);
    // endPageDocument comes first in the condition so that it also runs after a failed page and
    // aborts its document.
    return endPageDocument(dialog, printed) && printed;
}

bool CPrintToPrinterIndividual::PrintPiece(CPrintingDlg *dialog, CPage &page, int copies, int index, int section,
                                           const CutPiece &piece, int direction)
{
    if (!startPageDocument(dialog, page, copies, index, section))
        return false;
    const bool printed = printPieceOnPage(page, copies, piece, direction);
    return endPageDocument(dialog, printed) && printed;
}

bool CPrintToPrinterIndividual::startPageDocument(CPrintingDlg *dialog, CPage &page, int copies, int index, int section)
{
    const CString name = GetPageTitle(page, section);
    // Cleared first, as endPageDocument takes a filled path to mean that there is a file to turn.
    m_outputFile = CString();
    if (toFile()) {
        m_outputFile = GetOutputPath(page, copies, index, section);
        if (dialog)
            dialog->SetFileText(m_outputFile);
    }
    if (context()->GetDC().StartDoc(name, m_outputFile) <= 0)
        return lastError();
    return true;
}

// Its answer tells only whether ending or aborting worked: a document aborted as intended gives
// true, and the caller combines that with its own result. The file can be turned only after
// EndDoc, when the driver's output is complete.
bool CPrintToPrinterIndividual::endPageDocument(CPrintingDlg *dialog, bool success)
{
    CDC &dc = context()->GetDC();
    if (!success)
        return dc.AbortDoc() < 0 ? lastError() : true;
    if (dc.EndDoc() < 0)
        return lastError();
    const float rotation = context()->GetRotation();
    if (m_outputFile.IsEmpty() || rotation == 0)
        return true;
    if (dialog)
        dialog->SetFileText(m_outputFile + CString(u", 90°"));
    return turnFile(rotation);
}

// Loads the printed picture file, rotates it and writes it back over itself in its own format and
// bit option. Both are therefore read before the file is overwritten. Failing to create the
// objects raises a COM error, while a later step that fails is recorded and answers false.
bool CPrintToPrinterIndividual::turnFile(float rotation)
{
    const ComPtr<IBitmapFile> file = create<IBitmapFile>(CLSID_BitmapFile);
    const ComPtr<IBitmap> picture = CreateBitmapObject();
    if (!picture)
        RaiseComError(E_NOINTERFACE);
    // A step that answers anything but S_OK (the reader's S_FALSE included) fails the page.
    const auto failed = [this](HRESULT result) {
        if (result == S_OK)
            return false;
        SetError(FAILED(result) ? result : E_FAIL, CString(), false);
        return true;
    };
    const LPCWSTR path = m_outputFile.GetString();
    LONG format = 0;
    LONG bits = 0;
    if (failed(file->ReadInfo(path)) || failed(file->GetFormat(&format)) || failed(file->GetFormatOption(&bits)))
        return false;
    format = writtenFormat(format);
    // writtenFormat has already folded the Exif and Adobe kinds into these two, so the test covers
    // the JPEG formats it knows. Other formats are saved with level 0.
    const bool jpeg = format == BITMAP_FILE_JPEG || format == BITMAP_FILE_JPEG_PROGRESSIVE;
    // The steps are joined by || so that the first failure skips the rest; a picture that could
    // not be loaded or rotated never overwrites the file.
    return !(failed(picture->Initialize(0)) || failed(picture->LoadFile(path, 0)) ||
             failed(picture->Rotate(rotation)) ||
             failed(picture->SaveFile(path, format, bits, jpeg ? kTurnedJpegLevel : 0)));
}
