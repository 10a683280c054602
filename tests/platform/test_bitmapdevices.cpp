// The bitmap devices' messages and pictures: the parser and the size rule as tables (the row sizes
// of the rule, colour tables, top-down and bit-field pictures, refusals), the copy in bounded steps,
// copies out of memfds whose headers lie or whose files shrink, and the listener: its private socket
// and folder, replies, descriptors never leaking, and one message at a time while a handler runs a
// nested event loop.
#include "platform/devices/bitmapdevicelistener.h"

#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <future>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A BITMAPINFOHEADER with the fields the rule reads.
std::vector<uint8_t> header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0, uint32_t used = 0,
                            uint32_t size = 40)
{
    // The vector is 40 bytes long whatever `size` claims, so PackedDibSize may look at no more
    // than those, even for a header that says it has 124. Fields are copied in at their
    // BITMAPINFOHEADER offsets; a negative height means the rows run from the top down.
    std::vector<uint8_t> h(40, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(h.data() + at, &v, 4); };
    put32(0, size);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    h[12] = 1;
    std::memcpy(h.data() + 14, &bits, 2);
    put32(16, compression);
    put32(32, used);
    return h;
}

TEST(BitmapDeviceSizeRule, RowSizesOfTheRule)
{
    // Rows are rounded up to whole 4-byte units: 33 pixels of 1 bit need 5 bytes and take 8, 9
    // pixels of 4 bits need 4.5 and take 8, and 10 pixels of 24 bits need 30 and take 32. Three
    // pixels of 32 bits fill 12 exactly and get no padding.
    EXPECT_EQ(PackedDibStride(1, 33), 8u);
    EXPECT_EQ(PackedDibStride(4, 9), 8u);
    EXPECT_EQ(PackedDibStride(24, 10), 32u);
    EXPECT_EQ(PackedDibStride(16, 3), 8u);
    EXPECT_EQ(PackedDibStride(32, 3), 12u);
}

TEST(BitmapDeviceSizeRule, SizesAndRefusals)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> h;
        int64_t expected; // -1: refused
    };
    // Accepted sizes are written as header, then colour table at 4 bytes a colour or 12 bytes of
    // masks, then row size times rows. The refusals near the end aim at arithmetic: 20001 x 20001
    // at 1 bit is only about 50 million bytes, so it is the pixel count that rules it out;
    // INT32_MIN has no positive counterpart in 32 bits; and 0xFFFFFFF0 plus 24 bytes of rows would
    // wrap to 8 in 32 bits.
    const Case cases[] = {
        {"1 bit, 2 colours", header(33, 2, 1), 40 + 2 * 4 + 8 * 2},
        {"4 bits, 16 colours", header(9, 3, 4), 40 + 16 * 4 + 8 * 3},
        {"8 bits, 256 colours", header(5, 1, 8), 40 + 256 * 4 + 8},
        {"8 bits, 10 colours used", header(5, 1, 8, 0, 10), 40 + 10 * 4 + 8},
        {"24 bits, no colours", header(10, 4, 24), 40 + 32 * 4},
        {"24 bits top-down", header(10, -4, 24), 40 + 32 * 4},
        {"16 bits", header(3, 2, 16), 40 + 8 * 2},
        {"16 bits with masks", header(3, 2, 16, 3), 40 + 12 + 8 * 2},
        {"32 bits with masks", header(3, 2, 32, 3), 40 + 12 + 12 * 2},
        {"V5 header holds its masks", header(3, 2, 32, 3, 0, 124), 124 + 12 * 2},
        {"header under 40", header(3, 2, 24, 0, 0, 12), -1},
        {"2 bits", header(3, 2, 2), -1},
        {"0 bits", header(3, 2, 0), -1},
        {"run-length", header(3, 2, 8, 1), -1},
        {"masks with 24 bits", header(3, 2, 24, 3), -1},
        {"too many colours", header(3, 2, 4, 0, 17), -1},
        {"no width", header(0, 2, 24), -1},
        {"negative width", header(-3, 2, 24), -1},
        {"no rows", header(3, 0, 24), -1},
        {"above the pixel limit", header(20001, 20001, 1), -1},
        {"most negative height", header(3, INT32_MIN, 24), -1},
        {"header past the byte limit", header(3, 2, 24, 0, 0, 0xFFFFFFF0u), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal is an empty optional. For the accepted rows value_or(0) turns an unexpected
        // refusal into a failed comparison, not an exception.
        const std::optional<uint64_t> size = PackedDibSize(c.h.data());
        if (c.expected < 0)
            EXPECT_FALSE(size);
        else
            EXPECT_EQ(size.value_or(0), uint64_t(c.expected));
    }
}

TEST(BitmapDeviceMessages, Parser)
{
    struct Case {
        std::string bytes;
        size_t descriptors;
        BitmapDeviceRequest::Kind kind;
    };
    using K = BitmapDeviceRequest::Kind;
    // The length is passed explicitly because the literal holds zero bytes, at which a plain
    // conversion would stop. The number follows the four letters, lowest byte first: 0x2a is 42.
    const std::string number42("BNO1\x2a\0\0\0", 8);
    const std::string minusOne("BNO1\xff\xff\xff\xff", 8);
    // Length and descriptor count must both fit exactly: a number is 8 bytes with no descriptor, a
    // bitmap is 4 bytes with one. Anything longer, shorter or in another case is Unknown.
    const Case cases[] = {
        {number42, 0, K::Number},
        {minusOne, 0, K::Number},
        {number42, 1, K::Unknown},
        {number42.substr(0, 7), 0, K::Unknown},
        {number42 + "x", 0, K::Unknown},
        {"BMP1", 1, K::Bitmap},
        {"BMP1", 0, K::Unknown},
        {"BMP1", 2, K::Unknown},
        {"BMP1x", 1, K::Unknown},
        {"bmp1", 1, K::Unknown},
        {"", 0, K::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes + "/" + std::to_string(c.descriptors));
        int32_t number = 7;
        EXPECT_EQ(ParseBitmapDeviceMessage(c.bytes.data(), c.bytes.size(), c.descriptors, &number), c.kind);
    }
    int32_t number = 0;
    ParseBitmapDeviceMessage(minusOne.data(), minusOne.size(), 0, &number);
    // Four 0xff bytes have to come out as -1, so the number is signed.
    EXPECT_EQ(number, -1);
}

TEST(BitmapDeviceCopy, StepsOfAtMost64KiBAndTheRemainderLast)
{
    const uint64_t total = 3 * kDibCopyStep + 123;
    std::vector<size_t> steps;
    int between = 0;
    HGLOBAL block = CopyPackedDib(
        total,
        [&](uint8_t *to, uint64_t offset, size_t count) {
            steps.push_back(count);
            // Each step is filled with its own index, so the last byte of the block tells which
            // step wrote it: offset 3 * kDibCopyStep gives 3.
            std::memset(to, int(offset / kDibCopyStep), count);
            return true;
        },
        [&] { ++between; });
    ASSERT_TRUE(block);
    EXPECT_EQ(steps, (std::vector<size_t>{kDibCopyStep, kDibCopyStep, kDibCopyStep, 123}));
    // Four steps have three gaps: the callback runs between steps and not after the last one.
    EXPECT_EQ(between, 3);
    EXPECT_EQ(GlobalSize(block), total);
    EXPECT_EQ(static_cast<uint8_t *>(GlobalLock(block))[total - 1], 3);
    GlobalUnlock(block);
    GlobalFree(block);
}

// A memfd holding `bytes`.
int memfdOf(const std::vector<uint8_t> &bytes)
{
    // After the write the file position stands at the end of the bytes, so whoever copies from the
    // descriptor cannot simply read on from there.
    const int fd = memfd_create("dib", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    return fd;
}

TEST(BitmapDeviceCopy, FromDescriptors)
{
    // Ten pixels of 24 bits make rows of 32 bytes, so 4 rows and the header come to 168 bytes. The
    // longer file must still give a block of 168, and the one of 167 must be refused.
    std::vector<uint8_t> whole = header(10, -4, 24);
    for (int i = 0; i < 32 * 4; ++i)
        whole.push_back(uint8_t(i));
    std::vector<uint8_t> longer = whole;
    longer.resize(whole.size() + 100, 0xEE);
    std::vector<uint8_t> cut = whole;
    cut.pop_back();
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // The lying header announces 4000 rows of 12000 bytes, 48 million in all, in a file of 40
    // bytes, so the announced size has to be checked against the file's real one.
    const Case cases[] = {
        {"exact", whole, true},
        {"bytes after the picture", longer, true},
        {"one byte short", cut, false},
        {"header only", header(10, -4, 24), false},
        {"lying header", header(4000, 4000, 24), false},
        {"shorter than a header", std::vector<uint8_t>(20, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = memfdOf(c.bytes);
        HGLOBAL block = CopyPackedDibFromDescriptor(fd, {});
        close(fd);
        EXPECT_EQ(block != nullptr, c.taken);
        if (!block)
            continue;
        ASSERT_EQ(GlobalSize(block), whole.size());
        EXPECT_EQ(std::memcmp(GlobalLock(block), whole.data(), whole.size()), 0);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // A pipe has no file size to hold a header's claim against, so it is refused outright.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_FALSE(CopyPackedDibFromDescriptor(pipeEnds[0], {})) << "not a file";
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(BitmapDeviceCopy, ASenderThatShrinksItsFileMidCopyIsRefused)
{
    // The rows take 600,000 bytes, enough for the copy to have steps left after its second pause,
    // when the file is cut to 1000 bytes. The next step then finds no data, and the count staying
    // at 2 shows that the copy stopped there.
    std::vector<uint8_t> bytes = header(1000, 200, 24);
    bytes.resize(bytes.size() + 3000 * 200, 0x55);
    const int fd = memfdOf(bytes);
    int steps = 0;
    HGLOBAL block = CopyPackedDibFromDescriptor(fd, [&] {
        if (++steps == 2)
            ASSERT_EQ(ftruncate(fd, 1000), 0);
    });
    close(fd);
    EXPECT_FALSE(block);
    EXPECT_EQ(steps, 2);
}

// ---- The listener ----

class Client {
public:
    explicit Client(const QString &path)
    {
        // SOCK_SEQPACKET keeps message boundaries, so one send is one message, and still has
        // connections, so a closed peer can be noticed. The connect is completed by the kernel
        // from the listen queue, before the listener's event loop has to run.
        m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray local = path.toLocal8Bit();
        std::memcpy(address.sun_path, local.constData(), size_t(local.size()));
        connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Client() { close(m_fd); }
    // Sends the datagram (with descriptors) and waits for the reply while the event loop runs; -1
    // when the connection ended instead.
    int Exchange(const std::string &bytes, std::vector<int> descriptors = {})
    {
        // The listener is served by the event loop of the calling thread, so the blocking send and
        // receive go to another one; done here, they would wait for a reply that nobody could
        // produce.
        auto reply = std::async(std::launch::async, [&] { return sendAndReceive(bytes, descriptors); });
        while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return reply.get();
    }
    int sendAndReceive(const std::string &bytes, const std::vector<int> &descriptors)
    {
        iovec part{const_cast<char *>(bytes.data()), bytes.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Room is kept for at least one descriptor, so the buffer is never empty even when no
        // control data is sent.
        std::vector<char> control(CMSG_SPACE(sizeof(int) * std::max<size_t>(descriptors.size(), 1)));
        if (!descriptors.empty()) {
            message.msg_control = control.data();
            message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
            cmsghdr *c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            // cmsg_len counts the header and the descriptors without the trailing padding, whereas
            // msg_controllen above includes it.
            c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
            std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * descriptors.size());
        }
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return; otherwise
        // SIGPIPE would end the test program.
        if (sendmsg(m_fd, &message, MSG_NOSIGNAL) < 0)
            return -1;
        char reply = 0;
        // recv gives 0 when the listener has closed the connection, which becomes -1 here and so
        // stays distinct from a reply of 0.
        return recv(m_fd, &reply, 1, 0) == 1 ? reply : -1;
    }
    bool connected = false;

private:
    int m_fd = -1;
};

int openDescriptors()
{
    // QDir::System is needed because the entries for sockets and memfds are links to names that do
    // not exist as files. The descriptor opened for the listing itself may be counted too, but
    // equally in each call, so only differences between two counts mean anything.
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

class ListenerTest : public ::testing::Test {
protected:
    uitest::AppReady app;
    QString path() const { return dir.filePath("bitmap-devices"); }
    QTemporaryDir dir;
};

TEST_F(ListenerTest, RepliesAndClosesEveryPassedDescriptor)
{
    std::vector<BitmapDeviceRequest> seen;
    BitmapDeviceListener listener([&](BitmapDeviceRequest &request) {
        // The copies outlive the handler, by which time their descriptors are closed, so further
        // down the descriptor number is only checked for having been set.
        seen.push_back(request);
        request.reply = request.kind == BitmapDeviceRequest::Kind::Number ? 1 : 0;
    });
    ASSERT_TRUE(listener.Listen(path()));
    struct stat info {};
    ASSERT_EQ(stat(path().toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Client client(path());
    ASSERT_TRUE(client.connected);
    EXPECT_EQ(client.Exchange(std::string("BNO1\x2a\0\0\0", 8)), 1);
    // Taken after the first exchange, when the connection has surely been accepted, and before the
    // memfd is made. Once the test closes its own memfd, the count must be back at this value.
    const int before = openDescriptors(); // the accepted connection counted
    const int fd = memfdOf({1, 2, 3});
    EXPECT_EQ(client.Exchange("BMP1", {fd}), 0);
    // Passing the same descriptor twice arrives as two new ones, and the listener has to close
    // both although it refuses the message.
    EXPECT_EQ(client.Exchange("BMP1", {fd, fd}), 0) << "two descriptors";
    EXPECT_EQ(client.Exchange("hello", {fd}), 0);
    close(fd);
    EXPECT_EQ(openDescriptors(), before) << "the listener keeps none of the passed descriptors";
    ASSERT_EQ(seen.size(), 2u) << "unknown messages reach no handler";
    EXPECT_EQ(seen[0].kind, BitmapDeviceRequest::Kind::Number);
    EXPECT_EQ(seen[0].number, 42);
    EXPECT_EQ(seen[1].kind, BitmapDeviceRequest::Kind::Bitmap);
    EXPECT_GE(seen[1].descriptor, 0);
}

TEST_F(ListenerTest, StaleFileReplacedButNotALiveListener)
{
    {
        // An ordinary file left at the socket's path would make a plain bind fail; Listen has to
        // clear it away.
        QFile stale(path());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    BitmapDeviceListener first({});
    ASSERT_TRUE(first.Listen(path()));
    BitmapDeviceListener second({});
    // The second attempt must not only fail but also leave the first one's socket file in place,
    // which the client's connect then shows.
    EXPECT_FALSE(second.Listen(path()));
    EXPECT_FALSE(second.IsListening());
    Client client(path());
    EXPECT_TRUE(client.connected) << "the first listener still answers";
}

TEST_F(ListenerTest, OneMessageAtATimeWhileAHandlerRunsANestedLoop)
{
    int depth = 0;
    int deepest = 0;
    std::vector<int32_t> order;
    BitmapDeviceListener listener([&](BitmapDeviceRequest &request) {
        ++depth;
        deepest = std::max(deepest, depth);
        order.push_back(request.number);
        // For 100 ms the handler runs the event loop itself, which gives the other client's
        // message every chance to be delivered inside this call. `depth` would then reach 2, and
        // `deepest` keeps the highest value seen.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 100)
            QCoreApplication::processEvents(); // the other device's message waits
        request.reply = 1;
        --depth;
    });
    ASSERT_TRUE(listener.Listen(path()));
    Client a(path());
    Client b(path());
    // Both clients send from threads of their own and block until answered, so which message
    // arrives first is open. That is why only the number of entries in `order` is checked, not
    // their sequence.
    auto first = std::async(std::launch::async, [&] { return a.sendAndReceive(std::string("BNO1\1\0\0\0", 8), {}); });
    auto second = std::async(std::launch::async, [&] { return b.sendAndReceive(std::string("BNO1\2\0\0\0", 8), {}); });
    QElapsedTimer clock;
    clock.start();
    // This loop drives the listener: the handler, and the loop nested in it, run from within
    // processEvents. It ends when both replies are in, or after 10 seconds.
    while ((first.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready ||
            second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(ListenerTest, DefaultPathMakesAPrivateRuntimeFolder)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The path is worked out from the environment, so the variable is pointed at the test's folder
    // first and put back at the end.
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    const QString made = BitmapDeviceListener::DefaultSocketPath();
    EXPECT_EQ(made, dir.filePath("tessalin4/bitmap-devices"));
    struct stat info {};
    ASSERT_EQ(stat(dir.filePath("tessalin4").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder opened up since is made private again.
    chmod(dir.filePath("tessalin4").toLocal8Bit().constData(), 0755);
    // Under the runtime folder, loosened permissions are repaired and the same path is returned,
    // unlike in the temporary folder, where such a folder is turned down.
    EXPECT_EQ(BitmapDeviceListener::DefaultSocketPath(), made);
    ASSERT_EQ(stat(dir.filePath("tessalin4").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    qputenv("XDG_RUNTIME_DIR", saved);
}

// The shared temporary folder is one of the test's own: the program leaves its folder in /tmp, and
// what ran before must not decide the outcome.
TEST_F(ListenerTest, WithoutRuntimeFolderOnlyAPrivateTmpFolderOfOurs)
{
    const QTemporaryDir sharedTemp;
    ASSERT_TRUE(sharedTemp.isValid());
    const QByteArray root = sharedTemp.path().toLocal8Bit();
    // The user id is part of the name, since users share a temporary folder and each needs one of
    // their own.
    const QByteArray folder = root + "/tessalin4-" + QByteArray::number(uint(getuid()));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // This first call also creates the folder, which the chmod after it relies on.
    EXPECT_EQ(BitmapDeviceListener::DefaultSocketPath(root), QString::fromLocal8Bit(folder + "/bitmap-devices"));
    chmod(folder.constData(), 0755);
    EXPECT_TRUE(BitmapDeviceListener::DefaultSocketPath(root).isEmpty()) << "opened up: never used";
    // rmdir works only on an empty folder; it does here because asking for the path creates the
    // folder but no socket in it.
    rmdir(folder.constData());
    ASSERT_EQ(symlink(dir.path().toLocal8Bit().constData(), folder.constData()), 0);
    // The link's target is given the very permissions a private folder needs, so the refusal can
    // come only from its being a link.
    chmod(dir.path().toLocal8Bit().constData(), 0700);
    EXPECT_TRUE(BitmapDeviceListener::DefaultSocketPath(root).isEmpty()) << "a link: never used";
    unlink(folder.constData());
    // The variable was removed above, so when it was unset or empty before there is nothing to put
    // back.
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
