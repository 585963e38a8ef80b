/*
 * Supplies the default settings and checks the content server's host and port, which arrive as
 * free text. Each checker returns the reason for a refusal, an empty string meaning accepted, so
 * serverProblem can pass parts of the text to hostNameProblem and portProblem and wrap the first
 * reason it gets. withServerFrom runs that check before it puts the server into domain. Call
 * resolved after withServerFrom: it builds the privacy address from domain, and once that is
 * filled in, a later change of server leaves it behind.
 */
#include "model/Settings.h"

#include <algorithm>
#include <cctype>

namespace pelmo {

namespace {

// The cast is needed because std::isalnum is undefined for negative values, which a plain char may
// hold for bytes from 0x80 up.
bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// A character for a message: itself when printable, else \xNN.
std::string shown(char c) {
    if (std::isprint(static_cast<unsigned char>(c))) return std::string(1, c);
    static const char* const HEX = "0123456789ABCDEF";
    const auto u = static_cast<unsigned char>(c);
    // High four bits first, then the low four: a newline (0x0A) becomes \x0A.
    return std::string("\\x") + HEX[u >> 4] + HEX[u & 15];
}

// One DNS name or dotted IPv4 address: labels of letters, digits and inner hyphens.
std::string hostNameProblem(std::string_view host) {
    if (host.empty()) return "no host";
    if (host.size() > 253) return "the host is longer than 253 characters";
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches a leading, doubled or trailing dot: after "a." start equals the host's size,
        // where substr gives an empty label instead of throwing.
        if (label.empty()) return "the host has an empty part between dots";
        if (label.size() > 63) return "a part of the host is longer than 63 characters";
        for (char c : label)
            if (!isAlnum(c) && c != '-') return "the host may hold letters, digits, '-' and '.', not '" + shown(c) + "'";
        if (label.front() == '-' || label.back() == '-') return "a part of the host begins or ends with '-'";
        if (dot == std::string_view::npos) return "";
        start = dot + 1;
    }
}

std::string portProblem(std::string_view port) {
    if (port.empty()) return "nothing after ':'; the port is a number from 1 to 65535";
    // Five digits at most keep std::stoi within int; leading zeros pass, so "00080" is port 80.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "the port '" + std::string(port) + "' is not a number from 1 to 65535";
    const int n = std::stoi(std::string(port));
    if (n < 1 || n > 65535) return "the port " + std::string(port) + " is not from 1 to 65535";
    return "";
}

}  // namespace

Settings Settings::defaults() {
    // The local content server that ./run starts (tools/content_server.py); a player without one
    // plays on, the ads failing as they do offline.
    return {"127.0.0.1:8787", "pelmo-banner-0001", "pelmo-rectangle-0001", "", "adtrack"};
}

Settings Settings::resolved() const {
    Settings s = *this;
    if (s.privacyUrl.empty()) s.privacyUrl = "http://" + domain + "/app_p/privacy.html";
    return s;
}

// The flag wins outright: when it is given, the environment is not even checked. With neither, the
// settings come back unchanged.
Result<Settings> Settings::withServerFrom(std::string_view flag, const char* environment) const {
    const bool flagged = !flag.empty();
    if (!flagged && (environment == nullptr || *environment == '\0')) return *this;
    const std::string_view server = flagged ? flag : std::string_view(environment);
    if (std::string why = serverProblem(server); !why.empty())
        return Result<Settings>::failure((flagged ? "--server: " : "PELMO_SERVER: ") + why);
    Settings s = *this;
    s.domain = std::string(server);
    return s;
}

std::string Settings::serverProblem(std::string_view server) {
    auto fail = [&](const std::string& why) {
        std::string text;
        // Quotes at most 80 bytes, each made printable, so control characters in the input cannot
        // garble the message.
        for (char c : server.substr(0, 80)) text += shown(c);
        return "'" + text + (server.size() > 80 ? "..." : "") + "' is not HOST[:PORT]: " + why;
    };
    if (server.empty()) return fail("it is empty");
    std::string_view rest;
    if (server.front() == '[') {
        const std::size_t close = server.find(']');
        if (close == std::string_view::npos) return fail("the '[' of an IPv6 address has no ']'");
        // The '[' at index 0 puts close at 1 or more, so close - 1 cannot wrap; "[]" gives an
        // empty ip, refused below.
        const std::string_view ip = server.substr(1, close - 1);
        if (ip.empty() || ip.size() > 45 || ip.find(':') == std::string_view::npos ||
            !std::all_of(ip.begin(), ip.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }))
            return fail("between '[' and ']' goes an IPv6 address");
        rest = server.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return fail("after ']' comes nothing or ':' and a port");
    } else {
        // A second colon means an unbracketed IPv6 address, whose groups could not be told from a
        // port.
        const std::size_t colon = server.find(':');
        if (colon != std::string_view::npos && server.find(':', colon + 1) != std::string_view::npos)
            return fail("an IPv6 address goes in brackets, like [::1]:8787");
        if (std::string why = hostNameProblem(server.substr(0, colon)); !why.empty()) return fail(why);
        // The ':' stays in rest so that "host:" is refused for its empty port, while "host" leaves
        // rest empty and needs none.
        if (colon != std::string_view::npos) rest = server.substr(colon);
    }
    if (!rest.empty())
        if (std::string why = portProblem(rest.substr(1)); !why.empty()) return fail(why);
    return "";
}

}  // namespace pelmo
