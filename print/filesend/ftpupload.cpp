/*
 * Sends a local file or folder tree to an FTP server through one libcurl handle that the whole
 * upload shares. UploadToLab checks the names, logs on, settles a clash with an existing item,
 * uploads recursively, and removes the remote item again after a failure or Cancel. Each request
 * starts with Impl::reset, which undoes the special options of the one before. Progress and Cancel
 * come through FtpFeedback, asked both when a block is read and from libcurl's progress callback.
 * Cancel ends the upload without an exception, so callers must ask Cancelled.
 */
#include "print/filesend/ftpupload.h"

#include "controls/busy/busyindicator.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "foundation/text/pathtexts.h"
#include "platform/ui/messagebox.h"
#include "print/filesend/filesendsettings.h"
#include "print/filesend/localpath.h"

#include <QFile>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr long kUploadBlock = 32768;
constexpr long kLowSpeedLimit = 1;
// Keeps a port setting within 16 bits: 65557 becomes 21.
constexpr unsigned kPortMask = 0xFFFF;
constexpr int kMaxFreeNameTries = 1000;
constexpr int kFirstFreeName = 2;
constexpr int kPercent = 100;

const char *const kCannotCreateFile = "Cannot create file at lab's FTP site.";
const char *const kCannotCreateFolder = "Cannot create folder at lab's FTP site.";

// A name that could add an FTP command or end one: CR, LF or NUL.
bool holdsLineBreak(const CString &text)
{
    const QString s = text.qstring();
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

void refuseLineBreaks(const CString &name)
{
    if (holdsLineBreak(name))
        throw CMyException(E_INVALIDARG, CString(u"A name to send to the lab holds a line break: ") +
                                             CString(QString(name.qstring()).simplified()));
}

// The name of the item at the lab: one name inside the remote folder, never a path out of it.
void refuseRemoteName(const CString &name)
{
    refuseLineBreaks(name);
    const QString s = name.qstring();
    if (s.isEmpty() || s.contains(u'/') || s.contains(u'\\') || s == QLatin1String(".") || s == QLatin1String(".."))
        throw CMyException(E_INVALIDARG, CString(u"The name to send to the lab is not a plain name: ") + name);
}

// The local names of a folder tree, refused as above.
void refuseLocalNames(const CString &path)
{
    for (const CString &entry : PathScan(path).entries) {
        refuseLineBreaks(entry);
        refuseLocalNames(CombinePath(path, entry));
    }
}

// Connects `socket` to `address` within `limitMs`; answers 0 or the errno of the failure (ETIMEDOUT
// when the limit passed). The socket's flags are as before.
int connectWithin(int socket, const sockaddr *address, socklen_t length, long limitMs)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return errno;
    int error = 0;
    if (::connect(socket, address, length) != 0)
        error = errno;
    if (error == EINPROGRESS) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
        pollfd wait{socket, POLLOUT, 0};
        int ready;
        do {
            // The remaining time is worked out anew on each round, so signals cannot stretch the
            // limit. It is held at 0 or more because poll takes a negative time-out as waiting
            // without end.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            ready = ::poll(&wait, 1, int(std::max<long long>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        // A ready socket only means that the connect has ended, not that it worked. SO_ERROR gives
        // the result and replaces EINPROGRESS in `error`, with 0 for success.
        socklen_t size = sizeof error;
        if (ready == 0)
            error = ETIMEDOUT;
        else if (ready < 0)
            error = errno;
        else if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
    }
    ::fcntl(socket, F_SETFL, flags);
    return error;
}

// "<address> port <port>" of a socket address, numeric.
QString addressText(const sockaddr *address, socklen_t length)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (::getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return QStringLiteral("the server");
    return QStringLiteral("%1 port %2").arg(QString::fromLatin1(host), QString::fromLatin1(port));
}

} // namespace

// The state behind a connection. libcurl keeps raw pointers to this object and to its error
// buffer, so it must stay at one address and outlive the handle; the unique_ptr in FtpConnection
// sees to that.
struct FtpConnection::Impl {
    CURL *curl = nullptr;
    FtpFeedback feedback;
    FtpSettings settings;
    CString base;           // "ftp://host:port"
    bool uploading = false; // Cancel stops only the sending of data, never the clean-up
    char error[CURL_ERROR_SIZE] = {};
    // The socket libcurl opened last and the address it is for: connectSocket connects it.
    curl_socket_t opened = CURL_SOCKET_BAD;
    sockaddr_storage address{};
    socklen_t addressLength = 0;
    QString connectFailure; // why the last connect of ours failed; empty after one that succeeded

    // The URL of an absolute remote path: each component escaped, "%2F" first so that libcurl
    // starts from the root; a trailing "/" names a folder.
    QByteArray url(const CString &path) const
    {
        QByteArray result = base.qstring().toUtf8() + "/%2F";
        const QStringList parts = path.qstring().split(u'/', Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            const QByteArray bytes = parts[i].toUtf8();
            char *escaped = curl_easy_escape(curl, bytes.constData(), int(bytes.size()));
            if (i > 0)
                result += '/';
            result += escaped;
            curl_free(escaped);
        }
        if (path.qstring().endsWith(u'/') && !parts.isEmpty())
            result += '/';
        return result;
    }

    // Sets the options every request shares back to a plain request of `path`.
    void reset(const CString &path)
    {
        curl_easy_setopt(curl, CURLOPT_URL, url(path).constData());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_WILDCARDMATCH, 0L);
        curl_easy_setopt(curl, CURLOPT_CHUNK_BGN_FUNCTION, nullptr);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
        // Both texts are emptied so that fail() cannot report the reason of an earlier request.
        error[0] = 0;
        connectFailure.clear();
    }

    // libcurl's connect time-out would count the logon as well, so the TCP connect is made here,
    // within its own limit, for every socket libcurl connects (never the listening one of active mode).
    int connectSocket(curl_socket_t socket)
    {
        // The stored address belongs to the socket opened last; for another socket the connecting
        // is left to libcurl.
        if (socket != opened)
            return CURL_SOCKOPT_OK;
        const auto *target = reinterpret_cast<const sockaddr *>(&address);
        if (const int failure = connectWithin(socket, target, addressLength, FtpConnection::kConnectTimeoutMs)) {
            connectFailure =
                QStringLiteral("Failed to connect to %1: %2")
                    .arg(addressText(target, addressLength), QString::fromLocal8Bit(std::strerror(failure)));
            return CURL_SOCKOPT_ERROR;
        }
        // When a host has several addresses, an earlier one may have failed; its text must not
        // survive once a later one connects. The answer below keeps libcurl from connecting a
        // second time.
        connectFailure.clear();
        return CURL_SOCKOPT_ALREADY_CONNECTED;
    }

    CURLcode perform() { return curl_easy_perform(curl); }

    // One FTP command at the root, its path unescaped (refused names never get here).
    CURLcode command(const char *verb, const CString &path)
    {
        reset(CString(u"/"));
        const QByteArray line = QByteArray(verb) + ' ' + path.qstring().toUtf8();
        curl_slist *list = curl_slist_append(nullptr, line.constData());
        curl_easy_setopt(curl, CURLOPT_QUOTE, list);
        const CURLcode result = perform();
        // libcurl keeps only the pointer to the list, so the option is cleared before the list is
        // freed.
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(list);
        return result;
    }

    // libcurl's text for the failure, with what it noted of the server's reply. A connect of ours
    // that failed is told as libcurl tells its own: libcurl knows only that the callback refused.
    [[noreturn]] void fail(CURLcode code) const
    {
        if (!connectFailure.isEmpty())
            code = CURLE_COULDNT_CONNECT;
        QString text = QString::fromUtf8(curl_easy_strerror(code));
        if (!connectFailure.isEmpty())
            text += QStringLiteral(": ") + connectFailure;
        else if (error[0])
            text += QStringLiteral(": ") + QString::fromUtf8(error);
        throw CMyException(E_FAIL, text);
    }
};

FtpConnection::FtpConnection(const FtpSettings &settings, FtpFeedback feedback) : d(std::make_unique<Impl>())
{
    d->settings = settings;
    d->feedback = std::move(feedback);
    // These checks come before curl_easy_init because a constructor that throws does not run the
    // destructor that frees the handle.
    refuseLineBreaks(settings.host);
    refuseLineBreaks(settings.directory);
    // Not named in the message: it would show the password.
    if (holdsLineBreak(settings.user) || holdsLineBreak(settings.password))
        throw CMyException(E_INVALIDARG, "The FTP user name or password holds a line break.");
    d->curl = curl_easy_init();
    if (!d->curl)
        throw CMyException(E_OUTOFMEMORY, "E_OUTOFMEMORY", __FILE__, __LINE__);
    // A bare IPv6 address needs brackets in a URL, or its colons would be taken for the one before
    // the port.
    QString host = settings.host.qstring();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    d->base = CString(QStringLiteral("ftp://%1:%2").arg(host).arg(unsigned(settings.port) & kPortMask));
    CURL *c = d->curl;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->error);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, d.get());
    curl_easy_setopt(
        c, CURLOPT_OPENSOCKETFUNCTION, +[](void *data, curlsocktype, curl_sockaddr *address) -> curl_socket_t {
            // Notes the socket together with its address, because the socket-option callback that
            // follows receives only the socket. The "+" before the lambda turns it into a plain
            // function pointer, which the variadic curl_easy_setopt requires.
            auto *impl = static_cast<Impl *>(data);
            impl->opened = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
            impl->addressLength = std::min<socklen_t>(address->addrlen, sizeof impl->address);
            std::memcpy(&impl->address, &address->addr, impl->addressLength);
            return impl->opened < 0 ? CURL_SOCKET_BAD : impl->opened;
        });
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, d.get());
    curl_easy_setopt(
        c, CURLOPT_SOCKOPTFUNCTION, +[](void *data, curl_socket_t socket, curlsocktype purpose) -> int {
            // The other purpose is a connection accepted from the server in active mode, which is
            // connected already.
            return purpose == CURLSOCKTYPE_IPCXN ? static_cast<Impl *>(data)->connectSocket(socket) : CURL_SOCKOPT_OK;
        });
    // Two limits guard against a stall: this one covers waiting for a reply to a command, and the
    // low-speed pair ends a transfer that stays under 1 byte per second for stallSeconds.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings.stallSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBlock);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Without a name and password libcurl logs on as the anonymous user.
    if (!settings.anonymous) {
        curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.qstring().toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.qstring().toUtf8().constData());
    }
    // Passive mode tries EPSV first and has this side open the data connection. In active mode the
    // server connects back, and "-" lets libcurl choose the local address to announce.
    if (settings.passive)
        curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    else
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    // What libcurl reports of a size request as header lines, and any data, is of no use here: it
    // would go to standard output.
    const curl_write_callback discard = [](char *, size_t size, size_t count, void *) { return size * count; };
    // The callback must answer the full byte count, as libcurl takes a different number for a
    // write error.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, discard);
    // Progress: Cancel is noticed also while a transfer stalls.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, d.get());
    curl_easy_setopt(
        c, CURLOPT_XFERINFOFUNCTION, +[](void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            auto *impl = static_cast<Impl *>(data);
            // A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
            return impl->uploading && impl->feedback.cancelled && impl->feedback.cancelled() ? 1 : 0;
        });
}

// The handle goes before `d`, since libcurl may still use the error buffer and the callback data
// while it closes the connection.
FtpConnection::~FtpConnection()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

bool FtpConnection::Cancelled() const
{
    return d->feedback.cancelled && d->feedback.cancelled();
}

CString FtpConnection::Logon()
{
    // The logon folder first, then the settings' folder relative to it (or from the root).
    d->reset(CString(u"/"));
    // This replaces the URL from reset: without "%2F" the server stays in the folder it assigns at
    // logon, and libcurl records that folder as the entry path.
    curl_easy_setopt(d->curl, CURLOPT_URL, (d->base.qstring().toUtf8() + "/").constData());
    if (const CURLcode code = d->perform())
        d->fail(code);
    const char *entry = nullptr;
    curl_easy_getinfo(d->curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    // With the entry path "/home/lab", a directory "in" gives "/home/lab/in/", "/in" gives "/in/",
    // and an empty one gives "/home/lab/". Callers append a name directly, so the result has to
    // end with a separator.
    QString folder = entry ? QString::fromUtf8(entry) : QStringLiteral("/");
    const QString directory = d->settings.directory.qstring();
    if (!directory.isEmpty())
        folder = directory.startsWith(u'/') ? directory : folder + u'/' + directory;
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    const CString remote(folder);
    d->reset(remote);
    // Entering the folder now reports a wrong directory setting before anything is sent.
    if (const CURLcode code = d->perform())
        d->fail(code);
    return remote;
}

// The trailing "/" makes libcurl enter the path as a folder; without it the path is asked for as a
// file. The answer is true only when the whole request succeeds.
bool FtpPathExists(FtpConnection &connection, const CString &path, bool isZip)
{
    FtpConnection::Impl &d = connection.impl();
    d.reset(isZip ? path : CString(path.qstring() + u'/'));
    return d.perform() == CURLE_OK;
}

// Lists the folder first and deletes afterwards, since the handle cannot run a command while its
// listing is still in progress. Files go first, then sub-folders by recursion, and the folder
// last, because RMD needs it empty. The results are not checked, so one refused item does not stop
// the rest. `folder` comes without a trailing "/".
void FtpRemoveTree(FtpConnection &connection, const CString &folder)
{
    FtpConnection::Impl &d = connection.impl();
    struct Listing {
        QStringList files, folders;
    } listing;
    d.reset(CString(folder.qstring() + QStringLiteral("/")));
    // The "*" is added after the escaping, so that it reaches libcurl as a pattern and not as a
    // character of a name.
    QByteArray url = d.url(CString(folder.qstring() + QStringLiteral("/"))) + "*";
    curl_easy_setopt(d.curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(d.curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(d.curl, CURLOPT_WILDCARDMATCH, 1L);
    curl_easy_setopt(d.curl, CURLOPT_CHUNK_DATA, &listing);
    curl_easy_setopt(
        d.curl, CURLOPT_CHUNK_BGN_FUNCTION, +[](const void *info, void *data, int) -> long {
            const auto *file = static_cast<const curl_fileinfo *>(info);
            auto *list = static_cast<Listing *>(data);
            const QString name = QString::fromUtf8(file->filename);
            if (name != QLatin1String(".") && name != QLatin1String("..")) {
                // A link counts as a file, so it is removed itself and the folder it may point to
                // is not walked.
                if (file->filetype == CURLFILETYPE_DIRECTORY)
                    list->folders << name;
                else
                    list->files << name;
            }
            // Skipping each entry keeps libcurl from downloading it; only the names are wanted.
            return CURL_CHUNK_BGN_FUNC_SKIP;
        });
    d.perform();
    const QString base = folder.qstring() + u'/';
    for (const QString &file : listing.files)
        d.command("DELE", CString(base + file));
    for (const QString &sub : listing.folders)
        FtpRemoveTree(connection, CString(base + sub));
    d.command("RMD", folder);
}

void FtpRemovePath(FtpConnection &connection, const CString &path, bool isZip)
{
    if (isZip)
        connection.impl().command("DELE", path);
    else
        FtpRemoveTree(connection, path);
}

namespace {

// What readBlock needs during one file. `total` and `before` concern the whole send, while `sent`
// counts this file alone. FtpUploadFile fills the fields by position, so their order matters.
struct Upload {
    FtpConnection::Impl *d;
    int fd;
    uint64_t sent = 0;
    uint64_t total;
    uint64_t before;
    int readError = 0;
};

// libcurl calls this for the next piece of the file. A short read is fine, and 0 tells it that the
// file has ended.
size_t readBlock(char *buffer, size_t size, size_t count, void *data)
{
    auto *up = static_cast<Upload *>(data);
    const FtpFeedback &feedback = up->d->feedback;
    if (feedback.cancelled && feedback.cancelled())
        return CURL_READFUNC_ABORT;
    ssize_t got;
    do
        got = ::read(up->fd, buffer, size * count);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        // Kept for FtpUploadFile, as libcurl itself learns only that the callback aborted.
        up->readError = errno;
        return CURL_READFUNC_ABORT;
    }
    up->sent += uint64_t(got);
    // The test avoids a division by zero when the items hold no bytes. With total 2000, before 500
    // and sent 500, the text shows 50%.
    if (up->total > 0 && feedback.setText) {
        const int percent = int(kPercent * (up->before + up->sent) / up->total);
        char text[64];
        std::snprintf(text, sizeof text, "Sending file(s) to lab %d%% ... please wait.", percent);
        feedback.setText(CString(text));
    }
    return size_t(got);
}

} // namespace

// Uploads one file and answers the bytes read from it, which the caller adds to the running total.
// `remotePath` is the full path with the file name.
uint64_t FtpUploadFile(const CString &local, const CString &remotePath, FtpConnection &connection, uint64_t total,
                       uint64_t before)
{
    FtpConnection::Impl &d = connection.impl();
    const int fd = ::open(QFile::encodeName(NativePath(local)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        savefile::RaiseFileError(errno);
    Upload up{&d, fd, 0, total, before};
    d.reset(remotePath);
    curl_easy_setopt(d.curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(d.curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d.curl, CURLOPT_READFUNCTION, readBlock);
    curl_easy_setopt(d.curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(d.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(GetLocalPathSize(local)));
    // The flag lets the progress callback react to Cancel. It is off again right after the
    // transfer, so that the clean-up following a Cancel is not aborted as well.
    d.uploading = true;
    const CURLcode code = d.perform();
    d.uploading = false;
    ::close(fd);
    // The local read error is examined first, because libcurl's own code would say only that a
    // callback aborted.
    if (up.readError)
        savefile::RaiseFileError(up.readError);
    // Cancel is no error here and returns normally. An abort without Cancel goes on to fail(),
    // which can add the text of a failed connect.
    if (code == CURLE_ABORTED_BY_CALLBACK && connection.Cancelled())
        return up.sent;
    if (code == CURLE_UPLOAD_FAILED || code == CURLE_REMOTE_ACCESS_DENIED)
        throw CMyException(E_FAIL, kCannotCreateFile);
    if (code != CURLE_OK)
        d.fail(code);
    return up.sent;
}

// Sends a file, or creates the remote folder and then sends its entries by recursion.
// `remoteFolder` must end with "/", because the name is appended directly. The result is the
// number of bytes sent below this item, and less than its size after Cancel.
uint64_t FtpUploadPath(const CString &local, const CString &remoteName, FtpConnection &connection,
                       const CString &remoteFolder, uint64_t total, uint64_t before)
{
    const PathScanResult scan = PathScan(local);
    const CString remote = remoteFolder + remoteName;
    if (scan.kind != PathScanResult::Folder)
        return FtpUploadFile(local, remote, connection, total, before);
    // The folder must exist before its entries are sent. UploadToLab has already dealt with an
    // item of the same name, on which MKD would normally fail.
    if (connection.impl().command("MKD", remote) != CURLE_OK)
        throw CMyException(E_FAIL, kCannotCreateFolder);
    uint64_t sent = 0;
    for (const CString &entry : scan.entries) {
        if (connection.Cancelled())
            break;
        // `before + sent` carries the progress along: after a first entry of 300 bytes, the second
        // starts counting at before + 300.
        sent +=
            FtpUploadPath(CombinePath(local, entry), entry, connection, remote + CString(u"/"), total, before + sent);
    }
    return sent;
}

namespace {

// The remote name to use when the user keeps the existing item: "title.N.zip" or "name.N".
CString freeName(FtpConnection &connection, const CString &folder, const CString &name, bool isZip)
{
    // Takes the first number that is free, from 2 to 1001: for the folder "job" it tries "job.2",
    // then "job.3". Each try is a request to the server.
    for (int n = kFirstFreeName; n < kFirstFreeName + kMaxFreeNameTries; ++n) {
        const CString candidate = isZip ? CString(QStringLiteral("%1.%2.zip").arg(GetFileTitle(name).qstring()).arg(n))
                                        : CString(QStringLiteral("%1.%2").arg(name.qstring()).arg(n));
        if (!FtpPathExists(connection, folder + candidate, isZip))
            return candidate;
    }
    throw CMyException(E_FAIL, CString(u"No free name at the lab's FTP site for ") + name);
}

} // namespace

void UploadToLab(const CString &local, const CString &remote, bool isZip, const FtpSettings &settings,
                 const FtpFeedback &feedback)
{
    // Removes the local item on every way out, including a refused name, a failed logon and
    // Cancel, so callers must hand over a temporary copy. Being declared first, it is destroyed
    // last, after the connection has closed.
    struct DeleteLocal {
        CString path;
        ~DeleteLocal() { DeleteLocalPath(path); }
    } deleteLocal{local};
    refuseRemoteName(remote);
    refuseLocalNames(local);
    const uint64_t total = GetLocalPathSize(local);
    FtpConnection connection(settings, feedback);
    const CString folder = connection.Logon();
    CString name = remote;
    if (FtpPathExists(connection, folder + name, isZip)) {
        // Yes removes the existing item before the upload starts, so it is gone even if the upload
        // then fails. No leaves it alone and sends under a free name.
        if (ui::AfxMessageBox(CString("File exists at lab. Overwrite with this file?"), MB_YESNO) == IDYES)
            FtpRemovePath(connection, folder + name, isZip);
        else
            name = freeName(connection, folder, name, isZip);
    }
    try {
        FtpUploadPath(local, name, connection, folder, total, 0);
    } catch (...) {
        try {
            FtpRemovePath(connection, folder + name, isZip);
        } catch (...) {
            // The first failure is the one to tell.
        }
        // The inner handler has ended by now, so this rethrows the upload's own exception and not
        // one from the clean-up.
        throw;
    }
    // Cancel makes the upload return normally with a part missing, so what did arrive is removed
    // here. This also applies when Cancel comes just after the last byte.
    if (connection.Cancelled())
        FtpRemovePath(connection, folder + name, isZip);
}

void UploadToLab(const CString &local, const CString &remote, bool isZip)
{
    const FileSendValues &values = GetFileSendSettings();
    // Fields not assigned below, such as stallSeconds, keep their defaults.
    FtpSettings settings;
    settings.host = values.FTPHost;
    settings.port = values.FTPPort;
    settings.anonymous = values.FTPLogonAnonymous;
    settings.user = values.FTPLogonUser;
    settings.password = values.FTPLogonPassword;
    settings.directory = values.FTPDirectory;
    settings.passive = values.FTPPassive;
    CBusyIndicator busy(CString("Connecting to lab ... please wait."), 0, true, true);
    // The callbacks refer to `busy`, which lives until this call has returned and the connection
    // holding their copies is gone.
    UploadToLab(local, remote, isZip, settings,
                {[&busy](const CString &text) { busy.SetText(text); }, [&busy] { return busy.IsCancelled(); }});
}
