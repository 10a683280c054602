/*
 * Scans template folders into sets by type code and keeps a cache by path, so an unforced rescan
 * reads headers only for files it has not cached or whose time differs. A pass runs from Reload
 * through ScanFolder and AddFile to AddTemplate, and Prune then drops what the pass did not meet.
 * The functions at the end act on holders made by CreateDesigns through a shared registry and a
 * flag saying whether watchers are started. Reload does nothing without a watcher, so one must be
 * made before a source is set if its folders are to be scanned.
 */
#include "templates/designs.h"

#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "foundation/events/events.h"
#include "foundation/files/folderchangewatcher.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/systemutils.h"
#include "foundation/text/texthelpers.h"
#include "templates/design.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <sys/stat.h>

namespace {

std::set<CDesigns *> &registry()
{
    // The pointers are not owned: CreateDesigns inserts them and the destructor erases them. No
    // lock guards the set, so it may be touched on the main thread only.
    static std::set<CDesigns *> holders;
    return holders;
}

bool g_watchersStarted = false;

// Guards timerHook(), which the watcher's thread calls while the main thread may be replacing it.
std::mutex g_timerLock;
DesignsTimerHook &timerHook()
{
    static DesignsTimerHook hook;
    return hook;
}

bool monitorFolders()
{
    // Asked once in each Reload, so switching the option takes effect with the next reload, not at
    // once.
    return GetOptions().MonitorTemplatePaths;
}

// Relative template folders are taken from the parent of the program's folder. The current
// directory is left alone: other threads read relative paths while a scan runs.
QString baseFolder()
{
    static const QString base = QDir::cleanPath(NativePath(GetModuleDirectory()) + QStringLiteral("/.."));
    return base;
}

// The folder as a full, clean path; empty for an empty text.
QString fullFolder(const CString &folder)
{
    const QString path = NativePath(folder).trimmed();
    if (path.isEmpty())
        return QString();
    // absoluteFilePath leaves an absolute path as it is, so only relative ones are joined to the
    // base: "../x" under /opt/app becomes /opt/x. The cleaning gives one folder one spelling,
    // which the text comparison in Listing::Has relies on.
    return QDir::cleanPath(QDir(baseFolder()).absoluteFilePath(path));
}

// Whether the file can hold a template or a compound layout: the compound-file signature, or "<"
// after an optional byte-order mark and white space. Anything else would give the default header,
// so it is not handed to the readers at all (a large picture in a template folder costs nothing).
bool looksLikeTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only these bytes are judged, so a "<" that follows a longer run of white space is not found.
    const QByteArray head = file.read(256);
    static const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(compound))
        return true;
    QString text;
    if (head.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(head.constData() + 2), (head.size() - 2) / 2);
    else if (head.startsWith("\xFE\xFF")) {
        // Big-endian text is put together by hand: the bytes 00 3C give 0x003C, which is "<". The
        // uchar casts keep bytes above 0x7F from being sign-extended, and the loop bound drops an
        // odd last byte.
        for (int i = 2; i + 1 < head.size(); i += 2)
            text += QChar(ushort(uchar(head[i]) << 8 | uchar(head[i + 1])));
    } else
        text = QString::fromUtf8(head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head);
    for (const QChar c : text) {
        if (c == u'<')
            return true;
        if (!c.isSpace())
            return false;
    }
    // Reached by an empty file or one whose head is all white space.
    return false;
}

struct FolderEntry {
    QString name;
    bool folder = false;
    qint64 modified = 0; // nanoseconds since the epoch
};

// The entries of a folder in name order without regard to case, links followed; "." and ".."
// left out. Read with one directory walk and one stat per entry: a rescan that finds nothing new
// costs no more than that.
std::vector<FolderEntry> folderEntries(const QString &folder)
{
    std::vector<FolderEntry> entries;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    // The descriptor belongs to dir and is closed by closedir; it must not be closed separately.
    const int fd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        // Flag 0 makes the call follow links. A link without a target, or a file deleted since
        // readdir named it, fails here and is passed over.
        if (fstatat(fd, entry->d_name, &info, 0) != 0)
            continue;
        // The seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give
        // 2000000005.
        entries.push_back({QFile::decodeName(entry->d_name), S_ISDIR(info.st_mode),
                           qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

} // namespace

// Expects a path in the form fullFolder gives, since that is how the folders are stored.
bool CDesigns::Listing::Has(const CString &folder) const
{
    for (const CString &f : folders)
        if (f == folder)
            return true;
    return false;
}

CDesigns::CDesigns(ChangeCallback onFolderChanged) : m_packs(this), m_onFolderChanged(onFolderChanged) {}

CDesigns::~CDesigns()
{
    // Harmless for a holder that was built directly and never registered: there is then nothing to
    // erase.
    registry().erase(this);
    m_watcher.reset();
}

void CDesigns::MakeWatcher()
{
    // The old watcher is destroyed before the new one is built; the assignment alone would let
    // both exist for a moment.
    m_watcher.reset();
    m_watcher = std::make_unique<FolderChangeWatcher>(m_onFolderChanged, uintptr_t(this));
}

void CDesigns::DropWatcher()
{
    m_watcher.reset();
}

void CDesigns::reloadAndTell()
{
    if (Reload(true))
        AppChannel().Broadcast(DesignsChange());
}

void CDesigns::setSource(int mode, bool databaseFolders, const CString &name, const CString &folders,
                         const CString &extra)
{
    m_mode = mode;
    m_databaseFolders = databaseFolders;
    m_workspaceName = name;
    m_workspaceFolders = folders;
    m_extraFolder = extra;
}

void CDesigns::SetSourceFolder(const CString &extraFolder)
{
    // The database flag has to be part of the test, because SetSourceDefault uses the same mode
    // with the other folder list.
    if (m_mode == SourceFolders && !m_databaseFolders && m_extraFolder == extraFolder)
        return;
    setSource(SourceFolders, false, CString(), CString(), extraFolder);
    reloadAndTell();
}

void CDesigns::SetSourceJob(const CString &workspaceName, const CString &workspaceFolders, const CString &extraFolder)
{
    if (m_mode == SourceWorkspace && m_workspaceName.CompareNoCase(workspaceName) == 0 &&
        m_workspaceFolders.CompareNoCase(workspaceFolders) == 0 && m_extraFolder == extraFolder)
        return;
    // The database flag is passed on unchanged; Reload looks at it in folder mode only.
    setSource(SourceWorkspace, m_databaseFolders, workspaceName, workspaceFolders, extraFolder);
    reloadAndTell();
}

void CDesigns::SetSourceDefault()
{
    // No comparison comes first: SetDatabaseTemplateFolders can replace the list without this
    // holder noticing.
    setSource(SourceFolders, true, CString(), CString(), CString());
    reloadAndTell();
}

void CDesigns::SetSourceNone()
{
    setSource(SourceNone, false, CString(), CString(), CString());
}

bool CDesigns::Reload(bool force)
{
    if (!m_watcher)
        return false;
    bool changed = false;
    if (force) {
        // Emptying what was filled is a change too: windows must let go of the old templates.
        for (const CTemplateSet &set : m_sets)
            changed |= set.GetCount() != 0;
        changed |= !m_cache.empty();
        m_packs.ClearLayouts();
        m_packs.ClearPlates();
        for (CTemplateSet &set : m_sets)
            set.Clear();
        m_cache.clear();
    }

    m_watcher->Stop();
    m_watcher->ClearFolders();
    // Start of a mark and sweep: AddFile marks each cached file it meets again, and Prune removes
    // those still unmarked.
    for (auto &[path, file] : m_cache)
        file.seen = false;
    Listing listing;

    const bool monitor = monitorFolders();
    auto scanRoot = [&](const CString &folder) {
        const QString full = fullFolder(folder);
        // A root already listed below an earlier root is skipped, so the order of the roots
        // decides the prefixes. With /a before /a/b, the files of b get the prefix "b"; with /a/b
        // first they get none, and the later scan of /a leaves b out.
        if (full.isEmpty() || listing.Has(full))
            return;
        if (monitor)
            m_watcher->AddFolder(full);
        // New for each root, so the link check works within one root; between roots only the path
        // text is compared.
        std::set<QString> visited;
        changed |= ScanFolder(full, CString(), listing, visited);
    };
    if (!m_extraFolder.IsEmpty())
        scanRoot(m_extraFolder);
    if (m_mode == SourceWorkspace) {
        CString rest = m_workspaceFolders;
        while (!rest.IsEmpty())
            scanRoot(TakeDelimitedField(rest, u'\t'));
    } else if (m_mode == SourceFolders) {
        for (const CString &folder : TemplateFilePaths[m_databaseFolders ? 1 : 0])
            scanRoot(folder);
    }
    // Has to wait until all roots are scanned, or files of a later root would still be unmarked
    // and be thrown out.
    changed |= Prune();
    m_listing = std::move(listing);
    if (monitor && m_mode != SourceNone)
        m_watcher->Start();
    return changed;
}

bool CDesigns::ScanFolder(const CString &folder, const CString &prefix, Listing &listing, std::set<QString> &visited)
{
    const QString full = fullFolder(folder);
    if (full.isEmpty() || listing.Has(full))
        return false;
    // A folder reached again through a symbolic link would be scanned without end.
    const QString canonical = QFileInfo(full).canonicalFilePath();
    // A folder that does not exist has an empty canonical path. It passes this test and is listed
    // with no templates.
    if (!canonical.isEmpty() && !visited.insert(canonical).second)
        return false;
    listing.folders.push_back(full);
    listing.templates.emplace_back();
    // An index, not a reference: the recursion below appends to listing.templates, which may move
    // its elements.
    const size_t index = listing.folders.size() - 1;

    bool changed = false;
    // Files and sub-folders come in one pass by name, so a sub-folder may be scanned before later
    // files of its parent. The index keeps those files under the right folder.
    for (const FolderEntry &entry : folderEntries(full)) {
        const QString path = full + QLatin1Char('/') + entry.name;
        if (entry.folder) {
            const CString name = entry.name;
            // The prefix is relative to the root: files in the root have none, those in A have
            // "A", those in A/B have "A/B".
            changed |= ScanFolder(path, prefix.IsEmpty() ? name : prefix + u"/" + name, listing, visited);
        } else {
            changed |= AddFile(path, prefix, entry.modified, listing, index);
        }
    }
    return changed;
}

bool CDesigns::AddFile(const CString &path, const CString &prefix, qint64 time, Listing &listing, size_t folderIndex)
{
    const QString name = path.qstring();
    const auto cached = m_cache.find(name);
    if (cached != m_cache.end()) {
        cached->second.seen = true;
        // Any difference counts, an older time too, as when an earlier copy of the file is put
        // back.
        if (cached->second.modified == time) {
            if (cached->second.filed)
                listing.templates[folderIndex].emplace_back(path, cached->second.header);
            return false;
        }
        // Changed: read again. Should it no longer be a template, the prune removes its entries.
        m_cache.erase(cached);
    }
    const CString key = GetFileTitle(GetFileName(path));
    if (key.IsEmpty())
        return false;
    try {
        // Files turned away from here to the header test are not cached, so each rescan looks at
        // them again.
        if (!looksLikeTemplate(name))
            return false;
        // Counted before the read, so a read that throws is counted as well.
        ++m_headerReads;
        const CDesignHeader header = ReadDesignFileHeader(path);
        if (header.type == -1 || (header.flags & CDesignHeader::FlagNotATemplate))
            return false;
        const CString displayName = header.description.IsEmpty() ? key : header.description;
        const bool filed = AddTemplate(CDesignLocation(path), prefix, key, header, displayName);
        // Cached even when no set took it: a file with type code 3, say, has its header read once
        // and is then skipped until its time changes.
        m_cache[name] = CachedFile{time, header, true, filed};
        if (filed)
            listing.templates[folderIndex].emplace_back(path, header);
        return filed;
    } catch (...) {
        // One unreadable file does not stop the scan.
        return false;
    }
}

bool CDesigns::AddTemplate(const CDesignLocation &location, const CString &prefix, const CString &key,
                           const CDesignHeader &h, const CString &displayName)
{
    try {
        const CString &path = location.path;
        const int component = (h.flags & CDesignHeader::FlagComponent) ? 1 : 0;
        // Adds the design with all its header fields to the set at the position; types 1 and 2 add
        // a shorter entry to a second set.
        auto fileAll = [&](int position, int variant) {
            m_sets[size_t(position)].Add(key, location, prefix, displayName, h.key, h.priceCode, h.sizeCode, h.itemTags,
                                         h.defaultItem, variant);
        };
        switch (h.type) {
        case 0:
            fileAll(PackLayouts, component);
            m_packs.SetLayout({path, key, displayName, h.key, h.priceCode, h.sizeCode, h.defaultItem});
            return true;
        case 1:
        case 2:
            fileAll(AllPackPlates, component);
            // A plate is filed twice: type 1 at positions 1 and 2, type 2 at positions 1 and 3.
            // This second entry has no item tags or default item, and variant 0.
            m_sets[h.type == 1 ? PackPlates : SizedPackPlates].Add(key, location, prefix, displayName, h.key,
                                                                   h.priceCode, h.sizeCode, CString(), CString(), 0);
            m_packs.SetPlate({path, key, displayName, h.key, h.priceCode, h.sizeCode});
            return true;
        case 4:
        case 5:
        case 6:
        case 7:
            // Type codes 4 to 7 land at positions 6 to 9.
            fileAll(Groups + (h.type - 4), 0);
            return true;
        case 10:
            m_sets[SheetLayouts].Add(key, location, prefix, displayName, h.key, h.priceCode, h.sizeCode, h.itemTags,
                                     CString(), 0);
            return true;
        default:
            return false;
        }
    } catch (...) {
        // A design that cannot be filed is left out (answered false); the scan goes on.
        return false;
    }
}

bool CDesigns::Prune()
{
    bool changed = false;
    // The cache must be swept first, because the loop over the sets below treats a path missing
    // from it as gone.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        m_packs.RemoveSource(it->first);
        it = m_cache.erase(it);
        changed = true;
    }
    for (CTemplateSet &set : m_sets) {
        // Keys are collected first and removed afterwards, so the entries are not changed while
        // they are being walked.
        std::vector<CString> gone;
        for (const CTemplateSet::Entry &entry : set.GetEntries())
            if (!m_cache.count(entry.location.Describe().qstring()))
                gone.push_back(entry.key);
        for (const CString &key : gone)
            set.Remove(key);
        changed |= !gone.empty();
    }
    return changed;
}

std::vector<CString> CDesigns::GetFolders() const
{
    return m_listing.folders;
}

int CDesigns::GetTemplateCount(int folderIndex) const
{
    if (folderIndex < 0 || size_t(folderIndex) >= m_listing.templates.size())
        return 0;
    return int(m_listing.templates[size_t(folderIndex)].size());
}

CString CDesigns::GetTemplatePath(int folderIndex, int i) const
{
    if (GetTemplateCount(folderIndex) == 0)
        return CString();
    // An i outside the count, negative ones included, makes at() throw std::out_of_range.
    return m_listing.templates[size_t(folderIndex)].at(size_t(i)).first;
}

CDesignHeader CDesigns::GetTemplateHeader(int folderIndex, int i) const
{
    if (GetTemplateCount(folderIndex) == 0)
        return CDesignHeader();
    return m_listing.templates[size_t(folderIndex)].at(size_t(i)).second;
}

std::unique_ptr<CDesigns> CreateDesigns()
{
    auto designs = std::make_unique<CDesigns>(&OnDesignFolderChanged);
    // The holder starts without a source, so nothing is scanned until one of the SetSource methods
    // is called.
    registry().insert(designs.get());
    if (g_watchersStarted)
        designs->MakeWatcher();
    return designs;
}

void OnDesignFolderChanged(uintptr_t)
{
    // The hook runs with the lock held. It must not call RegisterDesignsTimer, which would
    // deadlock; in return, once that function has returned, the replaced hook is no longer
    // running.
    std::lock_guard<std::mutex> lock(g_timerLock);
    if (timerHook())
        timerHook()();
}

DesignsTimerHook RegisterDesignsTimer(DesignsTimerHook hook)
{
    std::lock_guard<std::mutex> lock(g_timerLock);
    return std::exchange(timerHook(), std::move(hook));
}

void StartDesignWatchers()
{
    // The new watchers are stopped and have no folders; each begins to watch with its holder's
    // next Reload.
    for (CDesigns *designs : registry())
        designs->MakeWatcher();
    g_watchersStarted = true;
}

void StopDesignWatchers()
{
    for (CDesigns *designs : registry()) {
        designs->DropWatcher();
        for (int position : {0, 1, 2, 3, 4, 5, 6, 12})
            designs->GetSet(position).Clear();
    }
    g_watchersStarted = false;
}

void ReloadFolderDesigns()
{
    // A copy is walked, so a change to the registry while DesignsChange is being handled does not
    // invalidate the iteration.
    const std::set<CDesigns *> holders = registry();
    for (CDesigns *designs : holders)
        if (designs->GetSourceMode() == CDesigns::SourceFolders && designs->Reload(true))
            AppChannel().Broadcast(DesignsChange());
}

void RefreshAllDesigns()
{
    bool changed = false;
    const std::set<CDesigns *> holders = registry();
    // The |= calls Reload on each holder; a short-circuiting || would stop rescanning after the
    // first change.
    for (CDesigns *designs : holders)
        changed |= designs->Reload(false);
    if (changed)
        AppChannel().Broadcast(DesignsChange());
}

void SetDatabaseTemplateFolders(const std::vector<CString> &folders)
{
    // Only replaces the list; holders see it at their next reload in database mode, which
    // SetSourceDefault forces.
    TemplateFilePaths[1] = folders;
}
