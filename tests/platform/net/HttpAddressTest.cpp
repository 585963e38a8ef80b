/*
 * Checks the test an address must pass before it is requested, and the form in which an address is
 * quoted in messages. httpAddressProblem() answers an empty string for an accepted address and
 * otherwise the reason, which the callers here match in part. printableAddress() makes control
 * characters visible and cuts long text.
 */
#include <gtest/gtest.h>

#include "platform/net/HttpAddress.h"

namespace pelmo {
namespace {

TEST(HttpAddress, AcceptsHttpAndHttpsInAnyCaseWithWhateverFollowsTheHost) {
    // After the host, quotes, spaces and shell characters pass unchanged; only control characters
    // are refused there, as the next table shows.
    for (const char* url : {"http://example.test", "https://example.test/", "HtTpS://example.test:8080/a?b=1#c",
                            "http://127.0.0.1:9/app_cm/300x250_disp_ver2.php?app_id=3&xram=5",
                            "http://example.test/a?b=1&c=$(touch /tmp/x);d|e`x`'q\"", "http://[::1]/"}) {
        EXPECT_EQ(httpAddressProblem(url), "") << url;
    }
}

TEST(HttpAddress, RefusalsSayWhyAndQuoteTheAddress) {
    struct Case {
        const char* url;
        const char* reason;
    };
    // A scheme has to start with a letter, so "1http" and a leading space count as having none.
    // \x7f is the delete character and is refused like the codes below the space.
    const Case cases[] = {
        {"", "empty address"},
        {"file:///etc/passwd", "only http and https addresses are allowed, not file: \"file:///etc/passwd\""},
        {"javascript:alert(1)", "not javascript"},
        {"data:text/html,<b>x</b>", "not data"},
        {"mailto:a@example.test", "not mailto"},
        {"httpx://example.test", "not httpx"},
        {" http://example.test", "no scheme"},
        {"//example.test/x", "no scheme"},
        {"1http://example.test", "no scheme"},
        {"http:/example.test", "lacks \"//\" after http"},
        {"https://", "no host"},
        {"http://?q", "no host"},
        {"http://example.test/\r\nX: y", "control character: \"http://example.test/\\x0d\\x0aX: y\""},
        {"http://example.test/\t", "control character"},
        {"http://example.test/\x7f", "control character"},
    };
    for (const auto& c : cases) {
        std::string why = httpAddressProblem(c.url);
        EXPECT_NE(why.find(c.reason), std::string::npos) << "address: " << c.url << "\nreason: " << why;
    }
}

TEST(HttpAddress, PrintableAddressEscapesAndCuts) {
    // The length is given because a C string would end at the zero byte.
    EXPECT_EQ(printableAddress(std::string("a\0b\n", 4)), "a\\x00b\\x0a");
    // The limit counts characters of the address, not the dots: six are cut to three plus "...",
    // while exactly three stay as they are.
    EXPECT_EQ(printableAddress("abcdef", 3), "abc...");
    EXPECT_EQ(printableAddress("abc", 3), "abc");
}

}  // namespace
}  // namespace pelmo
