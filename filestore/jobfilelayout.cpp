// CTheDocumentGQV, part: the layout of the file (header, file-level streams, the read, write and
// clear passes) and the open-or-create helpers every topic uses.
#include "filestore/documentgqv.h"

#include "filestore/gqvfailure.h"
#include "filestore/streamwhole.h"
#include "foundation/myexception.h"
#include "foundation/savefile.h"
#include "model/objectid.h"
#include "platform/ui/strings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMagic[6] = {'@', 'g', 'q', 'v', '@', '\0'};
constexpr WORD kHeaderVersion = 0x0100;
constexpr WORD kStreamSchema = 0x0100;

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
        parent, m_readOnly, create,
        [&](DWORD mode, IStorage **out) { return parent->OpenStorage(name, nullptr, mode, nullptr, 0, out); },
        [&](DWORD mode, IStorage **out) { return parent->CreateStorage(name, mode, 0, 0, out); });
}

ComPtr<IStream> CTheDocumentGQV::OpenStream(IStorage *parent, const CString &name, bool create)
{
    return openElement<IStream>(
        parent, m_readOnly, create,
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
    if (std::find(m_skippedTopics.begin(), m_skippedTopics.end(), topic) == m_skippedTopics.end())
        m_skippedTopics.push_back(topic);
    m_readOnly = true;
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
    if (!StreamExists(m_root.get(), kHeader))
        throw CMyException(E_JOBFILE_UNREADABLE, ui::LoadString(IDS_FILE_INVALID));
    gqv::WholeStream whole(OpenStream(m_root.get(), kHeader, false).get());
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
    m_gid = gid;
    m_jobKey = key;
    m_openCount = openCount;
}

void CTheDocumentGQV::WriteHeader()
{
    gqv::RewriteStream(OpenStream(m_root.get(), kHeader, true).get(), [&](Archive &ar) {
        ar.Write(kMagic, sizeof kMagic);
        ar.WriteWord(kHeaderVersion);
        ar.Write(m_gid.data(), ULONG(m_gid.size()));
        ar.WriteString(m_jobKey);
        ar.WriteDword(m_openCount);
    });
}

// ---- Usage ----
// "@Usage": schema word 0x0100, the created record, the last-saved record.

void CTheDocumentGQV::ReadUsage()
{
    m_createdUsage.Clear();
    m_savedUsage.Clear();
    if (!StreamExists(m_root.get(), kUsage))
        return;
    gqv::WholeStream whole(OpenStream(m_root.get(), kUsage, false).get());
    Archive &ar = whole.archive();
    ar.ReadKnownSchema(1, kSource, __LINE__);
    m_createdUsage.Read(ar);
    m_savedUsage.Read(ar);
}

void CTheDocumentGQV::WriteUsage()
{
    CUsageRecord saved;
    saved.Build();
    const CUsageRecord created = m_createdUsage.empty ? saved : m_createdUsage;
    gqv::RewriteStream(OpenStream(m_root.get(), kUsage, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        created.Write(ar);
        saved.Write(ar);
    });
    // Kept only once written: a failed save leaves the records as the file has them.
    m_createdUsage = created;
    m_savedUsage = saved;
}

// ---- Attributes ----
// "@Attributes": schema word (high byte version 1, 2 or 3; low byte 1 when primary images come
// first); versions 2 and 3: workspace code, second text; version 3: third text, template folder,
// one string written empty and ignored; then the keep-image-numbers byte, the final image size and
// the draft size (4 bytes each) and the aspect-ratio settings.

void CTheDocumentGQV::ReadAttributes()
{
    if (!StreamExists(m_root.get(), kAttributes))
        return;
    gqv::WholeStream whole(OpenStream(m_root.get(), kAttributes, false).get());
    Archive &ar = whole.archive();
    const WORD schema = ar.ReadKnownSchema(3, kSource, __LINE__);
    const int version = schema >> 8;
    m_primaryIsFirst = (schema & 1) != 0;
    m_workspaceCode.Empty();
    m_workspaceText2.Empty();
    m_workspaceText3.Empty();
    m_templateFolder.Empty();
    if (version >= 2) {
        ar.ReadString(m_workspaceCode);
        ar.ReadString(m_workspaceText2);
    }
    if (version >= 3) {
        CString ignored;
        ar.ReadString(m_workspaceText3);
        ar.ReadString(m_templateFolder);
        ar.ReadString(ignored);
    }
    ar.ReadByte(m_keepImageNumbers);
    ar.ReadDword(m_finalImageSize);
    ar.ReadDword(m_draftSize);
    ReadAspectRatios(ar, m_aspectRatios);
}

void CTheDocumentGQV::WriteAttributes()
{
    const int version = !m_workspaceText3.IsEmpty() || !m_templateFolder.IsEmpty()   ? 3
                        : !m_workspaceCode.IsEmpty() || !m_workspaceText2.IsEmpty() ? 2
                                                                                     : 1;
    gqv::RewriteStream(OpenStream(m_root.get(), kAttributes, true).get(), [&](Archive &ar) {
        ar.WriteSchema((version << 8) | (m_primaryIsFirst ? 1 : 0));
        if (version >= 2) {
            ar.WriteString(m_workspaceCode);
            ar.WriteString(m_workspaceText2);
        }
        if (version >= 3) {
            ar.WriteString(m_workspaceText3);
            ar.WriteString(m_templateFolder);
            ar.WriteString(CString());
        }
        ar.WriteByte(BYTE(m_keepImageNumbers));
        ar.WriteDword(m_finalImageSize);
        ar.WriteDword(m_draftSize);
        WriteAspectRatios(ar, m_aspectRatios);
    });
}

// ---- The other file-level streams ----
// "@AspectRatios": schema word 0x0100, the settings again (they win over those of "@Attributes").
// "@ImageViews": schema word 0x0100, a 4-byte count, then per view set its name and its id (WriteId).
// "@HeightSettings": schema word 0x0100, then twice a 16-bit indicator and its text.
// "@Products", "@Offer": the model's stored forms.

void CTheDocumentGQV::ReadFileSettings()
{
    IStorage *root = m_root.get();
    if (StreamExists(root, kAspectRatios)) {
        gqv::WholeStream whole(OpenStream(root, kAspectRatios, false).get());
        Archive &ar = whole.archive();
        ar.ReadKnownSchema(1, kSource, __LINE__);
        ReadAspectRatios(ar, m_aspectRatios);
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
            m_imageViews[name] = id; // names differing only in case are one view set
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
        m_heights = heights;
    }
    if (StreamExists(root, kProducts)) {
        gqv::WholeStream whole(OpenStream(root, kProducts, false).get());
        Archive &ar = whole.archive();
        ReadProducts(ar, m_products);
    }
    if (StreamExists(root, kOffer)) {
        gqv::WholeStream whole(OpenStream(root, kOffer, false).get());
        Archive &ar = whole.archive();
        ReadOffer(ar, m_offer);
    }
}

void CTheDocumentGQV::WriteFileSettings()
{
    IStorage *root = m_root.get();
    gqv::RewriteStream(OpenStream(root, kAspectRatios, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteAspectRatios(ar, m_aspectRatios);
    });
    gqv::RewriteStream(OpenStream(root, kImageViews, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteDword(UINT32(m_imageViews.size()));
        for (const auto &[name, id] : m_imageViews) {
            ar.WriteString(name);
            WriteId(ar, id);
        }
    });
    gqv::RewriteStream(OpenStream(root, kHeightSettings, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteWord(m_heights.code1);
        ar.WriteString(m_heights.height1);
        ar.WriteWord(m_heights.code2);
        ar.WriteString(m_heights.height2);
    });
    gqv::RewriteStream(OpenStream(root, kProducts, true).get(), [&](Archive &ar) { WriteProducts(ar, m_products); });
    gqv::RewriteStream(OpenStream(root, kOffer, true).get(), [&](Archive &ar) { WriteOffer(ar, m_offer); });
}

// ---- Notes ----
// "@Notes": schema word 0x0100 and the notes string. A job without the stream has empty notes, so
// the stream is written only once the notes were set.

void CTheDocumentGQV::ReadNotes()
{
    m_notes.Empty();
    m_changed.reset(size_t(GqvTopic::Notes));
    if (!StreamExists(m_root.get(), kNotes))
        return;
    gqv::WholeStream whole(OpenStream(m_root.get(), kNotes, false).get());
    Archive &ar = whole.archive();
    ar.ReadKnownSchema(1, "documentnotesgqv", __LINE__);
    ar.ReadString(m_notes);
}

void CTheDocumentGQV::WriteNotes()
{
    if (!m_changed.test(size_t(GqvTopic::Notes)))
        return;
    gqv::RewriteStream(OpenStream(m_root.get(), kNotes, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ar.WriteString(m_notes);
    });
}

void CTheDocumentGQV::ClearNotes()
{
    m_notes.Empty();
    m_changed.reset(size_t(GqvTopic::Notes));
}

// ---- The whole file ----

void CTheDocumentGQV::ReadJobFile()
{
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
    if (!m_root)
        RaiseStoreFailure(E_POINTER, __LINE__);
    const CUsageRecord created = m_createdUsage, saved = m_savedUsage;
    try {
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
        const HRESULT hr = m_root->Commit(STGC_DEFAULT);
        if (FAILED(hr))
            RaiseStoreFailure(hr, __LINE__);
    } catch (...) {
        m_createdUsage = created;
        m_savedUsage = saved;
        throw;
    }
    m_changed.reset();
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
    m_root.reset();
    m_skippedTopics.clear();
    m_primaryIsFirst = false;
    m_open = false;
    m_path.Empty();
    m_file = HeldFile();
    if (!m_temporaryPath.IsEmpty()) {
        savefile::RemoveQuietly(m_temporaryPath);
        m_temporaryPath.Empty();
    }
    m_imageViews.clear();
    m_heights = HeightIndicators();
    m_products.clear();
    m_offer = COffer();
    m_changed.reset();
    m_modified = false;
}
