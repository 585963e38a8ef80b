/*
 * Runs the Python content server as a child process and learns its port. The constructor makes two
 * pipes, one to read the child's output and one held open as its stdin, then spawns it and parses
 * the port from the first line it prints. stop() ends the child, both for the destructor and for a
 * constructor that fails. Apart from this, drainUntil polls a task queue until a condition holds.
 */
#include "support/ContentServer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/TaskQueue.h"

extern char** environ;

namespace pelmo::test {

namespace {

// The server prints its port once it listens; Python starts in well under a second, so this only
// bounds a hung start.
constexpr int START_LIMIT_MS = 15000;

// A read may bring only part of a line, so the pieces are gathered until a newline is among them.
// Text after that newline is dropped.
std::string readFirstLine(int fd, pid_t pid) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_LIMIT_MS);
    while (line.find('\n') == std::string::npos) {
        // Worked out afresh on each round, so interrupted waits and partial output do not stretch
        // the total limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            throw std::runtime_error("content server (pid " + std::to_string(pid) + ") printed no port within " +
                                     std::to_string(START_LIMIT_MS) + " ms");
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw std::runtime_error(std::string("waiting for the content server: ") + std::strerror(errno));
        if (ready == 0) continue;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes is end of file: the child's output has closed with no full line
        // printed.
        if (n <= 0) throw std::runtime_error("content server exited before printing its port (got \"" + line + "\"); see its stderr above");
        line.append(buf, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

ContentServer::ContentServer(const std::string& root) {
    // Both ends close on exec, so that no other child (a fake browser, say) holds them.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe for the content server: ") + std::strerror(errno));
    // The server's stdin: it exits when this closes, which also happens if this process dies.
    int lifeFds[2];
    if (::pipe2(lifeFds, O_CLOEXEC) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error(std::string("pipe for the content server: ") + std::strerror(errno));
    }
    // Kept in the member before anything else can fail, so that stop() can close it.
    lifeline_ = lifeFds[1];

    std::string script = std::string(PELMO_TOOLS_DIR) + "/content_server.py";
    std::vector<std::string> args = {"python3", script, "--port", "0", "--quiet", "--exit-on-stdin-eof"};
    if (!root.empty()) {
        args.push_back("--root");
        args.push_back(root);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn is
    // done.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not close on exec, so the child keeps just these ends as its
    // stdout and stdin. The parent closes its own copies after the spawn; otherwise readFirstLine
    // would see no end of file when the child exits.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, lifeFds[0], STDIN_FILENO);
    int rc = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(lifeFds[0]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        // After a failed spawn pid_ holds nothing usable; with -1, stop() closes the lifeline and
        // signals no process.
        pid_ = -1;
        stop();
        throw std::runtime_error(std::string("cannot start python3 ") + script + ": " + std::strerror(rc));
    }

    try {
        std::string line = readFirstLine(pipeFds[0], pid_);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) != 0)
            throw std::runtime_error("content server's first line is not \"listening on PORT\": \"" + line + "\"");
        const char* first = line.data() + prefix.size();
        const char* last = line.data() + line.size();
        // "listening on 49152" gives 49152, while "49152x" fails because parsing ends before the
        // last character.
        auto [end, ec] = std::from_chars(first, last, port_);
        if (ec != std::errc() || end != last || port_ <= 0 || port_ > 65535)
            throw std::runtime_error("content server printed a bad port: \"" + line + "\"");
    } catch (...) {
        ::close(pipeFds[0]);
        // The destructor does not run when a constructor throws, so the child has to be ended
        // here.
        stop();
        throw;
    }
    ::close(pipeFds[0]);
}

ContentServer::~ContentServer() {
    stop();
}

void ContentServer::stop() {
    if (lifeline_ >= 0) ::close(lifeline_);
    lifeline_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Waiting collects the child's exit status, without which it would stay behind as a zombie; a
    // wait cut short by a signal is repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

bool drainUntil(TaskQueue& queue, const std::function<bool()>& done, int limitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        // Draining and asking come before the look at the clock, so even a limit of 0 gives the
        // queue one turn.
        queue.drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ContentServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace pelmo::test
