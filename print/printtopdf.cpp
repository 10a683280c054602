/*
 * Prints pages into a PDF file, each page drawn as one picture. CPrintToPdf takes the print run's
 * calls and turns exceptions into recorded errors; CPdf does the work and throws. A job runs Open,
 * AddPage for each page or cut piece, then Close, and an existing m_writer marks it as open. The
 * file grows under a temporary name in the output folder and gets its final name only after the
 * writer has finished. Digest tables kept for the length of a job let equal pages, pictures and
 * masks share one object in the file.
 */
#include "print/printtopdf.h"

#include "document/document.h"
#include "foundation/bitmapobject.h"
#include "foundation/currentexception.h"
#include "foundation/md5.h"
#include "foundation/myexception.h"
#include "foundation/pathtexts.h"
#include "foundation/profilepaths.h"
#include "foundation/random.h"
#include "foundation/savefile.h"
#include "foundation/systemutils.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/identifiers.h"
#include "model/render/colormanagementsettings.h"
#include "platform/comerror.h"
#include "platform/globalmemory.h"
#include "platform/lasterror.h"
#include "print/pdf/content.h"
#include "print/print.h"
#include "print/printingdlg.h"
#include "print/printtoshared.h"
#include "render/pageondevice.h"
#include "render/renderdevice.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdio> // renameat2
#include <fcntl.h>

namespace {

const char *const kSource = "printtopdf";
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
// The colour space signature has four characters, so the space at the end belongs to it.
const QByteArray kRgbSpace("RGB ");

[[noreturn]] void raise(HRESULT code)
{
    throw CMyException(code, kSource, __FILE__, __LINE__);
}

// Error 0 becomes EIO, so that a call which failed without setting errno still raises a failure
// code. Callers therefore clear errno before such a call.
[[noreturn]] void raiseErrno(int error)
{
    raise(savefile::HResultFromErrno(error ? error : EIO));
}

void check(HRESULT code)
{
    if (FAILED(code))
        raise(code);
}

// The block from GetDIB belongs to this function and is freed once hashed. Its whole size goes
// into the digest, header included, so pictures of different dimensions do not pass for equal.
void addDib(MD5_CTX &md5, IBitmap *picture)
{
    HGLOBAL block = nullptr;
    check(picture->GetDIB(&block));
    const void *bytes = GlobalLock(block);
    MD5Update(&md5, bytes, GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
}

// The MD5 digest of the picture's packed DIB, then its mask's.
std::array<uint8_t, 16> pictureDigest(IBitmap *picture, IBitmap *mask)
{
    MD5_CTX md5;
    MD5Init(&md5);
    addDib(md5, picture);
    // Without the mask in the digest, two pictures with the same colours but different masks would
    // share one image.
    if (mask)
        addDib(md5, mask);
    std::array<uint8_t, 16> digest{};
    MD5Final(&md5, digest.data());
    return digest;
}

// Turns both ways of failing, a _com_error and a null pointer, into CMyException, so callers get a
// usable picture or the exception type used here.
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
    CString path = CPrint::GetInstance().IcmProfilePDF;
    if (path.IsEmpty())
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE));
    if (!ResolveProfilePath(path))
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly))
        raise(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    const QByteArray bytes = file.readAll();
    // A file too short to hold the field gives fewer than four bytes here and is rejected by the
    // same comparison.
    if (bytes.mid(kColourSpaceOffset, kRgbSpace.size()) != kRgbSpace)
        throw CMyException(HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE),
                           QString("The PDF colour profile %1 is not an RGB profile").arg(path.qstring()));
    return bytes;
}

// Identifiers without a type or an id are kept out of the owner and shown sets, so that they do
// not affect the file's name.
bool named(const CObjectID &id)
{
    return id.type != 0 && !id.id.IsEmpty();
}

} // namespace

// Title "Spring" with owner "Oak" and shown object "Team" gives "Spring (Oak - Team)", and without
// a shown object "Spring (Oak)". Without an owner, `shown` is ignored and random 42 gives
// "Spring_0042". The extension is added by moveIntoPlace.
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

// A job still open here was never closed by its user, so its file is discarded and not given a
// final name.
CPdf::~CPdf()
{
    if (m_writer)
        Close(false);
}

// Starts a new job, discarding one that is still open. Raises when the profile or the temporary
// file cannot be had, and no job is open then.
void CPdf::Open()
{
    if (m_writer)
        Close(false);
    // The render device converts each page into the PDF profile, which tags every page image.
    const bool tagged = GetColorManagementSettings().Enabled;
    // Read before the temporary file is made, so that an unusable profile leaves no file behind.
    const QByteArray profile = tagged ? readPdfProfile() : QByteArray();
    errno = 0;
    // The temporary file lies in the output folder because the rename in moveIntoPlace cannot
    // cross file systems.
    if (!MakeTempFileName(CPrint::GetInstance().GetOutputFolder(), CString("~kq"), 0, m_tempPath))
        raiseErrno(errno);
    m_writer = std::make_unique<pdf::Document>(m_tempPath.toUtf8(), kPdfVersion);
    if (tagged)
        m_colorSpace = m_writer->AddColorProfile(profile.constData(), std::size_t(profile.size()));
}

// Adds `region` of the page as one PDF page; width and height are in inches. Needs an open job.
// The owner and shown object are noted only after the page is in the writer, since baseName
// derives the file name from them.
void CPdf::AddPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height, int copies)
{
    if (!m_writer)
        raise(E_UNEXPECTED);
    const pdf::ImageRef image = renderPage(page, region, width, height);
    // PDF sizes are in points, cut to whole ones: 8.27 inches gives 595.44, so 595. The image is
    // then stretched over exactly that page.
    pdf::Page pdfPage(std::trunc(width * kPointsPerInch), std::trunc(height * kPointsPerInch));
    pdfPage.DrawXObject(image.object, 0, 0, pdfPage.Width(), pdfPage.Height(), 0);
    m_writer->AddPage(pdfPage, copies);
    if (named(page.GetOwnerID()))
        m_owners.insert(page.GetOwnerID());
    if (named(page.GetObjectID()))
        m_shown.insert(page.GetObjectID());
}

pdf::ImageRef CPdf::renderPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height)
{
    const CPrint &print = CPrint::GetInstance();
    // An all-zero key means "do not reuse": such a page is neither looked up nor stored.
    // ToFileRerender forces this for all pages.
    const PageDigest key = print.ToFileRerender ? PageDigest{} : GetPageContentKey(page, region);
    const bool keyed = key != PageDigest{};
    if (keyed) {
        const auto found = m_pageImages.find(key);
        if (found != m_pageImages.end())
            return found->second;
    }
    const float dpi = float(print.PDF_DPI);
    const int pixelsWide = int(std::trunc(dpi * float(width)));
    const int pixelsHigh = int(std::trunc(dpi * float(height)));
    CPrintTo::CBitmapDC dc;
    if (!dc.CreateForScreen(print.PDF_DPI, print.PDF_DPI, pixelsWide, pixelsHigh))
        raise(HRESULT_FROM_WIN32(GetLastError()));
    {
        // The inner block ends the device's life before TakePicture reads the bitmap it drew on.
        ThePrinterDevice device(dc.GetSafeHdc(), print.Align);
        const RECT rect{0, 0, pixelsWide, pixelsHigh};
        // The paper size is worked back from the whole pixels, so that it matches the raster:
        // 5.005 inches at 300 dpi gives 1501 pixels, and so a paper width of about 5.0033 inches.
        const hvzImage::THvzSize paper{kInches, pixelsWide / double(dpi), pixelsHigh / double(dpi), 0};
        // Compared by address, not by value: a caller that wants the whole page drawn the unscaled
        // way must pass kWholePage itself, as a copy of it takes the other branch.
        if (&region == &kWholePage)
            RenderPrintPageRotated(device, rect, page, paper, false);
        else
            RenderPrintPageScaled(device, rect, page, paper, region, false);
    }
    const ComPtr<IBitmap> picture = CPrintTo::TakePicture(dc);
    const pdf::ImageRef image = AddImage(picture.get());
    if (keyed)
        m_pageImages.emplace(key, image);
    return image;
}

// Saves the picture as a temporary JPEG and gives its path to `embed`, which must be done with the
// file when it returns, as it is removed next. The return type is deduced, so this definition has
// to stay above its users.
template <class Embed> auto CPdf::embedJpeg(IBitmap *picture, LONG bits, Embed embed)
{
    CString path;
    errno = 0;
    if (!MakeTempFileName(CString(), CString("~kq"), 0, path))
        raiseErrno(errno);
    const HRESULT saved = picture->SaveFile(path.GetString(), BITMAP_FILE_JPEG, bits, kJpegQuality);
    // When saving failed, an empty result stands in, and the error is raised only after the file
    // has been removed.
    const auto result = SUCCEEDED(saved) ? embed(path.toUtf8()) : decltype(embed(path.toUtf8())){};
    savefile::RemoveQuietly(path);
    check(saved);
    return result;
}

pdf::ImageRef CPdf::AddImage(IBitmap *picture)
{
    if (!m_writer)
        raise(E_UNEXPECTED);
    if (!picture)
        raise(E_NOINTERFACE);
    ComPtr<IBitmap> mask;
    ComPtr<IBitmapMask> masked;
    // A picture that does not offer IBitmapMask is simply one without a mask, but a failing
    // GetMask is an error.
    if (SUCCEEDED(picture->QueryInterface(IBitmapMask::iid(), reinterpret_cast<void **>(masked.put()))) && masked)
        check(masked->GetMask(mask.put()));
    const Digest digest = pictureDigest(picture, mask.get());
    const auto found = m_pictures.find(digest);
    if (found != m_pictures.end())
        return found->second;
    // The mask goes in first because the image refers to its object number; 0 means no mask.
    const pdf::ObjectRef softMask = mask ? AddMask(mask.get()) : 0;
    const pdf::ImageRef image = embedJpeg(picture, kColourBits, [&](const std::string &path) {
        return m_writer->AddImage(path, false, m_colorSpace, softMask);
    });
    if (!image.object)
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    m_pictures.emplace(digest, image);
    return image;
}

pdf::ObjectRef CPdf::AddMask(IBitmap *mask)
{
    if (!m_writer)
        raise(E_UNEXPECTED);
    if (!mask)
        raise(E_NOINTERFACE);
    // The digest is of the mask as given, before it is prepared, so a repeated mask skips the copy
    // and the preparation too.
    const Digest digest = pictureDigest(mask, nullptr);
    const auto found = m_masks.find(digest);
    if (found != m_masks.end())
        return found->second;
    const ComPtr<IBitmap> prepared = newPicture();
    // PrepareMask works on a copy, leaving the caller's mask as it was.
    check(prepared->CopyFrom(mask));
    check(prepared->PrepareMask());
    const pdf::ImageRef image = embedJpeg(prepared.get(), kPictureBits,
                                          [&](const std::string &path) { return m_writer->AddMaskImage(path, false); });
    if (!image.object)
        raise(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    m_masks.emplace(digest, image.object);
    return image.object;
}

// Ends the job and answers the final path, or an empty string when nothing was open or `save` is
// false. After an exception the job is gone as well, so Close cannot be retried.
CString CPdf::Close(bool save)
{
    if (!m_writer)
        return CString();
    // Whatever happens the job's state goes, and so does the "~kq" file unless it was renamed.
    struct Forget {
        CPdf &pdf;
        ~Forget()
        {
            // After a successful rename nothing is left under the temporary name, so this removes
            // only an unfinished or unplaced file.
            savefile::RemoveQuietly(pdf.m_tempPath);
            pdf.reset();
        }
    } forget{*this};
    if (!save) {
        m_writer->Discard();
        return CString();
    }
    if (!m_writer->Finish())
        raise(STG_E_WRITEFAULT);
    return moveIntoPlace();
}

// The owner's name is used only when all the named pages belong to one owner; otherwise a random
// number tells the files apart. The shown object joins it only when batching by shown object, when
// there is just one and it is not the owner itself.
CString CPdf::baseName()
{
    const CString title = m_document ? GetFileTitle(m_document->GetJobName()) : CString();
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

CString CPdf::moveIntoPlace()
{
    CPrint &print = CPrint::GetInstance();
    const QString folder = AddTrailingBackslash(print.GetOutputFolder()).qstring();
    const QByteArray from = m_tempPath.qstring().toUtf8();
    // Answers whether the name was free and taken; an existing name is never replaced.
    const auto take = [&](const QString &name) {
        const QString path = folder + name + ".pdf";
        // The kernel checks and renames in one step, so a file that another program creates
        // meanwhile is not overwritten. Only EEXIST leads to the next name; other errors end the
        // job.
        if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, path.toUtf8().constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            raiseErrno(errno);
        return false;
    };
    if (print.FilenameUse == kNameByNumber) {
        for (int tries = 0; tries < kNumberTries; ++tries) {
            // The setting advances with every try, so numbers found in use are not tried again:
            // starting at 7 with 7.pdf and 8.pdf present, the file becomes 9.pdf and the next
            // number is 10.
            const QString name = QString::number(print.FilenameNextNo++);
            if (take(name))
                return CString(folder + name + ".pdf");
        }
    } else {
        const QString base = baseName().qstring();
        if (take(base))
            return CString(folder + base + ".pdf");
        for (int n = 2; n <= kLastNameNumber; ++n)
            if (take(base + QString::number(n)))
                return CString(folder + base + QString::number(n) + ".pdf");
    }
    raise(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
}

// The object references in the tables and m_colorSpace belong to the writer just dropped; kept,
// they would point to objects that the next file does not have.
void CPdf::reset()
{
    m_writer.reset();
    m_tempPath = CString();
    m_colorSpace = 0;
    m_owners.clear();
    m_shown.clear();
    m_pageImages.clear();
    m_pictures.clear();
    m_masks.clear();
}

CPrintToPdf::CPrintToPdf(CTheDocument *document) : CPrintTo(document), m_pdf(document) {}

CPrintToPdf::~CPrintToPdf() = default;

// The folder must exist before StartDocument, as Open creates its temporary file there.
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

// Prints the page whole, or each piece between its cut marks as a PDF page of its own. The whole
// page is used when cut marks are off, or when the page has none and PrintCutter is off too. The
// first piece that fails or is cancelled stops the rest.
bool CPrintToPdf::PrintPage(CPrintingDlg *, CPage &page, int copies, int)
{
    const CPrint &print = CPrint::GetInstance();
    const CCutMarks marks = page.GetCutMarks();
    const hvzImage::THvzSize size = page.GetPageSize();
    const double width = hvzImage::ConvertUnits(size.w, size.units, kInches);
    const double height = hvzImage::ConvertUnits(size.h, size.units, kInches);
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

bool CPrintToPdf::addPage(CPage &page, const hvzImage::THvzFrame &region, double width, double height, int copies)
{
    if (CPrintingDlg::IsCancelled())
        return false;
    try {
        m_pdf.AddPage(page, region, width, height, copies);
    } catch (...) {
        return recordCurrentError();
    }
    // Lets a click on Cancel arrive between pages. A cancel answers false without recording an
    // error; the pages added so far go when EndDocument closes the job without saving.
    PumpWaitingMessages();
    return !CPrintingDlg::IsCancelled();
}

bool CPrintToPdf::EndDocument(CPrintingDlg *dialog, bool success)
{
    try {
        // Closing can itself fail, in writing or in renaming, and then a run that had succeeded
        // until here ends with a recorded error.
        const CString path = m_pdf.Close(success);
        if (success && dialog)
            dialog->SetFileText(path);
        return success;
    } catch (...) {
        return recordCurrentError();
    }
}

// To be called only from within a catch block, since it reads the exception being handled.
bool CPrintToPdf::recordCurrentError()
{
    CString text;
    const HRESULT code = CCurrentException().GetText(text);
    return SetError(code, text, false);
}
