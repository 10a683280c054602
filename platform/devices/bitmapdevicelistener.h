#pragma once
// The local socket bitmap devices send their messages to (docs/bitmap-devices.md): an AF_UNIX
// SOCK_SEQPACKET socket "bitmap-devices" in the program's runtime folder ($XDG_RUNTIME_DIR/tessalin4,
// else /tmp/tessalin4-<uid>), folder 0700 and socket 0600, reachable only by our own user: a peer
// whose uid is another is disconnected. One message is handled at a time: every notifier stays off
// from a datagram's arrival until its one-byte reply was sent, so a handler that runs a nested event
// loop never sees a second message.
#include "platform/devices/bitmapdevices.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

class BitmapDeviceListener {
public:
    // Called on the GUI thread for every message; fills the request's reply.
    using Handler = std::function<void(BitmapDeviceRequest &)>;

    explicit BitmapDeviceListener(Handler handler);
    ~BitmapDeviceListener();
    BitmapDeviceListener(const BitmapDeviceListener &) = delete;
    BitmapDeviceListener &operator=(const BitmapDeviceListener &) = delete;

    // Listens at `path` (empty: DefaultSocketPath()), replacing a stale socket file but not one a
    // live listener answers at. False, with a warning logged, when it cannot.
    bool Listen(const QString &path = QString());
    bool IsListening() const { return m_socket >= 0; }
    const QString &SocketPath() const { return m_path; }

    // The shared temporary folder that holds the runtime folder without XDG_RUNTIME_DIR.
    static constexpr const char *kSharedTempFolder = "/tmp";

    // <runtime folder>/bitmap-devices, the folder made 0700 when missing; empty when no folder of
    // ours can be had (a folder in `sharedTemp` must already be ours, a real folder, mode 0700).
    // Peers look in the system's /tmp; tests give a folder of their own.
    static QString DefaultSocketPath(const QByteArray &sharedTemp = kSharedTempFolder);

    // The connected peers (for tests).
    int PeerCount() const { return int(m_peers.size()); }

private:
    struct Peer;
    void accept();
    void receive(Peer &peer);
    void setNotifiersEnabled(bool on);
    void dropPeer(Peer &peer);

    Handler m_handler;
    int m_socket = -1;
    QString m_path;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::unique_ptr<Peer>> m_peers;
    bool m_handling = false;
};
