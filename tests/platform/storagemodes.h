#pragma once
// The modes the compound-file tests make and open their files and elements with.
#include "platform/storage/storageinterfaces.h"

namespace storagetest {

// A new file in direct mode (0x1012).
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// A child storage or stream, which opens exclusive (0x12).
constexpr DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// A job file as the program opens it for work (0x10022).
constexpr DWORD kOpenJob = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE;

} // namespace storagetest
