// CTheDocumentGQV, part: the layout of the file (header, file-level streams, the read, write and
// clear passes) and the open-or-create helpers every topic uses.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/gqvfailure.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "model/objectid.h"
#include "platform/ui/strings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMagic[6] = {'@', 'g', 'q', 'v', '@', '\0'};
constexpr WORD kHeaderVersion = 0x0100;

const CString kHeader("@Header");
const CString kUsage("@Usage");
const CString kAttributes("@Attributes");
const CString kAspectRatios("@AspectRatios");
const CString kImageViews("@ImageViews");
const CString kHeightSettings("@HeightSettings");
const CString kProducts("@Products");
const CString kOffer("@Offer");
const CString kNotes("@Notes");

constexpr char kSource[] = "documentfilegqv";

} // namespace

// ---- Open-or-create helpers ----

namespace {

template <class Element, class Open, class Create>
ComPtr<Element> openElement(IStorage *parent, bool readOnly, bool create, Open open, Create createElement)
{
    if (!parent)
        RaiseStoreFailure(E_POINTER, __LINE__);
    ComPtr<Element> element;
    const DWORD mode = STGM_SHARE_EXCLUSIVE | (readOnly ? STGM_READ : STGM_READWRITE);
    HRESULT hr = open(mode, element.put());
    if (hr == STG_E_FILENOTFOUND && create && !readOnly)
        hr = createElement(STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, element.put());
    if (FAILED(hr))
        RaiseReadFailure(hr, __LINE__);
    return element;
}

} // namespace

ComPtr<IStorage> CTheDocumentGQV::OpenStorage(IStorage *parent, const CString &name, bool create)
{
    return openElement<IStorage>(
        parent, d->m_readOnly, create,
        [&](DWORD mode, IStorage **out) { return parent->OpenStorage(name, nullptr, mode, nullptr, 0, out); },
        [&](DWORD mode, IStorage **out) { return parent->CreateStorage(name, mode, 0, 0, out); });
}

ComPtr<IStream> CTheDocumentGQV::OpenStream(IStorage *parent, const CString &name, bool create)
{
    return openElement<IStream>(
        parent, d->m_readOnly, create,
        [&](DWORD mode, IStream **out) { return parent->OpenStream(name, nullptr, mode, 0, out); },
        [&](DWORD mode, IStream **out) { return parent->CreateStream(name, mode, 0, 0, out); });
}

namespace {

// An element that exists but cannot be opened is damage, never a missing element: read as missing,
// a damaged list would be saved back empty.
bool existsOrRaise(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return true;
    if (hr == STG_E_FILENOTFOUND)
        return false;
    RaiseReadFailure(hr, __LINE__);
}

} // namespace

bool CTheDocumentGQV::StorageExists(IStorage *parent, const CString &name)
{
    ComPtr<IStorage> storage;
    return parent && existsOrRaise(parent->OpenStorage(name, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                                       storage.put()));
}

bool CTheDocumentGQV::StreamExists(IStorage *parent, const CString &name)
{
    ComPtr<IStream> stream;
    return parent &&
           existsOrRaise(parent->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put()));
}

bool CTheDocumentGQV::KnownListSchema(Archive &ar, UINT topic, const char *source, int line)
{
    try {
        ar.ReadKnownSchema(1, source, line);
        return true;
    } catch (const Archive::BadSchema &e) {
        if (!e.Newer())
            throw;
    }
    if (std::find(d->m_skippedTopics.begin(), d->m_skippedTopics.end(), topic) == d->m_skippedTopics.end())
        d->m_skippedTopics.push_back(topic);
    d->m_readOnly = true;
    return false;
}

HRESULT CTheDocumentGQV::DestroyElementIfAny(IStorage *parent, const CString &name)
{
    return parent ? parent->DestroyElement(name) : E_POINTER;
}

// ---- Header ----
// "@Header": the magic "@gqv@" and a zero byte, version word 0x0100, the 16 GID bytes, the job key
// (string), the open count (4 bytes).

void CTheDocumentGQV::ReadHeader()
{
    if (!StreamExists(d->m_root.get(), kHeader))
        throw CMyException(E_JOBFILE_UNREADABLE, ui::LoadString(IDS_FILE_INVALID));
    gqv::WholeStream whole(OpenStream(d->m_root.get(), kHeader, false).get());
    Archive &ar = whole.archive();
    char magic[sizeof kMagic];
    if (ar.Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0)
        throw CMyException(E_JOBFILE_UNREADABLE, ui::LoadString(IDS_FILE_INVALID));
    ar.ReadKnownSchema(1, kSource, __LINE__);
    std::array<BYTE, 16> gid{};
    if (ar.Read(gid.data(), ULONG(gid.size())) != gid.size())
        throw Archive::EndOfFile();
    CString key;
    ar.ReadString(key);
    UINT32 openCount = 0;
    ar.ReadDword(openCount);
    d->m_gid = gid;
    d->m_jobKey = key;
    d->m_openCount = openCount;
}

void CTheDocumentGQV::WriteHeader()
{
    gqv::RewriteStream(OpenStream(d->m_root.get(), kHeader, true).get(), [&](Archive &ar) {
        ar.Write(kMagic, sizeof kMagic);
        ar.WriteWord(kHeaderVersion);
        ar.Write(d->m_gid.data(), ULONG(d->m_gid.size()));
        ar.WriteString(d->m_jobKey);
        ar.WriteDword(d->m_openCount);
    });
}

// ---- Usage ----
// "@Usage": schema word 0x0100, the created record, the last-saved record.

void CTheDocumentGQV::ReadUsage()
{
    d->m_createdUsage.Clear();
    d->m_savedUsage.Clear();
    if (!StreamExists(d->m_root.get(), kUsage))
        return;
    gqv::WholeStream whole(OpenStream(d->m_root.get(), kUsage, false).get());
    Archive &ar = whole.archive();
    ar.ReadKnownSchema(1, kSource, __LINE__);
    d->m_createdUsage.Read(ar);
    d->m_savedUsage.Read(ar);
}

void CTheDocumentGQV::WriteUsage()
{
    CUsageRecord saved;
    saved.Build();
    const CUsageRecord created = d->m_createdUsage.empty ? saved : d->m_createdUsage;
    gqv::RewriteStream(OpenStream(d->m_root.get(), kUsage, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        created.Write(ar);
        saved.Write(ar);
    });
    // Kept only once written: a failed save leaves the records as the file has them.
    d->m_createdUsage = created;
    d->m_savedUsage = saved;
}

// ---- Attributes ----
// "@Attributes": schema word (high byte version 1, 2 or 3; low byte 1 when primary images come
// first); versions 2 and 3: workspace code, second text; version 3: third text, template folder,
// one string written empty and ignored; then the keep-image-numbers byte, the final image size and
// the draft size (4 bytes each) and the aspect-ratio settings.

void CTheDocumentGQV::ReadAttributes()
{
    if (!StreamExists(d->m_root.get(), kAttributes))
        return;
    gqv::WholeStream whole(OpenStream(d->m_root.get(), kAttributes, false).get());
    Archive &ar = whole.archive();
    const WORD schema = ar.ReadKnownSchema(3, kSource, __LINE__);
    const int version = schema >> 8;
    d->m_primaryIsFirst = (schema & 1) != 0;
    d->m_workspaceCode.Empty();
    d->m_workspaceText2.Empty();
    d->m_workspaceText3.Empty();
    d->m_templateFolder.Empty();
    if (version >= 2) {
        ar.ReadString(d->m_workspaceCode);
        ar.ReadString(d->m_workspaceText2);
    }
    if (version >= 3) {
        CString ignored;
        ar.ReadString(d->m_workspaceText3);
        ar.ReadString(d->m_templateFolder);
        ar.ReadString(ignored);
    }
    ar.ReadByte(d->m_keepImageNumbers);
    ar.ReadDword(d->m_finalImageSize);
    ar.ReadDword(d->m_draftSize);
    ReadAspectRatios(ar, d->m_aspectRatios);
}

void CTheDocumentGQV::WriteAttributes()
{
    const int version = !d->m_workspaceText3.IsEmpty() || !d->m_templateFolder.IsEmpty()  ? 3
                        : !d->m_workspaceCode.IsEmpty() || !d->m_workspaceText2.IsEmpty() ? 2
                                                                                          : 1;
    gqv::RewriteStream(OpenStream(d->m_root.get(), kAttributes, true).get(), [&](Archive &ar) {
        ar.WriteSchema((version << 8) | (d->m_primaryIsFirst ? 1 : 0));
        if (version >= 2) {
            ar.WriteString(d->m_workspaceCode);
            ar.WriteString(d->m_workspaceText2);
        }
        if (version >= 3) {
            ar.WriteString(d->m_workspaceText3);
            ar.WriteString(d->m_templateFolder);
            ar.WriteString(CString());
        }
        ar.WriteByte(BYTE(d->m_keepImageNumbers));
        ar.WriteDword(d->m_finalImageSize);
        ar.WriteDword(d->m_draftSize);
        WriteAspectRatios(ar, d->m_aspectRatios);
    });
}

// ---- The other file-level streams ----
// "@AspectRatios": schema word 0x0100, the settings again (they win over those of "@Attributes").
// "@ImageViews": schema word 0x0100, a 4-byte count, then per view set its name and its id (WriteId).
// "@HeightSettings": schema word 0x0100, then twice a 16-bit indicator and its text.
// "@Products", "@Offer": the model's stored forms.

void CTheDocumentGQV::ReadFileSettings()
{
    IStorage *root = d->m_root.get();
    if (StreamExists(root, kAspectRatios)) {
        gqv::WholeStream whole(OpenStream(root, kAspectRatios, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        ReadAspectRatios(ar, d->m_aspectRatios);
    }
    if (StreamExists(root, kImageViews)) {
        gqv::WholeStream whole(OpenStream(root, kImageViews, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        UINT32 count = 0;
        ar.ReadDword(count);
        for (UINT32 i = 0; i < count; ++i) {
            CString name, id;
            ar.ReadString(name);
            ReadId(ar, id);
            d->m_imageViews[name] = id; // names differing only in case are one view set
        }
    }
    if (StreamExists(root, kHeightSettings)) {
        gqv::WholeStream whole(OpenStream(root, kHeightSettings, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        HeightIndicators heights;
        ar.ReadWord(heights.code1);
        ar.ReadString(heights.height1);
        ar.ReadWord(heights.code2);
        ar.ReadString(heights.height2);
        d->m_heights = heights;
    }
    if (StreamExists(root, kProducts)) {
        gqv::WholeStream whole(OpenStream(root, kProducts, false).get());
        Archive &ar = whole.archive();
        ReadProducts(ar, d->m_products);
    }
    if (StreamExists(root, kOffer)) {
        gqv::WholeStream whole(OpenStream(root, kOffer, false).get());
        Archive &ar = whole.archive();
        ReadOffer(ar, d->m_offer);
    }
}

void CTheDocumentGQV::WriteFileSettings()
{
    IStorage *root = d->m_root.get();
    gqv::RewriteStream(OpenStream(root, kAspectRatios, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteAspectRatios(ar, d->m_aspectRatios);
    });
    gqv::RewriteStream(OpenStream(root, kImageViews, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteDword(UINT32(d->m_imageViews.size()));
        for (const auto &[name, id] : d->m_imageViews) {
            ar.WriteString(name);
            WriteId(ar, id);
        }
    });
    gqv::RewriteStream(OpenStream(root, kHeightSettings, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteWord(d->m_heights.code1);
        ar.WriteString(d->m_heights.height1);
        ar.WriteWord(d->m_heights.code2);
        ar.WriteString(d->m_heights.height2);
    });
    gqv::RewriteStream(OpenStream(root, kProducts, true).get(), [&](Archive &ar) { WriteProducts(ar, d->m_products); });
    gqv::RewriteStream(OpenStream(root, kOffer, true).get(), [&](Archive &ar) { WriteOffer(ar, d->m_offer); });
}

// ---- Notes ----
// "@Notes": schema word 0x0100 and the notes string. A job without the stream has empty notes, so
// the stream is written only once the notes were set.

void CTheDocumentGQV::ReadNotes()
{
    d->m_notes.Empty();
    d->m_changed.reset(size_t(GqvTopic::Notes));
    if (!StreamExists(d->m_root.get(), kNotes))
        return;
    gqv::WholeStream whole(OpenStream(d->m_root.get(), kNotes, false).get());
    Archive &ar = whole.archive();
    ar.ReadKnownSchema(1, "documentnotesgqv", __LINE__);
    ar.ReadString(d->m_notes);
}

void CTheDocumentGQV::WriteNotes()
{
    if (!d->m_changed.test(size_t(GqvTopic::Notes)))
        return;
    gqv::RewriteStream(OpenStream(d->m_root.get(), kNotes, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteString(d->m_notes);
    });
}

void CTheDocumentGQV::ClearNotes()
{
    d->m_notes.Empty();
    d->m_changed.reset(size_t(GqvTopic::Notes));
}

// ---- The whole file ----

void CTheDocumentGQV::ReadJobFile()
{
    d->m_duplicateIds = DuplicateIdsReport();
    try {
        ReadHeader();
        ReadUsage();
        ReadAttributes();
        ReadFileSettings();
        // The topics, in the order their records refer to each other.
        ReadImageLists();
        ReadDetails();
        ReadCustomers();
        ReadNotes();
        ReadGraphics();
        ReadMasks();
        ReadBackgrounds();
        ReadOrders();
        ReadGroupPages();
        ReadCompositePages();
        InitUsedGraphics();
        ReadPackages();
        ReadPayments();
        ReadQueues();
        ReadSheets();
        ResetColorProfiles();
    } catch (const Archive::BadSchema &e) {
        // Only a version above those known is a newer program's; any other is damage.
        throw CMyException(E_JOBFILE_UNREADABLE, ui::LoadString(e.Newer() ? IDS_FILE_TOO_NEW : IDS_FILE_INVALID));
    } catch (const Archive::EndOfFile &) {
        RaiseInvalidFile();
    }
}

void CTheDocumentGQV::WriteJobFile()
{
    if (!d->m_root)
        RaiseStoreFailure(E_POINTER, __LINE__);
    const CUsageRecord created = d->m_createdUsage, saved = d->m_savedUsage;
    try {
        // Graphics fall out of use only through detail values, the job's, its subjects' and the
        // like, or its group images'.
        if (d->m_changed.test(size_t(GqvTopic::Details)) || d->m_changed.test(size_t(GqvTopic::Images)))
            PurgeUnusedGraphics();
        WriteHeader();
        WriteUsage();
        WriteAttributes();
        WriteFileSettings();
        WriteImageLists();
        WriteDetails();
        WriteCustomers();
        WriteNotes();
        WriteGraphics();
        WriteMasks();
        WriteBackgrounds();
        WriteOrders();
        WriteGroupPages();
        WriteCompositePages();
        WritePackages();
        WritePayments();
        WriteQueues();
        WriteSheets();
        WriteColorProfiles();
        const HRESULT hr = d->m_root->Commit(STGC_DEFAULT);
        if (FAILED(hr))
            RaiseUserFailure(hr, IDS_CANNOT_SAVE_FILE);
    } catch (const Archive::Exception &e) {
        d->m_createdUsage = created;
        d->m_savedUsage = saved;
        // A write the file refused (a full disk) is told as the save's failure with the system's
        // text, not as the record writer's, whose text names its source.
        if (FAILED(e.Result()))
            RaiseUserFailure(e.Result(), IDS_CANNOT_SAVE_FILE);
        throw;
    } catch (...) {
        d->m_createdUsage = created;
        d->m_savedUsage = saved;
        throw;
    }
    d->m_changed.reset();
}

void CTheDocumentGQV::ClearAll()
{
    ClearImages();
    ClearDetails();
    ClearMatchTable();
    ClearNotes();
    ClearGraphics();
    ClearMasks();
    ClearBackgrounds();
    ClearOrders();
    ClearGroupPages();
    ClearCompositePages();
    ClearSalesTopics();
    ClearQueues();
    ClearSheets();
    ResetColorProfiles();
    d->m_root.reset();
    d->m_skippedTopics.clear();
    d->m_primaryIsFirst = false;
    d->m_open = false;
    d->m_path.Empty();
    d->m_file = HeldFile();
    if (!d->m_temporaryPath.IsEmpty()) {
        savefile::RemoveQuietly(d->m_temporaryPath);
        d->m_temporaryPath.Empty();
    }
    d->m_imageViews.clear();
    d->m_heights = HeightIndicators();
    d->m_products.clear();
    d->m_offer = COffer();
    d->m_changed.reset();
    d->m_modified = false;
}
