#pragma once

#include <string>

namespace pelmo::test {

// A loopback port on which nothing listens, for as long as this object lives: it holds the port
// bound without listening, so a connection to it is refused at once and no other program can take
// it. The game is given it where a test wants no content server at all.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:PORT", as the game's server setting.
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace pelmo::test
