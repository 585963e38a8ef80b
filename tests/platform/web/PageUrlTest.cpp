/*
 * Resolves links against a page's address and expects an empty string for whatever does not end up
 * as http or https.
 */
#include <gtest/gtest.h>

#include "platform/web/PageUrl.h"

namespace pelmo {
namespace {

TEST(PageUrl, ResolvesAgainstThePageAndKeepsToHttpAndHttps) {
    // A folder, a file and a query, so that the cases show how much of the base is kept: "?q=2"
    // replaces only the query, "#top" keeps even that, and "../up/" climbs out of the folder.
    const std::string base = "http://content.test/dir/page.php?old=1";
    struct Case {
        const char* href;
        const char* resolved;
    };
    const Case cases[] = {
        {"next.php?x=1", "http://content.test/dir/next.php?x=1"},
        {"/root.html", "http://content.test/root.html"},
        {"../up/", "http://content.test/up/"},
        {"?q=2", "http://content.test/dir/page.php?q=2"},
        {" #top ", "http://content.test/dir/page.php?old=1#top"},
        {"//other.test/p", "http://other.test/p"},
        {"HTTPS://Secure.test/", "https://Secure.test/"},
        {"c d", "http://content.test/dir/c%20d"},
        {"javascript:alert(1)", ""},
        {"mailto:x@content.test", ""},
        {"file:///etc/passwd", ""},
        {"ftp://content.test/", ""},
        {"data:text/html,x", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePageUrl(base, c.href), c.resolved) << '"' << c.href << '"';
}

TEST(PageUrl, APageWithoutAnAddressStillHasAbsoluteLinks) {
    EXPECT_EQ(resolvePageUrl("", "http://content.test/x"), "http://content.test/x");
    // With no base, a relative link or a bare fragment has nothing to resolve against and gives an
    // empty result.
    EXPECT_EQ(resolvePageUrl("", "x"), "");
    EXPECT_EQ(resolvePageUrl("", "#frag"), "");
}

}  // namespace
}  // namespace pelmo
