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

}  // namespace

TEST(SaveStoreKill, KilledWriterLeavesTheLastCommittedValueOrTheNext) {
    testsupport::TempDir dir;
    std::mt19937 rng(20261223);
    for (int round = 0; round < 50; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriterChild(dir.Path(), fds[1]);
        }
        close(fds[1]);
        // Let it commit a few values, then kill it at a random moment of a write.
        const int wanted = 2 + static_cast<int>(rng() % 6);
        int32_t last = 0;
        for (int got = 0; got < wanted; ++got) ASSERT_EQ(read(fds[0], &last, sizeof last), sizeof last);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        int32_t v = 0;
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);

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

// Two writes made as one transaction (a purchase: the coins and the item) by a
// writer killed between them: the store has both of them or neither.
TEST(SaveStoreKill, AKillBetweenTwoWritesOfOneTransactionLeavesBothOrNeither) {
    constexpr const char* COINS = "coins";
    constexpr const char* ITEMS = "items";
    testsupport::TempDir dir;
    {
        platform::SaveStore store(dir.Path());
        store.SetInt(COINS, 500);
        store.SetString(ITEMS, "default");
    }
    for (bool killInside : {true, false}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            platform::SaveStore store(dir.Path());
            store.Atomically([&] {
                store.SetInt(COINS, 380);
                if (killInside) raise(SIGKILL);  // between the coin write and the item write
                store.SetString(ITEMS, "default,red");
            });
            const char done = 1;
            if (write(fds[1], &done, 1) != 1) _exit(3);
            raise(SIGKILL);  // after the commit: nothing more may be lost
        }
        close(fds[1]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        char done = 0;
        const bool committed = read(fds[0], &done, 1) == 1;
        close(fds[0]);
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
