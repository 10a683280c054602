/*
 * Renders pages or their cut pieces to JPEG images and collects them in one PDF, which gets its
 * final name only when the job ends. CPrintToPdf takes the print job's calls, turns exceptions
 * into recorded errors and passes the work to CPdf, which owns the writer. The order is Open, then
 * AddPage for each region, then Close; adding anything without an open writer raises E_UNEXPECTED.
 * Digest maps let repeated pages, pictures and masks share one embedded image. The owners and
 * shown objects gathered on the way decide the file's name at the end.
 */
#include "print/outputs/printtopdf.h"

#include "document/document.h"
#include "foundation/files/bytestreams.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/currentexception.h"
#include "foundation/text/md5.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/profilepaths.h"
#include "foundation/random.h"
#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/identifiers.h"
#include "model/render/colormanagementsettings.h"
#include "platform/com/comerror.h"
#include "platform/com/lasterror.h"
#include "print/pdf/content.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/indexlinedrawing.h"
#include "print/outputs/printtoshared.h"
#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

#include <QFile>

#include <cerrno>
#include <cmath>

namespace {

constexpr double kPdfVersion = 1.5;
constexpr double kPointsPerInch = 72;
constexpr int kBatchByShownObject = 3;
constexpr int kRandomNameMax = 9999;
// The numbered names tried after the plain one: "name2.pdf" ... "name10000.pdf".
constexpr int kLastNameNumber = 10000;
// How many running numbers are tried before the job gives up.
constexpr int kNumberTries = 10000;
constexpr LONG kJpegQuality = 2;
constexpr LONG kColourBits = 24;
constexpr LONG kPictureBits = 0;
// An ICC profile's data colour space, at this offset of its header.
constexpr int kColourSpaceOffset = 16;
const QByteArray kRgbSpace("RGB ");

// The failure with the system's text for it; the user reads no source file's name.
[[noreturn]] void raise(HRESULT code)
{
    CString text;
    if (!FormatWin32ErrorTextW(text, uint32_t(code)))
        text.Format("Unknown error 0x%0lX", uint32_t(code));
    throw CMyException(code, text);
}

// An errno of 0 becomes EIO, so a failure that left no code is still raised as a failure.
[[noreturn]] void raiseErrno(int error)
{
    raise(savefile::HResultFromErrno(error ? error : EIO));
}

// Raises only for failure codes; S_FALSE and other success codes pass.
void check(HRESULT code)
{
    if (FAILED(code))
        raise(code);
}

// The MD5 digest of a picture's JPEG bytes: equal bytes show equal pixels, and hashing them costs
// far less than hashing the picture's pixels.
std::array<uint8_t, 16> jpegDigest(const QByteArray &jpeg)
{
    std::array<uint8_t, 16> digest{};
    MD5Digest(digest.data(), jpeg.constData(), std::size_t(jpeg.size()));
    return digest;
}

// Turns a COM exception or a null object into CMyException, so callers meet one kind of failure.
ComPtr<IBitmap> newPicture()
{
    ComPtr<IBitmap> picture;
    try {
        picture = CreateBitmapObject();
    } catch (const _com_error &failure) {
        raise(failure.Error());
    }
    if (!picture)
        raise(E_NOINTERFACE);
    return picture;
}

// The bytes of the PDF colour profile; raises when it cannot be read or is not an RGB profile.
QByteArray readPdfProfile()
{
    // A copy, so resolving the path below leaves the print setting as it was.
    CString path = CPrint::GetInstance().IcmProfilePDF;
    if (path.IsEmpty())
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE));
    if (!ResolveProfilePath(path))
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly))
        raise(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    const QByteArray bytes = file.readAll();
    // The signature is four characters, its trailing blank included. A file too short to reach it
    // yields fewer bytes from mid() and is refused here as well.
    if (bytes.mid(kColourSpaceOffset, kRgbSpace.size()) != kRgbSpace)
        throw CMyException(HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE),
                           QString("The PDF colour profile %1 is not an RGB profile").arg(path.qstring()));
    return bytes;
}

// Tells whether an id refers to an object at all; AddPage leaves ids without a type or text out of
// the sets that name the file.
bool named(const CObjectID &id)
{
    return id.type != 0 && !id.id.IsEmpty();
}

} // namespace

// The parts are cleaned one by one, before the brackets and dash are added. Title "Trip" with
// random 42 gives "Trip_0042", with owner "Ann" "Trip (Ann)", and with shown "Bob" as well "Trip
// (Ann - Bob)". `shown` counts only when `owner` is given, and `random` only when it is not.
CString MakePdfBaseName(const CString &jobTitle, const CString *owner, const CString *shown, int random)
{
    CString name = MakeValidFileName(jobTitle);
    if (!owner)
        return name + CString(QString::asprintf("_%04d", random));
    QString inside = MakeValidFileName(*owner).qstring();
    if (shown)
        inside += " - " + MakeValidFileName(*shown).qstring();
    return name + CString(QString(" (%1)").arg(inside));
}

// The whole page as a region: relative units at full size, drawn at the page's own size.
const hvzImage::THvzFrame CPdf::kWholePage{kRelativeUnits, 0, 0, 1, 1, 0};

CPdf::CPdf(CTheDocument *document) : m_document(document) {}

CPdf::~CPdf()
{
    if (m_writer)
        Close(false);
}

// A job still open is discarded first, so its images and names can't leak into the new one. With
// colour management off no profile is read, m_colorSpace stays 0 and the pictures are embedded
// untagged.
void CPdf::Open()
{
    if (m_writer)
        Close(false);
    // The render device converts each page into the PDF profile, which tags every page image.
    const bool tagged = GetColorManagementSettings().Enabled;
    const QByteArray profile = tagged ? readPdfProfile() : QByteArray();
    // Written beside the output under a name of the job's own; what a killed run left there goes now.
    const CString stem =
        AddTrailingBackslash(CPrint::GetInstance().GetOutputFolder()) + MakeValidFileName(jobTitle()) + CString(".pdf");
    savefile::SaveFile::RemoveLeftovers(stem);
    m_writer = std::make_unique<pdf::Document>(stem.toUtf8(), kPdfVersion);
    // The code is copied out first because reset() destroys the writer that holds it.
    if (const int error = m_writer->Error()) {
        reset();
        raiseErrno(error);
    }
    // Must come before the first page, since AddImage puts this reference into each picture as it
    // is embedded.
    if (tagged)
        m_colorSpace = m_writer->AddColorProfile(profile.constData(), std::size_t(profile.size()));
}

void CPdf::AddPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height, int copies)
{
    if (!m_writer)
        raise(E_UNEXPECTED);
    const pdf::ImageRef image = renderPage(page, region, width, height);
    // Page sizes are cut to whole points: 8.27 by 11.69 inches is 595.44 by 841.68 points and
    // becomes 595 by 841. The image is then stretched over exactly that area, so no white edge is
    // left.
    pdf::Page pdfPage(std::trunc(width * kPointsPerInch), std::trunc(height * kPointsPerInch));
    pdfPage.DrawXObject(image.object, 0, 0, pdfPage.Width(), pdfPage.Height(), 0);
    m_writer->AddPage(pdfPage, copies);
    // Noted only once the page is in, as these sets decide the file's name in baseName().
    if (named(page.GetOwnerID()))
        m_owners.insert(page.GetOwnerID());
    if (named(page.GetObjectID()))
        m_shown.insert(page.GetObjectID());
}

// Answers the embedded image for a region, rendering it only when its content key is new to this
// PDF. An all-zero key means "don't share": ToFileRerender forces it, and such a page is neither
// looked up nor remembered here. AddImage may still find that the resulting JPEG bytes are known.
pdf::ImageRef CPdf::renderPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height)
{
    const CPrint &print = CPrint::GetInstance();
    const PageDigest key = print.ToFileRerender ? PageDigest{} : GetPageContentKey(page, region);
    const bool keyed = key != PageDigest{};
    if (keyed) {
        const auto found = m_pageImages.find(key);
        if (found != m_pageImages.end())
            return found->second;
    }
    const float dpi = float(print.PDF_DPI);
    // Part pixels are dropped: at 300 dpi a width of 3.335 inches is 1000.5 and gives 1000 pixels.
    const int pixelsWide = int(std::trunc(dpi * float(width)));
    const int pixelsHigh = int(std::trunc(dpi * float(height)));
    CPrintTo::CBitmapDC dc;
    if (!dc.CreateForScreen(print.PDF_DPI, print.PDF_DPI, pixelsWide, pixelsHigh))
        raise(HRESULT_FROM_WIN32(GetLastError()));
    {
        ThePrinterDevice device(dc.GetSafeHdc(), print.Align);
        const RECT rect{0, 0, pixelsWide, pixelsHigh};
        // Worked out from the cut-off pixel counts, not from `width` and `height`, so paper and
        // rect describe the same area. In the example above the paper is 1000 / 300 = 3.3333
        // inches wide.
        const hvzImage::THvzSize paper{kInches, pixelsWide / double(dpi), pixelsHigh / double(dpi), 0};
        // Compared by address: a caller that wants the whole page must pass kWholePage itself. A
        // copy with equal values would take the scaled path.
        if (&region == &kWholePage)
            RenderPrintPageRotated(device, rect, page, paper, false);
        else
            RenderPrintPageScaled(device, rect, page, paper, region, false);
        const QRect sheet(0, 0, pixelsWide, pixelsHigh);
        CPrintTo::PrintIndexLine(dc.GetSafeHdc(), m_document, page, sheet,
                                 PictureOnSheet(rect, paper, print.Align, width, height));
    }
    // The block above has ended by now, so the device is gone before the picture is taken out of
    // its DC.
    const ComPtr<IBitmap> picture = CPrintTo::TakePicture(dc);
    const pdf::ImageRef image = AddImage(picture.get());
    if (keyed)
        m_pageImages.emplace(key, image);
    return image;
}

QByteArray CPdf::jpegBytes(IBitmap *picture, LONG bits)
{
    QByteArray bytes;
    // The stream writes into `bytes` and lives until the end of this statement.
    check(picture->SaveToStream(MakeCom<CBytes_IStream>(&bytes).get(), BITMAP_FILE_JPEG, bits, kJpegQuality));
    return bytes;
}

// The mask is embedded first because its reference is part of the picture's key. A picture without
// the mask interface, or one that hands back no mask, gets the soft mask 0.
pdf::ImageRef CPdf::AddImage(IBitmap *picture)
{
    if (!m_writer)
        raise(E_UNEXPECTED);
    if (!picture)
        raise(E_NOINTERFACE);
    ComPtr<IBitmap> mask;
    ComPtr<IBitmapMask> masked;
    if (SUCCEEDED(picture->QueryInterface(IBitmapMask::iid(), reinterpret_cast<void **>(masked.put()))) && masked)
        check(masked->GetMask(mask.put()));
    const pdf::ObjectRef softMask = mask ? AddMask(mask.get()) : 0;
    const QByteArray jpeg = jpegBytes(picture, kColourBits);
    // Both parts are needed: two pictures with the same JPEG bytes but different masks must stay
    // two images, or one would show with the other's transparency.
    const std::pair<Digest, pdf::ObjectRef> key{jpegDigest(jpeg), softMask};
    const auto found = m_pictures.find(key);
    if (found != m_pictures.end())
        return found->second;
    const pdf::ImageRef image = m_writer->AddImage(jpeg.constData(), std::size_t(jpeg.size()), m_colorSpace, softMask);
    if (!image.object)
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    m_pictures.emplace(key, image);
    return image;
}

pdf::ObjectRef CPdf::AddMask(IBitmap *mask)
{
    if (!m_writer)
        raise(E_UNEXPECTED);
    if (!mask)
        raise(E_NOINTERFACE);
    // PrepareMask changes the bitmap it is called on, so it works on a copy and the caller's mask
    // keeps its values.
    const ComPtr<IBitmap> prepared = newPicture();
    check(prepared->CopyFrom(mask));
    check(prepared->PrepareMask());
    const QByteArray jpeg = jpegBytes(prepared.get(), kPictureBits);
    const Digest digest = jpegDigest(jpeg);
    const auto found = m_masks.find(digest);
    if (found != m_masks.end())
        return found->second;
    // Neither colour space nor soft mask is passed: the job's profile is an RGB one and doesn't
    // fit a grey image.
    const pdf::ImageRef image = m_writer->AddImage(jpeg.constData(), std::size_t(jpeg.size()), 0, 0);
    if (!image.object)
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    m_masks.emplace(digest, image.object);
    return image.object;
}

CString CPdf::Close(bool save)
{
    if (!m_writer)
        return CString();
    // Whatever happens the job's state goes, and with the writer the file unless it was put in place.
    struct Forget {
        CPdf &pdf;
        ~Forget() { pdf.reset(); }
    } forget{*this};
    if (!save) {
        m_writer->Discard();
        return CString();
    }
    CString path;
    // Built while m_owners and m_shown are still filled; `forget` empties them on the way out.
    const auto names = nameCandidates();
    // The writer asks for one path after another; an empty one ends the search. `path` keeps the
    // last one handed out, which on success is the file's name.
    const bool finished = m_writer->FinishAsNew([&] {
        path = names();
        return path.IsEmpty() ? std::string() : path.toUtf8();
    });
    if (!finished)
        raiseErrno(m_writer->Error());
    return path;
}

// The owner is named only when the whole job has exactly one; none, several or a missing document
// lead to the random suffix. The shown object is added only when it is the single one and differs
// from the owner, which avoids names like "Trip (Ann - Ann)".
CString CPdf::baseName()
{
    const CString title = jobTitle();
    if (m_owners.size() != 1 || !m_document)
        return MakePdfBaseName(title, nullptr, nullptr, RandomInt(kRandomNameMax, true));
    const CObjectID &owner = *m_owners.begin();
    const CString ownerName = m_document->GetObjectName(owner);
    if (CPrint::GetInstance().BatchPrint == kBatchByShownObject && m_shown.size() == 1 && *m_shown.begin() != owner) {
        const CString shownName = m_document->GetObjectName(*m_shown.begin());
        return MakePdfBaseName(title, &ownerName, &shownName, 0);
    }
    return MakePdfBaseName(title, &ownerName, nullptr, 0);
}

std::function<CString()> CPdf::nameCandidates()
{
    const CString folder = AddTrailingBackslash(CPrint::GetInstance().GetOutputFolder());
    if (CPrint::GetInstance().FilenameUse == kNameByNumber) {
        // Each try uses up a number of the shared setting, taken names included. With
        // FilenameNextNo at 12 and "12.pdf" and "13.pdf" present, the job gets "14.pdf" and the
        // setting is left at 15.
        return [folder, tries = 0]() mutable {
            if (tries++ == kNumberTries)
                return CString();
            return folder + CString(QString::number(CPrint::GetInstance().FilenameNextNo++)) + CString(".pdf");
        };
    }
    // baseName() runs once, when the function is made, so a random suffix stays the same through
    // the tries and only the number behind it changes: "name.pdf", "name2.pdf", "name3.pdf".
    return [folder, base = baseName(), n = 1]() mutable {
        if (n > kLastNameNumber)
            return CString();
        const CString number = n == 1 ? CString() : CString(QString::number(n));
        ++n;
        return folder + base + number + CString(".pdf");
    };
}

CString CPdf::jobTitle() const
{
    return m_document ? GetFileTitle(m_document->GetJobName()) : CString();
}

// The maps go together with the writer because their references mean something only inside the PDF
// that gave them out.
void CPdf::reset()
{
    m_writer.reset();
    m_colorSpace = 0;
    m_owners.clear();
    m_shown.clear();
    m_pageImages.clear();
    m_pictures.clear();
    m_masks.clear();
}

CPrintToPdf::CPrintToPdf(CTheDocument *document) : CPrintTo(document), m_pdf(document) {}

CPrintToPdf::~CPrintToPdf() = default;

bool CPrintToPdf::PrepareOutput(const CString &)
{
    return CreateOutputFolder();
}

bool CPrintToPdf::StartDocument(CPrintingDlg *)
{
    try {
        m_pdf.Open();
        return true;
    } catch (...) {
        return recordCurrentError();
    }
}

bool CPrintToPdf::PrintPage(CPrintingDlg *, CPage &page, int copies, int)
{
    const CPrint &print = CPrint::GetInstance();
    const CCutMarks marks = page.GetCutMarks();
    const hvzImage::THvzSize size = page.GetPageSize();
    const double width = hvzImage::ConvertUnits(size.w, size.units, kInches);
    const double height = hvzImage::ConvertUnits(size.h, size.units, kInches);
    // With the cutter on, a page without marks goes through Split too, so it is handled as pieces
    // and drawn by the scaled path.
    if (!print.CutMarksOn || (marks.IsEmpty() && !print.PrintCutter))
        return addPage(page, CPdf::kWholePage, width, height, copies);
    for (const CutPiece &piece : marks.Split(kInches, float(width), float(height))) {
        const CutPieceFrame &f = piece.Frame;
        const hvzImage::THvzFrame region{f.Unit, f.CenterX, f.CenterY, f.Width, f.Height, f.Rotation};
        if (!addPage(page, region, hvzImage::ConvertUnits(f.Width, f.Unit, kInches),
                     hvzImage::ConvertUnits(f.Height, f.Unit, kInches), copies))
            return false;
    }
    return true;
}

// Cancelling is looked at on both sides of the work, since pumping the messages is what lets a
// click on the dialog arrive. A page that was added just before the cancel still answers false,
// which ends the loop over the pieces.
bool CPrintToPdf::addPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height, int copies)
{
    if (CPrintingDlg::IsCancelled())
        return false;
    try {
        m_pdf.AddPage(page, region, width, height, copies);
    } catch (...) {
        return recordCurrentError();
    }
    PumpWaitingMessages();
    return !CPrintingDlg::IsCancelled();
}

bool CPrintToPdf::EndDocument(CPrintingDlg *dialog, bool success)
{
    try {
        // Close runs on failure too: with false it deletes the unfinished file and forgets the
        // job.
        const CString path = m_pdf.Close(success);
        if (success && dialog)
            dialog->SetFileText(path);
        return success;
    } catch (...) {
        return recordCurrentError();
    }
}

// Call it only inside a catch block, since it reads the exception being handled.
bool CPrintToPdf::recordCurrentError()
{
    CString text;
    const HRESULT code = CCurrentException().GetText(text);
    return SetError(code, text, false);
}
