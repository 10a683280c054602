#pragma once
// The state of one open compound file: header, FAT, mini FAT, directory tree and the sector I/O of
// its streams. Storage and stream handles work through it while holding its mutex.
//
// Transacted files never overwrite a sector of the last committed state: a write to such a sector
// goes to a free sector (copy on write) and the FAT, mini FAT and directory are written to new
// sectors at commit; one final header write switches to the new state. Direct files write in place.
// The header's transaction counter goes up with every commit (and, in direct files, before the
// first in-place write after one), so readers that let others write can tell their state is gone.
// A stream change that fails is undone in memory, and nothing of it was written where data of the
// old state lies: the medium is grown over new sectors before any byte goes there.
#include "platform/storage/src/direntry.h"
#include "platform/storage/src/medium.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace cfb {

class Docfile;

// A live storage or stream handle on one element. The file reverts it when the element is
// destroyed or the file is closed; a reverted handle answers STG_E_REVERTED.
class Element {
public:
    Element(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode);
    virtual ~Element();
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    void markReverted() { m_reverted = true; }
    uint32_t sid() const { return m_sid; }
    Docfile *file() const { return m_file.get(); }

protected:
    // S_OK when the handle still stands for its element (call with the file's mutex held).
    [[nodiscard]] HRESULT live() const { return m_reverted ? STG_E_REVERTED : S_OK; }
    // S_OK when the handle may change its element.
    [[nodiscard]] HRESULT canWrite() const;

    std::shared_ptr<Docfile> m_file;
    uint32_t m_sid;
    DWORD m_mode;
    bool m_reverted = false;
};

class Docfile {
public:
    // A new empty compound file of major version 3 (512-byte sectors) or 4 (4096-byte sectors).
    [[nodiscard]] static HRESULT create(std::unique_ptr<Medium> medium, uint16_t majorVersion, DWORD grfMode,
                                        std::shared_ptr<Docfile> &out);
    [[nodiscard]] static HRESULT open(std::unique_ptr<Medium> medium, DWORD grfMode, std::shared_ptr<Docfile> &out);
    ~Docfile();

    std::recursive_mutex &mutex() { return m_mutex; }
    bool writable() const { return (m_mode & 3) != STGM_READ; }
    bool transacted() const { return m_mode & STGM_TRANSACTED; }
    QString name() const { return m_medium ? m_medium->name() : QString(); }

    // Directory.
    const DirEntry &entry(uint32_t sid) const { return m_nodes[sid].e; }
    [[nodiscard]] HRESULT find(uint32_t storage, const QString &name, uint32_t *sid) const;
    std::vector<uint32_t> children(uint32_t storage) const;
    // True when sid is ancestor or lies below it.
    bool within(uint32_t sid, uint32_t ancestor) const;
    [[nodiscard]] HRESULT createElement(uint32_t storage, const QString &name, EntryType type, uint32_t *sid);
    // Removes the element and everything below it; their handles are reverted.
    [[nodiscard]] HRESULT destroy(uint32_t sid);
    // Makes a stream empty, or a storage hold nothing, as if it were new, under the given spelling.
    [[nodiscard]] HRESULT empty(uint32_t sid, const QString &name);
    [[nodiscard]] HRESULT rename(uint32_t sid, const QString &newName);
    void setClass(uint32_t sid, const CLSID &clsid);
    void setStateBits(uint32_t sid, DWORD bits, DWORD mask);
    void setTimes(uint32_t sid, const FILETIME *ctime, const FILETIME *mtime);

    // Streams. prepareStream checks the stream's sector chain (STG_E_DOCFILECORRUPT when broken).
    [[nodiscard]] HRESULT prepareStream(uint32_t sid);
    [[nodiscard]] HRESULT readStream(uint32_t sid, uint64_t offset, void *buffer, size_t n, size_t *got);
    [[nodiscard]] HRESULT writeStream(uint32_t sid, uint64_t offset, const void *buffer, size_t n);
    [[nodiscard]] HRESULT setStreamSize(uint32_t sid, uint64_t size);
    // Makes stream sid hold what stream fromSid of `from` holds (whose mutex the caller holds too),
    // copied file to file where the media can, without passing through memory.
    [[nodiscard]] HRESULT copyStream(Docfile &from, uint32_t fromSid, uint32_t sid);

    // Open handles: a second handle on one element is refused with STG_E_ACCESSDENIED.
    [[nodiscard]] HRESULT attach(Element *handle);
    void detach(Element *handle);
    bool isOpen(uint32_t sid) const { return m_open.count(sid) != 0; }

    // Transacted: makes every change durable, crash-consistently. Direct: writes the metadata out.
    // Without toDisk (STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE) the same is written but nothing waits
    // for the disk: the new state is durable, and a crash safe, only after a later sync.
    [[nodiscard]] HRESULT commit(bool toDisk = true);
    // Transacted: drops every change since the last commit; handles other than the root's revert.
    [[nodiscard]] HRESULT revert();
    // The root handle is gone: direct files write out what Commit has not written, uncommitted
    // changes of transacted files are dropped, the medium and its locks are released and every other
    // handle is reverted. Answers the failure of that last write, which the caller can only log:
    // whoever must know that a direct file is complete calls commit() first.
    [[nodiscard]] HRESULT close();

private:
    struct Chain {
        std::vector<uint32_t> sectors;
        uint32_t owner = kNoStream; // entry whose start sector this is, or a metadata owner
        bool mini = false;
    };
    using NameMap = std::map<QString, uint32_t, NameKeyLess>; // by NameKey
    struct Node {
        uint32_t parent = kNoStream; // beside the links, which a load's walk reads as it sets this
        DirEntry e;
        // A storage's children, made from its tree when first listed or changed (see names), or
        // at load for a tree not of ours, and kept up to date from then on: an open reads every
        // entry but lists or changes few storages.
        mutable std::unique_ptr<NameMap> children;
    };
    static constexpr uint32_t kDirectoryOwner = 0xFFFFFFF0;
    static constexpr uint32_t kMiniFatOwner = 0xFFFFFFF1;

    Docfile(std::unique_ptr<Medium> medium, DWORD grfMode);
    [[nodiscard]] HRESULT load();
    [[nodiscard]] HRESULT loadOnce();
    // Files opened to read only read the FAT a sector at a time, when a chain first needs it, and
    // check the chains of streams for shared sectors as they are first followed.
    bool readsOnDemand() const { return !writable() && !watchesCommits(); }
    [[nodiscard]] HRESULT readFat(size_t page);
    // Reads count unread FAT pages from first on, whose sectors follow each other in the file.
    [[nodiscard]] HRESULT readFatPages(size_t first, size_t count);
    [[nodiscard]] HRESULT claimSectors();
    // At load, with the whole FAT read: follows an element's chain as followChain does and claims its
    // sectors without listing them; count is its length in sectors and last its last sector.
    [[nodiscard]] HRESULT claimChain(uint32_t sid, bool *mini, uint64_t *count, uint32_t *last);
    // Marks the sectors as met; false when a chain met one of them before.
    bool claim(const std::vector<uint32_t> &sectors, bool mini);
    [[nodiscard]] HRESULT initEmpty(uint16_t majorVersion);
    void setSectorSize(uint16_t majorVersion);
    void resetState();

    uint64_t sectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) << m_shift; }
    bool pinned(uint32_t sector) const { return sector < m_pinned.size() && m_pinned[sector]; }
    void setFat(uint32_t sector, uint32_t value);
    void setMiniFat(uint32_t sector, uint32_t value);
    void markEntry(uint32_t sid);
    // Grows the medium over every sector allocated so far, before anything is written there;
    // with spare, by some sectors more when the medium has room for them.
    [[nodiscard]] HRESULT cover(bool spare = false);
    [[nodiscard]] HRESULT setFileSize(uint64_t size);
    [[nodiscard]] HRESULT allocSector(uint32_t *sector);
    void freeSector(uint32_t sector);
    [[nodiscard]] HRESULT allocMiniSector(uint32_t *sector);
    void freeMiniSector(uint32_t sector);

    // Follows a chain for count sectors, or to its end; a chain that leaves the table or the limit,
    // ends early or grows past the limit (a loop) is corrupt. Sectors met twice are found by claim,
    // which every chain of a loaded file passes (at load, or when a read-only file first follows it).
    [[nodiscard]] HRESULT walk(bool mini, uint32_t start, uint64_t count, uint64_t limit, bool toEnd,
                               std::vector<uint32_t> &out);
    [[nodiscard]] HRESULT chainOf(uint32_t sid, Chain **chain);
    // The sectors of an element's chain (the root's: the mini stream's) and whether they are mini
    // sectors, claimed while claims are checked.
    [[nodiscard]] HRESULT followChain(uint32_t sid, std::vector<uint32_t> &sectors, bool *mini);
    void linkStart(Chain &c);
    [[nodiscard]] HRESULT resizeChain(Chain &c, size_t count);
    // Moves sector index of a chain to a new sector (copy on write); the old one is freed.
    [[nodiscard]] HRESULT relocate(Chain &c, size_t index, uint32_t *old);
    // Makes a byte range of a chain ready for writing: sectors of the committed state are moved
    // (transacted), the medium is grown over them, and a direct file tells readers it changes.
    [[nodiscard]] HRESULT prepareWrite(Chain &c, uint64_t offset, size_t n);
    [[nodiscard]] HRESULT ioBig(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write);
    [[nodiscard]] HRESULT ioMini(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write);
    [[nodiscard]] HRESULT io(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write);
    [[nodiscard]] HRESULT zeroFill(Chain &c, uint64_t from, uint64_t to);
    [[nodiscard]] HRESULT resizeStream(uint32_t sid, uint64_t size, uint64_t zeroUpTo);
    // Runs a change of one stream; when it fails, the stream, the allocation tables and the mini
    // stream are put back as they were (see Journal).
    template <class Change> [[nodiscard]] HRESULT undoable(uint32_t sid, Change change);
    void rollBack();

    // Readers that let others write see their commits through the header's transaction counter.
    bool watchesCommits() const;
    [[nodiscard]] HRESULT checkCurrent();
    // Direct files: the first in-place write after a commit bumps the counter on disk.
    [[nodiscard]] HRESULT announceChange();

    uint32_t newEntrySlot();
    struct TreeEdit;
    void insertIntoTree(uint32_t storage, uint32_t sid);
    void removeFromTree(uint32_t storage, uint32_t sid);
    // The storage's children by name. A storage's tree stays as loaded until its map is made, as
    // every change to the tree goes through the map.
    NameMap &names(uint32_t storage) const;
    // What the load's walk of the storages' trees keeps from one storage to the next, allocated once.
    struct TreeWalk {
        struct Frame {
            uint32_t sid;
            int blacks; // black entries down to it, itself included
            bool red;
        };
        enum Mark : uint8_t { Unreached, Reached, StorageToWalk };
        std::vector<Frame> stack;
        std::vector<uint8_t> marks;       // by entry; bytes, not bits: looked up at every entry
        std::vector<uint64_t> prefixKeys; // by entry: NamePrefixKey of its name
        // The pass over the entries walks the storages marked ahead of where it stands; those met
        // at or behind it wait here instead, so that each is walked once however deep they nest.
        uint32_t passAt = 0;
        std::vector<uint32_t> behind;
    };
    // At load: walks a storage's tree as loaded, in name order and without recursion (a foreign
    // tree may be a long list), giving each entry its parent and marking the storages met to be
    // walked (then walked in entry order, where their entries mostly lie near each other); corrupt
    // when an entry is reached twice or is neither stream nor storage. `ours` tells whether the tree
    // is a red-black tree in our name order (each name after the one before it, so none twice): only
    // such a tree may be edited in place.
    [[nodiscard]] HRESULT walkTree(uint32_t storage, TreeWalk &walk, bool *ours, uint32_t *members);
    bool editableTree(uint32_t storage);
    void rebuildTree(uint32_t storage);
    bool metadataChanged() const;
    [[nodiscard]] HRESULT flushMetadata();
    void encodeHeader(uint8_t *header) const;
    [[nodiscard]] HRESULT finishCommit(bool keepOldState);

    struct Journal;

    std::recursive_mutex m_mutex;
    std::unique_ptr<Medium> m_medium;
    DWORD m_mode;

    uint16_t m_major = 3;
    uint32_t m_shift = 9;
    uint32_t m_ss = 512;
    uint32_t m_epc = 128; // 32-bit entries per sector

    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_fatSectors;
    std::vector<uint32_t> m_difatSectors;
    std::vector<bool> m_fatUnread; // FAT sectors not read yet (files opened to read only)
    std::vector<bool> m_fatDirty;
    std::vector<bool> m_difatDirty;
    std::vector<bool> m_pinned; // sectors the committed state uses (transacted only)
    // FAT pages (m_epc entries each) changed since the last successful commit: the only places
    // where m_pinned may differ from "the FAT entry is in use", so a commit re-pins just these.
    std::vector<uint32_t> m_repinPages;
    std::vector<bool> m_repinListed;            // by page: in m_repinPages
    std::vector<bool> m_claimed, m_miniClaimed; // sectors of the chains followed so far (see claim)
    uint32_t m_freeHint = 0;
    uint64_t m_sectorCount = 0; // sectors after the header that the file holds
    uint64_t m_committedSize = 0;
    uint64_t m_fileSize = 0;  // the medium's size as this file last set or found it
    uint32_t m_counter = 0;   // transaction counter of the header
    bool m_announced = false; // direct: the counter on disk is ahead of the last commit
    bool m_lostData = false;  // some chain needs bytes past the end of the file
    Journal *m_journal = nullptr;

    std::vector<uint32_t> m_miniFat;
    std::vector<bool> m_miniFatDirty;
    uint32_t m_miniCount = 0; // mini sectors in the mini stream
    uint32_t m_miniFreeHint = 0;

    Chain m_dirChain;
    Chain m_miniFatChain;
    std::vector<Node> m_nodes;
    std::vector<bool> m_dirDirty;
    std::set<uint32_t> m_freeEntries;
    std::set<uint32_t> m_treeDirty;   // storages whose tree is laid out anew at commit
    std::set<uint32_t> m_treeForeign; // storages whose loaded tree is not a red-black tree of ours
    std::unordered_map<uint32_t, Chain> m_chains;
    std::unordered_map<uint32_t, Element *> m_open;
};

} // namespace cfb
