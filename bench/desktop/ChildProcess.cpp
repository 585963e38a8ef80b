/*
 * Starts a program with posix_spawn, collects its standard output through a pipe, then reaps it,
 * blocking the caller throughout. The result starts out as a failure, and only a normal exit
 * replaces its status. numberAfter picks single figures out of text such as that output.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ProcessFigures.h"

extern char** environ;

namespace bench {

ChildProcess ChildProcess::run(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                               const std::string& errorFile) {
    ChildProcess c;
    // The environment as it is, with `env` set over it.
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // An inherited SPAWNED_AT is dropped, or a nested run could time itself from its parent's
        // start.
        bool replaced = v.rfind(std::string(SPAWNED_AT) + "=", 0) == 0;
        for (const auto& [k, value] : env) replaced = replaced || v.rfind(k + "=", 0) == 0;
        if (!replaced) vars.push_back(v);
    }
    for (const auto& [k, value] : env) vars.push_back(k + "=" + value);
    vars.push_back(std::string(SPAWNED_AT) + "=");  // filled in just before the start

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The time goes in last, and the pointers are taken only afterwards, because appending can
    // move a string's characters.
    vars.back() += std::to_string(monotonicNs());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return c;
    }
    // Read to the end before waiting, since a child that fills the pipe would block and never
    // exit. The end is seen only because the parent has closed its own write end.
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        c.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

double numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return std::nan("");
    // strtod skips leading spaces, so "cpu " in "cpu   5.25 %" gives 5.25; a label with no number
    // after it gives 0.
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

}  // namespace bench
