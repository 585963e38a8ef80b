#pragma once

#include <string>

namespace bench {

// A port on 127.0.0.1 that nothing answers: bound for as long as this object lives, so that no
// other program can take it, but never listened on, so that a connection to it is refused at
// once. The desktop benchmarks give it to the game as its content server, so that their figures
// never depend on a page server someone left running on this machine.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // "127.0.0.1:PORT"; empty when no port could be bound.
    const std::string& address() const { return address_; }

private:
    int fd_ = -1;
    std::string address_;
};

}  // namespace bench
