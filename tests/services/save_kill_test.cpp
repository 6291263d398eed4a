// A writer killed with SIGKILL in the middle of its writes: the store must open
// with the last value it reported committed, or with the one it was writing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/services/save_store.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* KEY = "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag";

// The child: writes 1, 2, 3, ... and reports each value once SetInt has returned.
[[noreturn]] void WriterChild(const std::filesystem::path& dir, int reportFd) {
    platform::SaveStore store(dir);
    for (int32_t i = 1;; ++i) {
        store.SetInt(KEY, i);
        if (write(reportFd, &i, sizeof i) != sizeof i) _exit(3);
    }
}

// A child process that runs `body` with the write end of a pipe and never comes
// back; the parent gets its pid (negative if it could not start) and the read end.
struct Child {
    pid_t pid = -1;
    int readFd = -1;
};

template <class Body>
Child StartChild(Body body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        body(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

}  // namespace

TEST(SaveStoreKill, KilledWriterLeavesTheLastCommittedValueOrTheNext) {
    testsupport::TempDir dir;
    std::mt19937 rng(20261223);
    for (int round = 0; round < 50; ++round) {
        const Child writer = StartChild([&](int reportFd) { WriterChild(dir.Path(), reportFd); });
        ASSERT_GE(writer.pid, 0);
        // Let it commit a few values, then kill it at a random moment of a write.
        const int wanted = 2 + static_cast<int>(rng() % 6);
        int32_t last = 0;
        for (int got = 0; got < wanted; ++got) ASSERT_EQ(read(writer.readFd, &last, sizeof last), sizeof last);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
        kill(writer.pid, SIGKILL);
        int status = 0;
        waitpid(writer.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        int32_t v = 0;
        while (read(writer.readFd, &v, sizeof v) == sizeof v) last = v;
        close(writer.readFd);

        platform::SaveStore store(dir.Path());
        ASSERT_TRUE(store.IsPersistent()) << "round " << round;
        ASSERT_TRUE(store.MovedAsidePath().empty()) << "round " << round;
        const int32_t found = store.GetInt(KEY);
        EXPECT_TRUE(found == last || found == last + 1)
            << "round " << round << ": reported " << last << ", found " << found;
        // The next round's writer starts from 1 again.
        store.DeleteKey(KEY);
    }
}

// The game's way of writing: Set* returns before the writer thread commits. The
// child reports +v once SetInt(v) has returned and -v once a Flush has seen v
// on disk. After a kill the store holds no less than the last value reported
// on disk (the total never falls) and no more than the next one handed over.
TEST(SaveStoreKill, KilledGameKeepsEveryValueItSawCommittedAndNoneItDidNotWrite) {
    testsupport::TempDir dir;
    std::mt19937 rng(20270102);
    for (int round = 0; round < 40; ++round) {
        const Child writer = StartChild([&](int reportFd) {
            platform::SaveStore store(dir.Path(), platform::SaveWriting::OffTheFrame);
            for (int32_t i = 1;; ++i) {
                store.SetInt(KEY, i);
                if (write(reportFd, &i, sizeof i) != sizeof i) _exit(3);
                if (i % 7 == 0 && store.Flush(10.0)) {
                    const int32_t onDisk = -i;
                    if (write(reportFd, &onDisk, sizeof onDisk) != sizeof onDisk) _exit(3);
                }
            }
        });
        ASSERT_GE(writer.pid, 0);
        const int wanted = 5 + static_cast<int>(rng() % 40);
        int32_t handed = 0, onDisk = 0, v = 0;
        for (int got = 0; got < wanted; ++got) {
            ASSERT_EQ(read(writer.readFd, &v, sizeof v), sizeof v);
            if (v > 0)
                handed = v;
            else
                onDisk = -v;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        kill(writer.pid, SIGKILL);
        int status = 0;
        waitpid(writer.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        while (read(writer.readFd, &v, sizeof v) == sizeof v) {
            if (v > 0)
                handed = v;
            else
                onDisk = -v;
        }
        close(writer.readFd);

        platform::SaveStore store(dir.Path());
        ASSERT_TRUE(store.IsPersistent()) << "round " << round;
        ASSERT_TRUE(store.MovedAsidePath().empty()) << "round " << round;
        ASSERT_TRUE(store.SetAsideLogPath().empty()) << "round " << round;
        const int32_t found = store.HasKey(KEY) ? store.GetInt(KEY) : 0;
        EXPECT_GE(found, onDisk) << "round " << round << ": seen on disk " << onDisk << ", found " << found;
        EXPECT_LE(found, handed + 1) << "round " << round << ": handed over " << handed << ", found "
                                     << found;
        store.DeleteKey(KEY);
    }
}

// Two writes made as one transaction (a purchase: the coins and the item) by a
// writer killed between them: the store has both of them or neither.
// In the game's way of writing, "committed" is what a Flush has seen on disk.
TEST(SaveStoreKill, AKillBetweenTwoWritesOfOneTransactionLeavesBothOrNeither) {
    constexpr const char* COINS = "coins";
    constexpr const char* ITEMS = "items";
    for (const auto writing : {platform::SaveWriting::OnTheCall, platform::SaveWriting::OffTheFrame}) {
        testsupport::TempDir dir;
        {
            platform::SaveStore store(dir.Path());
            store.SetInt(COINS, 500);
            store.SetString(ITEMS, "default");
        }
        for (bool killInside : {true, false}) {
            const Child buyer = StartChild([&](int reportFd) {
                platform::SaveStore store(dir.Path(), writing);
                store.Atomically([&] {
                    store.SetInt(COINS, 380);
                    if (killInside) raise(SIGKILL);  // between the coin write and the item write
                    store.SetString(ITEMS, "default,red");
                });
                if (writing == platform::SaveWriting::OffTheFrame && !store.Flush(10.0)) _exit(4);
                const char done = 1;
                if (write(reportFd, &done, 1) != 1) _exit(3);
                raise(SIGKILL);  // after the commit: nothing more may be lost
            });
            ASSERT_GE(buyer.pid, 0);
            int status = 0;
            waitpid(buyer.pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            char done = 0;
            const bool committed = read(buyer.readFd, &done, 1) == 1;
            close(buyer.readFd);
            EXPECT_EQ(committed, !killInside);

            platform::SaveStore store(dir.Path());
            const int32_t coins = store.GetInt(COINS);
            const std::string items = store.GetString(ITEMS);
            if (killInside) {
                EXPECT_EQ(coins, 500);
                EXPECT_EQ(items, "default");
            } else {
                EXPECT_EQ(coins, 380);
                EXPECT_EQ(items, "default,red");
            }
        }
    }
}
