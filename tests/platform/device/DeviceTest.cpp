/*
 * Checks the device profiles and the parsing of the application descriptor. Profiles are looked up
 * by name and fill a DeviceInfo passed in by the caller, while AppDescriptor returns either a
 * descriptor or an error text, from a string or from a file.
 */
#include <gtest/gtest.h>

#include "platform/device/AppDescriptor.h"
#include "platform/device/DeviceInfo.h"

namespace pelmo {
namespace {

TEST(DeviceInfo, ProfilesCarryTheStringsTheGameLooksFor) {
    struct Case {
        const char* name;
        const char* inManufacturer;
        const char* inOs;
    } cases[] = {{"desktop", "", "Windows"}, {"android", "Android", ""}, {"ios", "iOS", ""}};
    for (const Case& c : cases) {
        DeviceInfo d;
        // Stops the test on failure, since the checks below read what the call filled in.
        ASSERT_TRUE(DeviceInfo::fromProfile(c.name, 1080, 1920, d)) << c.name;
        EXPECT_EQ(d.profile, c.name);
        EXPECT_EQ(d.screenWidth, 1080);
        EXPECT_NE(d.manufacturer.find(c.inManufacturer), std::string::npos) << c.name;
        EXPECT_NE(d.os.find(c.inOs), std::string::npos) << c.name;
    }
    DeviceInfo d;
    // An unknown profile name is refused, and so is a known one with a width of 0.
    EXPECT_FALSE(DeviceInfo::fromProfile("toaster", 640, 960, d));
    EXPECT_FALSE(DeviceInfo::fromProfile("ios", 0, 960, d));
    DeviceInfo android;
    DeviceInfo::fromProfile("android", 640, 960, android);
    // Strings of one platform must not turn up in another's profile.
    EXPECT_EQ(android.manufacturer.find("iOS"), std::string::npos);
    EXPECT_EQ(android.os.find("Windows"), std::string::npos);
}

TEST(AppDescriptor, NamespaceVersionAndValues) {
    auto d = AppDescriptor::parse(
        "<?xml version='1.0'?><application xmlns='http://ns.example/application/3.1'>"
        "<id>com.example</id><initialWindow><content>pelmo</content></initialWindow></application>");
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d.value().namespaceUri, "http://ns.example/application/3.1");
    // The version matches the last segment of the namespace URI, here 3.1.
    EXPECT_EQ(d.value().runtimeVersion(), "3.1");
    EXPECT_EQ(d.value().value("id"), "com.example");
    // A slash steps down into a nested element.
    EXPECT_EQ(d.value().value("initialWindow/content"), "pelmo");
    // A path that leads nowhere gives an empty string rather than an error.
    EXPECT_EQ(d.value().value("missing/path"), "");
}

// The rows are an unclosed tag, a wrong root element and a root without a namespace.
TEST(AppDescriptor, BadDocumentsSayWhatIsWrong) {
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<application xmlns='x'", "bad XML"},
        {"<manifest xmlns='x'/>", "<application>"},
        {"<application/>", "namespace"},
    };
    for (const Case& c : cases) {
        auto d = AppDescriptor::parse(c.xml);
        ASSERT_FALSE(d.ok()) << c.xml;
        // Looks for a fragment only, so the rest of the message may change freely.
        EXPECT_NE(d.error().find(c.message), std::string::npos) << d.error();
    }
    auto missing = AppDescriptor::load("/nonexistent/application.xml");
    ASSERT_FALSE(missing.ok());
    // The error has to name the file that could not be loaded.
    EXPECT_NE(missing.error().find("/nonexistent/application.xml"), std::string::npos);
}

TEST(AppDescriptor, TheGamesOwnDescriptorReads) {
    auto d = AppDescriptor::load(std::string(PELMO_ASSET_DIR) + "/application.xml");
    ASSERT_TRUE(d.ok()) << d.error();
    // Asks only that there is a version, so a newer descriptor doesn't break the test.
    EXPECT_FALSE(d.value().runtimeVersion().empty());
}

}  // namespace
}  // namespace pelmo
