/*
 * Reserves a loopback TCP port by binding a socket, and holds it until the destructor closes the
 * descriptor.
 */
#include "ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

ClosedPort::ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;  // any free port
    socklen_t size = sizeof a;
    // The kernel picks the port during bind, so getsockname must follow to read it back; if either
    // fails, the address stays empty.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

ClosedPort::~ClosedPort() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace bench
