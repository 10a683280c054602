/*
 * Declares the abstract interfaces and flag values through which the contents of a compound file
 * are reached. Storages create and open streams and nested storages by name. A stream adds a seek
 * position to plain sequential reads and writes, while lock-bytes take the offset in the call
 * itself. STATSTG carries an element's description out of Stat and out of the enumerator. Methods
 * report through HRESULT and hand new objects back through their last parameter, so the code here
 * fixes a contract and holds no behaviour of its own.
 */
#pragma once
// The structured-storage interfaces (streams, lock-bytes, storages) with the documented flag values.
#include "platform/com/unknown.h"

#include <QString>

// Access, sharing and creation modes.
constexpr DWORD STGM_DIRECT = 0x00000000;
// Modes are combined with | into one grfMode. STGM_DIRECT, STGM_READ and STGM_FAILIFTHERE are
// zero, so they cannot be tested with &; they are what remains when the competing bits are clear.
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_SIMPLE = 0x08000000;
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
// Access is a two-bit number rather than two flags: read-write is 2, not read | write, which would
// give 1. Mask with 3 and compare.
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
// Sharing is a field of values too. 0x30 holds the bits of both 0x20 and 0x10, so testing a single
// bit confuses three modes; mask with 0x70 and compare.
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_PRIORITY = 0x00040000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
constexpr DWORD STGM_NOSCRATCH = 0x00100000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_CONVERT = 0x00020000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

// Commit flags.
constexpr DWORD STGC_DEFAULT = 0;
// Single bits, unlike the share modes, so several can be joined: 1 | 4 gives 5.
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;
constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
constexpr DWORD STGC_CONSOLIDATE = 8;

// Element types.
constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
// Types are plain numbers to compare for equality: 3 contains the bits of both 1 and 2.
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Stat flags.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STATFLAG_NOOPEN = 2;

// MoveElementTo flags.
constexpr DWORD STGMOVE_MOVE = 0;
constexpr DWORD STGMOVE_COPY = 1;
constexpr DWORD STGMOVE_SHALLOWCOPY = 2;

// Region lock types.
constexpr DWORD LOCK_WRITE = 1;
constexpr DWORD LOCK_EXCLUSIVE = 2;
constexpr DWORD LOCK_ONLYONCE = 4;

// Names of elements to leave out of a copy, ended by a null pointer.
using SNB = const char16_t *const *;

// Statistics of a stream, storage or lock-bytes. The name is held by value (no caller-freed memory).
struct STATSTG {
    // A QString member makes the struct non-trivial: copy and reset it by assignment, not with
    // memcpy or memset, and do not count on the Windows memory layout.
    QString pwcsName;
    DWORD type = 0;
    ULARGE_INTEGER cbSize{};
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    CLSID clsid;
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};

// Virtual methods take their table slots in declaration order, so inserting or moving one here or
// in the interfaces below changes the binary interface for code compiled separately.
struct ISequentialStream : IUnknown {
    TESSALIN_IID(ISequentialStream, "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}")
    virtual HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) = 0;
    virtual HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) = 0;
};

struct IStream : ISequentialStream {
    TESSALIN_IID(IStream, "{0000000C-0000-0000-C000-000000000046}")
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER *plibNewPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
    virtual HRESULT CopyTo(IStream *pstm, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) = 0;
    virtual HRESULT Clone(IStream **ppstm) = 0;
};

// Not derived from ISequentialStream: there is no current position, so one read does not move
// where the next one starts.
struct ILockBytes : IUnknown {
    TESSALIN_IID(ILockBytes, "{0000000A-0000-0000-C000-000000000046}")
    virtual HRESULT ReadAt(ULARGE_INTEGER ulOffset, void *pv, ULONG cb, ULONG *pcbRead) = 0;
    virtual HRESULT WriteAt(ULARGE_INTEGER ulOffset, const void *pv, ULONG cb, ULONG *pcbWritten) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER cb) = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) = 0;
};

// Next writes into the caller's array, whose elements must already be constructed because they
// hold a QString.
struct IEnumSTATSTG : IUnknown {
    TESSALIN_IID(IEnumSTATSTG, "{0000000D-0000-0000-C000-000000000046}")
    virtual HRESULT Next(ULONG celt, STATSTG *rgelt, ULONG *pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG **ppenum) = 0;
};

// Names are char16_t rather than wchar_t, which is 32 bits wide on Linux, so literals need the u""
// prefix.
struct IStorage : IUnknown {
    TESSALIN_IID(IStorage, "{0000000B-0000-0000-C000-000000000046}")
    virtual HRESULT CreateStream(const char16_t *pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                 IStream **ppstm) = 0;
    virtual HRESULT OpenStream(const char16_t *pwcsName, void *reserved1, DWORD grfMode, DWORD reserved2,
                               IStream **ppstm) = 0;
    virtual HRESULT CreateStorage(const char16_t *pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                  IStorage **ppstg) = 0;
    virtual HRESULT OpenStorage(const char16_t *pwcsName, IStorage *pstgPriority, DWORD grfMode, SNB snbExclude,
                                DWORD reserved, IStorage **ppstg) = 0;
    // Two list conventions meet here: the interface ids come with a count, the names end at a null
    // pointer.
    virtual HRESULT CopyTo(DWORD ciidExclude, const IID *rgiidExclude, SNB snbExclude, IStorage *pstgDest) = 0;
    virtual HRESULT MoveElementTo(const char16_t *pwcsName, IStorage *pstgDest, const char16_t *pwcsNewName,
                                  DWORD grfFlags) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void *reserved2, DWORD reserved3, IEnumSTATSTG **ppenum) = 0;
    virtual HRESULT DestroyElement(const char16_t *pwcsName) = 0;
    virtual HRESULT RenameElement(const char16_t *pwcsOldName, const char16_t *pwcsNewName) = 0;
    // The times come as creation, access, modification, while STATSTG lists modification first.
    // They share one type, so the compiler does not catch a swap.
    virtual HRESULT SetElementTimes(const char16_t *pwcsName, const FILETIME *pctime, const FILETIME *patime,
                                    const FILETIME *pmtime) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    // By the COM contract the mask picks the bits to change: state 5 with bits 2 and mask 3
    // becomes 6.
    virtual HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
    virtual HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) = 0;
};
