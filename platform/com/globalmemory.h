#pragma once
// Movable global memory blocks (HGLOBAL) and streams over them. Pictures travel between the program
// and the image component as such blocks (packed DIBs) and as streams over them. Sizes are 64-bit; a
// block that cannot be had is a null handle (and E_OUTOFMEMORY where an HRESULT is answered).
// Every block is movable: its bytes are reached through GlobalLock and may move on GlobalReAlloc.
#include "platform/storage/storageinterfaces.h"

#include <cstddef>

using SIZE_T = size_t;
using HGLOBAL = void *;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of `bytes` bytes, zero-filled with GMEM_ZEROINIT; null when memory runs out.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Changes the block's size, keeping its first bytes (new bytes zero with GMEM_ZEROINIT). Returns the
// same handle, or null when memory runs out (the block is then unchanged).
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// The block's size in bytes; 0 for a null handle.
SIZE_T GlobalSize(HGLOBAL hMem);
// The block's bytes (valid until GlobalReAlloc or GlobalFree); counts one lock. Null for a null handle.
void *GlobalLock(HGLOBAL hMem);
// Counts one lock off; TRUE while locks remain.
BOOL GlobalUnlock(HGLOBAL hMem);
// Frees the block; returns null (a null handle is ignored).
HGLOBAL GlobalFree(HGLOBAL hMem);

// A stream over the block, positioned at 0, whose size is the block's size; writes past the end grow
// the block, and a gap left by a seek past the end reads as zeros. With a null hGlobal the stream
// makes a new empty block. With fDeleteOnRelease the block is freed when the stream and all its
// clones are released. E_OUTOFMEMORY when no block can be had.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream **ppstm);
// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
HRESULT GetHGlobalFromStream(IStream *pstm, HGLOBAL *phglobal);
