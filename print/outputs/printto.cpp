/*
 * Drives a print run through virtual steps that each output overrides, and does the work those
 * steps share. BeginJob opens the destination and the document, Print sends one page and EndJob
 * closes a job that was started. A failing step records its error through SetError and passes the
 * false back up, and ReportError shows it later. For picture files, RenderRegion draws a page on a
 * memory bitmap, TakePicture moves the pixels into an imaging object as a packed DIB, and
 * SaveBitmap transforms and writes that. The error record and the used file names outlast a single
 * job.
 */
#include "print/outputs/printto.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/currentexception.h"
#include "foundation/errors/errortexts.h"
#include "foundation/text/localetext.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/comerror.h"
#include "platform/text/datetime.h"
#include "platform/com/globalmemory.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"
#include "platform/com/variant.h"
#include "print/cutter/cutter.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/indexline.h"
#include "print/outputs/indexlinedrawing.h"
#include "print/outputs/printtoshared.h"
#include "render/pages/page.h"
#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

#include <QImage>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

const CString kPrintError("Print Error");
constexpr int kPercent = 100;
// Bits 16 to 28 of an HRESULT: its facility; an interface's own codes start at 0x200.
constexpr uint32_t kFacilityMask = 0x1FFF;
constexpr uint32_t kFirstInterfaceCode = 0x200;
constexpr double kQuarterTurn = 0.25;
// The most pixels the image component takes in one picture; a larger region is refused before
// anything is allocated.
constexpr double kMaxPicturePixels = 400'000'000;

CString suffix(char16_t mark, int number)
{
    return CString(QString(QChar(mark)) + QString::number(number));
}

// The system code whose text follows "Print Error": the path-not-found error for a storage path
// failure, none for an interface's own codes.
uint32_t systemCodeOf(HRESULT code)
{
    if (code == STG_E_PATHNOTFOUND)
        return ERROR_PATH_NOT_FOUND;
    if (IsInterfaceOwnCode(code))
        return 0;
    return uint32_t(code);
}

// A row of 32-bit pixels as blue, green and red bytes: four pixels make three little-endian words.
void packRow(const QRgb *from, int width, uint8_t *to)
{
    // Drops the top byte of each pixel, which would otherwise mix into the blue of the next one
    // when the words are joined.
    constexpr uint32_t kColour = 0xFFFFFF;
    int x = 0;
    for (; x + 4 <= width; x += 4, from += 4, to += 12) {
        const uint32_t p0 = from[0] & kColour, p1 = from[1] & kColour, p2 = from[2] & kColour, p3 = from[3] & kColour;
        // Pixels 0x112233 and 0x445566 give the word 0x66112233, stored as 33 22 11 66: blue,
        // green and red of the first pixel, then the blue of the second.
        qToLittleEndian<quint32>(p0 | p1 << 24, to);
        qToLittleEndian<quint32>(p1 >> 8 | p2 << 16, to + 4);
        qToLittleEndian<quint32>(p2 >> 16 | p3 << 8, to + 8);
    }
    // Takes the pixels left over from the groups of four: a width of 10 leaves two.
    for (; x < width; ++x, ++from, to += 3) {
        to[0] = uint8_t(qBlue(*from));
        to[1] = uint8_t(qGreen(*from));
        to[2] = uint8_t(qRed(*from));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels a step, 16 bytes read and written, the last of them written again by the next step;
// answers how many pixels it swapped. Only this function is compiled for SSSE3; it runs only where
// the processor has it.
__attribute__((target("ssse3"))) int swapFives(const uint8_t *from, int width, uint8_t *to)
{
    // Reverses each group of three bytes. The sixteenth byte belongs to a sixth pixel and is
    // copied unswapped, so it has to be written again afterwards.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    // Asks for six pixels, though it swaps five, so that the 16-byte read and write stay inside
    // the row's 18 bytes. At least one pixel is left for the caller's loop, which rewrites the
    // stray last byte: a width of 11 takes two steps, answers 10 and leaves one.
    for (; x + 6 <= width; x += 5, from += 15, to += 15)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), order));
    return x;
}
#endif

// A row of RGB888 pixels as blue, green and red bytes.
void swapRow(const uint8_t *from, int width, uint8_t *to)
{
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first row, and the answer is kept for later rows.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        x = swapFives(from, width, to);
    // swapFives moved only its own copies of the pointers, so they are advanced here past the
    // pixels it finished.
    from += 3 * x;
    to += 3 * x;
#endif
    for (; x < width; ++x, from += 3, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

// The picture as a packed DIB: a 40-byte header, 24 bits, bottom-up rows padded to 4 bytes, its
// resolution in dots per metre. Null when the memory cannot be had. Written in one pass from the
// device's own pixels, 24-bit (a DIB section) or 32-bit (other formats are made RGB888 first):
// a page at print resolution is tens of megabytes, and each copy of it costs as much as its
// encoding.
HGLOBAL packedDib(const QImage &picture)
{
    const bool wide = picture.format() == QImage::Format_RGB32;
    // Copying a QImage shares its pixels, so a picture already in one of the two formats is not
    // duplicated here; constScanLine below keeps it shared.
    const QImage pixels = wide || picture.format() == QImage::Format_RGB888
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB888);
    const int width = pixels.width();
    const int height = pixels.height();
    const std::size_t rowBytes = std::size_t(width) * 3;
    // Rounds up to a multiple of 4: a width of 5 has 15 colour bytes and a stride of 16, one byte
    // of it padding.
    const std::size_t stride = (rowBytes + 3) & ~std::size_t(3);
    const std::size_t size = sizeof(BITMAPINFOHEADER) + stride * std::size_t(height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A positive height declares the rows bottom-up, which the row loop must match.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(stride * std::size_t(height));
    header.biXPelsPerMeter = pixels.dotsPerMeterX();
    header.biYPelsPerMeter = pixels.dotsPerMeterY();
    std::memcpy(bytes, &header, sizeof header);
    // A DIB's rows run bottom-up with blue first, their padding zero.
    for (int y = 0; y < height; ++y) {
        // The top row goes last in the block: with a height of 3, row 0 is written at row position
        // 2.
        uint8_t *to = bytes + sizeof header + stride * std::size_t(height - 1 - y);
        if (wide)
            packRow(reinterpret_cast<const QRgb *>(pixels.constScanLine(y)), width, to);
        else
            swapRow(pixels.constScanLine(y), width, to);
        // GMEM_MOVEABLE alone does not zero the memory, so the padding would otherwise hold
        // leftover bytes.
        std::memset(to + rowBytes, 0, stride - rowBytes);
    }
    GlobalUnlock(block);
    return block;
}

// The local time now.
DATE now()
{
    SYSTEMTIME time;
    GetLocalTime(&time);
    DATE date = 0;
    SystemTimeToVariantTime(&time, &date);
    return date;
}

} // namespace

CPrintTo::CPrintTo(CTheDocument *document) : m_document(document) {}

CPrintTo::~CPrintTo() = default;

// Resets the progress count for each job but leaves the recorded error and the used file names
// alone, so a second batch on the same output continues both.
bool CPrintTo::BeginJob(CPrintingDlg *dialog, int count)
{
    m_jobName = m_document ? m_document->GetJobName() : CString();
    m_dialog = dialog;
    m_total = count;
    m_done = 0;
    CBlankInfoSource blank;
    if (!Begin(m_jobName, blank))
        return false;
    // Begin has succeeded by now but m_started is still false, so EndJob would do nothing; Finish
    // is called here to undo what Begin set up.
    if (!StartDocument(dialog)) {
        Finish(false);
        return false;
    }
    // Set before the header page is printed, so that if that page fails EndJob still closes the
    // open document.
    m_started = true;
    CPrint &print = CPrint::GetInstance();
    if (print.PrintCutter) {
        // The header page goes straight to the virtual steps rather than through Print, which
        // would count it towards the progress. When the cutter makes no page, the job simply
        // starts without one.
        if (CPage *header = print.GetCutter().CreateHeaderPage(GetCutterWidth()))
            return PrintPage(dialog, *header, 1, -1) && EndPage(dialog, true);
    }
    return true;
}

// A page whose PrintPage fails gets no EndPage. One that was cancelled does, with false, so that
// the output can close it.
bool CPrintTo::Print(CPage &page, int copies, int index)
{
    if (!PrintPage(m_dialog, page, copies, index))
        return false;
    // Cancelling is looked at only after the page has been produced, so a page cancelled midway is
    // not counted as done.
    const bool goOn = !CPrintingDlg::IsCancelled();
    if (goOn) {
        ++m_done;
        // The division drops the fraction: 3 of 8 pages show as 37. A count of zero sets no
        // progress, which also avoids dividing by it.
        if (m_dialog && m_total > 0)
            m_dialog->SetProgress(m_done * kPercent / m_total);
    }
    return EndPage(m_dialog, goOn);
}

bool CPrintTo::EndJob(bool success)
{
    if (!m_started)
        return true;
    // Cleared before the closing steps, so a second EndJob does nothing.
    m_started = false;
    const bool ended = EndDocument(m_dialog, success);
    // Finish runs even when EndDocument fails, and is then told false, so the destination is
    // closed on every path that started a job.
    const bool finished = Finish(success && ended);
    return ended && finished;
}

void CPrintTo::ReportError()
{
    // An error recorded as already shown is passed over here, so the user does not see it twice.
    if (!m_errorSet || m_errorShown)
        return;
    // A recorded text is shown alone. Only without one is the generic text used, followed by the
    // system's text where the code has one.
    CString text = m_errorText;
    if (text.IsEmpty()) {
        text = kPrintError;
        CString system;
        const uint32_t code = systemCodeOf(m_errorCode);
        if (code != 0 && FormatWin32ErrorTextW(system, code))
            text += CString(": ") + system;
    }
    m_errorShown = true;
    ui::AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

bool CPrintTo::SetError(HRESULT code, const CString &text, bool shown)
{
    // Later errors are often consequences of the first, so they do not replace it. No method here
    // clears the record, so it stays for the life of this output.
    if (!m_errorSet) {
        m_errorSet = true;
        m_errorCode = code;
        m_errorText = text;
        m_errorShown = shown;
    }
    return false;
}

// Joins the parts in a fixed order: prefix, page part, index, section, postfix, repeat mark, copy
// number, extension. With prefix "A", page part "12", section 0, section mark "-", no index or
// postfix, copy 1 and extension "jpg", the first call gives "A12-1(1).jpg" and the second
// "A12-1#2(1).jpg".
CString CPrintTo::MakeFileName(CPage &page, int copies, int index, int section)
{
    const CPrint &print = CPrint::GetInstance();
    const COptions &options = GetOptions();
    CString part;
    switch (print.FilenameUse) {
    case 0:
        part = page.GetObjectNumber();
        break;
    case 1:
        part = page.GetObjectTag();
        break;
    case 3:
        part = GetPageName(page);
        break;
    case 4:
        part = page.GetUniqueName();
        break;
    default:
        // The running number is read here but not advanced, so moving it on is left to the caller.
        part = CString(QString::number(print.FilenameNextNo));
        break;
    }
    CString name = print.FilenamePre + MakeValidFileName(part);
    if (index != -1 && print.FilenameUse != kNameByNumber)
        name += suffix(options.PrintIndexChar, index + 1);
    // Sections, like indexes, count from 0 inside the program and from 1 in file names; -1 means
    // there is none.
    if (section != -1)
        name += suffix(options.PrintSectionChar, section + 1);
    name += print.FilenamePost;
    // A name not seen before starts at 0 and gets no mark; the second use reads 1 and becomes
    // "#2". The count is taken before the copy number and extension are added, so each call counts
    // as a use even when only the copy number differs. Keep the result rather than asking again
    // for the same file.
    const int used = m_usedNames[name]++;
    if (used != 0)
        name += CString(QStringLiteral("#%1").arg(used + 1));
    if (copies > 0)
        name += CString(QStringLiteral("(%1)").arg(copies));
    if (!print.FilenameExt.IsEmpty())
        name += CString(".") + print.FilenameExt;
    return name;
}

CString CPrintTo::GetOutputPath(CPage &page, int copies, int index, int section)
{
    // Goes through MakeFileName and so counts as a use of the name too.
    return AddTrailingBackslash(CPrint::GetInstance().GetOutputFolder()) + MakeFileName(page, copies, index, section);
}

CString CPrintTo::GetPageName(CPage &page)
{
    CString name = page.GetDescription();
    if (page.ShowsOwner() && m_document) {
        const CObjectID owner = page.GetOwnerID();
        // An owner needs both a type and an identifier before the document is asked for its name.
        if (owner.type != 0 && !owner.id.IsEmpty())
            name += CString(" [") + m_document->GetObjectName(owner) + CString("]");
    }
    return name;
}

CString CPrintTo::GetPageTitle(CPage &page, int section)
{
    CString title = GetPageName(page);
    if (section >= 0)
        title += CString(" ") + suffix(GetOptions().PrintSectionChar, section + 1);
    return title;
}

CString CPrintTo::GetBackprintText(CPage &page)
{
    const CString &text = CPrint::GetInstance().BackprintText;
    if (text.IsEmpty())
        return CString();
    // The source holds references to this output and the page, so it must not outlive this call.
    CBackprintInfoSource source(*this, m_document, page);
    return ExpandFieldText(source, text);
}

IndexLineFacts CPrintTo::GetIndexLineFacts(CTheDocument *document, CPage &page)
{
    IndexLineFacts facts;
    const ImageKeySet images = page.GetUsedImages();
    if (document && images.size() == 1)
        facts.Path = document->GetImageFile(*images.begin());
    // One reading of the clock serves both texts, so the date and the time cannot fall on
    // different sides of midnight.
    const DATE printed = now();
    facts.Date = FormatShortDateText(printed);
    facts.Time = FormatTimeText(printed);
    facts.ImageNumber = page.GetObjectNumber();
    facts.ImageTag = page.GetObjectTag();
    facts.Corrections = page.GetColorCorrections();
    facts.Pack = page.GetProductCode();
    return facts;
}

ComPtr<IBitmap> CPrintTo::TakePicture(CBitmapDC &dc)
{
    // The resolution is read before Release, while the DC still has its bitmap.
    const int xDpi = dc.GetXDpi();
    const int yDpi = dc.GetYDpi();
    CBitmap bitmap;
    dc.Release(&bitmap);
    const ComPtr<IBitmap> picture = CreateBitmapObject();
    if (!picture)
        RaiseComError(E_NOINTERFACE);
    ComCheck(picture->Initialize(0));
    HGLOBAL block = packedDib(bitmap.GetImage());
    // The device's pixels go before the picture takes the DIB, so that the picture's own pixels can
    // have their memory rather than pages of their own.
    bitmap.DeleteObject();
    // Checked only after the bitmap is deleted, so the large pixel memory is gone on the failing
    // path as well.
    if (!block)
        ComCheck(E_OUTOFMEMORY);
    const HRESULT taken = picture->SetHBitmap(block);
    // The picture owns the block only if it accepted it. After a failure it is still ours, and it
    // must be freed before ComCheck raises the error, or it would leak.
    if (FAILED(taken))
        GlobalFree(block);
    ComCheck(taken);
    ComPtr<IBitmapResolution> resolution;
    ComCheck(picture.query(resolution));
    ComCheck(resolution->SetResolution(xDpi, yDpi));
    return picture;
}

// The steps work on one picture object in sequence, and their order matters: mirroring before
// turning gives a different picture from turning first, and sharpening sees the values that the
// look-up table has already changed.
void CPrintTo::SaveBitmap(CBitmapDC &dc, const CString &path, const VARIANT &lut, const SharpenValues &sharpen,
                          LONG format, LONG quality, bool mirror, int quarterTurns)
{
    const ComPtr<IBitmap> picture = TakePicture(dc);
    if (mirror) {
        ComPtr<IBitmapTransform> transform;
        ComCheck(picture.query(transform));
        ComCheck(transform->FlipX());
    }
    if (lut.vt != VT_EMPTY) {
        ComPtr<IBitmapLut> target;
        const HRESULT asked = picture.query(target);
        // A picture without the look-up interface is not an error here: it is saved with its
        // values unchanged. Any other failure of the query is raised.
        if (asked != E_NOINTERFACE)
            ComCheck(asked);
        if (target)
            ComCheck(target->ApplyTable(lut));
    }
    if (sharpen.On) {
        ComPtr<IBitmapTransform> transform;
        ComCheck(picture.query(transform));
        ComCheck(transform->Sharpen(USHORT(sharpen.Kernel), USHORT(sharpen.Strength)));
    }
    if (quarterTurns != 0)
        ComCheck(picture->Rotate(quarterTurns * kQuarterTurn));
    ComCheck(picture->SaveFile(path.GetString(), format, 0, format == BITMAP_FILE_JPEG ? quality : 0));
}

bool CPrintTo::CreateOutputFolder()
{
    const CString folder = CPrint::GetInstance().GetOutputFolder();
    // Cleared first so that a value left by some earlier call is not reported as the reason. If
    // the failure sets none, EIO is recorded instead, since 0 would read as success.
    errno = 0;
    if (CreateDirectoryPath(folder))
        return true;
    CString text("Unable to create directory %1!s!");
    text.Replace(u"%1!s!", folder);
    return SetError(savefile::HResultFromErrno(errno ? errno : EIO), text, false);
}

// With 3 copies the file is renamed to copy 1, then copy 1 is copied to copies 2 and 3. A count of
// 1 or less only renames. If a later copy fails, the files already made stay in place.
CString CPrintTo::MakeNumberedCopies(const CString &path, int copies, const std::function<CString(int)> &copyName)
{
    const CString first = copyName(1);
    savefile::RemoveQuietly(first);
    // The comma records the error, drops SetError's false and returns the empty string that tells
    // the caller of the failure.
    if (const int error = savefile::ReplaceFile(path, first))
        return SetError(errnoResult(error), CString(), false), CString();
    for (int n = 2; n <= copies; ++n)
        if (const int error = savefile::CopyFileSynced(first, copyName(n)))
            return SetError(errnoResult(error), CString(), false), CString();
    return first;
}

bool CPrintTo::CheckPictureSize(CPage &page, int section, double width, double height)
{
    // The product is taken in double: 50,000 x 50,000 is 2,500,000,000, more than a 32-bit int
    // holds. A region of 20,000 x 20,000 is exactly at the limit and passes.
    if (width * height <= kMaxPicturePixels)
        return true;
    CString system;
    FormatWin32ErrorTextW(system, uint32_t(E_OUTOFMEMORY));
    return SetError(E_OUTOFMEMORY, GetPageTitle(page, section) + CString(": ") + system, false);
}

// The index line is drawn after the page and inside the same try, so a failure in either gives
// false. No exception leaves this method, which lets an output's step simply return the result.
bool CPrintTo::RenderRegion(CBitmapDC &dc, CPage &page, const RECT &rect, double paperWidth, double paperHeight,
                            const hvzImage::THvzFrame *piece)
{
    try {
        ThePrinterDevice device(dc.GetSafeHdc(), CPrint::GetInstance().Align);
        const hvzImage::THvzSize paper{kInches, paperWidth, paperHeight, 0};
        if (piece)
            RenderPrintPageScaled(device, rect, page, paper, *piece, false);
        else
            RenderPrintPageRotated(device, rect, page, paper, false);
        // The size of what was drawn, the piece's own or the whole page's. Converted to inches, it
        // tells PictureOnSheet which part of the sheet the picture covers, so that the index line
        // is placed beside it.
        const hvzImage::THvzSize size =
            piece ? hvzImage::THvzSize{piece->units, piece->w, piece->h, 0} : page.GetPageSize();
        const QRect sheet(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        PrintIndexLine(dc.GetSafeHdc(), m_document, page, sheet,
                       PictureOnSheet(rect, paper, CPrint::GetInstance().Align,
                                      hvzImage::ConvertUnits(size.w, size.units, kInches),
                                      hvzImage::ConvertUnits(size.h, size.units, kInches)));
        return true;
    } catch (...) {
        CString text;
        const HRESULT code = CCurrentException().GetText(text);
        return SetError(code, text, false);
    }
}

void CPrintTo::PrintIndexLine(HDC hdc, CTheDocument *document, CPage &page, const QRect &sheet, const QRect &picture)
{
    if (!CPrint::GetInstance().PrintIndexLine)
        return;
    const IndexLineSettings &settings = GetIndexLineSettings();
    const IndexLinePlacement placed = PlaceIndexLine(sheet, picture, settings, GetDeviceCaps(hdc, LOGPIXELSY));
    // The text is gathered and expanded only when a place was found; with no room beside the
    // picture nothing is drawn, and that is no error.
    if (placed.side != IndexLineSide::None)
        DrawIndexLine(hdc, placed, ExpandIndexLine(settings.Text, GetIndexLineFacts(document, page)));
}

bool CPrintTo::Begin(const CString &jobName, CInfoSource &)
{
    // PrepareOutput is reached only from here, so an output that overrides Begin must call this
    // one or PrepareOutput itself.
    return PrepareOutput(jobName);
}

bool CPrintTo::PrepareOutput(const CString &)
{
    return true;
}

bool CPrintTo::StartDocument(CPrintingDlg *)
{
    return true;
}

bool CPrintTo::EndPage(CPrintingDlg *, bool)
{
    return true;
}

bool CPrintTo::EndDocument(CPrintingDlg *, bool)
{
    return true;
}

bool CPrintTo::Finish(bool)
{
    return true;
}

float CPrintTo::GetCutterWidth()
{
    return 0.0f;
}

CPrintTo::CBackprintInfoSource::CBackprintInfoSource(CPrintTo &output, CTheDocument *document, CPage &page)
    : CInfoSource(document), m_output(output), m_page(page)
{
}

bool CPrintTo::CBackprintInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value,
                                              int kind)
{
    // A qualified field is settled in this block and does not fall through to the backprint texts:
    // "page.owner" asks the page directly, while plain "owner" tries fieldText first.
    if (object && !object->IsEmpty()) {
        if (object->CompareNoCase(u"job") == 0)
            return GetDocument() && GetDocument()->GetValue(nullptr, field, flags, value, kind);
        if (object->CompareNoCase(u"page") == 0)
            return m_page.GetValue(nullptr, field, flags, value, kind);
        return m_page.GetValue(object, field, flags, value, kind);
    }
    // The texts answer only requests of kind 0; other kinds go straight to the page.
    if (kind == 0) {
        const CString text = fieldText(field);
        if (!text.IsEmpty()) {
            // The new value is built before the old one is cleared, and detach then hands its
            // string over, so the caller must free it. Because it is cleared, the variant passed
            // in must already be initialised.
            Variant answer(text);
            VariantClear(value);
            *value = answer.detach();
            return true;
        }
    }
    return m_page.GetValue(nullptr, field, flags, value, kind);
}

CString CPrintTo::CBackprintInfoSource::fieldText(const CString &field)
{
    // Names match without regard to case, so "JobName" finds "jobname".
    const auto is = [&field](const char16_t *name) { return field.CompareNoCase(name) == 0; };
    if (is(u"page"))
        return m_output.GetPageName(m_page);
    if (is(u"description"))
        return m_page.GetDescription();
    if (is(u"owner")) {
        const CObjectID owner = m_page.GetOwnerID();
        return owner.type != 0 && !owner.id.IsEmpty() && GetDocument() ? GetDocument()->GetObjectName(owner)
                                                                       : CString();
    }
    if (is(u"unique"))
        return m_page.GetUniqueName();
    if (is(u"product"))
        return m_page.GetProductCode();
    if (is(u"jobname"))
        return GetDocument() ? GetFileTitle(GetDocument()->GetJobName()) : CString();
    if (is(u"date"))
        return FormatShortDateText(now());
    if (is(u"time"))
        return FormatTimeText(now());
    if (is(u"objectnumber"))
        return m_page.GetObjectNumber();
    if (is(u"objecttag"))
        return m_page.GetObjectTag();
    if (is(u"colorcorrections"))
        return m_page.GetColorCorrections();
    // An empty text, from here or from a known field, is not an answer: GetValue then asks the
    // page for the field.
    return CString();
}

bool IsInterfaceOwnCode(HRESULT code)
{
    // 0x80040201 has facility 4, which is FACILITY_ITF, and code 0x201, so it counts as an
    // interface's own; 0x80040154 has the same facility but code 0x154, so it does not. The mask
    // removes the failure bit, which the shift leaves above the facility.
    return ((uint32_t(code) >> 16) & kFacilityMask) == FACILITY_ITF && HRESULT_CODE(code) >= kFirstInterfaceCode;
}

void PumpWaitingMessages()
{
    // Event handlers run inside this call, so the user may have cancelled or changed something by
    // the time it returns; do not rely on such state read before it.
    ui::WinApp::PumpWaitingMessages();
    if (ui::WinApp *app = ui::AfxGetApp())
        app->RunIdleUntilDone();
}
