#pragma once
// A loopback port for the network tests where no server answers: one that refuses every connect,
// one whose connects the kernel completes and nobody ever answers, or one whose listen queue is
// full, so that a new connect is neither taken nor refused. The port is held until the end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

class DeadPort {
public:
    enum Kind { Refusing, Silent, Unanswered };

    explicit DeadPort(Kind kind)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length), 0);
        EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
        // Bound but not listening: a connect is refused.
        if (kind == Refusing)
            return;
        EXPECT_EQ(::listen(m_listener, kind == Silent ? kSilentBacklog : 0), 0);
        if (kind == Unanswered)
            fillQueue();
    }
    ~DeadPort()
    {
        for (const int client : m_clients)
            ::close(client);
        ::close(m_listener);
    }
    DeadPort(const DeadPort &) = delete;
    DeadPort &operator=(const DeadPort &) = delete;

    int Port() const { return m_port; }

private:
    static constexpr int kSilentBacklog = 8;
    static constexpr int kMaxFillers = 8;
    static constexpr int kHandshakeMs = 500;

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        return address;
    }

    // Connects until the kernel stops answering handshakes: the queue of a backlog of 0 holds one.
    void fillQueue()
    {
        const sockaddr_in address = loopback(m_port);
        for (int i = 0; i < kMaxFillers; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_clients.push_back(client);
            if (::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                continue;
            ASSERT_EQ(errno, EINPROGRESS);
            pollfd wait{client, POLLOUT, 0};
            if (::poll(&wait, 1, kHandshakeMs) == 0)
                return;
        }
        ADD_FAILURE() << "the listen queue never filled";
    }

    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_clients;
};
