/*
 * Takes the messages of bitmap devices over a Unix SEQPACKET socket and hands each one, parsed, to
 * the handler. Listen binds the socket and watches it with a notifier; accept admits connections
 * of the same user and gives each a notifier of its own; receive then reads one datagram with its
 * descriptors, runs the handler and answers with one byte. m_handling and the switched-off
 * notifiers keep a second message out until that reply is sent. The connections live in m_peers,
 * and removing one includes closing its socket.
 */
#include "platform/devices/bitmapdevicelistener.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSocketMode = 0600;
constexpr int kBacklog = 8;
// More descriptors than a message may carry are taken in (and closed) so none leaks into us.
constexpr size_t kMaxDescriptors = 8;
// The longest valid message has 8 bytes. A datagram over this size arrives cut, is flagged
// MSG_TRUNC and so counts as Unknown.
constexpr size_t kMaxDatagram = 64;

// Whether `folder` is a real folder (no link) of ours with exactly mode 0700.
bool isOwnPrivateFolder(const QByteArray &folder)
{
    struct stat info {};
    // lstat looks at a link itself and not at its target, so a link under this name fails the
    // S_ISDIR test. The mask takes in the setuid, setgid and sticky bits, so mode 01700 is refused
    // too.
    return lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 07777) == kFolderMode;
}

bool fillAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the memset has already put there. A path
    // that fills sun_path is refused, as cutting it would name another file.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Whether a listener answers at `path` now.
bool someoneListens(const sockaddr_un &address)
{
    // A socket file outlives the process that bound it, so finding the file proves nothing; a
    // connect that succeeds shows a live listener.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool answered = connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(probe);
    return answered;
}

} // namespace

// One accepted connection. It is held by unique_ptr so that its address stays the same when
// m_peers grows: the notifier's lambda keeps a raw pointer to it.
struct BitmapDeviceListener::Peer {
    int socket = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

BitmapDeviceListener::BitmapDeviceListener(Handler handler) : m_handler(std::move(handler)) {}

BitmapDeviceListener::~BitmapDeviceListener()
{
    for (auto &peer : m_peers)
        close(peer->socket);
    m_peers.clear();
    m_notifier.reset();
    if (m_socket >= 0) {
        close(m_socket);
        // m_path is set once Listen has succeeded, so the file removed here is the one this object
        // bound.
        unlink(m_path.toLocal8Bit().constData());
    }
}

QString BitmapDeviceListener::DefaultSocketPath(const QByteArray &sharedTemp)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray folder;
    if (!runtime.isEmpty()) {
        folder = runtime + "/tessalin4";
        // EEXIST is no failure, as the folder stays from run to run; the lstat below decides
        // whether what is there may be used.
        if (mkdir(folder.constData(), kFolderMode) != 0 && errno != EEXIST)
            return QString();
        struct stat info {};
        // Our own folder under the runtime folder is put back to 0700 if its mode was changed.
        if (lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
            chmod(folder.constData(), kFolderMode) != 0)
            return QString();
    } else {
        // /tmp is shared: a folder made by someone else, or opened up, is never used.
        folder = sharedTemp + "/tessalin4-" + QByteArray::number(uint(getuid()));
        if (mkdir(folder.constData(), kFolderMode) != 0 && errno != EEXIST)
            return QString();
        if (!isOwnPrivateFolder(folder))
            return QString();
    }
    return QString::fromLocal8Bit(folder + "/bitmap-devices");
}

bool BitmapDeviceListener::Listen(const QString &path)
{
    const QString chosen = path.isEmpty() ? DefaultSocketPath() : path;
    // Failures leave through here, so that m_socket is -1 again and a later Listen can start
    // afresh.
    const auto fail = [&](const char *what) {
        qWarning("Bitmap devices are off: %s (%s)", what, qPrintable(chosen));
        if (m_socket >= 0)
            close(m_socket);
        m_socket = -1;
        return false;
    };
    if (m_socket >= 0)
        return true;
    if (chosen.isEmpty())
        return fail("no private runtime folder");
    const QByteArray local = chosen.toLocal8Bit();
    sockaddr_un address;
    if (!fillAddress(local, address))
        return fail("the path is too long");
    // The probe has to come before the unlink: with the file removed first, a running listener
    // would be cut off from new connections and the probe would find nobody.
    if (someoneListens(address))
        return fail("another program listens there");
    if (unlink(local.constData()) != 0 && errno != ENOENT)
        return fail("a stale file cannot be removed");
    m_socket = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return fail("no socket");
    if (bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(strerror(errno));
    // The mode is narrowed between bind and listen. Until listen the kernel refuses connections,
    // so nobody gets in while the file still has the mode that the umask left it.
    if (chmod(local.constData(), kSocketMode) != 0 || listen(m_socket, kBacklog) != 0) {
        unlink(local.constData());
        return fail(strerror(errno));
    }
    m_path = chosen;
    m_notifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { accept(); });
    return true;
}

void BitmapDeviceListener::setNotifiersEnabled(bool on)
{
    if (m_notifier)
        m_notifier->setEnabled(on);
    for (auto &peer : m_peers)
        peer->notifier->setEnabled(on);
}

void BitmapDeviceListener::accept()
{
    const int socket = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0)
        return;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel recorded these credentials when the peer connected; they do not come from
    // anything the peer sends.
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != getuid()) {
        close(socket);
        return;
    }
    auto peer = std::make_unique<Peer>();
    peer->socket = socket;
    peer->notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    Peer *raw = peer.get();
    QObject::connect(peer->notifier.get(), &QSocketNotifier::activated, [this, raw] { receive(*raw); });
    m_peers.push_back(std::move(peer));
}

void BitmapDeviceListener::dropPeer(Peer &peer)
{
    const auto found =
        std::find_if(m_peers.begin(), m_peers.end(), [&](const std::unique_ptr<Peer> &p) { return p.get() == &peer; });
    if (found == m_peers.end())
        return;
    close(peer.socket);
    // The notifier may be the sender of the running call: deleted once the loop comes back.
    peer.notifier->setEnabled(false);
    peer.notifier.release()->deleteLater();
    m_peers.erase(found);
}

void BitmapDeviceListener::receive(Peer &peer)
{
    // The datagram stays in the socket, and the notifier reports it again once it is enabled.
    if (m_handling)
        return;
    char data[kMaxDatagram];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
    iovec part{data, sizeof data};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(peer.socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Zero means that the peer closed. An empty datagram reads the same and ends the connection as
    // well.
    if (got <= 0) {
        dropPeer(peer); // closed, or broken
        return;
    }
    // Collected before the message is judged: each descriptor is already open in this process and
    // has to be closed even when the message is Unknown.
    std::vector<int> descriptors;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len counts the control header too, which CMSG_LEN(0) takes off: 8 bytes of payload
        // are two descriptors of 4 bytes.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const auto *first = reinterpret_cast<const int *>(CMSG_DATA(header));
        for (size_t i = 0; i < count; ++i) {
            int descriptor = -1;
            std::memcpy(&descriptor, first + i, sizeof descriptor);
            descriptors.push_back(descriptor);
        }
    }
    const bool cut = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;

    BitmapDeviceRequest request;
    request.kind = cut ? BitmapDeviceRequest::Kind::Unknown
                       : ParseBitmapDeviceMessage(data, size_t(got), descriptors.size(), &request.number);
    // The parser answers Bitmap for exactly one descriptor, so front() exists. The handler only
    // borrows it, as it is closed below; one that needs it for longer has to duplicate it.
    if (request.kind == BitmapDeviceRequest::Kind::Bitmap)
        request.descriptor = descriptors.front();
    const int socket = peer.socket;
    // Nothing else is taken until the reply is sent: a handler's nested event loop sees no message.
    m_handling = true;
    setNotifiersEnabled(false);
    if (request.kind != BitmapDeviceRequest::Kind::Unknown && m_handler)
        m_handler(request);
    for (const int descriptor : descriptors)
        close(descriptor);
    // A handler's reply other than 1 goes out as 0, and so does the answer to an Unknown message,
    // for which no handler ran.
    const char reply = request.reply == 1 ? 1 : 0;
    send(socket, &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    m_handling = false;
    setNotifiersEnabled(true);
}
