#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace pelmo::test {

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
};

}  // namespace pelmo::test
