// Kills a writing process at random moments and checks that the record it leaves always opens
// cleanly and holds one whole flush: the last one reported or the one in progress at the kill.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "KillKeys.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"
#include "support/TempDir.h"

extern char** environ;

namespace pelmo {
namespace {

using Clock = std::chrono::steady_clock;

struct WriterRun {
    std::optional<int> ready;    // the generation the writer found at its start
    std::optional<int> flushed;  // the last "flushed g" line it printed
    bool killed = false;
    std::string trouble;
};

// Reads whole lines from the writer's stdout until the deadline, EOF, or (when untilReady) the
// "ready" line; a line cut by the kill is ignored.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // Answers false at EOF.
    bool pump(Clock::time_point deadline, WriterRun& run, bool untilReady) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left < 0) return true;
            pollfd p{fd_, POLLIN, 0};
            int n = poll(&p, 1, static_cast<int>(left));
            if (n == 0) return true;
            if (n < 0) {
                if (errno == EINTR) continue;
                run.trouble = "poll failed";
                return false;
            }
            char buf[4096];
            ssize_t got = read(fd_, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            pending_.append(buf, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = pending_.find('\n')) != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                int g = 0;
                if (std::sscanf(line.c_str(), "flushed %d", &g) == 1)
                    run.flushed = g;
                else if (std::sscanf(line.c_str(), "ready %d", &g) == 1)
                    run.ready = g;
                else
                    run.trouble = "unexpected line: " + line;
            }
            if (untilReady && run.ready) return true;
        }
    }

private:
    int fd_;
    std::string pending_;
};

WriterRun runAndKill(const std::string& folder, int delayMs) {
    WriterRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.trouble = "pipe failed";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string program = STORE_WRITER_PATH;
    char* argv[] = {program.data(), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        run.trouble = "cannot start " + program;
        return run;
    }

    LineReader reader(fds[0]);
    // The start-up of a sanitized program is slow and not what this test is about.
    bool open = reader.pump(Clock::now() + std::chrono::seconds(20), run, true);
    if (open && run.ready) open = reader.pump(Clock::now() + std::chrono::milliseconds(delayMs), run, false);
    kill(pid, SIGKILL);
    while (reader.pump(Clock::now() + std::chrono::seconds(20), run, false)) {
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!run.killed && run.trouble.empty()) {
        run.trouble = "the writer ended by itself with status " + std::to_string(status);
    }
    if (!run.ready && run.trouble.empty()) run.trouble = "the writer never said it was ready";
    return run;
}

TEST(SqliteStoreKill, RecordSurvivesKillsWithOneWholeFlush) {
    constexpr int RUNS = 60;
    test::TempDir dir;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay(0, 40);
    int generation = 0;  // what the record held after the previous run; 0 = no keys yet
    int runsWithFlushes = 0;
    int flushes = 0;
    int caughtInFlight = 0;  // runs where the record is one generation past the last line

    for (int run = 0; run < RUNS; ++run) {
        int delayMs = delay(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed " + std::to_string(delayMs) + " ms after ready");
        WriterRun w = runAndKill(dir.path(), delayMs);
        ASSERT_TRUE(w.trouble.empty()) << w.trouble;
        ASSERT_EQ(w.ready, generation) << "the writer must start from what the last check read";
        if (w.flushed) {
            ++runsWithFlushes;
            flushes += *w.flushed - generation;
        }

        // The flush in progress at the kill may have committed before its line was printed.
        int reported = w.flushed.value_or(generation);
        std::error_code ec;
        auto journal = std::filesystem::file_size(dir.path() + "/kill.db-wal", ec);
        ASSERT_LT(ec ? 0 : journal, 1024u * 1024u) << "the journal must stay small through kills";
        testing::internal::CaptureStderr();
        auto store = SqliteStore::open(dir.path(), "kill");
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store->onDisk());
        ASSERT_TRUE(err.empty()) << "the record did not open cleanly:\n" << err;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            ASSERT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
        }

        // A kill in the middle of a backup leaves no half copy among the backups.
        for (const auto& b : StoreBackups(dir.path() + "/kill.db").list()) {
            std::string error;
            ASSERT_TRUE(SqliteStore::readFile(b.path, error)) << b.path << ": " << error;
        }

        auto first = store->get(test::killKeyName(0));
        std::optional<int> found = first ? test::killGeneration(first) : std::optional<int>(0);
        ASSERT_TRUE(found) << "key00 holds no generation";
        int g = *found;
        ASSERT_TRUE(g == reported || g == reported + 1) << "record holds generation " << g << ", last reported " << reported;
        for (int i = 0; i < test::KILL_KEY_COUNT; ++i) {
            auto got = store->get(test::killKeyName(i));
            if (g == 0) {
                ASSERT_FALSE(got) << test::killKeyName(i) << " written although no flush reached the disk";
            } else {
                ASSERT_TRUE(got && *got == test::killKeyValue(i, g)) << test::killKeyName(i) << " does not belong to generation " << g;
            }
        }
        ASSERT_EQ(store->keys().size(), g == 0 ? 0u : static_cast<std::size_t>(test::KILL_KEY_COUNT));
        if (g == reported + 1) ++caughtInFlight;
        generation = g;
    }
    std::printf("%d kills, %d flushes reported, %d kills after a commit and before its report\n", RUNS, flushes, caughtInFlight);
    // Without a single flush between ready and kill, nothing above was put to the test.
    EXPECT_GT(runsWithFlushes, 0);
}

}  // namespace
}  // namespace pelmo
