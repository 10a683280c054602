#pragma once
// FolderChangeWatcher tells its owner when anything changes in one of a set of folder trees: file and
// folder names (created, deleted, renamed), contents and times. One worker thread waits on the kernel's
// notifications (a watch on every folder of each tree, following new sub-folders) and calls the
// callback on that worker thread once per batch of changes it reads. The callback must be safe to run
// there: an owner that reacts in a window posts the reaction to the main thread (for example with
// QMetaObject::invokeMethod and Qt::QueuedConnection).
//
// The owner changes what is watched by Stop, ClearFolders, AddFolder per folder, Start.
#include "platform/text/cstring.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FolderChangeWatcher {
public:
    using Callback = void (*)(uintptr_t value);
    // Trees watched at once: those after the 63rd folder that can be watched are left out.
    static constexpr int MaxFolders = 63;

    FolderChangeWatcher(Callback callback, uintptr_t value);
    // Stops a running worker first.
    ~FolderChangeWatcher();
    FolderChangeWatcher(const FolderChangeWatcher &) = delete;
    FolderChangeWatcher &operator=(const FolderChangeWatcher &) = delete;

    // The folders take effect at the next Start; a running worker keeps the folders it started with.
    void AddFolder(const CString &path);
    void ClearFolders();
    // Starts the worker when there are folders and none runs; every change after Start returns is
    // reported. A folder that cannot be watched (missing, no access) is skipped.
    void Start();
    // Ends the worker and waits for it; nothing to do when none runs.
    void Stop();

private:
    class FolderTrees;
    void watch(std::unique_ptr<FolderTrees> trees);

    Callback m_callback;
    uintptr_t m_value;
    std::vector<CString> m_folders;
    std::mutex m_lock;
    std::thread m_worker;
    int m_stopEvent;
};
