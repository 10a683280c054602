// CDesignTemplate: the document's life (new, open, save, close) and the steps of loading and saving.
#include "templates/designtemplate.h"

#include "foundation/archive/archive.h"
#include "foundation/events/events.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/savefile.h"
#include "platform/com/comerror.h"
#include "platform/ui/messagebox.h"
#include "templates/designcompoundlayout.h"
#include "templates/designfiledialogs.h"
#include "templates/designkinds.h"
#include "templates/designsizes.h"
#include "templates/imagingobject.h"
#include "templates/templatestrings.h"

namespace {

constexpr const char *kSource = "jzb/ostrel/design";
constexpr const char *kFileSource = "jzb/ostrel/designfile";

[[noreturn]] void raise(HRESULT hr, const char *name, const char *source, int line)
{
    throw CMyException(hr, name, source, line);
}

} // namespace

// For a design already open, the close event goes out while location and contents are still the
// old ones. m_open then stays false until the image exists and has its size, so a failure on the
// way leaves a design that Save and SaveAs refuse.
void CDesignTemplate::New()
{
    if (m_open) {
        Broadcast(DesignFileCloseEvent());
        m_location = CDesignLocation();
        m_open = false;
    }
    const PageSize size = GetDefaultDesignSize(GetType());
    m_versions.clear();
    VersionEntry &entry = m_versions[0];
    ComPtr<IImageItems> document;
    const HRESULT hr = CreateImagingObject(CLSID_ImageDocument, document);
    if (FAILED(hr))
        raise(hr, "hr", kSource, __LINE__);
    entry.plain = document;
    ComPtr<IImage> image;
    document.query(image);
    if (!image)
        _com_issue_error(E_POINTER);
    ComCheck(image->SetSize(&size));

    m_location = CDesignLocation();
    m_texts = Texts();
    m_component = false;
    m_cutMarks.Reset();
    m_cutMarksChanged = false;
    m_open = true;
    m_untitled = true;
    m_writable = true;
    m_readOnly = false;
    m_identifier = NewGuid();
    m_saveCounter = 0;
    // Sent in every case, so a design that was open sends the close event twice: above with its
    // old state, and here with the new one in place.
    Broadcast(DesignFileCloseEvent());
    Broadcast(DesignFileNewEvent());
}

// Takes the header's fields, then the contents, and sets the location and m_open only after both
// have been read and agree. Failures are raised; there is no result to check.
void CDesignTemplate::Open(const CDesignLocation &location, bool writable)
{
    ui::WaitCursor wait;
    const ComPtr<IStorage> storage = OpenDesignStorage(location, writable, true);
    const CDesignHeader header = ReadDesignHeader(storage.get(), true);
    m_texts = header;
    m_component = (header.flags & CDesignHeader::FlagComponent) != 0;
    m_identifier = header.identifier;
    m_saveCounter = header.saveCounter;

    STATSTG stat;
    const HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        raise(hr, "hr", kSource, __LINE__);
    m_writable = writable;
    // Asked of the storage itself, not taken from writable. STGM_READ is 0 and STGM_READWRITE is
    // 2, so a mode of 0x10 (STGM_SHARE_EXCLUSIVE alone) counts as read-only and 0x12 does not.
    m_readOnly = (stat.grfMode & STGM_READWRITE) == 0;

    LoadContents(storage.get());
    // WriteHeader derives this flag from version 0, so it must match the versions just read; a
    // file where the two disagree is refused.
    if (((header.flags & CDesignHeader::FlagOrientationVersions) != 0) != HasOrientationVersions(0))
        raise(E_FILE_INVALID, "E_FILE_INVALID", kSource, __LINE__);

    m_location = location;
    m_open = true;
    Broadcast(DesignFileOpenEvent());
}

void CDesignTemplate::Close()
{
    if (m_open)
        Broadcast(DesignFileCloseEvent());
    m_location = CDesignLocation();
    m_open = false;
}

// False means that nothing is open or that SaveAs got no file from the dialog. A failed write
// raises instead, so the modified state is cleared and the save event sent only after a commit.
bool CDesignTemplate::Save(QWidget *parent)
{
    if (!m_open)
        return false;
    if (m_location.kind == CDesignLocation::KindNone)
        return SaveAs(parent);
    {
        StorageHold hold(*this);
        saveCommitted(m_storage.get(), nullptr);
    }
    SetModified(false);
    Broadcast(DesignFileSaveEvent());
    return true;
}

bool CDesignTemplate::SaveAs(QWidget *parent)
{
    if (!m_open)
        return false;
    CDesignLocation target;
    if (!ChooseDesignFile(parent, TemplateString(IDS_SAVE_TEMPLATE_TITLE), GetType(), true, target))
        return false;
    saveTo(target);
    SetModified(false);
    Broadcast(DesignFileSaveEvent());
    return true;
}

void CDesignTemplate::saveTo(const CDesignLocation &target)
{
    // Choosing the design's own location is a save in place: the held storage is itself the
    // target, so there is no source to copy from.
    if (m_location.kind == target.kind && m_location.IsSame(target)) {
        StorageHold hold(*this);
        saveCommitted(m_storage.get(), nullptr);
        return;
    }
    // The new file is written beside the target and put in its place only when complete, so a
    // failure never leaves the target half written.
    savefile::SaveFile beside(target.path);
    if (const int error = beside.Create())
        raise(savefile::HResultFromErrno(error), "hr", kFileSource, __LINE__);
    {
        // The block releases the new storage before Commit puts the file in place.
        const ComPtr<IStorage> file = CreateDesignFile(CDesignLocation(beside.Path()));
        // A design without a location has no storage to copy from, so everything is written from
        // the object. Otherwise the old location's storage is held open while CopyVersions uses
        // it.
        if (m_location.kind == CDesignLocation::KindNone) {
            saveCommitted(file.get(), nullptr);
        } else {
            StorageHold hold(*this);
            saveCommitted(file.get(), m_storage.get());
        }
    }
    if (const int error = beside.Commit())
        raise(savefile::HResultFromErrno(error), "hr", kFileSource, __LINE__);
    m_readOnly = false;
    m_location = target;
}

// WriteHeader raises m_saveCounter before the later steps can fail, so both members are put back
// on an exception. With a counter of 4 the header gets 5; if the versions then fail, Revert drops
// the uncommitted changes, the counter returns to 4 and the next attempt writes 5 again.
void CDesignTemplate::saveCommitted(IStorage *storage, IStorage *source)
{
    const uint32_t counter = m_saveCounter;
    const bool marksChanged = m_cutMarksChanged;
    try {
        if (source)
            SaveContentsCopy(storage, source);
        else
            SaveContents(storage);
        CommitDesignStorage(storage);
    } catch (...) {
        storage->Revert();
        m_saveCounter = counter;
        m_cutMarksChanged = marksChanged;
        throw;
    }
}

void CDesignTemplate::LoadContents(IStorage *storage)
{
    ui::WaitCursor wait;
    ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(u"@Attributes", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    if (FAILED(hr))
        raise(hr, "hr", kSource, __LINE__);
    {
        ArchiveStream ar(stream.get());
        // Only the part above the low byte must match: the 0x0100 stored by WriteAttributes gives
        // 1. 0x0105 would pass too, while 0x0200 is refused.
        if (ar.ReadSchema() >> 8 != 1)
            raise(E_FILE_INVALID, "E_FILE_INVALID", kSource, __LINE__);
    }
    stream.reset();
    ReadVersions(storage);
    LoadCutMarks(storage);
}

void CDesignTemplate::SaveContents(IStorage *storage)
{
    ui::WaitCursor wait;
    WriteHeader(storage);
    WriteAttributes(storage);
    SaveVersions(storage);
    SaveCutMarks(storage, false);
}

void CDesignTemplate::SaveContentsCopy(IStorage *storage, IStorage *source)
{
    ui::WaitCursor wait;
    WriteHeader(storage);
    WriteAttributes(storage);
    CopyVersions(storage, source);
    SaveCutMarks(storage, true);
}

void CDesignTemplate::WriteHeader(IStorage *storage)
{
    CDesignHeader header;
    header.type = GetType();
    header.flags = (HasOrientationVersions(0) ? CDesignHeader::FlagOrientationVersions : 0) |
                   (m_component ? CDesignHeader::FlagComponent : 0);
    header.identifier = m_identifier;
    header.saveCounter = ++m_saveCounter;
    // The cast limits the assignment to the texts and leaves the fields set above alone.
    static_cast<DesignTexts &>(header) = m_texts;
    WriteDesignHeader(storage, header);
}

void CDesignTemplate::WriteAttributes(IStorage *storage)
{
    const DWORD mode = (m_readOnly ? STGM_READ : STGM_READWRITE) | STGM_SHARE_EXCLUSIVE;
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@Attributes", nullptr, mode, 0, stream.put());
    // An existing stream is opened as m_readOnly allows, but a missing one is created for writing
    // whatever m_readOnly says. This matters when a read-only design goes to a new file, as saveTo
    // clears the flag only after the commit.
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(u"@Attributes", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   stream.put());
    if (FAILED(hr))
        raise(hr, "hr", kSource, __LINE__);
    ArchiveStream ar(stream.get());
    ar.WriteSchema(0x0100);
}

std::unique_ptr<CDesignTemplate> NewDesignTemplate(int typeCode)
{
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(typeCode);
    if (design)
        design->New();
    return design;
}

// The header is read first because its type decides which class to create; that object then opens
// the location again. throwIfInvalid governs this first part only: design->Open raises on bad
// contents whatever its value.
std::unique_ptr<CDesignTemplate> OpenDesignTemplate(const CDesignLocation &location, bool writable, bool throwIfInvalid)
{
    CDesignHeader header;
    {
        // Released before the template opens the storage again for itself.
        const ComPtr<IStorage> storage = OpenDesignStorage(location, writable, throwIfInvalid);
        if (!storage)
            return nullptr;
        header = ReadDesignHeader(storage.get(), throwIfInvalid);
    }
    if (header.type == -1)
        return nullptr;
    std::unique_ptr<CDesignTemplate> design;
    if (!(header.flags & CDesignHeader::FlagNotATemplate))
        design = CreateDesignTemplate(header.type);
    if (!design) {
        if (throwIfInvalid)
            raise(E_FILE_INVALID, "E_FILE_INVALID", kSource, __LINE__);
        return nullptr;
    }
    design->Open(location, writable);
    return design;
}

// Ends in a design or an exception, never null. An error raised while a recognised template loads
// passes straight through, without a compound layout being tried.
std::unique_ptr<CDesign> OpenDesign(const CDesignLocation &location)
{
    if (std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, false))
        return design;
    // Compound layouts come only from files and database rows.
    const bool layoutPlace =
        location.kind == CDesignLocation::KindFile || location.kind == CDesignLocation::KindDatabase;
    if (layoutPlace)
        if (std::unique_ptr<CDesignCompoundLayout> layout = OpenCompoundLayout(location, false))
            return layout;
    if (location.kind == CDesignLocation::KindFile && !location.path.IsEmpty())
        throw CMyException(E_FILE_INVALID,
                           QStringLiteral("Cannot open template file %1.").arg(location.path.qstring()));
    throw CMyException(E_FILE_INVALID, "Cannot open template file.");
}

// A file that yields no storage, or whose header has type -1, is read as a compound layout
// instead.
CDesignHeader ReadDesignFileHeader(const CString &path)
{
    if (const ComPtr<IStorage> storage = OpenDesignStorage(CDesignLocation(path), false, false)) {
        const CDesignHeader header = ReadDesignHeader(storage.get(), false);
        if (header.type != -1)
            return header;
    }
    return ReadCompoundLayoutHeader(path, false);
}
