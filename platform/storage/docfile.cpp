/*
 * Keeps a compound file (the Windows structured storage format) on a Medium and edits its storages
 * and streams there. load or initEmpty builds the FAT, mini FAT and directory in memory; stream
 * data then goes to the medium at once through chainOf, resizeStream and io, while table and
 * directory changes only set dirty flags until commit. In transacted mode the sectors of the
 * committed state are pinned and writes move to new ones, so the old header stays valid until
 * commit replaces it and revert can simply load again. Docfile's methods take no lock here;
 * Element's destructor shows mutex() held around them.
 */
#include "platform/storage/docfile.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace cfb {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
// These entries of four bytes start at offset 76 and fill the header exactly: 76 + 109 * 4 = 512.
// FAT sectors from index 109 on are listed in DIFAT sectors.
constexpr size_t kHeaderDifat = 109;

// The format is little-endian on every host, so fields go through these helpers and are not read
// by casting the buffer.
uint32_t Get32(const uint8_t *p) { return qFromLittleEndian<uint32_t>(p); }
void Put32(uint8_t *p, uint32_t v) { qToLittleEndian<uint32_t>(v, p); }
// Rounds up to whole units: 130 bytes in 64-byte mini sectors give (130 + 63) / 64 = 3, and 0
// bytes give 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The first failure of a sequence of steps.
#define CFB_TRY(expr)                                                                                      \
    do {                                                                                                   \
        const HRESULT hr_ = (expr);                                                                        \
        if (FAILED(hr_))                                                                                   \
            return hr_;                                                                                    \
    } while (0)

} // namespace

Element::Element(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode)
    : m_file(std::move(file)), m_sid(sid), m_mode(mode)
{
}

// The lock ends with the body, before m_file is released, so the mutex still exists when it is
// unlocked even if this was the last reference to the file. A reverted handle has already been
// taken out of m_open by the Docfile and must not detach again.
Element::~Element()
{
    std::lock_guard<std::recursive_mutex> lock(m_file->mutex());
    if (!m_reverted)
        m_file->detach(this);
}

// Both the handle's own access bits and the file must allow writing. A failure from live() comes
// before either, so such a handle does not report a mere access error.
HRESULT Element::canWrite() const
{
    CFB_TRY(live());
    if ((m_mode & 3) == STGM_READ || !m_file->writable())
        return STG_E_ACCESSDENIED;
    return S_OK;
}

Docfile::Docfile(std::unique_ptr<Medium> medium, DWORD grfMode) : m_medium(std::move(medium)), m_mode(grfMode) {}

Docfile::~Docfile() = default;

// Whatever the medium held is cut to nothing first. out is set only when the empty file has been
// written completely.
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
    out = std::move(file);
    return S_OK;
}

// Fixes the geometry the rest computes with: version 4 has 4096-byte sectors holding 1024 FAT
// entries, version 3 has 512-byte sectors holding 128.
void Docfile::setSectorSize(uint16_t majorVersion)
{
    m_major = majorVersion;
    m_shift = majorVersion == 4 ? 12 : 9;
    m_ss = 1u << m_shift;
    m_epc = m_ss / 4;
}

// Forgets everything read from or destined for the medium, but leaves m_medium, m_open, the mode
// and the committed size alone. revert depends on this: it needs the size beforehand and keeps the
// root handle in m_open across the reload.
void Docfile::resetState()
{
    m_fat.clear();
    m_fatSectors.clear();
    m_difatSectors.clear();
    m_fatDirty.clear();
    m_difatDirty.clear();
    m_pinned.clear();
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
    m_chains.clear();
}

// The file is committed at once, so even in transacted mode there is a valid empty state on the
// medium for a later revert to return to.
HRESULT Docfile::initEmpty(uint16_t majorVersion)
{
    resetState();
    setSectorSize(majorVersion);
    m_nodes.resize(1);
    DirEntry &root = m_nodes[0].e;
    root.name = QStringLiteral("Root Entry");
    root.type = Root;
    markEntry(0);
    return commit();
}

// ---- Loading ----

HRESULT Docfile::load()
{
    resetState();
    uint64_t fileSize = 0;
    CFB_TRY(m_medium->size(&fileSize));
    // Too short or without the signature means "not a compound file", which gets its own code; a
    // file that has the signature but breaks the format is reported as corrupt instead.
    if (fileSize < kHeaderSize)
        return STG_E_FILEALREADYEXISTS;
    uint8_t h[kHeaderSize];
    CFB_TRY(m_medium->read(0, h, kHeaderSize));
    if (std::memcmp(h, kSignature, 8) != 0)
        return STG_E_FILEALREADYEXISTS;
    const uint16_t major = qFromLittleEndian<uint16_t>(h + 26);
    const uint16_t shift = qFromLittleEndian<uint16_t>(h + 30);
    if ((major != 3 && major != 4) || shift != (major == 4 ? 12 : 9))
        return STG_E_DOCFILECORRUPT;
    // Byte order mark, mini sector shift (6, so 64 bytes) and mini stream cutoff have one accepted
    // value each, because the code works with constants for them.
    if (qFromLittleEndian<uint16_t>(h + 28) != 0xFFFE || qFromLittleEndian<uint16_t>(h + 32) != 6
        || Get32(h + 56) != kMiniStreamCutoff)
        return STG_E_DOCFILECORRUPT;
    setSectorSize(major);
    m_committedSize = fileSize;
    // The header takes up one whole sector, also in version 4, and is not counted. A partial
    // sector at the end is: 5000 bytes with 512-byte sectors give (5000 - 512) / 512 rounded up, 9
    // sectors.
    m_sectorCount = fileSize > m_ss ? CeilDiv(fileSize - m_ss, m_ss) : 0;
    if (m_sectorCount > kMaxRegSect)
        return STG_E_DOCFILECORRUPT;

    const uint32_t numFat = Get32(h + 44);
    const uint32_t dirStart = Get32(h + 48);
    const uint32_t miniFatStart = Get32(h + 60);
    const uint32_t numDifat = Get32(h + 72);
    // Checked before the counts are used to reserve memory or to loop, so that a false count
    // cannot ask for more than the file could hold.
    if (numFat > m_sectorCount || numDifat > m_sectorCount)
        return STG_E_DOCFILECORRUPT;

    // DIFAT: where the FAT sectors are.
    m_fatSectors.reserve(numFat);
    for (size_t i = 0; i < kHeaderDifat && m_fatSectors.size() < numFat; ++i)
        m_fatSectors.push_back(Get32(h + 76 + 4 * i));
    std::vector<uint8_t> buf(m_ss);
    uint32_t next = Get32(h + 68);
    // Stops as soon as numFat entries are known. The last entry of a DIFAT sector is the link to
    // the next one, so only m_epc - 1 of them name FAT sectors.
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
        // A sector listed twice would stand for two parts of the FAT at once. This also catches a
        // DIFAT chain that loops back on itself.
        std::vector<uint32_t> seen = m_difatSectors;
        seen.insert(seen.end(), m_fatSectors.begin(), m_fatSectors.end());
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
            return STG_E_DOCFILECORRUPT;
    }

    // FAT.
    m_fat.resize(size_t(numFat) * m_epc);
    for (size_t i = 0; i < m_fatSectors.size(); ++i) {
        if (m_fatSectors[i] >= m_sectorCount)
            return STG_E_DOCFILECORRUPT;
        CFB_TRY(m_medium->read(sectorOffset(m_fatSectors[i]), buf.data(), m_ss));
        for (uint32_t k = 0; k < m_epc; ++k)
            m_fat[i * m_epc + k] = Get32(buf.data() + 4 * k);
    }
    // The FAT may cover fewer sectors than the file has. The rest count as free, which lets later
    // code index m_fat with any sector below m_sectorCount.
    if (m_fat.size() < m_sectorCount)
        m_fat.resize(m_sectorCount, kFreeSect);
    m_fatDirty.assign(m_fatSectors.size(), false);
    m_difatDirty.assign(m_difatSectors.size(), false);

    // Directory.
    CFB_TRY(walk(m_fat, dirStart, 0, m_sectorCount, true, m_dirChain.sectors));
    if (m_dirChain.sectors.empty())
        return STG_E_DOCFILECORRUPT;
    const uint32_t perSector = m_ss / kEntrySize;
    m_nodes.resize(m_dirChain.sectors.size() * perSector);
    for (size_t k = 0; k < m_dirChain.sectors.size(); ++k) {
        CFB_TRY(m_medium->read(sectorOffset(m_dirChain.sectors[k]), buf.data(), m_ss));
        for (uint32_t j = 0; j < perSector; ++j)
            if (!m_nodes[k * perSector + j].e.decode(buf.data() + j * kEntrySize, m_major == 3))
                return STG_E_DOCFILECORRUPT;
    }
    m_dirDirty.assign(m_dirChain.sectors.size(), false);
    // Entry 0 must be the root: its number is used directly for the mini stream's chain and as the
    // top storage.
    if (m_nodes[0].e.type != Root)
        return STG_E_DOCFILECORRUPT;

    // The sibling trees, walked without recursion; an entry reached twice is a cycle.
    std::vector<bool> reached(m_nodes.size(), false);
    reached[0] = true;
    std::vector<std::pair<uint32_t, uint32_t>> pending; // entry, its storage
    if (m_nodes[0].e.child != kNoStream)
        pending.emplace_back(m_nodes[0].e.child, 0);
    while (!pending.empty()) {
        // Left and right lead to siblings, so they keep the same storage; child leads into a
        // storage and is pushed with sid as the new owner.
        const auto [sid, storage] = pending.back();
        pending.pop_back();
        if (sid >= m_nodes.size() || reached[sid])
            return STG_E_DOCFILECORRUPT;
        reached[sid] = true;
        Node &node = m_nodes[sid];
        if (node.e.type != Stream && node.e.type != Storage)
            return STG_E_DOCFILECORRUPT;
        node.parent = storage;
        // Names are unique within a storage by their NameKey. Two siblings with equal keys could
        // not both be found, so the file is refused.
        if (!m_nodes[storage].children.emplace(NameKey(node.e.name), sid).second)
            return STG_E_DOCFILECORRUPT;
        if (node.e.left != kNoStream)
            pending.emplace_back(node.e.left, storage);
        if (node.e.right != kNoStream)
            pending.emplace_back(node.e.right, storage);
        if (node.e.type == Storage && node.e.child != kNoStream)
            pending.emplace_back(node.e.child, sid);
    }
    // Entries no tree leads to are blanked and offered to newEntrySlot, whatever the file held in
    // them. Entry 0 is never a free slot.
    for (uint32_t sid = 1; sid < m_nodes.size(); ++sid)
        if (!reached[sid]) {
            m_nodes[sid] = Node{};
            m_freeEntries.insert(sid);
        }

    // Mini FAT and the mini stream's extent.
    CFB_TRY(walk(m_fat, miniFatStart, 0, m_sectorCount, true, m_miniFatChain.sectors));
    m_miniFat.resize(m_miniFatChain.sectors.size() * m_epc);
    for (size_t k = 0; k < m_miniFatChain.sectors.size(); ++k) {
        CFB_TRY(m_medium->read(sectorOffset(m_miniFatChain.sectors[k]), buf.data(), m_ss));
        for (uint32_t j = 0; j < m_epc; ++j)
            m_miniFat[k * m_epc + j] = Get32(buf.data() + 4 * j);
    }
    m_miniFatDirty.assign(m_miniFatChain.sectors.size(), false);
    // A mini sector is usable only if both the root's size and the mini FAT cover it, hence the
    // smaller count.
    const uint64_t miniSectors = CeilDiv(m_nodes[0].e.size, kMiniSectorSize);
    m_miniCount = uint32_t(std::min<uint64_t>(miniSectors, m_miniFat.size()));
    CFB_TRY(claimSectors());

    // Comes after claimSectors, which may have marked sectors as used that the FAT called free;
    // pinned earlier, those could be overwritten while the committed state still needs them.
    if (transacted()) {
        m_pinned.resize(m_fat.size());
        for (size_t s = 0; s < m_fat.size(); ++s)
            m_pinned[s] = m_fat[s] != kFreeSect;
    }
    return S_OK;
}

// Every sector belongs to at most one chain: a file whose chains cross would have one element's
// changes overwrite another's. The FAT is also made to mark every sector in use as such.
HRESULT Docfile::claimSectors()
{
    std::vector<bool> claimed(m_fat.size(), false);
    std::vector<bool> miniClaimed(m_miniCount, false);
    // Returns false on the first sector that already has an owner. Mini sectors are numbered
    // separately, so they have a map of their own.
    const auto claim = [&](const std::vector<uint32_t> &sectors, bool mini) {
        std::vector<bool> &owned = mini ? miniClaimed : claimed;
        for (const uint32_t s : sectors) {
            if (owned[s])
                return false;
            owned[s] = true;
        }
        return true;
    };
    // Corrects the FAT's entry for sectors known to hold FAT or DIFAT data. The change sets a
    // dirty flag and so reaches the file with the next commit.
    const auto mark = [&](const std::vector<uint32_t> &sectors, uint32_t value) {
        for (const uint32_t s : sectors)
            if (m_fat[s] != value)
                setFat(s, value);
        return claim(sectors, false);
    };
    if (!mark(m_fatSectors, kFatSect) || !mark(m_difatSectors, kDifSect) || !claim(m_dirChain.sectors, false)
        || !claim(m_miniFatChain.sectors, false))
        return STG_E_DOCFILECORRUPT;
    for (uint32_t sid = 0; sid < m_nodes.size(); ++sid) {
        // Storages own no sectors. The root is let through because its chain is the container of
        // the mini stream.
        if (sid != 0 && m_nodes[sid].e.type != Stream)
            continue;
        Chain *c = nullptr;
        CFB_TRY(chainOf(sid, &c));
        if (!claim(c->sectors, c->mini))
            return STG_E_DOCFILECORRUPT;
        // A chain cut short by its size may still end in a sector the FAT calls free.
        if (!c->sectors.empty() && (c->mini ? m_miniFat : m_fat)[c->sectors.back()] == kFreeSect)
            c->mini ? setMiniFat(c->sectors.back(), kEndOfChain) : setFat(c->sectors.back(), kEndOfChain);
    }
    return S_OK;
}

// Follows a chain through table and lists its sectors in order. With toEnd it runs until the end
// mark and ignores count; without it, it takes exactly count sectors and does not look at what
// follows the last. Leaving the range below limit is corruption in both modes.
HRESULT Docfile::walk(const std::vector<uint32_t> &table, uint32_t start, uint64_t count, uint64_t limit,
                      bool toEnd, std::vector<uint32_t> &out) const
{
    out.clear();
    limit = std::min<uint64_t>(limit, table.size());
    if (!toEnd && count > limit)
        return STG_E_DOCFILECORRUPT;
    uint32_t s = start;
    for (uint64_t i = 0; toEnd || i < count; ++i) {
        if (s == kEndOfChain && toEnd)
            break;
        // Free and special marks are caught by the first test too, being no sector below the
        // limit. The second one ends a looping chain in toEnd mode, which would otherwise never
        // finish.
        if (s >= limit || out.size() >= limit)
            return STG_E_DOCFILECORRUPT;
        out.push_back(s);
        s = table[s];
    }
    // A loop can also fit within count, so repeats are looked for once more. The copy is sorted
    // since out must keep the chain's order.
    std::vector<uint32_t> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return STG_E_DOCFILECORRUPT;
    return S_OK;
}

// ---- Allocation ----

void Docfile::setFat(uint32_t sector, uint32_t value)
{
    // Growing on demand is how new sectors enter the table: allocSector passes the index one past
    // the end. The dirty flag covers one FAT sector's worth of entries, so with m_epc 128 sector
    // 300 marks page 2.
    if (sector >= m_fat.size())
        m_fat.resize(size_t(sector) + 1, kFreeSect);
    m_fat[sector] = value;
    const size_t page = sector / m_epc;
    if (page >= m_fatDirty.size())
        m_fatDirty.resize(page + 1, false);
    m_fatDirty[page] = true;
}

void Docfile::setMiniFat(uint32_t sector, uint32_t value)
{
    if (sector >= m_miniFat.size())
        m_miniFat.resize(size_t(sector) + 1, kFreeSect);
    m_miniFat[sector] = value;
    const size_t page = sector / m_epc;
    if (page >= m_miniFatDirty.size())
        m_miniFatDirty.resize(page + 1, false);
    m_miniFatDirty[page] = true;
}

// Must follow each change to a directory entry; flushMetadata writes only the directory sectors
// flagged here.
void Docfile::markEntry(uint32_t sid)
{
    const size_t page = sid / (m_ss / kEntrySize);
    if (page >= m_dirDirty.size())
        m_dirDirty.resize(page + 1, false);
    m_dirDirty[page] = true;
}

// Takes the first sector that is free and not pinned, or the one just past the table. A sector
// freed since the last commit is free in the FAT yet still pinned, because the committed state
// refers to it.
HRESULT Docfile::allocSector(uint32_t *sector)
{
    size_t s = m_freeHint;
    while (s < m_fat.size() && (m_fat[s] != kFreeSect || pinned(uint32_t(s))))
        ++s;
    if (s >= kMaxRegSect)
        return STG_E_DOCFILETOOLARGE;
    // No usable sector lies below m_freeHint. freeSector lowers it and finishCommit resets it, and
    // an allocation may start its search there for that reason.
    m_freeHint = uint32_t(s + 1);
    // Marked as an end of chain at once, so the sector is taken before the caller links it and the
    // next allocation cannot return it again.
    setFat(uint32_t(s), kEndOfChain);
    m_sectorCount = std::max<uint64_t>(m_sectorCount, s + 1);
    *sector = uint32_t(s);
    return S_OK;
}

void Docfile::freeSector(uint32_t sector)
{
    setFat(sector, kFreeSect);
    // A pinned sector does not lower the hint, as it cannot be handed out before the next commit.
    if (!pinned(sector) && sector < m_freeHint)
        m_freeHint = sector;
}

// Mini sectors are reused without regard to pinning: their bytes lie in the root's chain, and
// ioBig moves the pinned sectors of that chain when they are written.
HRESULT Docfile::allocMiniSector(uint32_t *sector)
{
    uint32_t s = m_miniFreeHint;
    while (s < m_miniCount && m_miniFat[s] != kFreeSect)
        ++s;
    // No free mini sector is left, so the mini stream grows by one. With 512-byte sectors, mini
    // sectors 0 to 7 share one container sector; for s = 8 bytes is 576 and needed becomes 2.
    if (s == m_miniCount) {
        if (s >= kMaxRegSect)
            return STG_E_DOCFILETOOLARGE;
        Chain *container = nullptr;
        CFB_TRY(chainOf(0, &container));
        const uint64_t bytes = (uint64_t(s) + 1) * kMiniSectorSize;
        const size_t needed = size_t(CeilDiv(bytes, m_ss));
        if (container->sectors.size() < needed)
            CFB_TRY(resizeChain(*container, needed));
        // Count and root size change only after the container has grown, so a failed allocation
        // leaves both describing space that exists.
        m_miniCount = s + 1;
        m_nodes[0].e.size = bytes;
        markEntry(0);
    }
    m_miniFreeHint = s + 1;
    setMiniFat(s, kEndOfChain);
    *sector = s;
    return S_OK;
}

void Docfile::freeMiniSector(uint32_t sector)
{
    setMiniFat(sector, kFreeSect);
    m_miniFreeHint = std::min(m_miniFreeHint, sector);
}

// ---- Chains ----

HRESULT Docfile::chainOf(uint32_t sid, Chain **chain)
{
    // Once loaded, the cached chain is what counts: resizeChain and relocate edit it together with
    // the FAT. The pointer handed out is into m_chains and ends with destroy or resetState.
    auto it = m_chains.find(sid);
    if (it != m_chains.end()) {
        *chain = &it->second;
        return S_OK;
    }
    const DirEntry &e = m_nodes[sid].e;
    Chain c;
    c.owner = sid;
    // Size alone decides where a stream lives, except for the root, whose chain is the mini
    // stream's container and is always made of big sectors.
    c.mini = sid != 0 && e.size < kMiniStreamCutoff;
    if (c.mini)
        CFB_TRY(walk(m_miniFat, e.start, CeilDiv(e.size, kMiniSectorSize), m_miniCount, false, c.sectors));
    else
        CFB_TRY(walk(m_fat, e.start, CeilDiv(e.size, m_ss), m_fat.size(), false, c.sectors));
    *chain = &m_chains.emplace(sid, std::move(c)).first->second;
    return S_OK;
}

// Keeps the directory entry's start in step with the chain's first sector. The directory and mini
// FAT chains have no entry; encodeHeader records where they begin.
void Docfile::linkStart(Chain &c)
{
    if (c.owner >= kDirectoryOwner)
        return;
    const uint32_t first = c.sectors.empty() ? kEndOfChain : c.sectors.front();
    if (m_nodes[c.owner].e.start != first) {
        m_nodes[c.owner].e.start = first;
        markEntry(c.owner);
    }
}

// Makes the chain exactly count sectors long, freeing or adding at its end. The byte size in the
// directory is left to the caller, and new sectors hold whatever was on the medium.
HRESULT Docfile::resizeChain(Chain &c, size_t count)
{
    const auto setNext = [&](uint32_t s, uint32_t v) { c.mini ? setMiniFat(s, v) : setFat(s, v); };
    HRESULT hr = S_OK;
    if (count < c.sectors.size()) {
        for (size_t i = count; i < c.sectors.size(); ++i)
            c.mini ? freeMiniSector(c.sectors[i]) : freeSector(c.sectors[i]);
        c.sectors.resize(count);
        if (count > 0)
            setNext(c.sectors.back(), kEndOfChain);
    } else {
        c.sectors.reserve(count);
        while (c.sectors.size() < count) {
            uint32_t s = 0;
            hr = c.mini ? allocMiniSector(&s) : allocSector(&s);
            // On failure the sectors gained so far stay in the chain, correctly linked, and the
            // error is returned after linkStart has run. The chain may then be longer than its
            // size requires.
            if (FAILED(hr))
                break;
            if (!c.sectors.empty())
                setNext(c.sectors.back(), s);
            c.sectors.push_back(s);
        }
    }
    linkStart(c);
    return hr;
}

// Gives one sector of a big chain a new place, so the committed copy stays untouched. Only FAT
// entries and perhaps the start change around it; the neighbours' data is not rewritten. Not for
// mini chains, as it works with sectorOffset and setFat.
HRESULT Docfile::relocate(Chain &c, size_t index, bool copy)
{
    const uint32_t old = c.sectors[index];
    uint32_t moved = 0;
    CFB_TRY(allocSector(&moved));
    if (copy) {
        std::vector<uint8_t> buf(m_ss);
        CFB_TRY(m_medium->read(sectorOffset(old), buf.data(), m_ss));
        CFB_TRY(m_medium->write(sectorOffset(moved), buf.data(), m_ss));
    }
    c.sectors[index] = moved;
    setFat(moved, index + 1 < c.sectors.size() ? c.sectors[index + 1] : kEndOfChain);
    if (index > 0)
        setFat(c.sectors[index - 1], moved);
    else
        linkStart(c);
    // Only the FAT entry becomes free. While the sector is pinned, allocSector still passes over
    // it.
    freeSector(old);
    return S_OK;
}

// Reads or writes bytes of a chain of big sectors. The range must lie within the chain already;
// growing it is the caller's task.
HRESULT Docfile::ioBig(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    // Needed for more than speed: with offset 0 the computation of last below would wrap around.
    if (n == 0)
        return S_OK;
    const size_t first = size_t(offset >> m_shift);
    const size_t last = size_t((offset + n - 1) >> m_shift);
    if (last >= c.sectors.size())
        return STG_E_DOCFILECORRUPT;
    if (write && transacted()) {
        // Done before any data is moved, since relocating changes the sector numbers that the loop
        // below joins into runs.
        for (size_t i = first; i <= last; ++i) {
            if (!pinned(c.sectors[i]))
                continue;
            const uint64_t begin = uint64_t(i) << m_shift;
            // A sector that is overwritten completely need not be copied. Writing 1100 bytes at
            // offset 500 with 512-byte sectors touches sectors 0 to 3: 1 and 2 are replaced whole,
            // 0 and 3 keep some old bytes and are copied.
            const bool whole = offset <= begin && offset + n >= begin + m_ss;
            CFB_TRY(relocate(c, i, !whole));
        }
    }
    uint64_t pos = offset;
    size_t i = first;
    while (n > 0) {
        // Sectors that follow each other on the medium are transferred in one call: 7, 8, 9, 20
        // become a run of three and a run of one.
        size_t j = i;
        while (j < last && c.sectors[j + 1] == c.sectors[j] + 1)
            ++j;
        const uint64_t runStart = uint64_t(i) << m_shift;
        const uint64_t runEnd = uint64_t(j + 1) << m_shift;
        const size_t len = size_t(std::min<uint64_t>(n, runEnd - pos));
        const uint64_t at = sectorOffset(c.sectors[i]) + (pos - runStart);
        CFB_TRY(write ? m_medium->write(at, buffer, len) : m_medium->read(at, buffer, len));
        pos += len;
        buffer += len;
        n -= len;
        i = j + 1;
    }
    return S_OK;
}

// Same scheme as ioBig, but a run's position is an offset into the root's chain, so each transfer
// is a further ioBig call. Mini sector 10 begins at byte 640 there, which with 512-byte sectors is
// 128 bytes into the second container sector.
HRESULT Docfile::ioMini(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    if (n == 0)
        return S_OK;
    Chain *container = nullptr;
    CFB_TRY(chainOf(0, &container));
    const size_t first = size_t(offset / kMiniSectorSize);
    const size_t last = size_t((offset + n - 1) / kMiniSectorSize);
    if (last >= c.sectors.size())
        return STG_E_DOCFILECORRUPT;
    uint64_t pos = offset;
    size_t i = first;
    while (n > 0) {
        size_t j = i;
        while (j < last && c.sectors[j + 1] == c.sectors[j] + 1)
            ++j;
        const uint64_t runStart = uint64_t(i) * kMiniSectorSize;
        const uint64_t runEnd = uint64_t(j + 1) * kMiniSectorSize;
        const size_t len = size_t(std::min<uint64_t>(n, runEnd - pos));
        const uint64_t at = uint64_t(c.sectors[i]) * kMiniSectorSize + (pos - runStart);
        CFB_TRY(ioBig(*container, at, buffer, len, write));
        pos += len;
        buffer += len;
        n -= len;
        i = j + 1;
    }
    return S_OK;
}

HRESULT Docfile::io(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    return c.mini ? ioMini(c, offset, buffer, n, write) : ioBig(c, offset, buffer, n, write);
}

HRESULT Docfile::zeroFill(Chain &c, uint64_t from, uint64_t to)
{
    // Shared by all calls and not const only because io takes one buffer type for both directions.
    // Nothing may ever write into it.
    static uint8_t zeros[65536];
    while (from < to) {
        const size_t n = size_t(std::min<uint64_t>(to - from, sizeof zeros));
        CFB_TRY(io(c, from, zeros, n, true));
        from += n;
    }
    return S_OK;
}

// ---- Streams ----

HRESULT Docfile::prepareStream(uint32_t sid)
{
    // Walks and caches the chain without touching data, so a broken chain shows up here and not at
    // the first read or write.
    Chain *c = nullptr;
    return chainOf(sid, &c);
}

// Changes size, sectors and, where needed, the kind of chain. Of the bytes gained, those below
// zeroUpTo are cleared; the caller must write the rest itself or they show old sector contents.
HRESULT Docfile::resizeStream(uint32_t sid, uint64_t size, uint64_t zeroUpTo)
{
    // Version 3 is held to sizes that fit in 32 bits.
    if (m_major == 3 && size > 0xFFFFFFFFu)
        return STG_E_DOCFILETOOLARGE;
    Chain *c = nullptr;
    CFB_TRY(chainOf(sid, &c));
    const uint64_t old = m_nodes[sid].e.size;
    const bool mini = size < kMiniStreamCutoff;
    const auto units = [&](bool inMini) { return size_t(CeilDiv(size, inMini ? kMiniSectorSize : m_ss)); };
    // Cutting 5000 bytes to 100 in a file with 512-byte sectors keeps 100 bytes in memory, frees
    // the 10 big sectors and then takes 2 mini sectors.
    if (c->mini != mini) {
        // Crossing the cutoff: what is kept is below it, so it is moved through memory.
        std::vector<uint8_t> keep(size_t(std::min(old, size)));
        CFB_TRY(io(*c, 0, keep.data(), keep.size(), false));
        CFB_TRY(resizeChain(*c, 0));
        // The flag may change only while the chain is empty, because it decides which table the
        // sector numbers belong to.
        c->mini = mini;
        // With the chain emptied, a size of 0 keeps the entry consistent should the allocation
        // below fail.
        m_nodes[sid].e.size = 0;
        CFB_TRY(resizeChain(*c, units(mini)));
        m_nodes[sid].e.size = size;
        CFB_TRY(io(*c, 0, keep.data(), keep.size(), true));
    } else {
        CFB_TRY(resizeChain(*c, units(mini)));
        m_nodes[sid].e.size = size;
    }
    markEntry(sid);
    // Starting at the old size also clears the unused tail of the last old sector, which may hold
    // bytes from before an earlier shrink.
    if (size > old)
        CFB_TRY(zeroFill(*c, old, std::min(size, std::max(old, zeroUpTo))));
    return S_OK;
}

// Reading past the end is no error: with size 100, 50 bytes asked for at offset 90 give 10. got
// stays 0 on failure, even if part of the buffer was filled.
HRESULT Docfile::readStream(uint32_t sid, uint64_t offset, void *buffer, size_t n, size_t *got)
{
    *got = 0;
    const uint64_t size = m_nodes[sid].e.size;
    if (offset >= size || n == 0)
        return S_OK;
    const size_t len = size_t(std::min<uint64_t>(n, size - offset));
    Chain *c = nullptr;
    CFB_TRY(chainOf(sid, &c));
    CFB_TRY(io(*c, offset, static_cast<uint8_t *>(buffer), len, false));
    *got = len;
    return S_OK;
}

HRESULT Docfile::writeStream(uint32_t sid, uint64_t offset, const void *buffer, size_t n)
{
    if (n == 0)
        return S_OK;
    const uint64_t end = offset + n;
    // Catches an offset so large that the sum wraps; the small end would otherwise pass as lying
    // within the stream.
    if (end < offset)
        return STG_E_INVALIDFUNCTION;
    // Passing offset as the zeroing limit clears just the gap. With size 100, writing 10 bytes at
    // 300 sets size 310, zeroes 100 to 299 and leaves 300 to 309 to the write below.
    if (end > m_nodes[sid].e.size)
        CFB_TRY(resizeStream(sid, end, offset));
    Chain *c = nullptr;
    CFB_TRY(chainOf(sid, &c));
    // The cast is for io's common signature; with write set the buffer is only a source.
    return io(*c, offset, static_cast<uint8_t *>(const_cast<void *>(buffer)), n, true);
}

HRESULT Docfile::setStreamSize(uint32_t sid, uint64_t size)
{
    if (size == m_nodes[sid].e.size)
        return S_OK;
    // No data follows here, so all the bytes gained are zeroed.
    return resizeStream(sid, size, size);
}

// ---- Directory ----

HRESULT Docfile::find(uint32_t storage, const QString &name, uint32_t *sid) const
{
    const auto &children = m_nodes[storage].children;
    const auto it = children.find(NameKey(name));
    if (it == children.end())
        return STG_E_FILENOTFOUND;
    *sid = it->second;
    return S_OK;
}

// Returns a copy, in the order of the children map. rebuildTree relies on that order being the
// name order of the tree.
std::vector<uint32_t> Docfile::children(uint32_t storage) const
{
    std::vector<uint32_t> out;
    out.reserve(m_nodes[storage].children.size());
    for (const auto &kv : m_nodes[storage].children)
        out.push_back(kv.second);
    return out;
}

// Climbs the parent links; an entry counts as within itself.
bool Docfile::within(uint32_t sid, uint32_t ancestor) const
{
    for (uint32_t s = sid; s != kNoStream; s = m_nodes[s].parent)
        if (s == ancestor)
            return true;
    return false;
}

// May grow m_nodes and so move its elements: references into it taken before the call are not to
// be used afterwards.
uint32_t Docfile::newEntrySlot()
{
    if (!m_freeEntries.empty()) {
        const uint32_t sid = *m_freeEntries.begin();
        m_freeEntries.erase(m_freeEntries.begin());
        return sid;
    }
    m_nodes.emplace_back();
    return uint32_t(m_nodes.size() - 1);
}

HRESULT Docfile::createElement(uint32_t storage, const QString &name, EntryType type, uint32_t *sid)
{
    const QString key = NameKey(name);
    if (m_nodes[storage].children.count(key))
        return STG_E_FILEALREADYEXISTS;
    if (m_nodes.size() >= kMaxRegSect && m_freeEntries.empty())
        return STG_E_DOCFILETOOLARGE;
    const uint32_t s = newEntrySlot();
    Node &node = m_nodes[s];
    node = Node{};
    node.e.name = name;
    node.e.type = type;
    if (type == Storage)
        node.e.ctime = node.e.mtime = FileTimeNow();
    node.parent = storage;
    m_nodes[storage].children.emplace(key, s);
    // The new entry is not linked on disk yet. The storage is noted here, and flushMetadata lays
    // out its sibling tree once for any number of changes.
    m_treeDirty.insert(storage);
    markEntry(s);
    *sid = s;
    return S_OK;
}

// Removes an element with everything beneath it. sid must have a parent, so it cannot be the root.
HRESULT Docfile::destroy(uint32_t sid)
{
    // The list grows while it is walked, which collects the whole subtree without recursion.
    std::vector<uint32_t> doomed{sid};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto &kv : m_nodes[doomed[i]].children)
            doomed.push_back(kv.second);
    for (const uint32_t s : doomed) {
        if (m_nodes[s].e.type == Stream) {
            Chain *c = nullptr;
            // An entry whose chain cannot be walked is still removed; its sectors then stay marked
            // as used.
            if (SUCCEEDED(chainOf(s, &c)))
                CFB_TRY(resizeChain(*c, 0));
            // The number will be used again, and a stale chain would then be taken for the new
            // stream's.
            m_chains.erase(s);
        }
        const auto open = m_open.find(s);
        // A handle still open on a removed entry is told so and dropped from m_open, which lets a
        // later element with the same number be opened.
        if (open != m_open.end()) {
            open->second->markReverted();
            m_open.erase(open);
        }
    }
    // Parent and name are read here because the loop below wipes the entries.
    const uint32_t parent = m_nodes[sid].parent;
    m_nodes[parent].children.erase(NameKey(m_nodes[sid].e.name));
    m_treeDirty.insert(parent);
    for (const uint32_t s : doomed) {
        m_nodes[s] = Node{};
        markEntry(s);
        m_freeEntries.insert(s);
        m_treeDirty.erase(s);
    }
    return S_OK;
}

HRESULT Docfile::rename(uint32_t sid, const QString &newName)
{
    Node &node = m_nodes[sid];
    auto &siblings = m_nodes[node.parent].children;
    const QString key = NameKey(newName);
    // A clash with the element itself is allowed, so a name can change to another spelling with
    // the same key.
    if (siblings.count(key) && siblings.at(key) != sid)
        return STG_E_ACCESSDENIED;
    siblings.erase(NameKey(node.e.name));
    siblings.emplace(key, sid);
    node.e.name = newName;
    markEntry(sid);
    m_treeDirty.insert(node.parent);
    return S_OK;
}

void Docfile::setClass(uint32_t sid, const CLSID &clsid)
{
    m_nodes[sid].e.clsid = clsid;
    markEntry(sid);
}

// Only the bits in mask change: state 1100 with mask 0110 and bits 0010 (binary) becomes 1010.
void Docfile::setStateBits(uint32_t sid, DWORD bits, DWORD mask)
{
    DirEntry &e = m_nodes[sid].e;
    e.stateBits = (e.stateBits & ~mask) | (bits & mask);
    markEntry(sid);
}

// A null pointer leaves that time as it is.
void Docfile::setTimes(uint32_t sid, const FILETIME *ctime, const FILETIME *mtime)
{
    DirEntry &e = m_nodes[sid].e;
    if (!e.isStorage())
        return; // the format keeps stream times zero
    if (ctime)
        e.ctime = *ctime;
    if (mtime)
        e.mtime = *mtime;
    markEntry(sid);
}

// Lays a storage's children out as a balanced tree in name order. Every level but the deepest is
// full, so colouring the deepest level red (below a black root) keeps the red-black invariants.
void Docfile::rebuildTree(uint32_t storage)
{
    const std::vector<uint32_t> kids = children(storage);
    // The depth of the deepest level, log2 of the count rounded down: 5 children give 2.
    int depthMax = 0;
    for (size_t n = kids.size(); n > 1; n >>= 1)
        ++depthMax;
    struct Builder {
        Docfile &f;
        const std::vector<uint32_t> &kids;
        int depthMax;
        // Bounds are signed since mid - 1 reaches -1. For five children the top is 2, below it 0
        // and 3, and at depth 2 stand 1 and 4, which become red.
        uint32_t build(long lo, long hi, int depth)
        {
            if (lo > hi)
                return kNoStream;
            const long mid = (lo + hi) / 2;
            const uint32_t sid = kids[size_t(mid)];
            DirEntry &e = f.m_nodes[sid].e;
            e.left = build(lo, mid - 1, depth + 1);
            e.right = build(mid + 1, hi, depth + 1);
            // A single child sits at depth 0, which is also the deepest level, and must stay black
            // as the tree's root.
            e.color = depth == depthMax && depth > 0 ? Red : Black;
            f.markEntry(sid);
            return sid;
        }
    } builder{*this, kids, depthMax};
    m_nodes[storage].e.child = builder.build(0, long(kids.size()) - 1, 0);
    markEntry(storage);
}

// ---- Open handles ----

HRESULT Docfile::attach(Element *handle)
{
    // One handle per entry at a time; a second open is refused and not shared.
    if (!m_open.emplace(handle->sid(), handle).second)
        return STG_E_ACCESSDENIED;
    return S_OK;
}

void Docfile::detach(Element *handle)
{
    const auto it = m_open.find(handle->sid());
    // The handle is compared too, since the number may meanwhile belong to another one.
    if (it != m_open.end() && it->second == handle)
        m_open.erase(it);
}

// ---- Writing the metadata ----

HRESULT Docfile::flushMetadata()
{
    // Trees come first because building them changes entries and flags the directory sectors
    // written below.
    for (const uint32_t s : m_treeDirty)
        if (m_nodes[s].e.isStorage())
            rebuildTree(s);
    m_treeDirty.clear();

    std::vector<uint8_t> buf(m_ss);

    // Directory.
    const uint32_t perSector = m_ss / kEntrySize;
    // Entries are written in whole sectors and at least one sector exists, so encodeHeader can
    // rely on a first one. The padding entries become free slots.
    const size_t dirSectors = std::max<size_t>(1, CeilDiv(m_nodes.size(), perSector));
    for (size_t s = m_nodes.size(); s < dirSectors * perSector; ++s) {
        m_nodes.emplace_back();
        m_freeEntries.insert(uint32_t(s));
    }
    // Sectors about to be added have never been written and need flagging even if their entries
    // did not change.
    for (size_t k = m_dirChain.sectors.size(); k < dirSectors; ++k)
        markEntry(uint32_t(k * perSector));
    // Directory, then mini FAT, then FAT: placing the first two changes only the FAT, so nothing
    // already written goes stale.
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
    // As with the directory, new sectors must be written whatever their flags say.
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
        // With 512-byte sectors a DIFAT sector lists 127 FAT sectors, so index 109 falls in the
        // first one and 236 in the second.
        const size_t j = (fatIndex - kHeaderDifat) / (m_epc - 1);
        if (j >= m_difatDirty.size())
            m_difatDirty.resize(j + 1, false);
        m_difatDirty[j] = true;
    };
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
        // The FAT must also cover its own sectors. With 128 entries per sector and 129 in use, the
        // added one takes number 129; the table then has 130 entries and two sectors suffice.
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
            // The previous DIFAT sector holds the link to this one, so it has to be written again,
            // and moved first if it is pinned.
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
            // The predecessor was already passed in this loop. Setting changed brings another
            // round, in which it can move as well.
            if (j > 0)
                m_difatDirty[j - 1] = true;
            changed = true;
        }
    }

    // Written only now that all places are final, since each move above altered FAT entries.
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
        // The last slot is the link; the DIFAT chain ends with the end mark, while unused slots
        // before it hold the free mark.
        Put32(buf.data() + 4 * (m_epc - 1), j + 1 < m_difatSectors.size() ? m_difatSectors[j + 1] : kEndOfChain);
        CFB_TRY(m_medium->write(sectorOffset(m_difatSectors[j]), buf.data(), m_ss));
    }

    // Every sector in use lies wholly inside the file.
    uint64_t size = 0;
    CFB_TRY(m_medium->size(&size));
    // One sector more than the count, for the header: 9 sectors of 512 bytes need 5120.
    const uint64_t needed = (m_sectorCount + 1) << m_shift;
    if (size < needed)
        CFB_TRY(m_medium->setSize(needed));
    return S_OK;
}

// Describes the current layout, so it must run after flushMetadata has placed every table. Fields
// not set stay zero.
void Docfile::encodeHeader(uint8_t *h) const
{
    std::memset(h, 0, kHeaderSize);
    std::memcpy(h, kSignature, 8);
    qToLittleEndian<uint16_t>(0x003E, h + 24);
    qToLittleEndian<uint16_t>(m_major, h + 26);
    qToLittleEndian<uint16_t>(0xFFFE, h + 28);
    qToLittleEndian<uint16_t>(uint16_t(m_shift), h + 30);
    qToLittleEndian<uint16_t>(6, h + 32);
    // The directory's sector count is kept only in version 4; version 3 requires zero.
    Put32(h + 40, m_major == 4 ? uint32_t(m_dirChain.sectors.size()) : 0);
    Put32(h + 44, uint32_t(m_fatSectors.size()));
    Put32(h + 48, m_dirChain.sectors.front());
    Put32(h + 56, uint32_t(kMiniStreamCutoff));
    Put32(h + 60, m_miniFatChain.sectors.empty() ? kEndOfChain : m_miniFatChain.sectors.front());
    Put32(h + 64, uint32_t(m_miniFatChain.sectors.size()));
    Put32(h + 68, m_difatSectors.empty() ? kEndOfChain : m_difatSectors.front());
    Put32(h + 72, uint32_t(m_difatSectors.size()));
    for (size_t i = 0; i < kHeaderDifat; ++i)
        Put32(h + 76 + 4 * i, i < m_fatSectors.size() ? m_fatSectors[i] : kFreeSect);
}

// Does nothing and succeeds on a file that is not writable, even if load corrected the FAT in
// memory. After close it fails.
HRESULT Docfile::commit()
{
    if (!m_medium)
        return STG_E_REVERTED;
    if (!writable())
        return S_OK;
    CFB_TRY(flushMetadata());
    // The new state is complete on disk before the header points at it, and the header is on disk
    // before any sector of the old state may be reused.
    CFB_TRY(m_medium->sync());
    uint8_t header[kHeaderSize];
    encodeHeader(header);
    CFB_TRY(m_medium->write(0, header, kHeaderSize));
    CFB_TRY(m_medium->sync());
    return finishCommit();
}

// Runs once the new header is on the medium. From here the sectors of the previous state are no
// longer needed.
HRESULT Docfile::finishCommit()
{
    std::fill(m_fatDirty.begin(), m_fatDirty.end(), false);
    std::fill(m_difatDirty.begin(), m_difatDirty.end(), false);
    std::fill(m_miniFatDirty.begin(), m_miniFatDirty.end(), false);
    std::fill(m_dirDirty.begin(), m_dirDirty.end(), false);

    // Free sectors at the end of the file are cut off.
    size_t used = m_fat.size();
    while (used > 0 && m_fat[used - 1] == kFreeSect)
        --used;
    // m_fat keeps its free entries past the cut; allocSector can use them and raises m_sectorCount
    // again.
    if (used < m_sectorCount) {
        m_sectorCount = used;
        CFB_TRY(m_medium->setSize((m_sectorCount + 1) << m_shift));
    }
    CFB_TRY(m_medium->size(&m_committedSize));
    // What is in use now becomes the state to protect. Sectors freed since the last commit lose
    // their pin and can be used again, so the search for free ones restarts at 0.
    if (transacted()) {
        m_pinned.assign(m_fat.size(), false);
        for (size_t s = 0; s < m_fat.size(); ++s)
            m_pinned[s] = m_fat[s] != kFreeSect;
    }
    m_freeHint = 0;
    return S_OK;
}

// Discards everything since the last commit by reading the file again. In direct mode there is
// nothing to go back to and the call succeeds without effect.
HRESULT Docfile::revert()
{
    if (!m_medium)
        return STG_E_REVERTED;
    if (!transacted())
        return S_OK;
    for (auto it = m_open.begin(); it != m_open.end();) {
        // Entry 0 is the root in any state, so its handle stays good. Other numbers may mean
        // something else after the reload, and their handles are ended.
        if (it->first == 0) {
            ++it;
            continue;
        }
        it->second->markReverted();
        it = m_open.erase(it);
    }
    // Cuts off sectors added since the commit. Others written in former free space can stay, as
    // the committed FAT calls them free.
    if (writable())
        CFB_TRY(m_medium->setSize(m_committedSize));
    return load();
}

// Ends use of the file: uncommitted changes are dropped in transacted mode and written out in
// direct mode. Results are not reported, so a caller who needs to know must call commit first. A
// second call does nothing.
void Docfile::close()
{
    if (!m_medium)
        return;
    if (writable()) {
        if (transacted())
            m_medium->setSize(m_committedSize);
        else
            commit();
    }
    // The root's handle is ended here too, unlike in revert. With m_medium gone, commit and revert
    // return STG_E_REVERTED.
    for (auto &kv : m_open)
        kv.second->markReverted();
    m_open.clear();
    m_medium.reset();
    resetState();
}

} // namespace cfb
