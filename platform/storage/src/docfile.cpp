// Docfile, part one: loading, the open handles, commit, revert and close.
#include "platform/storage/src/docfile.h"

#include "platform/storage/src/hrtry.h"
#include "platform/storage/src/littleendian.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace cfb {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderDifat = 109;
constexpr uint64_t kCounterOffset = 52; // the header's transaction signature
// Loads that see a commit of another opener under way start again this often before giving up.
constexpr int kLoadAttempts = 8;
constexpr uint64_t kKeptFreeTail = 1 << 20;
// The most directory sectors one read at load takes: a few hundred KB, which stay in the cache
// while their entries are decoded.
constexpr size_t kDirectoryRunSectors = 64;

// How many sectors from sectors[from] on, at most max, follow each other in the file.
size_t RunLength(const std::vector<uint32_t> &sectors, size_t from, size_t max)
{
    size_t n = 1;
    while (n < max && from + n < sectors.size() && sectors[from + n] == sectors[from + n - 1] + 1)
        ++n;
    return n;
}

} // namespace

Element::Element(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode)
    : m_file(std::move(file)), m_sid(sid), m_mode(mode)
{
}

Element::~Element()
{
    std::lock_guard<std::recursive_mutex> lock(m_file->mutex());
    if (!m_reverted)
        m_file->detach(this);
}

HRESULT Element::canWrite() const
{
    CFB_TRY(live());
    if ((m_mode & 3) == STGM_READ || !m_file->writable())
        return STG_E_ACCESSDENIED;
    return S_OK;
}

Docfile::Docfile(std::unique_ptr<Medium> medium, DWORD grfMode) : m_medium(std::move(medium)), m_mode(grfMode) {}

Docfile::~Docfile() = default;

HRESULT Docfile::create(std::unique_ptr<Medium> medium, uint16_t majorVersion, DWORD grfMode,
                        std::shared_ptr<Docfile> &out)
{
    std::shared_ptr<Docfile> file(new Docfile(std::move(medium), grfMode));
    CFB_TRY(file->m_medium->setSize(0));
    CFB_TRY(file->initEmpty(majorVersion));
    out = std::move(file);
    return S_OK;
}

HRESULT Docfile::open(std::unique_ptr<Medium> medium, DWORD grfMode, std::shared_ptr<Docfile> &out)
{
    std::shared_ptr<Docfile> file(new Docfile(std::move(medium), grfMode));
    CFB_TRY(file->load());
    if (file->m_lostData && file->writable())
        return STG_E_DOCFILECORRUPT; // a writer would fill the missing bytes with whatever it puts there
    out = std::move(file);
    return S_OK;
}

void Docfile::setSectorSize(uint16_t majorVersion)
{
    m_major = majorVersion;
    m_shift = majorVersion == 4 ? 12 : 9;
    m_ss = 1u << m_shift;
    m_epc = m_ss / 4;
}

void Docfile::resetState()
{
    m_fat.clear();
    m_fatSectors.clear();
    m_difatSectors.clear();
    m_fatUnread.clear();
    m_fatDirty.clear();
    m_difatDirty.clear();
    m_pinned.clear();
    m_repinPages.clear();
    m_repinListed.clear();
    m_claimed.clear();
    m_miniClaimed.clear();
    m_freeHint = 0;
    m_sectorCount = 0;
    m_miniFat.clear();
    m_miniFatDirty.clear();
    m_miniCount = 0;
    m_miniFreeHint = 0;
    m_dirChain = Chain{{}, kDirectoryOwner, false};
    m_miniFatChain = Chain{{}, kMiniFatOwner, false};
    m_nodes.clear();
    m_dirDirty.clear();
    m_freeEntries.clear();
    m_treeDirty.clear();
    m_treeForeign.clear();
    m_chains.clear();
    m_announced = false;
    m_lostData = false;
}

HRESULT Docfile::initEmpty(uint16_t majorVersion)
{
    resetState();
    setSectorSize(majorVersion);
    m_nodes.resize(1);
    DirEntry &root = m_nodes[0].e;
    root.name = QStringLiteral("Root Entry");
    root.type = Root;
    markEntry(0);
    // A new file holds nothing worth a wait for the disk; its first commit to disk syncs it all.
    return commit(false);
}

// ---- Loading ----

bool Docfile::watchesCommits() const
{
    const DWORD share = m_mode & 0x70;
    return !writable() && share != STGM_SHARE_DENY_WRITE && share != STGM_SHARE_EXCLUSIVE;
}

HRESULT Docfile::checkCurrent()
{
    uint8_t counter[4];
    const HRESULT hr = m_medium->read(kCounterOffset, counter, 4);
    return FAILED(hr) || Get32(counter) != m_counter ? STG_E_NOTCURRENT : S_OK;
}

HRESULT Docfile::announceChange()
{
    if (m_announced)
        return S_OK;
    uint8_t counter[4];
    Put32(counter, m_counter + 1);
    CFB_TRY(m_medium->write(kCounterOffset, counter, 4));
    ++m_counter;
    m_announced = true;
    return S_OK;
}

HRESULT Docfile::load()
{
    // A reader beside writers may load while one commits: the counter tells, and it tries again.
    for (int attempt = 1;; ++attempt) {
        const HRESULT hr = loadOnce();
        if (!watchesCommits() || attempt == kLoadAttempts)
            return hr;
        if (SUCCEEDED(checkCurrent()))
            return hr;
    }
}

HRESULT Docfile::loadOnce()
{
    resetState();
    uint64_t fileSize = 0;
    CFB_TRY(m_medium->size(&fileSize));
    uint8_t h[kHeaderSize];
    const size_t start = size_t(std::min<uint64_t>(fileSize, kHeaderSize));
    CFB_TRY(m_medium->read(0, h, start));
    // A file that begins like a compound file but is too short for its header was cut off.
    if (start == 0 || std::memcmp(h, kSignature, std::min<size_t>(start, 8)) != 0)
        return STG_E_FILEALREADYEXISTS;
    if (start < kHeaderSize)
        return STG_E_DOCFILECORRUPT;
    const uint16_t major = qFromLittleEndian<uint16_t>(h + 26);
    const uint16_t shift = qFromLittleEndian<uint16_t>(h + 30);
    if ((major != 3 && major != 4) || shift != (major == 4 ? 12 : 9))
        return STG_E_DOCFILECORRUPT;
    if (qFromLittleEndian<uint16_t>(h + 28) != 0xFFFE || qFromLittleEndian<uint16_t>(h + 32) != 6 ||
        Get32(h + 56) != kMiniStreamCutoff)
        return STG_E_DOCFILECORRUPT;
    setSectorSize(major);
    m_counter = Get32(h + kCounterOffset);
    m_committedSize = m_fileSize = fileSize;
    m_sectorCount = fileSize > m_ss ? CeilDiv(fileSize - m_ss, m_ss) : 0;
    if (m_sectorCount > kMaxRegSect)
        return STG_E_DOCFILECORRUPT;

    const uint32_t numFat = Get32(h + 44);
    const uint32_t dirStart = Get32(h + 48);
    const uint32_t miniFatStart = Get32(h + 60);
    const uint32_t numDifat = Get32(h + 72);
    if (numFat > m_sectorCount || numDifat > m_sectorCount)
        return STG_E_DOCFILECORRUPT;

    // DIFAT: where the FAT sectors are.
    m_fatSectors.reserve(numFat);
    for (size_t i = 0; i < kHeaderDifat && m_fatSectors.size() < numFat; ++i)
        m_fatSectors.push_back(Get32(h + 76 + 4 * i));
    std::vector<uint8_t> buf(m_ss);
    uint32_t next = Get32(h + 68);
    for (uint32_t j = 0; j < numDifat && m_fatSectors.size() < numFat; ++j) {
        if (next >= m_sectorCount)
            return STG_E_DOCFILECORRUPT;
        m_difatSectors.push_back(next);
        CFB_TRY(m_medium->read(sectorOffset(next), buf.data(), m_ss));
        for (uint32_t k = 0; k + 1 < m_epc && m_fatSectors.size() < numFat; ++k)
            m_fatSectors.push_back(Get32(buf.data() + 4 * k));
        next = Get32(buf.data() + 4 * (m_epc - 1));
    }
    if (m_fatSectors.size() < numFat)
        return STG_E_DOCFILECORRUPT;
    {
        std::vector<uint32_t> seen = m_difatSectors;
        seen.insert(seen.end(), m_fatSectors.begin(), m_fatSectors.end());
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
            return STG_E_DOCFILECORRUPT;
    }

    // FAT. A file opened to read only reads a FAT sector when a chain first needs it, so that
    // reading one small stream of a large file reads little more than that stream.
    m_fat.resize(size_t(numFat) * m_epc);
    m_fatUnread.assign(m_fatSectors.size(), true);
    for (const uint32_t sector : m_fatSectors)
        if (sector >= m_sectorCount || sectorOffset(sector) + m_ss > fileSize)
            return STG_E_DOCFILECORRUPT;
    if (!readsOnDemand())
        for (size_t i = 0; i < m_fatSectors.size();) {
            const size_t pages = RunLength(m_fatSectors, i, m_fatSectors.size());
            CFB_TRY(readFatPages(i, pages));
            i += pages;
        }
    if (m_fat.size() < m_sectorCount)
        m_fat.resize(m_sectorCount, kFreeSect);
    m_fatDirty.assign(m_fatSectors.size(), false);
    m_difatDirty.assign(m_difatSectors.size(), false);

    // Directory, read a run of adjacent sectors at a time. Each entry's prefix key is taken while
    // its name is at hand, for the walk of the trees below.
    CFB_TRY(walk(false, dirStart, 0, m_sectorCount, true, m_dirChain.sectors));
    if (m_dirChain.sectors.empty())
        return STG_E_DOCFILECORRUPT;
    const uint32_t perSector = m_ss / kEntrySize;
    const size_t entries = m_dirChain.sectors.size() * perSector;
    m_nodes.reserve(entries);
    TreeWalk trees;
    trees.prefixKeys.reserve(entries);
    DirEntry::RecentNames recent;
    std::vector<uint8_t> run;
    for (size_t k = 0; k < m_dirChain.sectors.size();) {
        const size_t sectors = RunLength(m_dirChain.sectors, k, kDirectoryRunSectors);
        run.resize(sectors << m_shift);
        CFB_TRY(m_medium->read(sectorOffset(m_dirChain.sectors[k]), run.data(), run.size()));
        for (size_t at = 0; at < run.size(); at += kEntrySize) {
            uint64_t prefixKey = 0;
            if (!m_nodes.emplace_back().e.decode(run.data() + at, m_major == 3, recent, &prefixKey))
                return STG_E_DOCFILECORRUPT;
            trees.prefixKeys.push_back(prefixKey);
        }
        k += sectors;
    }
    m_dirDirty.assign(m_dirChain.sectors.size(), false);
    if (m_nodes[0].e.type != Root)
        return STG_E_DOCFILECORRUPT;

    // The sibling trees, each storage's from its top; an entry reached twice is a cycle. A tree in
    // our order holds each name once; any other is checked through its name map. The storages met
    // are walked in one pass in entry order; one met behind the pass is walked as soon as it is met.
    const auto walkStorage = [&](uint32_t storage) -> HRESULT {
        bool ours = true;
        uint32_t members = 0;
        CFB_TRY(walkTree(storage, trees, &ours, &members));
        if (ours)
            return S_OK;
        m_treeForeign.insert(storage);
        return names(storage).size() == members ? S_OK : STG_E_DOCFILECORRUPT;
    };
    trees.marks.assign(m_nodes.size(), TreeWalk::Unreached);
    trees.marks[0] = TreeWalk::StorageToWalk;
    for (uint32_t storage = 0; storage < m_nodes.size(); ++storage) {
        if (trees.marks[storage] != TreeWalk::StorageToWalk)
            continue;
        trees.marks[storage] = TreeWalk::Reached;
        trees.passAt = storage;
        CFB_TRY(walkStorage(storage));
        while (!trees.behind.empty()) {
            const uint32_t met = trees.behind.back();
            trees.behind.pop_back();
            CFB_TRY(walkStorage(met));
        }
    }
    for (uint32_t sid = 1; sid < m_nodes.size(); ++sid)
        if (trees.marks[sid] == TreeWalk::Unreached) {
            m_nodes[sid] = Node{};
            m_freeEntries.insert(sid);
        }

    // Mini FAT and the mini stream's extent.
    CFB_TRY(walk(false, miniFatStart, 0, m_sectorCount, true, m_miniFatChain.sectors));
    m_miniFat.resize(m_miniFatChain.sectors.size() * m_epc);
    for (size_t k = 0; k < m_miniFatChain.sectors.size(); ++k) {
        CFB_TRY(m_medium->read(sectorOffset(m_miniFatChain.sectors[k]), buf.data(), m_ss));
        for (uint32_t j = 0; j < m_epc; ++j)
            m_miniFat[k * m_epc + j] = Get32(buf.data() + 4 * j);
    }
    m_miniFatDirty.assign(m_miniFatChain.sectors.size(), false);
    const uint64_t miniSectors = CeilDiv(m_nodes[0].e.size, kMiniSectorSize);
    m_miniCount = uint32_t(std::min<uint64_t>(miniSectors, m_miniFat.size()));
    CFB_TRY(claimSectors());

    if (transacted() && writable()) {
        // Filled through one iterator: indexing a bit vector works out the word and the mask anew.
        m_pinned.resize(m_fat.size());
        auto pin = m_pinned.begin();
        for (const uint32_t next : m_fat)
            *pin++ = next != kFreeSect;
    }
    return S_OK;
}

// Every sector belongs to at most one chain: a file whose chains cross would have one element's
// changes overwrite another's, and a reader would read one element's bytes as another's. The FAT
// is also made to mark every sector in use as such. A file opened to read only checks the chains of
// its streams when it first follows them (chainOf).
HRESULT Docfile::claimSectors()
{
    m_claimed.assign(m_fat.size(), false);
    m_miniClaimed.assign(m_miniCount, false);
    const bool onDemand = readsOnDemand();
    const auto mark = [&](const std::vector<uint32_t> &sectors, uint32_t value) {
        for (const uint32_t s : sectors)
            if (!onDemand && m_fat[s] != value)
                setFat(s, value);
        return claim(sectors, false);
    };
    if (!mark(m_fatSectors, kFatSect) || !mark(m_difatSectors, kDifSect) || !claim(m_dirChain.sectors, false) ||
        !claim(m_miniFatChain.sectors, false))
        return STG_E_DOCFILECORRUPT;
    if (onDemand)
        return S_OK;
    // The root's chain and every stream's are followed here without being listed; a chain is kept
    // only from when it is first used (chainOf follows it again then, finding the same sectors, as
    // nothing changes a chain before it is kept).
    for (uint32_t sid = 0; sid < m_nodes.size(); ++sid) {
        if (sid != 0 && m_nodes[sid].e.type != Stream)
            continue;
        bool mini = false;
        uint64_t count = 0;
        uint32_t last = kEndOfChain;
        CFB_TRY(claimChain(sid, &mini, &count, &last));
        if (count == 0)
            continue;
        // A chain cut short by its size may still end in a sector the FAT calls free.
        if ((mini ? m_miniFat : m_fat)[last] == kFreeSect)
            mini ? setMiniFat(last, kEndOfChain) : setFat(last, kEndOfChain);
        // Only the bytes up to the size must exist: some writers leave the last sector short.
        if (!mini) {
            const uint64_t inLast = m_nodes[sid].e.size - ((count - 1) << m_shift);
            m_lostData |= sectorOffset(last) + inLast > m_fileSize;
        }
    }
    // Chains made from here on are the file's own.
    m_claimed.clear();
    m_miniClaimed.clear();
    return S_OK;
}

HRESULT Docfile::claimChain(uint32_t sid, bool *mini, uint64_t *count, uint32_t *last)
{
    const DirEntry &e = m_nodes[sid].e;
    *mini = sid != 0 && e.size < kMiniStreamCutoff;
    const std::vector<uint32_t> &table = *mini ? m_miniFat : m_fat;
    std::vector<bool> &owned = *mini ? m_miniClaimed : m_claimed;
    // The limits walk sets: the mini stream's extent, or the FAT.
    const uint64_t limit = *mini ? std::min<uint64_t>(m_miniCount, table.size()) : table.size();
    *count = CeilDiv(e.size, *mini ? kMiniSectorSize : m_ss);
    if (*count > limit)
        return STG_E_DOCFILECORRUPT;
    uint32_t s = e.start;
    for (uint64_t i = 0; i < *count; ++i) {
        if (s >= limit || owned[s])
            return STG_E_DOCFILECORRUPT;
        owned[s] = true;
        *last = s;
        s = table[s];
    }
    return S_OK;
}

bool Docfile::claim(const std::vector<uint32_t> &sectors, bool mini)
{
    std::vector<bool> &owned = mini ? m_miniClaimed : m_claimed;
    for (const uint32_t s : sectors) {
        if (owned[s])
            return false;
        owned[s] = true;
    }
    return true;
}

HRESULT Docfile::readFat(size_t page)
{
    if (page >= m_fatUnread.size() || !m_fatUnread[page])
        return S_OK;
    return readFatPages(page, 1);
}

HRESULT Docfile::readFatPages(size_t first, size_t count)
{
    // Read where the entries go and put in host order there (nothing to do on little-endian hosts).
    uint32_t *const entries = m_fat.data() + first * m_epc;
    CFB_TRY(m_medium->read(sectorOffset(m_fatSectors[first]), entries, count << m_shift));
    qFromLittleEndian<uint32_t>(entries, count * m_epc, entries);
    for (size_t page = first; page < first + count; ++page)
        m_fatUnread[page] = false;
    return S_OK;
}

HRESULT Docfile::walk(bool mini, uint32_t start, uint64_t count, uint64_t limit, bool toEnd, std::vector<uint32_t> &out)
{
    const std::vector<uint32_t> &table = mini ? m_miniFat : m_fat;
    out.clear();
    limit = std::min<uint64_t>(limit, table.size());
    if (!toEnd && count > limit)
        return STG_E_DOCFILECORRUPT;
    if (!toEnd)
        out.reserve(count);
    uint32_t s = start;
    // Chains mostly run on within one FAT page: a page is asked for only when the chain enters it.
    size_t page = SIZE_MAX;
    for (uint64_t i = 0; toEnd || i < count; ++i) {
        if (s == kEndOfChain && toEnd)
            break;
        if (s >= limit || out.size() >= limit)
            return STG_E_DOCFILECORRUPT;
        out.push_back(s);
        if (!mini && s / m_epc != page) {
            page = s / m_epc;
            CFB_TRY(readFat(page));
        }
        s = table[s];
    }
    return S_OK;
}

// ---- Open handles ----

HRESULT Docfile::attach(Element *handle)
{
    if (!m_open.emplace(handle->sid(), handle).second)
        return STG_E_ACCESSDENIED;
    return S_OK;
}

void Docfile::detach(Element *handle)
{
    const auto it = m_open.find(handle->sid());
    if (it != m_open.end() && it->second == handle)
        m_open.erase(it);
}

// ---- Writing the metadata ----

HRESULT Docfile::flushMetadata()
{
    if (!transacted())
        CFB_TRY(announceChange()); // the tables are rewritten in place
    for (const uint32_t s : m_treeDirty)
        if (m_nodes[s].e.isStorage())
            rebuildTree(s);
    m_treeDirty.clear();

    std::vector<uint8_t> buf(m_ss);

    // Directory.
    const uint32_t perSector = m_ss / kEntrySize;
    const size_t dirSectors = std::max<size_t>(1, CeilDiv(m_nodes.size(), perSector));
    for (size_t s = m_nodes.size(); s < dirSectors * perSector; ++s) {
        m_nodes.emplace_back();
        m_freeEntries.insert(uint32_t(s));
    }
    for (size_t k = m_dirChain.sectors.size(); k < dirSectors; ++k)
        markEntry(uint32_t(k * perSector));
    CFB_TRY(resizeChain(m_dirChain, dirSectors));
    for (size_t k = 0; k < dirSectors; ++k) {
        if (k >= m_dirDirty.size() || !m_dirDirty[k])
            continue;
        for (uint32_t j = 0; j < perSector; ++j)
            m_nodes[k * perSector + j].e.encode(buf.data() + j * kEntrySize);
        CFB_TRY(ioBig(m_dirChain, uint64_t(k) << m_shift, buf.data(), m_ss, true));
    }

    // Mini FAT.
    const size_t miniFatSectors = CeilDiv(std::max<size_t>(m_miniFat.size(), m_miniCount), m_epc);
    m_miniFat.resize(miniFatSectors * m_epc, kFreeSect);
    if (m_miniFatDirty.size() < miniFatSectors)
        m_miniFatDirty.resize(miniFatSectors, false);
    for (size_t k = m_miniFatChain.sectors.size(); k < miniFatSectors; ++k)
        m_miniFatDirty[k] = true;
    CFB_TRY(resizeChain(m_miniFatChain, miniFatSectors));
    for (size_t k = 0; k < miniFatSectors; ++k) {
        if (!m_miniFatDirty[k])
            continue;
        for (uint32_t j = 0; j < m_epc; ++j)
            Put32(buf.data() + 4 * j, m_miniFat[k * m_epc + j]);
        CFB_TRY(ioBig(m_miniFatChain, uint64_t(k) << m_shift, buf.data(), m_ss, true));
    }

    // Places for the FAT and DIFAT sectors. Moving or adding one changes the FAT again, so this
    // repeats until nothing moves; each sector moves at most once (new places are not pinned).
    const auto markDifat = [&](size_t fatIndex) {
        if (fatIndex < kHeaderDifat)
            return;
        const size_t j = (fatIndex - kHeaderDifat) / (m_epc - 1);
        if (j >= m_difatDirty.size())
            m_difatDirty.resize(j + 1, false);
        m_difatDirty[j] = true;
    };
    // The FAT describes every sector of the file, spare ones as free.
    const uint64_t fileSectors = m_fileSize > m_ss ? CeilDiv(m_fileSize - m_ss, m_ss) : 0;
    if (m_fat.size() < fileSectors)
        m_fat.resize(size_t(fileSectors), kFreeSect);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < m_fatSectors.size(); ++i) {
            if (i >= m_fatDirty.size() || !m_fatDirty[i] || !pinned(m_fatSectors[i]))
                continue;
            uint32_t moved = 0;
            CFB_TRY(allocSector(&moved));
            setFat(moved, kFatSect);
            freeSector(m_fatSectors[i]);
            m_fatSectors[i] = moved;
            markDifat(i);
            changed = true;
        }
        while (m_fatSectors.size() * m_epc < m_fat.size()) {
            uint32_t added = 0;
            CFB_TRY(allocSector(&added));
            setFat(added, kFatSect);
            m_fatSectors.push_back(added);
            const size_t i = m_fatSectors.size() - 1;
            if (i >= m_fatDirty.size())
                m_fatDirty.resize(i + 1, false);
            m_fatDirty[i] = true;
            markDifat(i);
            changed = true;
        }
        const size_t difatNeeded =
            m_fatSectors.size() > kHeaderDifat ? CeilDiv(m_fatSectors.size() - kHeaderDifat, m_epc - 1) : 0;
        while (m_difatSectors.size() < difatNeeded) {
            uint32_t added = 0;
            CFB_TRY(allocSector(&added));
            setFat(added, kDifSect);
            m_difatSectors.push_back(added);
            m_difatDirty.resize(m_difatSectors.size(), false);
            m_difatDirty.back() = true;
            if (m_difatSectors.size() > 1)
                m_difatDirty[m_difatSectors.size() - 2] = true;
            changed = true;
        }
        for (size_t j = 0; j < m_difatSectors.size(); ++j) {
            if (j >= m_difatDirty.size() || !m_difatDirty[j] || !pinned(m_difatSectors[j]))
                continue;
            uint32_t moved = 0;
            CFB_TRY(allocSector(&moved));
            setFat(moved, kDifSect);
            freeSector(m_difatSectors[j]);
            m_difatSectors[j] = moved;
            if (j > 0)
                m_difatDirty[j - 1] = true;
            changed = true;
        }
    }

    // Every sector in use lies wholly inside the file.
    CFB_TRY(cover());
    for (size_t i = 0; i < m_fatSectors.size(); ++i) {
        if (i >= m_fatDirty.size() || !m_fatDirty[i])
            continue;
        for (uint32_t k = 0; k < m_epc; ++k) {
            const size_t idx = i * m_epc + k;
            Put32(buf.data() + 4 * k, idx < m_fat.size() ? m_fat[idx] : kFreeSect);
        }
        CFB_TRY(m_medium->write(sectorOffset(m_fatSectors[i]), buf.data(), m_ss));
    }
    for (size_t j = 0; j < m_difatSectors.size(); ++j) {
        if (j >= m_difatDirty.size() || !m_difatDirty[j])
            continue;
        for (uint32_t k = 0; k + 1 < m_epc; ++k) {
            const size_t idx = kHeaderDifat + j * (m_epc - 1) + k;
            Put32(buf.data() + 4 * k, idx < m_fatSectors.size() ? m_fatSectors[idx] : kFreeSect);
        }
        Put32(buf.data() + 4 * (m_epc - 1), j + 1 < m_difatSectors.size() ? m_difatSectors[j + 1] : kEndOfChain);
        CFB_TRY(m_medium->write(sectorOffset(m_difatSectors[j]), buf.data(), m_ss));
    }

    return S_OK;
}

void Docfile::encodeHeader(uint8_t *h) const
{
    std::memset(h, 0, kHeaderSize);
    std::memcpy(h, kSignature, 8);
    qToLittleEndian<uint16_t>(0x003E, h + 24);
    qToLittleEndian<uint16_t>(m_major, h + 26);
    qToLittleEndian<uint16_t>(0xFFFE, h + 28);
    qToLittleEndian<uint16_t>(uint16_t(m_shift), h + 30);
    qToLittleEndian<uint16_t>(6, h + 32);
    Put32(h + 40, m_major == 4 ? uint32_t(m_dirChain.sectors.size()) : 0);
    Put32(h + 44, uint32_t(m_fatSectors.size()));
    Put32(h + 48, m_dirChain.sectors.front());
    Put32(h + kCounterOffset, m_counter);
    Put32(h + 56, uint32_t(kMiniStreamCutoff));
    Put32(h + 60, m_miniFatChain.sectors.empty() ? kEndOfChain : m_miniFatChain.sectors.front());
    Put32(h + 64, uint32_t(m_miniFatChain.sectors.size()));
    Put32(h + 68, m_difatSectors.empty() ? kEndOfChain : m_difatSectors.front());
    Put32(h + 72, uint32_t(m_difatSectors.size()));
    for (size_t i = 0; i < kHeaderDifat; ++i)
        Put32(h + 76 + 4 * i, i < m_fatSectors.size() ? m_fatSectors[i] : kFreeSect);
}

bool Docfile::metadataChanged() const
{
    const auto any = [](const std::vector<bool> &dirty) {
        return std::find(dirty.begin(), dirty.end(), true) != dirty.end();
    };
    return !m_treeDirty.empty() || any(m_dirDirty) || any(m_fatDirty) || any(m_difatDirty) || any(m_miniFatDirty);
}

HRESULT Docfile::commit(bool toDisk)
{
    if (!m_medium)
        return STG_E_REVERTED;
    if (!writable())
        return S_OK;
    const auto sync = [&] { return toDisk ? m_medium->sync() : S_OK; };
    if (!metadataChanged()) {
        m_announced = false; // the next in-place write tells readers again
        return sync();
    }
    CFB_TRY(flushMetadata());
    // The new state is complete on disk before the header points at it, and the header is on disk
    // before any sector of the old state may be reused.
    CFB_TRY(sync());
    ++m_counter;
    m_announced = false;
    uint8_t header[kHeaderSize];
    encodeHeader(header);
    // From here on either header may be the one on disk: when the write or the sync fails, the
    // sectors of both states stay reserved until a later commit succeeds.
    HRESULT hr = m_medium->write(0, header, kHeaderSize);
    if (SUCCEEDED(hr))
        hr = sync();
    const HRESULT finished = finishCommit(FAILED(hr));
    return FAILED(hr) ? hr : finished;
}

HRESULT Docfile::finishCommit(bool keepOldState)
{
    std::fill(m_fatDirty.begin(), m_fatDirty.end(), false);
    std::fill(m_difatDirty.begin(), m_difatDirty.end(), false);
    std::fill(m_miniFatDirty.begin(), m_miniFatDirty.end(), false);
    std::fill(m_dirDirty.begin(), m_dirDirty.end(), false);

    if (transacted()) {
        // Sectors the old state pinned and the new one leaves free become free for the next
        // transaction: the search for a free sector starts at the lowest of them.
        m_pinned.resize(m_fat.size(), false);
        for (const uint32_t page : m_repinPages) {
            const size_t first = size_t(page) * m_epc;
            const size_t last = std::min(m_fat.size(), first + m_epc);
            for (size_t s = first; s < last; ++s) {
                m_pinned[s] = (keepOldState && m_pinned[s]) || m_fat[s] != kFreeSect;
                if (!m_pinned[s] && s < m_freeHint)
                    m_freeHint = uint32_t(s);
            }
        }
        if (!keepOldState) {
            for (const uint32_t page : m_repinPages)
                m_repinListed[page] = false;
            m_repinPages.clear();
        }
    }
    if (keepOldState) {
        m_committedSize = m_fileSize;
        return S_OK;
    }

    // Free sectors at the end of the file are cut off. A transacted file keeps a small free tail:
    // the next transaction writes there instead of growing the file again at once.
    size_t used = m_fat.size();
    while (used > 0 && m_fat[used - 1] == kFreeSect)
        --used;
    const uint64_t compact = (uint64_t(used) + 1) << m_shift;
    const uint64_t spare = m_fileSize > compact ? m_fileSize - compact : 0;
    if (spare > 0 && (!transacted() || spare >= std::max(kKeptFreeTail, m_fileSize / 4))) {
        m_sectorCount = used;
        CFB_TRY(setFileSize(compact));
    }
    m_committedSize = m_fileSize;
    return S_OK;
}

HRESULT Docfile::revert()
{
    if (!m_medium)
        return STG_E_REVERTED;
    if (!transacted())
        return S_OK;
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (it->first == 0) {
            ++it;
            continue;
        }
        it->second->markReverted();
        it = m_open.erase(it);
    }
    if (writable())
        CFB_TRY(setFileSize(m_committedSize));
    return load();
}

HRESULT Docfile::close()
{
    if (!m_medium)
        return S_OK;
    HRESULT hr = S_OK;
    if (writable()) {
        if (transacted())
            hr = m_medium->setSize(m_committedSize);
        else if (metadataChanged() || m_announced)
            hr = commit();
    }
    for (auto &kv : m_open)
        kv.second->markReverted();
    m_open.clear();
    m_medium.reset();
    resetState();
    return hr;
}

} // namespace cfb
