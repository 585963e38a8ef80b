#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace pelmo {
class TaskQueue;
}

namespace pelmo::test {

// Drains `queue` every 5 ms until `done` answers true; false if it still has not after `limitMs`.
// The limit only keeps a broken test from hanging; nothing is asserted about how long it took.
bool drainUntil(TaskQueue& queue, const std::function<bool()>& done, int limitMs = 5000);

// The local content server (tools/content_server.py) run as a child process on a port the system
// picks; stopped when this object goes. Throws std::runtime_error with the reason if it cannot start.
class ContentServer {
public:
    // An empty root serves tools/content/.
    explicit ContentServer(const std::string& root = {});
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path (which starts with '/').
    std::string url(std::string_view path) const;

private:
    void stop();

    pid_t pid_ = -1;
    int port_ = 0;
    int lifeline_ = -1;  // write end of the server's stdin
};

}  // namespace pelmo::test
