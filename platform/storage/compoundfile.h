#pragma once
// Compound files (OLE structured storage) over files and lock-bytes objects.
//
// Roots opened with STGM_TRANSACTED keep every change out of the file until Commit, which is
// crash-consistent; releasing the root without Commit drops the changes. Direct roots write stream
// data through; the root's Commit writes the rest and is where a failed final write is reported,
// since Release cannot report it (a release that still has to write and fails only logs it).
// A failed Write, SetSize or CopyTo leaves the stream as it was (CopyTo: but for the bytes it
// reports); a failed Commit leaves the file at its last commit and the changes pending.
// The share bits of a file's root lock it against other openers (other processes and other opens
// in this process alike): a conflict gives STG_E_LOCKVIOLATION. A read-only root that lets others
// write answers STG_E_NOTCURRENT from Read once another opener has committed, since the state it
// opened may be gone; reopening (or Revert, when transacted) shows the new one.
// Element handles: one open handle per element (a second open gives STG_E_ACCESSDENIED); handles of
// destroyed elements, and every handle once the root is released, answer STG_E_REVERTED.
// A file cut short gives STG_E_DOCFILECORRUPT: at open when its tables lost bytes (and at any
// writable open that lost stream data), at Read for the streams that lost data.
#include "platform/storage/storageinterfaces.h"

enum STGFMT : DWORD {
    STGFMT_STORAGE = 0,
    STGFMT_NATIVE = 1,
    STGFMT_FILE = 3,
    STGFMT_ANY = 4,
    STGFMT_DOCFILE = 5,
};

struct STGOPTIONS {
    USHORT usVersion = 1;
    USHORT reserved = 0;
    ULONG ulSectorSize = 512; // 512 (major version 3) or 4096 (major version 4)
    const WCHAR *pwcsTemplateFile = nullptr;
};

// Creates a compound file with 4096-byte sectors (major version 4), so that it may grow past the
// 2 GB that files of 512-byte sectors are limited to. Without STGM_CREATE an existing file gives
// STG_E_FILEALREADYEXISTS; with it the file is emptied once its share locks are held.
HRESULT StgCreateDocfile(const WCHAR *pwcsName, DWORD grfMode, DWORD reserved, IStorage **ppstgOpen);

// Creates a compound file with the sector size of the options (512 when there are none). Only the
// docfile and storage formats and the IStorage interface are offered.
HRESULT StgCreateStorageEx(const WCHAR *pwcsName, DWORD grfMode, DWORD stgfmt, DWORD grfAttrs, STGOPTIONS *pStgOptions,
                           void *pSecurityDescriptor, REFIID riid, void **ppObjectOpen);

// Opens a compound file of either version. A file that is not a compound file gives
// STG_E_FILEALREADYEXISTS; a damaged one STG_E_DOCFILECORRUPT.
HRESULT StgOpenStorage(const WCHAR *pwcsName, IStorage *pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                       IStorage **ppstgOpen);

// The same over a lock-bytes object, which the storage keeps a reference to. New ones have
// 512-byte sectors.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes *plkbyt, DWORD grfMode, DWORD reserved, IStorage **ppstgOpen);
HRESULT StgOpenStorageOnILockBytes(ILockBytes *plkbyt, IStorage *pstgPriority, DWORD grfMode, SNB snbExclude,
                                   DWORD reserved, IStorage **ppstgOpen);

// S_OK when the file starts like a compound file, S_FALSE when not, STG_E_FILENOTFOUND when missing.
HRESULT StgIsStorageFile(const WCHAR *pwcsName);
