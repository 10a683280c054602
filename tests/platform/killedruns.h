#pragma once
// Runs of a writer killed (SIGKILL) at random moments, for the tests that a killed run leaves the old
// file or the new one whole under its name, and that the next run removes what it left beside.
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killedruns {

// Kills `kills` children in turn, each calling run(0), run(1), ... until it is killed after a
// random wait of 1 to `longestWaitMs` ms; calls afterKill() once each child is gone.
inline void KillRuns(int kills, int longestWaitMs, const std::function<void(int)> &run,
                     const std::function<void()> &afterKill)
{
    std::mt19937 random{unsigned(kills)};
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n)
                run(n);
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(1000, 1000 * longestWaitMs)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        afterKill();
    }
}

// Dates the entries of `folder` whose names match `pattern` back to 1970: what killed runs left is
// then older than this process, as it is for the next run of the program.
inline void DateBack(const QString &folder, const QString &pattern)
{
    const struct timespec past[2] = {{1, 0}, {1, 0}};
    for (const QString &name :
         QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        ::utimensat(AT_FDCWD, QFile::encodeName(folder + QLatin1Char('/') + name).constData(), past, 0);
}

} // namespace killedruns
