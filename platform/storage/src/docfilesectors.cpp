// Docfile, part two: sector allocation, chains and the I/O of streams.
#include "platform/storage/src/docfile.h"

#include "platform/storage/src/hrtry.h"

#include <algorithm>
#include <unordered_set>

namespace cfb {

// What one stream change alters, to put back when it fails: the allocation table entries it set,
// the chain edits it made, the two directory entries it can touch (the stream's and the root's,
// which holds the mini stream) and the allocator's counters. Sectors freed during the change are
// not handed out again before it ends, so the old data stays where the old chains point.
struct Docfile::Journal {
    // The edits are undone last to first, so an index counts positions in the chain as it stood
    // when that edit was recorded. Chain pointers stay good while the change runs, because adding
    // to an unordered_map does not move its elements.
    struct ChainEdit {
        enum Kind { Replace, Truncate, Grow, Mini } kind;
        Chain *chain;
        size_t index;   // Replace: the position; Truncate, Grow: the length before
        uint32_t value; // Replace: the old sector; Mini: the old flag
        // Filled for Truncate only: the sectors cut off, in chain order, which the allocation
        // table alone could no longer tell once they are marked free.
        std::vector<uint32_t> removed;
    };
    uint32_t sid;
    DirEntry stream, root;
    size_t fatSize, miniFatSize;
    uint32_t freeHint, miniFreeHint, miniCount;
    uint64_t sectorCount;
    std::vector<std::pair<uint32_t, uint32_t>> fat, miniFat; // sector, old value
    std::vector<ChainEdit> chains;
    // The tables already show these sectors as kFreeSect, so the allocators have to ask these sets
    // as well before taking one.
    std::unordered_set<uint32_t> freed, miniFreed;
};

template <class Change> HRESULT Docfile::undoable(uint32_t sid, Change change)
{
    // A failure in here reaches the outermost call, whose rollBack undoes the larger change as a
    // whole.
    if (m_journal)
        return change(); // part of a larger change, which keeps the journal
    // The values follow the order of the struct's members; the five empty ones are the two lists
    // of table entries, the chain edits and the two sets of freed sectors.
    Journal journal{sid,
                    m_nodes[sid].e,
                    m_nodes[0].e,
                    m_fat.size(),
                    m_miniFat.size(),
                    m_freeHint,
                    m_miniFreeHint,
                    m_miniCount,
                    m_sectorCount,
                    {},
                    {},
                    {},
                    {},
                    {}};
    m_journal = &journal;
    const HRESULT hr = change();
    if (FAILED(hr))
        rollBack();
    m_journal = nullptr;
    return hr;
}

void Docfile::rollBack()
{
    Journal &j = *m_journal;
    // Reverse order matters when a chain is edited more than once. A stream that crosses the
    // cutoff records Truncate, Mini, Grow; going back, the new sectors are dropped, the flag is
    // restored, and only then are the old sectors appended to the empty list.
    for (auto it = j.chains.rbegin(); it != j.chains.rend(); ++it) {
        std::vector<uint32_t> &sectors = it->chain->sectors;
        switch (it->kind) {
        case Journal::ChainEdit::Replace:
            sectors[it->index] = it->value;
            break;
        case Journal::ChainEdit::Truncate:
            sectors.insert(sectors.end(), it->removed.begin(), it->removed.end());
            break;
        case Journal::ChainEdit::Grow:
            sectors.resize(it->index);
            break;
        case Journal::ChainEdit::Mini:
            it->chain->mini = it->value != 0;
            break;
        }
    }
    // One entry may be set several times, first to kEndOfChain when allocated and then to its
    // successor. Going backwards, the value from before the change is written last. This comes
    // before the tables shrink, as recorded sectors may lie past the old size.
    for (auto it = j.fat.rbegin(); it != j.fat.rend(); ++it)
        m_fat[it->first] = it->second;
    for (auto it = j.miniFat.rbegin(); it != j.miniFat.rend(); ++it)
        m_miniFat[it->first] = it->second;
    m_fat.resize(j.fatSize);
    m_miniFat.resize(j.miniFatSize);
    // This brings back the start sector and size, which linkStart, resizeStream and
    // allocMiniSector change. Dirty marks and the re-pin list are not taken back, so they may name
    // pages that hold their old values again.
    m_nodes[j.sid].e = j.stream;
    m_nodes[0].e = j.root;
    m_freeHint = j.freeHint;
    m_miniFreeHint = j.miniFreeHint;
    m_miniCount = j.miniCount;
    m_sectorCount = j.sectorCount;
}

// ---- Allocation ----

void Docfile::setFat(uint32_t sector, uint32_t value)
{
    // Entries added to fill the gap are free. The journal reads the old value after this growth,
    // so a new sector is recorded as having been free.
    if (sector >= m_fat.size())
        m_fat.resize(size_t(sector) + 1, kFreeSect);
    if (m_journal)
        m_journal->fat.emplace_back(sector, m_fat[sector]);
    m_fat[sector] = value;
    // With 128 entries per sector, sector 300 is described by page 2.
    const size_t page = sector / m_epc;
    if (page >= m_fatDirty.size())
        m_fatDirty.resize(page + 1, false);
    m_fatDirty[page] = true;
    if (transacted()) {
        if (page >= m_repinListed.size())
            m_repinListed.resize(page + 1, false);
        // The flag keeps a page from being listed twice, however many of its entries change before
        // the next commit.
        if (!m_repinListed[page]) {
            m_repinListed[page] = true;
            m_repinPages.push_back(uint32_t(page));
        }
    }
}

void Docfile::setMiniFat(uint32_t sector, uint32_t value)
{
    if (sector >= m_miniFat.size())
        m_miniFat.resize(size_t(sector) + 1, kFreeSect);
    if (m_journal)
        m_journal->miniFat.emplace_back(sector, m_miniFat[sector]);
    m_miniFat[sector] = value;
    const size_t page = sector / m_epc;
    if (page >= m_miniFatDirty.size())
        m_miniFatDirty.resize(page + 1, false);
    m_miniFatDirty[page] = true;
}

void Docfile::markEntry(uint32_t sid)
{
    // Entries are written back by directory sector, so marking one entry marks all that share its
    // sector.
    const size_t page = sid / (m_ss / kEntrySize);
    if (page >= m_dirDirty.size())
        m_dirDirty.resize(page + 1, false);
    m_dirDirty[page] = true;
}

HRESULT Docfile::setFileSize(uint64_t size)
{
    // The size is noted only once the medium has taken it, as cover relies on m_fileSize to decide
    // whether it must grow.
    CFB_TRY(m_medium->setSize(size));
    m_fileSize = size;
    return S_OK;
}

HRESULT Docfile::cover(bool spare)
{
    // The one more is the header's. Ten sectors of 512 bytes need 11 * 512 = 5632 bytes.
    const uint64_t needed = (m_sectorCount + 1) << m_shift;
    if (needed <= m_fileSize)
        return S_OK;
    // Growing by an eighth at a time (up to 64 MB) saves a size change per write; the tables
    // written at commit describe the spare sectors as free. No spare is taken where space or the
    // file size limit is short: a save that fits must not fail for it.
    if (spare) {
        // The shifts round down to whole sectors: at 100000 bytes an eighth is 12500, which gives
        // 24 sectors or 12288 bytes. With 512-byte sectors, a file under 4096 bytes gets no spare.
        const uint64_t more = std::min<uint64_t>(m_fileSize / 8, uint64_t(64) << 20) >> m_shift << m_shift;
        if (more > 0 && m_medium->roomy(needed + more) && SUCCEEDED(m_medium->grow(needed + more))) {
            m_fileSize = needed + more;
            return S_OK;
        }
    }
    // Also reached when growing with the spare failed, so that only the size really needed decides
    // between success and failure.
    CFB_TRY(m_medium->grow(needed));
    m_fileSize = needed;
    return S_OK;
}

HRESULT Docfile::allocSector(uint32_t *sector)
{
    // A free FAT entry is not enough. A pinned sector still belongs to the committed state
    // although the working FAT has let go of it, and one freed in this change may be needed by
    // rollBack.
    const auto taken = [this](size_t s) {
        return m_fat[s] != kFreeSect || pinned(uint32_t(s)) || (m_journal && m_journal->freed.count(uint32_t(s)));
    };
    // Sectors below the hint are not looked at, so whatever makes one usable again must lower it,
    // as freeSector does. When no free sector is found, s ends at the size of the table and setFat
    // extends it.
    size_t s = m_freeHint;
    while (s < m_fat.size() && taken(s))
        ++s;
    if (s >= kMaxRegSect)
        return STG_E_DOCFILETOOLARGE;
    m_freeHint = uint32_t(s + 1);
    // Marking it as a chain of one takes it at once, so the next call cannot hand it out again;
    // callers overwrite the value when they link it. The medium has not grown yet: cover does that
    // from m_sectorCount.
    setFat(uint32_t(s), kEndOfChain);
    m_sectorCount = std::max<uint64_t>(m_sectorCount, s + 1);
    *sector = uint32_t(s);
    return S_OK;
}

void Docfile::freeSector(uint32_t sector)
{
    setFat(sector, kFreeSect);
    if (m_journal)
        m_journal->freed.insert(sector);
    // A pinned sector does not lower the hint, since allocSector would have to pass over it
    // anyway.
    if (!pinned(sector) && sector < m_freeHint)
        m_freeHint = sector;
}

HRESULT Docfile::allocMiniSector(uint32_t *sector)
{
    uint32_t s = m_miniFreeHint;
    while (s < m_miniCount && (m_miniFat[s] != kFreeSect || (m_journal && m_journal->miniFreed.count(s))))
        ++s;
    // No free mini sector is left, so the mini stream gets one more at its end. With 512-byte
    // sectors and the format's 64-byte mini sectors, s = 8 makes 576 bytes, and the container
    // needs a second sector.
    if (s == m_miniCount) {
        if (s >= kMaxRegSect)
            return STG_E_DOCFILETOOLARGE;
        Chain *container = nullptr;
        CFB_TRY(chainOf(0, &container));
        const uint64_t bytes = (uint64_t(s) + 1) * kMiniSectorSize;
        const size_t needed = size_t(CeilDiv(bytes, m_ss));
        if (container->sectors.size() < needed)
            CFB_TRY(resizeChain(*container, needed));
        // Count and root size move only after the container has grown, so that they do not promise
        // mini sectors that have no space behind them. The root's size is also what followChain
        // takes the container's length from.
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
    if (m_journal)
        m_journal->miniFreed.insert(sector);
    // There is no test for pinned sectors as in freeSector: the committed bytes are protected one
    // level down, where ioMini has the container's sectors moved before writing. The mini stream
    // keeps its length; the freed place is reused.
    m_miniFreeHint = std::min(m_miniFreeHint, sector);
}

// ---- Chains ----

HRESULT Docfile::chainOf(uint32_t sid, Chain **chain)
{
    // A chain is followed once and then kept, so the changing methods must keep this list and the
    // table in step. The pointer handed out survives later insertions, which matters because
    // allocMiniSector may add the root's chain while a caller holds another.
    auto it = m_chains.find(sid);
    if (it != m_chains.end()) {
        *chain = &it->second;
        return S_OK;
    }
    Chain c;
    c.owner = sid;
    // On failure nothing is stored, so a broken chain is not mistaken for a usable one by the next
    // call.
    CFB_TRY(followChain(sid, c.sectors, &c.mini));
    *chain = &m_chains.emplace(sid, std::move(c)).first->second;
    return S_OK;
}

HRESULT Docfile::followChain(uint32_t sid, std::vector<uint32_t> &sectors, bool *mini)
{
    // The root's chain is the mini stream itself and lies in ordinary sectors even when it is
    // shorter than the cutoff.
    const DirEntry &e = m_nodes[sid].e;
    *mini = sid != 0 && e.size < kMiniStreamCutoff;
    // The entry's size sets the length to follow: an ordinary stream of 5000 bytes takes 10
    // sectors of 512. The limit is the mini stream's count here and the FAT's size below.
    if (*mini)
        CFB_TRY(walk(true, e.start, CeilDiv(e.size, kMiniSectorSize), m_miniCount, false, sectors));
    else
        CFB_TRY(walk(false, e.start, CeilDiv(e.size, m_ss), m_fat.size(), false, sectors));
    // An empty vector means that claims are not being checked for this kind of sector.
    if (!(*mini ? m_miniClaimed : m_claimed).empty() && !claim(sectors, *mini))
        return STG_E_DOCFILECORRUPT;
    return S_OK;
}

void Docfile::linkStart(Chain &c)
{
    // The directory and the mini FAT have no entry in m_nodes, so indexing it with their owner
    // values would run far out of range.
    if (c.owner >= kDirectoryOwner)
        return;
    const uint32_t first = c.sectors.empty() ? kEndOfChain : c.sectors.front();
    if (m_nodes[c.owner].e.start != first) {
        m_nodes[c.owner].e.start = first;
        markEntry(c.owner);
    }
}

HRESULT Docfile::resizeChain(Chain &c, size_t count)
{
    const auto setNext = [&](uint32_t s, uint32_t v) { c.mini ? setMiniFat(s, v) : setFat(s, v); };
    HRESULT hr = S_OK;
    // The edit is recorded before anything changes. If growth stops halfway, rollBack cuts the
    // list to the length noted here, however many sectors were added.
    if (m_journal && count != c.sectors.size()) {
        using Edit = Journal::ChainEdit;
        Edit edit{count < c.sectors.size() ? Edit::Truncate : Edit::Grow, &c, c.sectors.size(), 0, {}};
        if (count < c.sectors.size()) {
            edit.index = count;
            edit.removed.assign(c.sectors.begin() + long(count), c.sectors.end());
        }
        m_journal->chains.push_back(std::move(edit));
    }
    if (count < c.sectors.size()) {
        // The tail is freed first, then the new last sector is made the end; otherwise it would
        // still point at a sector that is now free.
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
            if (FAILED(hr))
                break;
            // The new sector already carries the end mark from its allocation, so the chain is
            // well formed after every step. For a mini chain, allocating may in turn resize the
            // container, which is never mini, so this goes one level deep.
            if (!c.sectors.empty())
                setNext(c.sectors.back(), s);
            c.sectors.push_back(s);
        }
    }
    // Done after a failure too, so that the entry's start agrees with the sectors the chain has at
    // that point.
    linkStart(c);
    return hr;
}

HRESULT Docfile::relocate(Chain &c, size_t index, uint32_t *old)
{
    *old = c.sectors[index];
    uint32_t moved = 0;
    CFB_TRY(allocSector(&moved));
    if (m_journal)
        m_journal->chains.push_back({Journal::ChainEdit::Replace, &c, index, *old, {}});
    c.sectors[index] = moved;
    // Example: in the chain 4, 7, 9, index 1 moves to 12. Then 12 points to 9, 4 points to 12, and
    // 7 is freed. Without a predecessor the directory entry has to point to the new sector
    // instead.
    setFat(moved, index + 1 < c.sectors.size() ? c.sectors[index + 1] : kEndOfChain);
    if (index > 0)
        setFat(c.sectors[index - 1], moved);
    else
        linkStart(c);
    freeSector(*old);
    return S_OK;
}

HRESULT Docfile::prepareWrite(Chain &c, uint64_t offset, size_t n)
{
    // Besides saving work, this keeps offset + n - 1 from wrapping below zero.
    if (n == 0)
        return S_OK;
    const size_t first = size_t(offset >> m_shift);
    const size_t last = size_t((offset + n - 1) >> m_shift);
    // The chain must have its full length before a write; nothing is extended here.
    if (last >= c.sectors.size())
        return STG_E_DOCFILECORRUPT;
    if (!transacted()) {
        CFB_TRY(announceChange());
        return cover(true);
    }
    // Every new sector is placed and covered before a byte is written, so that a full medium
    // fails the change while nothing of it is on disk yet.
    std::vector<std::pair<uint32_t, uint32_t>> copies; // old, new: sectors written only in part
    for (size_t i = first; i <= last; ++i) {
        // A sector taken since the last commit is not pinned and can be written where it is, so
        // repeated writes to one place do not move it each time.
        if (!pinned(c.sectors[i]))
            continue;
        uint32_t old = 0;
        CFB_TRY(relocate(c, i, &old));
        const uint64_t begin = uint64_t(i) << m_shift;
        // Example with 512-byte sectors: 1000 bytes at offset 700 touch sectors 1 to 3. Sector 2
        // is overwritten whole and needs no copy; 1 and 3 keep some old bytes. So there are at
        // most two copies, one at each end.
        if (offset > begin || offset + n < begin + m_ss)
            copies.emplace_back(old, c.sectors[i]);
    }
    CFB_TRY(cover(true));
    std::vector<uint8_t> buf(copies.empty() ? 0 : m_ss);
    for (const auto &[old, moved] : copies) {
        // A file's last sector may be short; what it lacks was never part of any stream.
        const uint64_t at = sectorOffset(old);
        const size_t present = size_t(std::min<uint64_t>(m_ss, m_fileSize > at ? m_fileSize - at : 0));
        std::fill(buf.begin(), buf.end(), 0);
        // The old sector still holds its data although relocate has freed it: it is pinned, so no
        // allocation in between could take it.
        CFB_TRY(m_medium->read(at, buf.data(), present));
        CFB_TRY(m_medium->write(sectorOffset(moved), buf.data(), m_ss));
    }
    return S_OK;
}

// Calls f(index of first sector, sector count, offset within the chain, length) for each run of
// consecutive sectors that the byte range covers, in units of unit bytes.
template <class F>
static HRESULT ForRuns(const std::vector<uint32_t> &sectors, uint64_t unit, uint64_t offset, size_t n, F f)
{
    if (n == 0)
        return S_OK;
    const size_t last = size_t((offset + n - 1) / unit);
    if (last >= sectors.size())
        return STG_E_DOCFILECORRUPT;
    uint64_t pos = offset;
    size_t i = size_t(offset / unit);
    // f receives a byte position counted from the start of sector 0, and a length. Example:
    // sectors 5, 6, 9 of 512 bytes, offset 600, n 900. The first call gets 6 * 512 + 88 = 3160 and
    // 424 bytes, the second 9 * 512 = 4608 and the other 476.
    while (n > 0) {
        size_t j = i;
        while (j < last && sectors[j + 1] == sectors[j] + 1)
            ++j;
        const size_t len = size_t(std::min<uint64_t>(n, uint64_t(j + 1) * unit - pos));
        CFB_TRY(f(sectors[i] * unit + (pos - uint64_t(i) * unit), len));
        pos += len;
        n -= len;
        i = j + 1;
    }
    return S_OK;
}

HRESULT Docfile::ioBig(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    // This has to come before the runs are formed, because moving sectors changes c.sectors.
    if (write)
        CFB_TRY(prepareWrite(c, offset, n));
    return ForRuns(c.sectors, m_ss, offset, n, [&](uint64_t at, size_t len) {
        // Sector s lies at (s + 1) * sector size: the header comes first.
        at += m_ss;
        const HRESULT hr = write ? m_medium->write(at, buffer, len) : m_medium->read(at, buffer, len);
        buffer += len;
        return hr;
    });
}

HRESULT Docfile::ioMini(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    Chain *container = nullptr;
    CFB_TRY(chainOf(0, &container));
    // All the runs are prepared before any is written, so that a lack of space shows before a byte
    // of the buffer is on the medium. Positions here are offsets in the mini stream, which has no
    // header in front: mini sector 10 starts at 640.
    if (write)
        CFB_TRY(ForRuns(c.sectors, kMiniSectorSize, offset, n,
                        [&](uint64_t at, size_t len) { return prepareWrite(*container, at, len); }));
    return ForRuns(c.sectors, kMiniSectorSize, offset, n, [&](uint64_t at, size_t len) {
        const HRESULT hr = ioBig(*container, at, buffer, len, write);
        buffer += len;
        return hr;
    });
}

HRESULT Docfile::io(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    return c.mini ? ioMini(c, offset, buffer, n, write) : ioBig(c, offset, buffer, n, write);
}

HRESULT Docfile::zeroFill(Chain &c, uint64_t from, uint64_t to)
{
    // All files share this block, so it must stay zero: it may be passed to io for writing only.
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
    // The chain found is kept, so later reads and writes of this stream do not follow it again.
    Chain *c = nullptr;
    return chainOf(sid, &c);
}

HRESULT Docfile::resizeStream(uint32_t sid, uint64_t size, uint64_t zeroUpTo)
{
    // Version 3 files are held to stream sizes that fit in 32 bits.
    if (m_major == 3 && size > 0xFFFFFFFFu)
        return STG_E_DOCFILETOOLARGE;
    Chain *c = nullptr;
    CFB_TRY(chainOf(sid, &c));
    const uint64_t old = m_nodes[sid].e.size;
    const bool mini = size < kMiniStreamCutoff;
    const auto units = [&](bool inMini) { return size_t(CeilDiv(size, inMini ? kMiniSectorSize : m_ss)); };
    if (c->mini != mini) {
        // Crossing the cutoff: what is kept is below it, so it is moved through memory.
        std::vector<uint8_t> keep(size_t(std::min(old, size)));
        // The bytes must be read before the chain is emptied. Growing from 1000 to 5000 bytes
        // keeps 1000, gives back 16 mini sectors and takes 10 sectors of 512.
        CFB_TRY(io(*c, 0, keep.data(), keep.size(), false));
        CFB_TRY(resizeChain(*c, 0));
        if (m_journal)
            m_journal->chains.push_back({Journal::ChainEdit::Mini, c, 0, c->mini, {}});
        // The flag may change only while the chain is empty, since it decides which table the
        // sector numbers belong to. Its journal entry stands between the two resizes for the same
        // reason.
        c->mini = mini;
        m_nodes[sid].e.size = 0;
        CFB_TRY(resizeChain(*c, units(mini)));
        m_nodes[sid].e.size = size;
        CFB_TRY(io(*c, 0, keep.data(), keep.size(), true));
    } else {
        CFB_TRY(resizeChain(*c, units(mini)));
        m_nodes[sid].e.size = size;
    }
    markEntry(sid);
    // Only new bytes that the caller will not fill are zeroed: setStreamSize asks for all of them,
    // copyStream for none, writeStream for the gap before its data. Writing at 300 into a stream
    // of 100 bytes clears 100 to 299.
    if (size > old)
        CFB_TRY(zeroFill(*c, old, std::min(size, std::max(old, zeroUpTo))));
    return S_OK;
}

HRESULT Docfile::readStream(uint32_t sid, uint64_t offset, void *buffer, size_t n, size_t *got)
{
    *got = 0;
    const uint64_t size = m_nodes[sid].e.size;
    // Reading at or past the end succeeds with no bytes.
    if (offset >= size || n == 0)
        return S_OK;
    // At offset 90 of a 100-byte stream, a request for 50 bytes yields 10.
    const size_t len = size_t(std::min<uint64_t>(n, size - offset));
    Chain *c = nullptr;
    HRESULT hr = chainOf(sid, &c);
    if (SUCCEEDED(hr))
        hr = io(*c, offset, static_cast<uint8_t *>(buffer), len, false);
    // Checked after the read: until another opener commits, the sectors of the state read stay.
    if (watchesCommits())
        CFB_TRY(checkCurrent());
    // A read that failed is reported only after the check above, so when the state is gone that
    // answer comes first.
    CFB_TRY(hr);
    *got = len;
    return S_OK;
}

HRESULT Docfile::writeStream(uint32_t sid, uint64_t offset, const void *buffer, size_t n)
{
    if (n == 0)
        return S_OK;
    const uint64_t end = offset + n;
    // The sum has wrapped around 64 bits.
    if (end < offset)
        return STG_E_INVALIDFUNCTION;
    return undoable(sid, [&]() -> HRESULT {
        // Passing offset leaves the part about to be written unzeroed; only a gap between the old
        // end and offset is cleared.
        if (end > m_nodes[sid].e.size)
            CFB_TRY(resizeStream(sid, end, offset));
        Chain *c = nullptr;
        CFB_TRY(chainOf(sid, &c));
        // The cast is needed because io serves reads too; when writing it only takes bytes from
        // the buffer.
        return io(*c, offset, static_cast<uint8_t *>(const_cast<void *>(buffer)), n, true);
    });
}

HRESULT Docfile::copyStream(Docfile &from, uint32_t fromSid, uint32_t sid)
{
    const uint64_t size = from.m_nodes[fromSid].e.size;
    Chain *source = nullptr;
    // Followed before the change begins, so a broken source leaves the target as it was.
    CFB_TRY(from.chainOf(fromSid, &source));
    const auto copy = [&]() -> HRESULT {
        CFB_TRY(resizeStream(sid, size, 0));
        Chain *c = nullptr;
        CFB_TRY(chainOf(sid, &c));
        if (c->mini || source->mini || &from == this) {
            // Small streams, and copies within one file, go through memory.
            return CopyThroughMemory(
                size,
                [&](uint64_t at, uint8_t *buffer, size_t len) { return from.io(*source, at, buffer, len, false); },
                [&](uint64_t at, uint8_t *buffer, size_t len) { return io(*c, at, buffer, len, true); });
        }
        // The copy below goes straight to the medium and not through io, so sectors must be moved
        // and covered here first, and before ForRuns looks at the list.
        CFB_TRY(prepareWrite(*c, 0, size_t(size)));
        // Each run of consecutive sectors here takes its bytes from the runs of the source's.
        uint64_t pos = 0;
        // The two files may differ in sector size, so the runs are matched by position in the
        // stream: eight consecutive 512-byte sectors here can be filled from one 4096-byte sector
        // there. Each side adds its own header sector.
        return ForRuns(c->sectors, m_ss, 0, size_t(size), [&](uint64_t at, size_t len) {
            uint64_t to = at + m_ss;
            const HRESULT done = ForRuns(source->sectors, from.m_ss, pos, len, [&](uint64_t fromAt, size_t piece) {
                const HRESULT copied = m_medium->copyFrom(*from.m_medium, fromAt + from.m_ss, to, piece);
                to += piece;
                return copied;
            });
            pos += len;
            return done;
        });
    };
    return undoable(sid, [&]() -> HRESULT {
        // The check on the source runs inside the undoable change, so a copy taken from a state
        // that is gone is rolled back even if every byte was copied.
        const HRESULT hr = copy();
        // As after a read: until another opener commits, the sectors of the state read stay.
        if (from.watchesCommits())
            CFB_TRY(from.checkCurrent());
        return hr;
    });
}

HRESULT Docfile::setStreamSize(uint32_t sid, uint64_t size)
{
    if (size == m_nodes[sid].e.size)
        return S_OK;
    // With size as the second limit, all bytes added by growth read as zero; when shrinking,
    // nothing is zeroed.
    return undoable(sid, [&] { return resizeStream(sid, size, size); });
}

} // namespace cfb
