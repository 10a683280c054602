#include "print/outputs/printtoscript.h"

#include "composite/lengthunits.h"
#include "document/document.h"
#include "foundation/archive/archive.h"
#include "foundation/errors/currentexception.h"
#include "foundation/errors/errorreport.h"
#include "foundation/errors/errortexts.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/profilepaths.h"
#include "foundation/random.h"
#include "foundation/settings/regkey.h"
#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/identifiers.h"
#include "model/cutmarks.h"
#include "model/render/colormanagementsettings.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/text/datetime.h"
#include "platform/storage/compoundfile.h"
#include "platform/ui/strings.h"
#include "print/cutter/cutter.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "render/devices/frameunits.h"
#include "render/pages/page.h"
#include "render/devices/renderbitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

namespace {

// The numbers of the file names, "_0001" to "_9999".
constexpr int kLastScriptNumber = 9999;
constexpr unsigned kSectorSize = 4096;
// Over the empty file made beside the target.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kElementMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

const char kMarker[] = "@kqx@";
constexpr int kMarkerLength = 5;
const CString kFileKind("<print>");
constexpr unsigned kHeaderSchema = 0x0400;
constexpr unsigned kLayoutPageSchema = 0x0300;
constexpr unsigned kOtherPageSchema = 0x0200;

// Image types of the job's colour spaces, and the key of the one entry when only one is written.
constexpr int kIndividualImages = -2;
constexpr int kGroupImages = -1;
constexpr int32_t kOnlyEntry = 0;
// The colour-space value of a profile stored with its bytes.
constexpr int kEmbeddedProfile = -2;
constexpr qint64 kMaxProfileBytes = 0x400000;
constexpr qint64 kProfilePiece = 0x20000;

// Design item kinds: the preview's and the one written into the file.
constexpr INT32 kPreviewItem = 1;
constexpr INT32 kFileItem = 2;
// The preview holds at most this many bytes of 24-bit pixels.
constexpr double kPreviewBytes = 524288.0;
constexpr float kBytesPerPixel = 3.0f;
// IBitmap::PrepareLoad: the compact persisted form at level 2, as the job stores keep pictures.
constexpr LONG kCompactForm = 1;
constexpr LONG kCompactLevel = 2;

constexpr int32_t kTwips = 5;
constexpr double kTwipsPerInch = 1440;

const char16_t *const kFlagsKey = u"SOFTWARE\\Quorvane\\PrintJobFlags";
const char16_t *const kNoPreview = u"NoPreview";

double toInches(double value, int32_t units)
{
    if (units == kMillimetres)
        return value / kMillimetresPerInch;
    if (units == kTwips)
        return value / kTwipsPerInch;
    return value;
}

// Read once: the switch holds for the rest of the process.
bool previewsWanted()
{
    static const bool wanted = ReadNoPreviewSwitch() == 0;
    return wanted;
}

// The local time to the whole second as an OLE date; 0 when it cannot be converted.
double creationDate()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    DATE date = 0;
    return SystemTimeToVariantTime(&now, &date) ? date : 0.0;
}

void writeGuid(Archive &ar, const QUuid &id)
{
    ar.WriteDword(uint32_t(id.data1));
    ar.WriteWord(uint16_t(id.data2));
    ar.WriteWord(uint16_t(id.data3));
    ar.Write(id.data4, sizeof id.data4);
}

// Writes the pieces into the archive as they come and counts them; the first failure stops the
// transfer and is raised after it.
class ProfileSink : public ColorProfileStreamOut {
public:
    explicit ProfileSink(Archive &ar) : m_ar(ar) {}
    bool Write(const QByteArray &piece) override
    {
        try {
            if (m_ar.Write(piece.constData(), ULONG(piece.size())) != ULONG(piece.size()))
                _com_issue_error(STG_E_WRITEFAULT);
            m_count += ULONG(piece.size());
            return true;
        } catch (...) {
            m_failure = std::current_exception();
            return false;
        }
    }
    ULONG Count() const { return m_count; }
    void RaiseFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    Archive &m_ar;
    ULONG m_count = 0;
    std::exception_ptr m_failure;
};

// Writes a length placeholder, then what `body` writes, then the length of it in the placeholder.
template <class Body> void writeWithLength(Archive &ar, Body body)
{
    const ULONG at = ar.Seek(0, STREAM_SEEK_CUR);
    ar.WriteDword(uint32_t(0));
    body();
    const ULONG end = ar.Seek(0, STREAM_SEEK_CUR);
    ar.Seek(LONG(at), STREAM_SEEK_SET);
    ar.WriteDword(uint32_t(end - at - sizeof(uint32_t)));
    ar.Seek(LONG(end), STREAM_SEEK_SET);
}

} // namespace

QSize PrintJobPreviewSize(float width, float height)
{
    const float product = height * width * kBytesPerPixel;
    const double pixels = std::trunc(double(product));
    if (!(pixels >= 1))
        return QSize(0, 0);
    const double s = std::sqrt(kPreviewBytes / pixels);
    return QSize(int(std::trunc(double(width) * s)), int(std::trunc(double(height) * s)));
}

DWORD ReadNoPreviewSwitch()
{
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, CString(kFlagsKey)) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, kNoPreview, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS)
        return 0;
    return type == REG_DWORD && size == sizeof value ? value : 0;
}

CPrintToScript::CPrintToScript(CTheDocument *document) : CPrintTo(document) {}

CPrintToScript::~CPrintToScript()
{
    release();
}

bool CPrintToScript::PrepareOutput(const CString &)
{
    if (!CreateOutputFolder())
        return false;
    if (!CreateFile()) {
        // The run does not start, so nothing else would remove what was made.
        discard();
        return false;
    }
    m_pageCounter = 0;
    return true;
}

CString CPrintToScript::nameOf(int number) const
{
    return CString(m_folder + "@" + m_title.qstring() + QString::asprintf("_%04d.bzx", number));
}

bool CPrintToScript::CreateFile()
{
    const CPrint &print = CPrint::GetInstance();
    CTheDocument *document = GetJobDocument();
    m_title = MakeValidFileName(document ? GetFileTitle(document->GetJobName()) : CString());
    m_folder = AddTrailingBackslash(print.GetOutputFolder()).qstring();
    m_path = CString();
    release();

    // From a random number on, every number once: a taken name never blocks a free one. The file is
    // written beside under a name of the job's own and takes its numbered name when it is whole.
    const int first = RandomInt(kLastScriptNumber, true);
    for (int tried = 0; tried < kLastScriptNumber && m_path.IsEmpty(); ++tried) {
        const int number = (first - 1 + tried) % kLastScriptNumber + 1;
        if (!QFileInfo::exists(NativePath(nameOf(number)))) {
            m_number = number;
            m_path = nameOf(number);
        }
    }
    if (m_path.IsEmpty())
        return SetError(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), CString(), false);
    const CString stem(m_folder + "@" + m_title.qstring() + ".bzx");
    savefile::SaveFile::RemoveLeftovers(stem);
    m_file = std::make_unique<savefile::SaveFile>(stem);
    if (const int error = m_file->Create())
        return setFileError(savefile::HResultFromErrno(error));
    STGOPTIONS options;
    options.usVersion = 1;
    options.ulSectorSize = kSectorSize;
    const HRESULT made = StgCreateStorageEx(m_file->Path().GetString(), kCreateMode, STGFMT_DOCFILE, 0, &options,
                                            nullptr, IStorage::iid(), reinterpret_cast<void **>(m_root.put()));
    if (FAILED(made))
        return setFileError(made);

    ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(CLSID_PrintScript, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                  reinterpret_cast<void **>(object.put()));
    if (SUCCEEDED(hr))
        hr = OleRun(object.get());
    if (SUCCEEDED(hr))
        hr = object.query(m_writer);
    if (FAILED(hr))
        return setFileError(hr);

    ComPtr<IStorage> images;
    hr = m_root->CreateStream(u"@Header", kElementMode, 0, 0, m_header.put());
    if (SUCCEEDED(hr))
        hr = m_root->CreateStorage(u"@Images", kElementMode, 0, 0, images.put());
    if (SUCCEEDED(hr))
        hr = m_root->CreateStorage(u"@Bitmaps", kElementMode, 0, 0, m_bitmaps.put());
    if (SUCCEEDED(hr) && print.PrintCutter)
        hr = m_root->CreateStream(u"@Cutter", kElementMode, 0, 0, m_cutter.put());
    if (FAILED(hr))
        return setFileError(hr);

    try {
        writeHeader();
        if (m_cutter) {
            CPrint::CCutter &cutter = CPrint::GetInstance().GetCutter();
            ArchiveStream ar(m_cutter.get());
            ar.WriteString(cutter.GetName());
            ar.WriteString(cutter.GetHeaderText());
            ar.WriteDword(int32_t(0));
        }
        ComCheck(m_writer->SetImageStorage(images.get()));
    } catch (...) {
        return recordCurrentFailure();
    }
    return true;
}

// Header stream: "@kqx@" (5 bytes, no prefix); the string "<print>"; schema word 0x0400; the run's
// GUID (16 bytes: 32-bit, 16-bit and 16-bit fields little-endian, then 8 bytes); user, computer
// (strings); the local creation time as an OLE date (double, whole seconds); the application's
// title and the job name (strings); the colour-space block; the page count (int32, 0 until the run
// succeeds); then the page records.
void CPrintToScript::writeHeader()
{
    CTheDocument *document = GetJobDocument();
    ArchiveStream ar(m_header.get());
    ar.Write(kMarker, kMarkerLength);
    ar.WriteString(kFileKind);
    ar.WriteSchema(kHeaderSchema);
    writeGuid(ar, QUuid::createUuid());
    ar.WriteString(GetUserName());
    ar.WriteString(GetComputerName());
    ar.WriteQword(creationDate());
    ar.WriteString(ui::LoadString(ui::IDS_APPLICATION_TITLE));
    ar.WriteString(document ? document->GetJobName() : CString());
    WriteColorProfiles(ar);
    m_pageCountPosition = ar.Seek(0, STREAM_SEEK_CUR);
    ar.WriteDword(int32_t(0));
}

// Colour-space block: int32 N (1 or 2), then N entries {int32 image-type key, colour-space record};
// a record is an int32 space value and, for -2, an int32 byte length and the profile's bytes.
void CPrintToScript::WriteColorProfiles(Archive &ar)
{
    CTheDocument *document = GetJobDocument();
    const bool individual = document && document->GetColorProfile(kIndividualImages) != 0;
    const bool group = document && document->GetColorProfile(kGroupImages) != 0;
    if (individual && group) {
        ar.WriteDword(int32_t(2));
        ar.WriteDword(int32_t(kIndividualImages));
        WriteColorProfile(ar, document, kIndividualImages);
        ar.WriteDword(int32_t(kGroupImages));
        WriteColorProfile(ar, document, kGroupImages);
        return;
    }
    ar.WriteDword(int32_t(1));
    ar.WriteDword(kOnlyEntry);
    if (individual || group) {
        WriteColorProfile(ar, document, individual ? kIndividualImages : kGroupImages);
        return;
    }
    const ColorManagementSettings &settings = GetColorManagementSettings();
    ar.WriteDword(int32_t(settings.DefaultSpace));
    if (settings.DefaultSpace == kEmbeddedProfile)
        writeWithLength(ar, [&] { WriteProfileFile(ar, settings.DefaultProfile); });
}

void CPrintToScript::WriteColorProfile(Archive &ar, CTheDocument *document, int imageType)
{
    if (imageType == 0)
        _com_issue_error(E_UNEXPECTED);
    const int space = document->GetColorProfile(imageType);
    if (space == 0)
        _com_issue_error(E_FAIL);
    ar.WriteDword(int32_t(space));
    if (space != kEmbeddedProfile)
        return;
    writeWithLength(ar, [&] {
        ProfileSink sink(ar);
        const bool streamed = document->GetColorProfileData(sink, imageType);
        sink.RaiseFailure();
        if (!streamed)
            _com_issue_error(E_FAIL);
    });
}

void CPrintToScript::WriteProfileFile(Archive &ar, const CString &name)
{
    CString path = name;
    if (!ResolveProfilePath(path))
        _com_issue_error(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxProfileBytes)
        _com_issue_error(E_FAIL);
    const qint64 piece = std::min(kProfilePiece, std::max<qint64>(file.size(), 1));
    QByteArray buffer(int(piece), Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), piece);
        if (read < 0)
            _com_issue_error(E_FAIL);
        if (read == 0)
            break;
        ar.Write(buffer.constData(), ULONG(read));
    }
}

bool CPrintToScript::StartDocument(CPrintingDlg *dialog)
{
    if (dialog)
        dialog->SetFileText(m_path);
    return true;
}

bool CPrintToScript::PrintPage(CPrintingDlg *, CPage &page, int copies, int)
{
    if (!m_writer)
        return SetError(E_UNEXPECTED, CString(), false);
    try {
        return writePage(page, copies) || SetError(0, CString(), false);
    } catch (...) {
        return recordCurrentFailure();
    }
}

bool CPrintToScript::recordCurrentFailure()
{
    try {
        throw;
    } catch (const Archive::Exception &e) {
        if (FAILED(e.Result()))
            return setFileError(e.Result());
        ReportCurrentException();
    } catch (...) {
        ReportCurrentException();
    }
    return SetError(0, CString(), false);
}

bool CPrintToScript::writePage(CPage &page, int copies)
{
    // The page's image holders save their pictures into "@Bitmaps" while its items are made and
    // written; the page does not keep the file's storage beyond that.
    struct PictureStorage {
        CPage &page;
        ~PictureStorage() { page.SetReferenceStorage(nullptr); }
    } storage{page};
    page.SetReferenceStorage(m_bitmaps.get());
    const ComPtr<IImage> item = page.GetComposition(kFileItem);
    const ComPtr<IImage> previewItem = page.GetComposition(kPreviewItem);
    if (!item || !previewItem)
        return false;
    PageSize itemSize;
    ComCheck(item->GetSize(&itemSize));

    const hvzImage::THvzSize size = page.GetPageSize();
    const double width = toInches(size.w, size.units);
    const double height = toInches(size.h, size.units);
    if (float(width) == 0 || float(height) == 0)
        return false;
    const QSize previewSize = PrintJobPreviewSize(float(width), float(height));
    ComPtr<IBitmap> preview;
    if (previewsWanted() && !previewSize.isEmpty()) {
        preview = RenderItemToBitmap(GetJobDocument(), previewItem.get(), previewSize.width(), previewSize.height());
        if (!preview)
            _com_issue_error(E_POINTER);
        ComCheck(preview->PrepareLoad(kCompactForm, kCompactLevel));
    }
    const CString itemName(QString::asprintf("Page%d", m_pageCounter));
    writePageRecord(page, copies, itemName, width, height);
    ComCheck(m_writer->AddPage(Variant(itemName), item.get(), preview.get()));
    ++m_pageCounter;
    return true;
}

// Page record: schema word (0x0300 layout page, else 0x0200); int32 1 or 0 (layout page); the page's
// title and its item name (strings); int32 copies; width and height in inches (doubles); the cut
// marks in their stored form; int32 alignment; int32 0; an empty VARIANT (type word 0).
void CPrintToScript::writePageRecord(CPage &page, int copies, const CString &itemName, double width, double height)
{
    const bool layout = page.GetPrintJobFlag();
    ArchiveStream ar(m_header.get());
    ar.Seek(0, STREAM_SEEK_END);
    ar.WriteSchema(layout ? kLayoutPageSchema : kOtherPageSchema);
    ar.WriteDword(int32_t(layout ? 1 : 0));
    ar.WriteString(GetPageName(page));
    ar.WriteString(itemName);
    ar.WriteDword(int32_t(copies));
    ar.WriteQword(width);
    ar.WriteQword(height);
    WriteCutMarks(ar, page.GetCutMarks());
    ar.WriteDword(int32_t(CPrint::GetInstance().Align));
    ar.WriteDword(int32_t(0));
    ar.WriteVariant(Variant());
}

bool CPrintToScript::Finish(bool success)
{
    CPrint &print = CPrint::GetInstance();
    bool ok = success;
    if (print.PrintCutter)
        ok = print.GetCutter().EndBatch(success) && ok;
    return Close(ok);
}

bool CPrintToScript::Close(bool success)
{
    bool kept = success && m_header && m_root;
    if (kept) {
        try {
            ArchiveStream ar(m_header.get());
            ar.Seek(LONG(m_pageCountPosition), STREAM_SEEK_SET);
            ar.WriteDword(m_pageCounter);
            m_header = nullptr;
            // A direct file writes its tables at the commit, where a failed write shows.
            ComCheck(m_root->Commit(STGC_DEFAULT));
        } catch (...) {
            CString text;
            const HRESULT code = CCurrentException().GetText(text);
            SetError(code, text, false);
            kept = false;
        }
    }
    release();
    if (kept)
        kept = putInPlace();
    if (!kept)
        discard();
    return kept;
}

bool CPrintToScript::putInPlace()
{
    // The name drawn at the start, or the next free one should another run have taken it meanwhile.
    for (int tried = 0; tried < kLastScriptNumber; ++tried) {
        const int number = (m_number - 1 + tried) % kLastScriptNumber + 1;
        const int error = m_file->CommitAsNew(nameOf(number));
        if (error == EEXIST)
            continue;
        if (error)
            return setFileError(savefile::HResultFromErrno(error));
        m_path = nameOf(number);
        m_file.reset();
        return true;
    }
    return setFileError(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
}

bool CPrintToScript::setFileError(HRESULT code)
{
    CString text;
    FormatWin32ErrorTextW(text, uint32_t(code));
    return SetError(code, text, false);
}

void CPrintToScript::discard()
{
    release();
    m_file.reset();
    m_path = CString();
}

void CPrintToScript::release()
{
    m_cutter = nullptr;
    m_bitmaps = nullptr;
    m_writer = nullptr;
    m_header = nullptr;
    m_root = nullptr;
}
