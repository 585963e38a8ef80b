#include "model/Settings.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmo {
namespace {

// What may stand for the content server: what the game can put between "http://" and a path, and
// nothing that would change where an address points.
TEST(Settings, ServerIsHostAndPortOnly) {
    struct Case {
        const char* server;
        const char* why;  // "" when it is taken
    } cases[] = {
        {"127.0.0.1:8787", ""},
        {"localhost", ""},
        {"content.pelmoria.example:80", ""},
        {"a-b.example", ""},
        {"[::1]:8787", ""},
        {"[2001:db8::7]", ""},
        {"host:65535", ""},
        {"", "it is empty"},
        {"127.0.0.1/app_p", "not '/'"},
        {"evil.example@127.0.0.1", "not '@'"},
        {"host?x=1", "not '?'"},
        {"host#frag", "not '#'"},
        {"host name", "not ' '"},
        {"http://host", "the port '//host' is not a number"},
        {"::1", "an IPv6 address goes in brackets"},
        {"host:", "nothing after ':'"},
        {"host:0", "the port 0 is not from 1 to 65535"},
        {"host:65536", "the port 65536 is not from 1 to 65535"},
        {"host:+80", "the port '+80' is not a number"},
        {"host:080x", "the port '080x' is not a number"},
        {"host:123456", "is not a number from 1 to 65535"},
        {"host..example", "an empty part between dots"},
        {".host", "an empty part between dots"},
        {"-host.example", "begins or ends with '-'"},
        {"host-.example", "begins or ends with '-'"},
        {"[::1", "has no ']'"},
        {"[::1]8787", "after ']' comes nothing or ':' and a port"},
        {"[host]:80", "between '[' and ']' goes an IPv6 address"},
        {"[]:80", "between '[' and ']' goes an IPv6 address"},
        {"host\n", "'host\\x0A' is not HOST[:PORT]: the host may hold letters, digits, '-' and '.', not '\\x0A'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const std::string why = Settings::serverProblem(c.server);
        if (c.why[0] == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_NE(why.find("is not HOST[:PORT]"), std::string::npos) << why;
        }
    }
    EXPECT_NE(Settings::serverProblem(std::string(63, 'a') + "." + std::string(64, 'b')).find("longer than 63"), std::string::npos);
    EXPECT_NE(Settings::serverProblem(std::string(300, 'a')).find("longer than 253"), std::string::npos);
}

// The command line's server wins over the environment's, either over the game's own; a bad one is
// refused with the name of where it came from.
TEST(Settings, ServerFromTheCommandLineElseTheEnvironment) {
    const Settings base = Settings::defaults();
    struct Case {
        const char* flag;
        const char* environment;
        const char* domain;  // null: refused
        const char* said;
    } cases[] = {
        {"", nullptr, "127.0.0.1:8787", ""},
        {"", "", "127.0.0.1:8787", ""},
        {"", "env.example:81", "env.example:81", ""},
        {"flag.example:82", "env.example:81", "flag.example:82", ""},
        {"flag.example:82", "not a server", "flag.example:82", ""},
        {"bad/flag", "env.example:81", nullptr, "--server: 'bad/flag' is not HOST[:PORT]"},
        {"", "bad/env", nullptr, "PELMO_SERVER: 'bad/env' is not HOST[:PORT]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " / " + (c.environment ? c.environment : "(unset)"));
        auto s = base.withServerFrom(c.flag, c.environment);
        if (!c.domain) {
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().rfind(c.said, 0), 0u) << s.error();
            continue;
        }
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(s.value().domain, c.domain);
        EXPECT_EQ(s.value().bannerUnitId, base.bannerUnitId);
    }
}

// The privacy page lives on the content server, so a server given at run time takes it along;
// one set on its own stays where it was set.
TEST(Settings, PrivacyPageFollowsTheServerUnlessSet) {
    Settings s = Settings::defaults();
    EXPECT_EQ(s.resolved().privacyUrl, "http://127.0.0.1:8787/app_p/privacy.html");
    s = s.withServerFrom("[::1]:9000", nullptr).value();
    EXPECT_EQ(s.resolved().privacyUrl, "http://[::1]:9000/app_p/privacy.html");
    EXPECT_EQ(s.resolved().domain, "[::1]:9000");
    s.privacyUrl = "https://pelmoria.example/privacy";
    EXPECT_EQ(s.resolved().privacyUrl, "https://pelmoria.example/privacy");
}

}  // namespace
}  // namespace pelmo
