// The desktop game itself on a record that is already in use: a second game and an import both
// refuse, plainly and at once, and work again once the first game has ended.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/RecordLock.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"
#include "support/TempDir.h"

extern char** environ;

namespace pelmo {
namespace {

using Clock = std::chrono::steady_clock;
using test::TempDir;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game as a player's desktop would start it, but drawn offscreen and with no display for a
// message box to wait on, and with its own home.
class Game {
public:
    Game(const TempDir& home, std::vector<std::string> args, const std::string& log) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "HOME=", "XDG_", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="})
                if (v.rfind(drop, 0) == 0) v.clear();
            if (!v.empty()) env.push_back(v);
        }
        env.push_back("HOME=" + home.path());
        env.push_back("XDG_DATA_HOME=" + home.file("data"));
        env.push_back("XDG_STATE_HOME=" + home.file("state"));
        env.push_back("XDG_CACHE_HOME=" + home.file("cache"));
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("SDL_AUDIODRIVER=dummy");
        args.insert(args.begin(), PELMO_GAME_PATH);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (log + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, PELMO_GAME_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Game() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The exit code, or nullopt when it has not ended within `seconds`.
    std::optional<int> wait(int seconds) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (!status_ && Clock::now() < until) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_)
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

TEST(DesktopRecord, ASecondGameAndAnImportAreRefusedWhileAGameRunsOnTheRecord) {
    TempDir home, save, files;
    const std::string json = files.file("in.json");
    std::ofstream(json) << R"({"initFlg":1,"money":99,"tutoFlg":7,"gameStartFlg":1})";

    Game first(home, {"--save", save.path()}, files.file("first"));
    ASSERT_GT(first.pid(), 0);
    // It holds the record from its first moment and says so in the lock file (looked at without
    // taking the lock, which would turn the game away); it is up, and ends on a quit request as a
    // closed window does, once its record has been opened.
    const std::string holding = std::to_string(first.pid()) + " the game\n";
    const auto until = Clock::now() + std::chrono::seconds(60);
    while ((readText(save.file("pelmo.lock")) != holding || !std::filesystem::exists(save.file("pelmo.db"))) && Clock::now() < until &&
           !first.wait(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(RecordLock::take(save.path(), "pelmo", "a test", false).state(), RecordLock::State::heldElsewhere)
        << readText(files.file("first.err"));

    Game second(home, {"--save", save.path()}, files.file("second"));
    EXPECT_EQ(second.wait(60), std::optional<int>(1)) << "refused at once, not left waiting on a message box";
    const std::string said = readText(files.file("second.err"));
    EXPECT_NE(said.find("the game is already running on the save folder " + save.path() + " (process " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << said;
    EXPECT_FALSE(first.wait(0)) << "the first game plays on";

    Game import(home, {"--save", save.path(), "--import", json}, files.file("import"));
    EXPECT_EQ(import.wait(60), std::optional<int>(1));
    EXPECT_NE(readText(files.file("import.err")).find("the game is already running on the save folder"), std::string::npos)
        << readText(files.file("import.err"));
    EXPECT_EQ(readText(files.file("import.out")), "") << "nothing is said to be imported";

    kill(first.pid(), SIGTERM);  // as a player closes the window
    EXPECT_EQ(first.wait(60), std::optional<int>(0)) << readText(files.file("first.err"));
    std::string error;
    auto left = SqliteStore::readFile(save.file("pelmo.db"), error);
    ASSERT_TRUE(left) << error;
    EXPECT_NE(left->at("money"), StoreValue(99.0)) << "the refused import wrote nothing";

    Game again(home, {"--save", save.path(), "--import", json}, files.file("again"));
    EXPECT_EQ(again.wait(60), std::optional<int>(0)) << readText(files.file("again.err"));
    auto imported = SqliteStore::readFile(save.file("pelmo.db"), error);
    ASSERT_TRUE(imported) << error;
    EXPECT_EQ(imported->at("money"), StoreValue(99.0));
}

}  // namespace
}  // namespace pelmo
