#include "platform/storage/src/docfile.h"

#include "platform/storage/src/hrtry.h"

#include <algorithm>

namespace cfb {

// ---- Allocation ----

void Docfile::setFat(uint32_t sector, uint32_t value)
{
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

void Docfile::markEntry(uint32_t sid)
{
    const size_t page = sid / (m_ss / kEntrySize);
    if (page >= m_dirDirty.size())
        m_dirDirty.resize(page + 1, false);
    m_dirDirty[page] = true;
}

HRESULT Docfile::allocSector(uint32_t *sector)
{
    size_t s = m_freeHint;
    while (s < m_fat.size() && (m_fat[s] != kFreeSect || pinned(uint32_t(s))))
        ++s;
    if (s >= kMaxRegSect)
        return STG_E_DOCFILETOOLARGE;
    m_freeHint = uint32_t(s + 1);
    setFat(uint32_t(s), kEndOfChain);
    m_sectorCount = std::max<uint64_t>(m_sectorCount, s + 1);
    *sector = uint32_t(s);
    return S_OK;
}

void Docfile::freeSector(uint32_t sector)
{
    setFat(sector, kFreeSect);
    if (!pinned(sector) && sector < m_freeHint)
        m_freeHint = sector;
}

HRESULT Docfile::allocMiniSector(uint32_t *sector)
{
    uint32_t s = m_miniFreeHint;
    while (s < m_miniCount && m_miniFat[s] != kFreeSect)
        ++s;
    if (s == m_miniCount) {
        if (s >= kMaxRegSect)
            return STG_E_DOCFILETOOLARGE;
        Chain *container = nullptr;
        CFB_TRY(chainOf(0, &container));
        const uint64_t bytes = (uint64_t(s) + 1) * kMiniSectorSize;
        const size_t needed = size_t(CeilDiv(bytes, m_ss));
        if (container->sectors.size() < needed)
            CFB_TRY(resizeChain(*container, needed));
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
    auto it = m_chains.find(sid);
    if (it != m_chains.end()) {
        *chain = &it->second;
        return S_OK;
    }
    const DirEntry &e = m_nodes[sid].e;
    Chain c;
    c.owner = sid;
    c.mini = sid != 0 && e.size < kMiniStreamCutoff;
    if (c.mini)
        CFB_TRY(walk(m_miniFat, e.start, CeilDiv(e.size, kMiniSectorSize), m_miniCount, false, c.sectors));
    else
        CFB_TRY(walk(m_fat, e.start, CeilDiv(e.size, m_ss), m_fat.size(), false, c.sectors));
    *chain = &m_chains.emplace(sid, std::move(c)).first->second;
    return S_OK;
}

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
    freeSector(old);
    return S_OK;
}

HRESULT Docfile::ioBig(Chain &c, uint64_t offset, uint8_t *buffer, size_t n, bool write)
{
    if (n == 0)
        return S_OK;
    const size_t first = size_t(offset >> m_shift);
    const size_t last = size_t((offset + n - 1) >> m_shift);
    if (last >= c.sectors.size())
        return STG_E_DOCFILECORRUPT;
    if (write && transacted()) {
        for (size_t i = first; i <= last; ++i) {
            if (!pinned(c.sectors[i]))
                continue;
            const uint64_t begin = uint64_t(i) << m_shift;
            const bool whole = offset <= begin && offset + n >= begin + m_ss;
            CFB_TRY(relocate(c, i, !whole));
        }
    }
    uint64_t pos = offset;
    size_t i = first;
    while (n > 0) {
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
    Chain *c = nullptr;
    return chainOf(sid, &c);
}

HRESULT Docfile::resizeStream(uint32_t sid, uint64_t size, uint64_t zeroUpTo)
{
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
        CFB_TRY(io(*c, 0, keep.data(), keep.size(), false));
        CFB_TRY(resizeChain(*c, 0));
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
    if (size > old)
        CFB_TRY(zeroFill(*c, old, std::min(size, std::max(old, zeroUpTo))));
    return S_OK;
}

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
    if (end < offset)
        return STG_E_INVALIDFUNCTION;
    if (end > m_nodes[sid].e.size)
        CFB_TRY(resizeStream(sid, end, offset));
    Chain *c = nullptr;
    CFB_TRY(chainOf(sid, &c));
    return io(*c, offset, static_cast<uint8_t *>(const_cast<void *>(buffer)), n, true);
}

HRESULT Docfile::setStreamSize(uint32_t sid, uint64_t size)
{
    if (size == m_nodes[sid].e.size)
        return S_OK;
    return resizeStream(sid, size, size);
}

} // namespace cfb
