/*
 * Keeps an archive in one block of memory: either its own malloc block, whose capacity is rounded
 * up to m_blockSize, or a view of the caller's memory that is neither resized nor freed. Read,
 * Write and Seek share m_position, while m_size marks the end of the data and m_capacity the end
 * of the block. Write and SetSize get room through roundToBlock and reallocate, and both zero any
 * gap before m_size moves past it. Copying an own block duplicates it; copying a view shares the
 * memory.
 */
#include "foundation/archive/archive.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

ArchiveMemory::ArchiveMemory(ULONG blockSize) : m_blockSize(blockSize)
{
    // roundToBlock takes a remainder by the block size, so zero would divide by zero there.
    if (blockSize == 0)
        throw std::invalid_argument("Archive Block Size");
}

ArchiveMemory::ArchiveMemory(void *data, ULONG length)
    : m_readOnly(true), m_capacity(length), m_blockSize(ViewBlockSize)
{
    // The memory must outlive this view and its copies. m_readOnly bars growing, SetSize and
    // freeing; a Write that ends within the length still stores into the caller's memory.
    m_data = static_cast<BYTE *>(data);
    m_size = length;
}

ArchiveMemory::ArchiveMemory(const ArchiveMemory &other)
    : Archive(other), m_readOnly(other.m_readOnly), m_capacity(other.m_capacity), m_blockSize(other.m_blockSize)
{
    m_size = other.m_size;
    m_position = other.m_position;
    if (m_readOnly || !other.m_data) {
        m_data = other.m_data;
        return;
    }
    m_data = static_cast<BYTE *>(std::malloc(m_capacity ? m_capacity : 1));
    if (!m_data)
        throw std::bad_alloc();
    std::memcpy(m_data, other.m_data, m_capacity);
}

ArchiveMemory &ArchiveMemory::operator=(const ArchiveMemory &other)
{
    if (this != &other) {
        // Copying first means that a failed allocation throws while this object is unchanged; the
        // old block is released with the temporary.
        ArchiveMemory copy(other);
        swap(copy);
    }
    return *this;
}

ArchiveMemory::ArchiveMemory(ArchiveMemory &&other) noexcept : Archive(other), m_blockSize(other.m_blockSize)
{
    // The source receives this object's fresh members. Its block size was copied beforehand, so
    // the source still has one that is not zero.
    swap(other);
}

ArchiveMemory &ArchiveMemory::operator=(ArchiveMemory &&other) noexcept
{
    if (this != &other) {
        ArchiveMemory taken(std::move(other));
        swap(taken);
    }
    return *this;
}

ArchiveMemory::~ArchiveMemory()
{
    if (!m_readOnly)
        std::free(m_data);
}

void ArchiveMemory::swap(ArchiveMemory &other) noexcept
{
    std::swap(m_readOnly, other.m_readOnly);
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_size, other.m_size);
    std::swap(m_position, other.m_position);
    std::swap(m_blockSize, other.m_blockSize);
}

ULONG ArchiveMemory::roundToBlock(uint64_t needed) const
{
    // Rounds up: 100 bytes with a block size of 64 give 163 - 163 % 64 = 128, and 0 stays 0.
    const uint64_t rounded = needed + m_blockSize - 1 - (needed + m_blockSize - 1) % m_blockSize;
    return ULONG(std::min<uint64_t>(rounded, UINT32_MAX));
}

void ArchiveMemory::reallocate(ULONG capacity)
{
    if (m_data && capacity == m_capacity)
        return;
    // realloc of 0 bytes may free the block; keep one byte so the block stays ours.
    void *block = std::realloc(m_data, capacity ? capacity : 1);
    // A failed realloc leaves the old block valid, and the members still describe it because they
    // change only afterwards.
    if (!block)
        throw std::bad_alloc();
    m_data = static_cast<BYTE *>(block);
    m_capacity = capacity;
}

ULONG ArchiveMemory::Read(void *buffer, ULONG count)
{
    if (!m_data)
        throw Exception(HRESULT_FROM_WIN32(ERROR_INVALID_USER_BUFFER), __FILE__, __LINE__);
    // This test also keeps the subtraction below from wrapping when a seek went past the end. With
    // size 10 and position 8, a request for 5 bytes yields 2.
    if (count == 0 || m_position >= m_size)
        return 0;
    const ULONG n = std::min(m_size - m_position, count);
    std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

ULONG ArchiveMemory::Write(const void *buffer, ULONG count)
{
    if (count == 0)
        return 0;
    // 64-bit, so that a position near 4 GiB cannot wrap round into a write inside the block.
    const uint64_t end = uint64_t(m_position) + count;
    if (end > m_capacity) {
        if (m_readOnly || end > UINT32_MAX)
            throw Exception(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), __FILE__, __LINE__);
        // The end is known to fit in 32 bits here, so even a capacity clamped by roundToBlock is
        // large enough.
        reallocate(roundToBlock(end));
    }
    // Bytes skipped by a seek past the end are zeroed rather than left as whatever the block held.
    if (m_position > m_size)
        std::memset(m_data + m_size, 0, m_position - m_size);
    std::memcpy(m_data + m_position, buffer, count);
    m_position = ULONG(end);
    m_size = std::max(m_size, m_position);
    return count;
}

ULONG ArchiveMemory::Seek(LONG offset, DWORD origin)
{
    switch (origin) {
    case STREAM_SEEK_SET:
        m_position = ULONG(offset);
        break;
    case STREAM_SEEK_CUR:
        // A negative offset works through unsigned wrap-around: 10 plus ULONG(-4) is 6. The result
        // is not checked against m_size; Read then returns 0 and Write fills the gap.
        m_position += ULONG(offset);
        break;
    case STREAM_SEEK_END:
        m_position = m_size + ULONG(offset);
        break;
    default:
        throw std::invalid_argument("Archive Origin");
    }
    return m_position;
}

ULONG ArchiveMemory::SetSize(ULONG size)
{
    if (m_readOnly)
        throw Exception(E_UNEXPECTED, __FILE__, __LINE__);
    // Emptying keeps the block for the writes that usually follow.
    if (size > 0 || !m_data)
        reallocate(roundToBlock(size));
    if (size > m_size)
        std::memset(m_data + m_size, 0, size - m_size);
    // m_position is left alone, so after shrinking it may lie past the new end.
    m_size = size;
    return size;
}
