/*
 * Feeds argument lists to CommandLine::parse and checks the values it returns or the words of its
 * error. The accepted cases cover every option, the defaults, the record jobs and the choice of
 * renderer; the refused ones cover missing values, half-readable numbers and options that exclude
 * each other. The last test ties the parser to its documentation: it runs each listed option
 * through parse and then looks for the option's name in the help text and in the manual page.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/CommandLine.h"

namespace pelmo {
namespace {

TEST(CommandLine, ReadsEveryOption) {
    // The list starts with the first option, without the program's name. The option --device takes
    // two values, the profile and the size.
    auto c = CommandLine::parse(
        {"--device", "android", "1080x1920", "--assets", "/a", "--save", "/s", "--window-height", "800", "--server", "example.org:81"});
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c.value().device.profile, "android");
    EXPECT_EQ(c.value().device.screenWidth, 1080);
    EXPECT_EQ(c.value().device.screenHeight, 1920);
    EXPECT_EQ(c.value().assetDir, "/a");
    EXPECT_EQ(c.value().saveDir, "/s");
    EXPECT_EQ(c.value().windowHeight, 800);
    EXPECT_EQ(c.value().server, "example.org:81");
    EXPECT_FALSE(c.value().help);
    EXPECT_FALSE(c.value().version);

    // An empty command line is valid and gives the defaults checked below: the desktop profile, a
    // window height of 0, no server and no record job.
    auto plain = CommandLine::parse({});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.value().device.profile, "desktop");
    EXPECT_EQ(plain.value().windowHeight, 0);
    EXPECT_TRUE(CommandLine::parse({"-h"}).value().help);
    EXPECT_TRUE(CommandLine::parse({"--version"}).value().version);
    EXPECT_EQ(plain.value().server, "");
    // A capital X separates width and height as well.
    EXPECT_EQ(CommandLine::parse({"--device", "ios", "1536X2048"}).value().device.screenHeight, 2048);
    EXPECT_EQ(plain.value().recordJob, CommandLine::RecordJob::none);
}

TEST(CommandLine, ReadsOneRecordJob) {
    using Job = CommandLine::RecordJob;
    struct Case {
        std::vector<std::string> args;
        Job job;
        std::string arg;
    };
    // The second case shows that a record job may stand beside an ordinary option. A job without a
    // value, such as --backups, leaves recordArg empty.
    const Case cases[] = {
        {{"--export", "out.json"}, Job::exportTo, "out.json"},
        {{"--save", "/s", "--import", "in.json"}, Job::importFrom, "in.json"},
        {{"--backups"}, Job::listBackups, ""},
        {{"--restore", "pelmo-20261224-210000-000-start.db"}, Job::restore, "pelmo-20261224-210000-000-start.db"},
    };
    for (const Case& c : cases) {
        auto parsed = CommandLine::parse(c.args);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed.value().recordJob, c.job);
        EXPECT_EQ(parsed.value().recordArg, c.arg);
    }
}

TEST(CommandLine, ReadsTheRenderer) {
    // In the last case the option is given twice and the later value counts.
    const std::pair<std::vector<std::string>, RendererChoice> cases[] = {
        {{}, RendererChoice::automatic},
        {{"--renderer", "gl"}, RendererChoice::gl},
        {{"--renderer", "software"}, RendererChoice::software},
        {{"--renderer", "gl", "--renderer", "software"}, RendererChoice::software},
    };
    for (const auto& [args, want] : cases) {
        auto parsed = CommandLine::parse(args);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed.value().renderer, want) << args.size();
    }
}

TEST(CommandLine, RefusesWhatItCannotReadWholly) {
    // The sizes and numbers with a leading space or trailing letters are here because common C
    // conversions skip the one and stop at the other; parse has to match the whole text. Others
    // sit just past a limit, such as 99 where at least 100 is needed. Each expected text is a part
    // of the message, not all of it.
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--device", "android"}, "--device needs a profile name and a size"},
        {{"--device", "android", "1080"}, "'1080' is not a size"},
        {{"--device", "android", " 1080x1920"}, "is not a size"},
        {{"--device", "android", "1080x 1920"}, "is not a size"},
        {{"--device", "android", "1080x1920px"}, "is not a size"},
        {{"--device", "android", "0x1920"}, "is not a size"},
        {{"--device", "android", "-1080x1920"}, "is not a size"},
        {{"--device", "android", "1080x20001"}, "is not a size"},
        {{"--device", "tablet", "1080x1920"}, "unknown profile 'tablet'"},
        {{"--assets"}, "--assets needs a folder"},
        {{"--window-height"}, "--window-height needs a number"},
        {{"--window-height", "100px"}, "'100px' is not a number"},
        {{"--window-height", " 800"}, "is not a number"},
        {{"--window-height", "99"}, "at least 100"},
        {{"--fullscreen"}, "unknown argument '--fullscreen'"},
        {{"--export"}, "--export needs a file"},
        {{"--restore"}, "--restore needs the name of a backup"},
        {{"--export", "a.json", "--backups"}, "only one of"},
        {{"--renderer"}, "--renderer needs gl or software"},
        {{"--renderer", "opengl"}, "'opengl' is neither gl nor software"},
        {{"--renderer", "GL"}, "'GL' is neither"},
        {{"--server"}, "--server needs HOST[:PORT]"},
        {{"--server", ""}, "--server needs HOST[:PORT], not an empty text"},
    };
    for (const Case& c : cases) {
        auto parsed = CommandLine::parse(c.args);
        // The message names the last argument, so every case needs at least one.
        ASSERT_FALSE(parsed) << c.args.back();
        EXPECT_NE(parsed.error().find(c.said), std::string::npos) << parsed.error();
    }
}

// Whether `text` names the option `name` as a word of its own (not inside a longer option).
bool mentions(const std::string& text, const std::string& name) {
    // Only small letters and hyphens continue a name, so a space, comma, bracket or equals sign
    // ends it.
    auto partOfName = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
    // A hit inside a longer word does not end the search. For "-h" in "--help, -h" the first hit,
    // at 1, follows a hyphen and is passed over; the second, at 8, stands between a space and the
    // end of the text and counts.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !partOfName(text[at - 1])) && (end == text.size() || !partOfName(text[end]))) return true;
    }
    return false;
}

// Every option the program takes is told in --help and in the manual page, so that neither falls
// behind the command line.
TEST(CommandLine, HelpAndManualPageTellEveryOption) {
    // Each entry is a command line that parse accepts by itself, with the option's name first. The
    // list is kept by hand, so a new option is checked here only once it is added.
    const std::vector<std::vector<std::string>> options = {{"--device", "ios", "640x960"},
                                                           {"--assets", "/a"},
                                                           {"--save", "/s"},
                                                           {"--server", "h"},
                                                           {"--window-height", "200"},
                                                           {"--renderer", "gl"},
                                                           {"--export", "f"},
                                                           {"--import", "f"},
                                                           {"--backups"},
                                                           {"--restore", "n"},
                                                           {"--help"},
                                                           {"-h"},
                                                           {"--version"}};
    // PELMO_MAN_PAGE is a macro that must expand to the path of the manual page.
    std::ifstream in(PELMO_MAN_PAGE);
    ASSERT_TRUE(in) << PELMO_MAN_PAGE;
    std::stringstream page;
    page << in.rdbuf();
    // The page writes a hyphen as "\-".
    std::string man;
    const std::string roff = page.str();
    for (std::size_t i = 0; i < roff.size(); ++i) {
        // Steps over the backslash so that the next line copies the hyphen: "\-\-save" becomes
        // "--save". At the last character compare sees just one character, which cannot match, so
        // the index stays within the text.
        if (roff.compare(i, 2, "\\-") == 0) ++i;
        man += roff[i];
    }
    const std::string help = CommandLine::helpText();
    for (const auto& args : options) {
        const std::string& name = args.front();
        auto parsed = CommandLine::parse(args);
        // Keeps the list in step with the parser: an option that parse no longer takes fails here,
        // even if both texts still name it.
        EXPECT_TRUE(parsed) << name << ": " << parsed.error();
        EXPECT_TRUE(mentions(help, name)) << name << " is not in --help";
        EXPECT_TRUE(mentions(man, name)) << name << " is not in the manual page";
    }
    for (const char* variable : {"PELMO_SERVER", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        // A plain search is used for the variables, so a longer name that contains one of these
        // would count too.
        EXPECT_NE(help.find(variable), std::string::npos) << variable << " is not in --help";
        EXPECT_NE(man.find(variable), std::string::npos) << variable << " is not in the manual page";
    }
}

}  // namespace
}  // namespace pelmo
