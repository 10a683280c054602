// Several processes on one store: saves that are killed half-way, and writers that race.
#include "settingsfixture.h"

#include "platform/settings/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

class RegistryProcesses : public SettingsTest {
protected:
    // Returns a plain handle for the caller to put into a ScopedKey. The check is EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    HKEY openKey(const char16_t *path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    // Forks a child that runs `body` and leaves with its result as exit status.
    template <class F> pid_t spawn(F body)
    {
        // The child starts with a copy of the parent's memory, open keys included, so `body` can
        // use them directly.
        const pid_t pid = ::fork();
        // _exit skips destructors and exit handlers, so the child neither runs the remaining tests
        // nor cleans up what belongs to the parent.
        if (pid == 0)
            ::_exit(body());
        return pid;
    }
};

// Kills a child at varying moments of its saves and checks after each kill that the file still
// parses and is complete.
TEST_F(RegistryProcesses, KilledSaveLeavesTheOldOrTheNewStore)
{
    {
        // A store big enough that a save takes a while.
        RegNode root;
        // The next line relies on the HKEY_CURRENT_USER node being there even though "roots" is
        // empty.
        RegistryStore::parse(R"({"format": "registry", "version": 1, "roots": {}})", root);
        RegNode &bulk = root.find({"HKEY_CURRENT_USER"})->addKey("Software").addKey("Brand").addKey("Product");
        RegNode &values = bulk.addKey("Bulk");
        for (int i = 0; i < 1500; ++i)
            values.values[QString::number(i)] = {QString::number(i),
                                                 {REG_SZ, QStringLiteral("value %1 ").arg(i).repeated(4)}};
        QDir().mkpath(QFileInfo(storeFile()).absolutePath());
        // The end of this block closes the file and so flushes it, before openKey first needs the
        // store.
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RegistryStore::serialize(root));
    }
    ScopedKey counter;
    counter.key = openKey(u"Software\\Brand\\Product\\Counter");
    ASSERT_EQ(SetDword(counter, u"N", 0), ERROR_SUCCESS);

    // The fixed seed gives the same series of delays on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        // The child saves without pause and returns only when a save fails, so a normal exit is
        // itself an error.
        const pid_t child = spawn([&] {
            for (DWORD n = 1;; ++n)
                if (SetDword(counter, u"N", n) != ERROR_SUCCESS)
                    return 1;
        });
        ASSERT_GT(child, 0);
        // Waits 5 to 44 milliseconds, so that the kills land at different points of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
        // SIGKILL cannot be caught, which leaves the child no chance to remove a lock or a
        // temporary file.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);

        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        RegNode root;
        ASSERT_TRUE(RegistryStore::parse(file.readAll(), root)) << "round " << round;
        const RegNode *values = root.find({"HKEY_CURRENT_USER", "Software", "Brand", "Product", "Bulk"});
        ASSERT_NE(values, nullptr);
        // The child changes nothing but the counter, so a missing bulk value would mean a partly
        // written store.
        EXPECT_EQ(values->values.size(), 1500u);
        // The killed child's lock is taken over.
        ASSERT_EQ(SetDword(counter, u"Parent", DWORD(round)), ERROR_SUCCESS);
    }
    // The last of the twelve rounds is number 11, the value expected for Parent.
    EXPECT_TRUE(runPython(QStringLiteral(
        "import json, sys\n"
        "doc = json.load(open(sys.argv[1]))\n"
        "app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']\n"
        "assert len(app['keys']['Bulk']['values']) == 1500\n"
        "assert app['keys']['Counter']['values']['Parent'] == {'type': 'REG_DWORD', 'data': 11}\n")));
}

// Each writer adds values of its own to the one shared file. A writer that saved from an outdated
// copy would erase another's value and lower the final count.
TEST_F(RegistryProcesses, RacingWritersLoseNoChange)
{
    ScopedKey key;
    key.key = openKey(u"Software\\Brand\\Product\\Race");
    constexpr int kWriters = 3;
    constexpr int kValues = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w)
        children.push_back(spawn([&] {
            for (int i = 0; i < kValues; ++i) {
                // The writer's number is part of the name, from w0_0 to w2_24, so no two writers
                // touch the same value.
                const QString name = QStringLiteral("w%1_%2").arg(w).arg(i);
                if (SetDword(key, reinterpret_cast<const char16_t *>(name.utf16()), DWORD(i)) != ERROR_SUCCESS)
                    return 1;
            }
            return 0;
        }));
    // All writers must have finished before the values are counted.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    DWORD count = 0;
    WCHAR name[32];
    // The index doubles as the count: the loop stops at the first index without a value, which
    // should be 3 * 25 = 75.
    for (;; ++count) {
        DWORD length = 32;
        if (RegEnumValueW(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
    }
    EXPECT_EQ(count, DWORD(kWriters * kValues));
}

} // namespace
