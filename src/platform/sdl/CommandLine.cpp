/*
 * Turns the program's arguments into one CommandLine value and holds the two texts that tell the
 * user about them. parse() walks the list once from left to right, and the two small parsers below
 * check the numbers for it. Nothing is printed or carried out here: a bad argument ends the walk
 * with a failure whose message names it, and a good list comes back as settings for the caller to
 * act on.
 */
#include "platform/sdl/CommandLine.h"

#include <charconv>
#include <string_view>

namespace pelmo {

const char* CommandLine::usage() {
    return "usage: pelmo [--device desktop|android|ios WxH] [--assets DIR] [--save DIR] [--server HOST[:PORT]]\n"
           "             [--window-height PX] [--renderer gl|software]\n"
           "       pelmo [--save DIR] --export FILE | --import FILE | --backups | --restore NAME\n"
           "       pelmo --help | --version\n";
}

// The option names, the device profiles and the minimum height of 100 are written out by hand here
// and in usage(), so a change to what parse() accepts has to be repeated in these texts.
const char* CommandLine::helpText() {
    return "Pelmoria, an idle clicker game about a chocolate factory.\n"
           "\n"
           "usage: pelmo [OPTION]...\n"
           "       pelmo [--save DIR] --export FILE | --import FILE | --backups | --restore NAME\n"
           "\n"
           "Playing:\n"
           "  --device desktop|android|ios WxH  play as that device with a screen of W x H pixels\n"
           "  --window-height PX                open the window PX pixels high (at least 100)\n"
           "  --renderer gl|software            draw with OpenGL or in software (default: chosen)\n"
           "  --server HOST[:PORT]              the content server of the ads, the promotion panel,\n"
           "                                    the share pages and the privacy page\n"
           "  --assets DIR                      the game's assets (default: found beside the program)\n"
           "  --save DIR                        the save record's folder\n"
           "\n"
           "The save record, instead of playing:\n"
           "  --export FILE                     write the record out as JSON\n"
           "  --import FILE                     check a record written by --export and take it\n"
           "  --backups                         list the backups of the record\n"
           "  --restore NAME                    put a backup back\n"
           "\n"
           "  -h, --help                        print this and end\n"
           "  --version                         print the version and end\n"
           "\n"
           "Environment:\n"
           "  PELMO_SERVER          the content server when --server is not given\n"
           "  XDG_DATA_HOME         the save record is in $XDG_DATA_HOME/pelmo (~/.local/share/pelmo)\n"
           "  XDG_STATE_HOME        the window's size and place are in $XDG_STATE_HOME/pelmo (~/.local/state/pelmo)\n"
           "  XDG_CACHE_HOME        the synthesised sounds are kept in $XDG_CACHE_HOME/pelmo (~/.cache/pelmo)\n"
           "\n"
           "The manual page pelmo(6) lists every file the game writes.\n";
}

namespace {

// The whole text as a decimal number, nothing before or after it.
bool wholeNumber(std::string_view s, int& out) {
    // from_chars stops at the first character that is no digit, so "12px" gives 12 with `at` short
    // of `end` and is refused. A leading '-' is read, a leading '+' or space is not, and a number
    // too big for int comes back as an error in `ec`.
    const char* end = s.data() + s.size();
    auto [at, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && at == end && !s.empty();
}

// Splits at the first x: "1080x1920" gives 1080 and 1920, while "10x20x30" fails because "20x30"
// is not a whole number. Each side must lie in 1 to 20000. `w` may already be written when the
// result is false.
bool parseSize(std::string_view s, int& w, int& h) {
    const std::size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    return wholeNumber(s.substr(0, x), w) && wholeNumber(s.substr(x + 1), h) && w > 0 && h > 0 && w <= 20000 && h <= 20000;
}

}  // namespace

Result<CommandLine> CommandLine::parse(const std::vector<std::string>& args) {
    using R = Result<CommandLine>;
    CommandLine c;
    // Set before the walk, so that it holds when no --device is given and is overwritten when one
    // is.
    DeviceInfo::fromProfile("desktop", 640, 960, c.device);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Whether n more arguments follow this one. With three arguments and i = 1, need(1) holds
        // and need(2) does not. What follows is not looked at, so "--save --help" takes "--help"
        // as the folder.
        auto need = [&](std::size_t n) { return i + n < args.size(); };
        if (a == "--help" || a == "-h") {
            // The walk goes on, so a wrong argument after --help still makes the whole parse fail.
            c.help = true;
        } else if (a == "--version") {
            c.version = true;
        } else if (a == "--server") {
            if (!need(1)) return R::failure("--server needs HOST[:PORT], e.g. --server 127.0.0.1:8787");
            c.server = args[++i];
            if (c.server.empty()) return R::failure("--server needs HOST[:PORT], not an empty text");
        } else if (a == "--device") {
            if (!need(2)) return R::failure("--device needs a profile name and a size, e.g. --device android 1080x1920");
            int w = 0, h = 0;
            if (!parseSize(args[i + 2], w, h)) return R::failure("--device: '" + args[i + 2] + "' is not a size like 1080x1920");
            if (!DeviceInfo::fromProfile(args[i + 1], w, h, c.device))
                return R::failure("--device: unknown profile '" + args[i + 1] + "' (desktop, android or ios)");
            // Both values were read relative to the option; this steps over them, and the loop's
            // own ++i then reaches the next option.
            i += 2;
        } else if (a == "--assets" || a == "--save") {
            if (!need(1)) return R::failure(a + " needs a folder");
            (a == "--assets" ? c.assetDir : c.saveDir) = args[++i];
        } else if (a == "--window-height") {
            if (!need(1)) return R::failure("--window-height needs a number of pixels");
            // The condition moves `i` on to the value, so args[i] in the message is that value and
            // not the option. A negative number passes here and is stopped by the minimum below.
            if (!wholeNumber(args[++i], c.windowHeight)) return R::failure("--window-height: '" + args[i] + "' is not a number");
            if (c.windowHeight < 100) return R::failure("--window-height must be at least 100");
        } else if (a == "--renderer") {
            if (!need(1)) return R::failure("--renderer needs gl or software");
            const std::string& r = args[++i];
            if (r == "gl")
                c.renderer = RendererChoice::gl;
            else if (r == "software")
                c.renderer = RendererChoice::software;
            else
                return R::failure("--renderer: '" + r + "' is neither gl nor software");
        } else if (a == "--export" || a == "--import" || a == "--restore" || a == "--backups") {
            // RecordJob::none doubles as "none seen yet", so giving the same job twice is refused
            // as well as mixing two.
            if (c.recordJob != RecordJob::none)
                return R::failure(a + ": only one of --export, --import, --backups and --restore at a time");
            if (a == "--backups") {
                c.recordJob = RecordJob::listBackups;
                // --backups takes no value, so it must skip the check and the read below, which
                // would swallow the next option.
                continue;
            }
            if (!need(1)) return R::failure(a + (a == "--restore" ? " needs the name of a backup (see --backups)" : " needs a file"));
            c.recordJob = a == "--export" ? RecordJob::exportTo : a == "--import" ? RecordJob::importFrom : RecordJob::restore;
            c.recordArg = args[++i];
        } else {
            return R::failure("unknown argument '" + a + "'");
        }
    }
    return c;
}

}  // namespace pelmo
