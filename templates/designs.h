#pragma once
// CDesigns: the template holder of a job store. It finds the template files of the job's folders,
// files them by type code into thirteen template sets, tells its pack catalogue about pack layouts
// and plates, keeps a listing of the folders and files it saw (the template report reads it through
// CDesignSets), and keeps itself current: a folder watcher notices changes, and a second after the
// last one every holder rescans and DesignsChange is raised on the application channel.
//
// The watcher thread only calls a hook (RegisterDesignsTimer) that the main frame installs to
// restart its one-shot 1 s timer on the main thread; the main frame then calls RefreshAllDesigns.
// Everything else runs on the main thread. Relative folders are taken from the parent of the
// program's folder; the current directory is never changed.
#include "model/packs/packs.h"
#include "templates/designfile.h"
#include "templates/templateset.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class FolderChangeWatcher;

// The listing a template report reads.
class CDesignSets {
public:
    virtual ~CDesignSets() = default;
    // The folders scanned by the last reload, full paths in scan order.
    virtual std::vector<CString> GetFolders() const { return {}; }
    // The number of templates listed under the folder index; 0 for an index without any.
    virtual int GetTemplateCount(int /*folderIndex*/) const { return 0; }
    // Path and header of template i of the folder; empty and type code -1 for an index without
    // templates. Callers pass i below the count.
    virtual CString GetTemplatePath(int /*folderIndex*/, int /*i*/) const { return CString(); }
    virtual CDesignHeader GetTemplateHeader(int /*folderIndex*/, int /*i*/) const { return CDesignHeader(); }
};

class CDesigns : public CDesignSets {
public:
    // Set positions. 4, 5, 10 and 11 stay empty.
    enum SetPosition {
        PackLayouts = 0,
        AllPackPlates = 1, // type codes 1 and 2
        PackPlates = 2,
        SizedPackPlates = 3,
        Groups = 6,
        CompositePages = 7,
        CompositeBlocks = 8,
        CompositeBoards = 9,
        SheetLayouts = 12,
        SetCount = 13
    };
    // Source modes.
    enum { SourceNone = 0, SourceFolders = 1, SourceWorkspace = 2 };
    // Called on the watcher's thread at each change; `value` is the holder.
    using ChangeCallback = void (*)(uintptr_t value);

    explicit CDesigns(ChangeCallback onFolderChanged);
    // Destroys the watcher (stopping its thread) before anything else.
    ~CDesigns() override;
    CDesigns(const CDesigns &) = delete;
    CDesigns &operator=(const CDesigns &) = delete;

    // The extra folder (the job's own templates folder) and the user's template folders. Nothing
    // happens when the source is already exactly this (the folder compared with regard to case).
    // Else reloads (forced) and raises DesignsChange when that changed something.
    void SetSourceFolder(const CString &extraFolder);
    // The extra folder and the folders of a workspace (tab-separated, a piece may be quoted).
    // Nothing happens when already so (name and folders without regard to case, the extra folder
    // with it); else reloads forced and raises DesignsChange on a change.
    void SetSourceJob(const CString &workspaceName, const CString &workspaceFolders, const CString &extraFolder);
    // The template folders of the open database job; always reloads forced.
    void SetSourceDefault();
    // No folders; reloads nothing: the next refresh empties the sets.
    void SetSourceNone();

    // Rescans the folders: true when a set, the catalogue or the file cache changed. Forced, it first
    // empties the catalogue's pack and plate records, every set and the file cache; unforced, a file
    // whose modification time did not change is taken from the cache without reading it. A holder
    // without a watcher does nothing and answers false. On an exception the listing stays as it
    // was and the watcher stays stopped.
    bool Reload(bool force);

    CPacks &GetPacks() { return m_packs; }
    CTemplateSet &GetSet(int position) { return m_sets.at(size_t(position)); }
    CTemplateSet &GetPackLayouts() { return m_sets[PackLayouts]; }
    CTemplateSet &GetPackPlates(bool sized) { return m_sets[sized ? SizedPackPlates : PackPlates]; }
    CTemplateSet &GetGroups() { return m_sets[Groups]; }
    CTemplateSet &GetCompositePages() { return m_sets[CompositePages]; }
    CTemplateSet &GetCompositeBlocks() { return m_sets[CompositeBlocks]; }
    CTemplateSet &GetCompositeBoards() { return m_sets[CompositeBoards]; }
    CTemplateSet &GetSheetLayouts() { return m_sets[SheetLayouts]; }

    int GetSourceMode() const { return m_mode; }
    bool HasWatcher() const { return m_watcher != nullptr; }
    // Replaces the watcher with a new, stopped one (Reload starts it).
    void MakeWatcher();
    // Destroys the watcher; Reload is ignored until a new one is made.
    void DropWatcher();
    // Headers read from files since construction (a measure for the benchmark and tests).
    int GetHeaderReads() const { return m_headerReads; }

    std::vector<CString> GetFolders() const override;
    int GetTemplateCount(int folderIndex) const override;
    CString GetTemplatePath(int folderIndex, int i) const override;
    CDesignHeader GetTemplateHeader(int folderIndex, int i) const override;

private:
    struct CachedFile {
        qint64 modified = 0; // nanoseconds since the epoch
        CDesignHeader header;
        bool seen = false;
        bool filed = false; // listed only when a set took it
    };
    struct Listing {
        std::vector<CString> folders;
        std::vector<std::vector<std::pair<CString, CDesignHeader>>> templates; // per folder index
        bool Has(const CString &folder) const;
    };

    void setSource(int mode, bool databaseFolders, const CString &name, const CString &folders, const CString &extra);
    void reloadAndTell();
    // Lists the folder (unless listed already or reached again through a link) and offers each of
    // its files, then its sub-folders in turn with the prefix extended by "/" and their names.
    bool ScanFolder(const CString &folder, const CString &prefix, Listing &listing, std::set<QString> &visited);
    // Files one file from the cache when its time did not change, else reads its header; true when
    // it was read and filed.
    bool AddFile(const CString &path, const CString &prefix, qint64 time, Listing &listing, size_t folderIndex);
    bool AddTemplate(const CDesignLocation &location, const CString &prefix, const CString &key,
                     const CDesignHeader &header, const CString &displayName);
    bool Prune();

    std::array<CTemplateSet, SetCount> m_sets;
    CPacks m_packs;
    ChangeCallback m_onFolderChanged;
    int m_mode = SourceNone;
    bool m_databaseFolders = false;
    CString m_workspaceName;
    CString m_workspaceFolders;
    CString m_extraFolder;
    // By path with regard to case: on this system two names that differ in case are two files.
    std::map<QString, CachedFile> m_cache;
    Listing m_listing;
    std::unique_ptr<FolderChangeWatcher> m_watcher;
    int m_headerReads = 0;
};

// Makes a holder for a job store: its callback is OnDesignFolderChanged, it is registered, and it
// gets a watcher at once when watchers are started. The registry forgets it when it is destroyed.
std::unique_ptr<CDesigns> CreateDesigns();
// The watcher callback: asks the registered timer hook to (re)start the 1 s wait. Any thread.
void OnDesignFolderChanged(uintptr_t value);
// Every registered holder gets a new watcher; watchers count as started (settings load pass).
void StartDesignWatchers();
// Every registered holder loses its watcher and its sets other than the composite ones (7 to 11)
// are emptied; watchers count as stopped (settings save pass).
void StopDesignWatchers();
// Every holder whose source is folders reloads forced; DesignsChange after each one that changed
// (the options dialog, after the user's template folders changed).
void ReloadFolderDesigns();
// Every holder reloads unforced; DesignsChange once when any changed (message 1027).
void RefreshAllDesigns();

// The template folders of the open database job, which the SQL job store sets (and empties on
// closing); SetSourceDefault scans them.
void SetDatabaseTemplateFolders(const std::vector<CString> &folders);

// The restart of the main frame's one-shot designs timer, installed by the main frame (null when it
// goes). Called on the watcher's thread: the hook itself must carry the restart to the main thread.
// Answers the hook it replaces.
using DesignsTimerHook = std::function<void()>;
DesignsTimerHook RegisterDesignsTimer(DesignsTimerHook hook);
