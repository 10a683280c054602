#pragma once
// The FTP upload of a job sent to a laboratory, over one libcurl connection kept for the whole
// upload. The URLs are built here from escaped path components; libcurl reads every server reply.
// The password crosses the wire as plain FTP has it (the laboratories' servers speak nothing else)
// and is never logged or put in a URL.
#include "platform/text/cstring.h"

#include <cstdint>
#include <functional>
#include <memory>

struct FtpSettings {
    CString host;
    int port = 21; // only its low 16 bits are used
    bool anonymous = false;
    CString user;
    CString password;
    CString directory; // changed to after logon; empty keeps the logon folder
    bool passive = false;
    // The server stalling this long ends the upload: a reply (the greeting and the logon's too)
    // that has not come, or a transfer slower than 1 byte/s.
    long stallSeconds = 60;
};

// What the upload tells and asks while it runs: the busy box's text and its Cancel.
struct FtpFeedback {
    std::function<void(const CString &text)> setText;
    std::function<bool()> cancelled;
};

// One connection to the laboratory's server. Remote paths are absolute, "/" between folders. Its
// TCP connects (the control connection's and the passive data connections') are bounded by
// FtpConnection::kConnectTimeoutMs and fail as "Couldn't connect to server"; the logon that follows
// waits for the server's replies as long as the settings' stall time, so that a slow name or
// password check ends in the logon's own answer ("Login denied" for a refused one).
class FtpConnection {
public:
    static constexpr long kConnectTimeoutMs = 3000;

    FtpConnection(const FtpSettings &settings, FtpFeedback feedback);
    ~FtpConnection();
    FtpConnection(const FtpConnection &) = delete;
    FtpConnection &operator=(const FtpConnection &) = delete;

    // Logs on and changes to the settings' folder; answers that folder, ending in "/".
    CString Logon();
    bool Cancelled() const;

    // The libcurl side (ftpupload.cpp).
    struct Impl;
    Impl &impl() { return *d; }

private:
    std::unique_ptr<Impl> d;
};

// A file (by a size request) or a folder (by changing into it) at the remote path.
bool FtpPathExists(FtpConnection &connection, const CString &path, bool isZip);
// Removes a folder's files, then its sub-folders, then the folder; single failures are ignored.
void FtpRemoveTree(FtpConnection &connection, const CString &folder);
// Removes the file (isZip) or the folder tree.
void FtpRemovePath(FtpConnection &connection, const CString &path, bool isZip);
// Sends the local file or folder as `remoteName` into `remoteFolder` (ending in "/"); `total` and
// `before` give the percentage shown. Answers the bytes sent; stops early when cancelled.
uint64_t FtpUploadPath(const CString &local, const CString &remoteName, FtpConnection &connection,
                       const CString &remoteFolder, uint64_t total, uint64_t before);
// Sends one local file to the remote path in 32 KiB blocks.
uint64_t FtpUploadFile(const CString &local, const CString &remotePath, FtpConnection &connection, uint64_t total,
                       uint64_t before);

// The upload of the send command: `local` (B) as `remote` (C) with the file-send settings, a busy
// box with Cancel, the question before replacing a remote item, removal of a partial item after a
// failure or a cancel, and `local` deleted in every outcome. A failure passes on after the clean-up;
// a cancel ends quietly.
void UploadToLab(const CString &local, const CString &remote, bool isZip);
// The same with explicit settings and feedback (the busy box's, for the send command).
void UploadToLab(const CString &local, const CString &remote, bool isZip, const FtpSettings &settings,
                 const FtpFeedback &feedback);
