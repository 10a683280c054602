/*
 * Turns inotify events from a set of folder trees into callbacks on one worker thread. Start sets
 * up the watches on the caller's thread and then hands them to the worker, their sole user from
 * then on, so the descriptor map needs no lock; the mutex guards the folder list. The worker
 * sleeps in poll on two descriptors, a stop event and the inotify queue. Stop signals the event,
 * joins the thread and resets the event for the next Start.
 */
#include "foundation/files/folderchangewatcher.h"

#include "foundation/text/pathtexts.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// IN_ONLYDIR is a condition, not an event: adding a watch fails on anything but a directory, so a
// plain file given as a root is refused.
constexpr uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

// The inotify watches of a set of folder trees.
class FolderChangeWatcher::FolderTrees {
public:
    FolderTrees() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderTrees()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FolderTrees(const FolderTrees &) = delete;
    FolderTrees &operator=(const FolderTrees &) = delete;

    int fd() const { return m_fd; }

    // Watches the folder and every folder below it; false when the folder itself cannot be watched.
    bool addTree(const QString &root)
    {
        // The root is watched before it is listed: a sub-folder created directly in it meanwhile
        // turns up in the listing, as an event, or both.
        if (!addFolder(root))
            return false;
        QDirIterator below(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (below.hasNext())
            addFolder(below.next());
        return true;
    }

    // Reads every waiting event, watching the folders that appeared; true when any event came.
    bool readEvents()
    {
        // The alignment lets the raw bytes be read as inotify_event. read returns whole events, so
        // none is split across two rounds.
        alignas(inotify_event) char buffer[16384];
        bool any = false;
        for (;;) {
            ssize_t length = read(m_fd, buffer, sizeof buffer);
            // The descriptor is non-blocking, so an empty queue makes read fail at once instead of
            // waiting; that is the normal way out.
            if (length <= 0)
                return any;
            any = true;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // len counts the name with its padding zeros: a 16-byte header with len 16 moves
                // on 32 bytes.
                at += ssize_t(sizeof(inotify_event) + event->len);
                // IN_IGNORED is the kernel's notice that a watch is gone, as after its folder was
                // deleted; the entry goes with it.
                if (event->mask & IN_IGNORED)
                    m_folders.erase(event->wd);
                else if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len)
                    followNewFolder(event->wd, event->name);
            }
        }
    }

private:
    bool addFolder(const QString &path)
    {
        int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), WatchedChanges);
        if (wd < 0)
            return false;
        // A folder already watched gets its old descriptor back, so adding it twice replaces the
        // path and makes no second entry. That also renews the path of a folder moved within the
        // trees.
        m_folders[wd] = path;
        return true;
    }

    void followNewFolder(int parent, const char *name)
    {
        auto folder = m_folders.find(parent);
        if (folder != m_folders.end())
            addTree(folder->second + QLatin1Char('/') + QFile::decodeName(name));
    }

    int m_fd;
    std::unordered_map<int, QString> m_folders;
};

namespace {

// The worker yields to the program's own threads.
void lowerThreadPriority()
{
    const id_t thread = id_t(gettid());
    // -1 is a valid nice value as well as the error answer, so only errno, cleared beforehand,
    // tells them apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, nice + 1);
}

} // namespace

FolderChangeWatcher::FolderChangeWatcher(Callback callback, uintptr_t value)
    : m_callback(callback), m_value(value), m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

FolderChangeWatcher::~FolderChangeWatcher()
{
    Stop();
    if (m_stopEvent >= 0)
        close(m_stopEvent);
}

void FolderChangeWatcher::AddFolder(const CString &path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folders.push_back(path);
}

void FolderChangeWatcher::ClearFolders()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folders.clear();
}

void FolderChangeWatcher::Start()
{
    // Without a stop event the worker could never be ended.
    if (m_worker.joinable() || m_stopEvent < 0)
        return;
    std::vector<CString> folders;
    {
        // The copy keeps the lock short: the tree walk below runs without it.
        std::lock_guard<std::mutex> lock(m_lock);
        folders = m_folders;
    }
    if (folders.empty())
        return;
    // The watches are in place when Start returns, so no change made after it is missed.
    auto trees = std::make_unique<FolderTrees>();
    int watched = 0;
    for (const CString &folder : folders) {
        if (watched == MaxFolders)
            break;
        if (trees->addTree(NativePath(folder)))
            ++watched;
    }
    m_worker = std::thread(&FolderChangeWatcher::watch, this, std::move(trees));
}

// Must not be called from the callback, where the worker would wait for itself. Start and Stop use
// m_worker without the lock, so their calls must not overlap.
void FolderChangeWatcher::Stop()
{
    if (!m_worker.joinable())
        return;
    // The event stays readable until it is read, so a stop sent before the worker reaches poll is
    // not lost.
    eventfd_write(m_stopEvent, 1);
    m_worker.join();
    eventfd_t reset;
    // Without this reset the next worker would end at its first poll. It comes after the join,
    // when no worker can still need the signal.
    eventfd_read(m_stopEvent, &reset);
}

void FolderChangeWatcher::watch(std::unique_ptr<FolderTrees> trees)
{
    lowerThreadPriority();
    pollfd waitFor[2] = {{m_stopEvent, POLLIN, 0}, {trees->fd(), POLLIN, 0}};
    for (;;) {
        if (poll(waitFor, 2, -1) < 0)
            continue;
        // Tested before the changes, so once a stop is seen no further callback is made.
        if (waitFor[0].revents)
            break;
        if ((waitFor[1].revents & POLLIN) && trees->readEvents())
            m_callback(m_value);
    }
}
