/*
 * Checks an address in stages, and the first stage that fails builds the message: control
 * characters, then the scheme, then "//" and the first character of a host. A message that quotes
 * the address takes it through printableAddress(), so a refused address cannot break up a log
 * line.
 */
#include "platform/net/HttpAddress.h"

#include <cstdio>

namespace pelmo {

namespace {

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeChar(char c) {
    return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Without the cast, a platform with signed char would see bytes from 0x80 up as negative, below
// 0x20, and refuse UTF-8 text.
bool isControl(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string printableAddress(std::string_view url, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
        // Tested before each character, so an escape can overshoot: with 199 bytes out and a limit
        // of 200, "\x0a" makes 203.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        char c = url[i];
        if (isControl(c)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

std::string httpAddressProblem(std::string_view url) {
    if (url.empty()) return "empty address";
    for (char c : url)
        if (isControl(c)) return "address contains a control character: \"" + printableAddress(url) + "\"";

    std::size_t colon = url.find(':');
    // "localhost:80" passes as scheme "localhost" and is refused below as not http; "a/b:c" fails
    // here on the slash.
    bool hasScheme = colon != std::string_view::npos && colon > 0 && isAsciiAlpha(url[0]);
    for (std::size_t i = 0; hasScheme && i < colon; ++i) hasScheme = isSchemeChar(url[i]);
    if (!hasScheme) return "address has no scheme (expected http:// or https://): \"" + printableAddress(url) + "\"";

    std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return "only http and https addresses are allowed, not " + scheme + ": \"" + printableAddress(url) + "\"";

    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return "address lacks \"//\" after " + scheme + ": \"" + printableAddress(url) + "\"";
    rest.remove_prefix(2);
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return "address has no host: \"" + printableAddress(url) + "\"";
    return {};
}

}  // namespace pelmo
