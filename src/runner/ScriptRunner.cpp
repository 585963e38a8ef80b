/*
 * Plays a text script against a game on the headless platform and prints what is asked about it.
 * run hands over one line at a time and stops at the first that fails; runLine strips the comment,
 * finds the command, checks that its phase fits and calls its handler. Set-up commands only store
 * values, which start uses to lock the save folder, write queued records and build the platform
 * and the game. main_ is set while a game runs; platform_ outlives an exit, so its logs can still
 * be printed until the next start replaces it.
 */
#include "runner/ScriptRunner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "app/GameClasses.h"
#include "app/Main.h"
#include "app/RecordTransfer.h"
#include "model/SaveSchema.h"
#include "screen/Screen.h"
#include "platform/core/NumberText.h"
#include "platform/display/TextField.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/store/SqliteStore.h"
#include "platform/web/RecordingBrowser.h"

namespace pelmo {

namespace {

// Words are cut at white space alone and quotes mean nothing here, so recordCommand takes its JSON
// from the line's text instead.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be a number: "12ms" leaves strtod's end pointer at 'm' and is refused.
// strtod also takes "inf" and "nan", so callers with a range must keep those out themselves.
std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, std::string assetDir, Settings settings)
    : out_(out), err_(err), assetDir_(std::move(assetDir)), settings_(std::move(settings)) {
    DeviceInfo::fromProfile("desktop", 640, 960, device_);
}

ScriptRunner::~ScriptRunner() {
    // The game goes before the platform it was built on. tempDir_ is set only when start made the
    // folder itself, so a folder named by `save` is not deleted here.
    stopGame();
    platform_.reset();
    if (!tempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

std::optional<StoreValue> ScriptRunner::storeValueFromJson(const std::string& key, const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    if (j.is_string()) return StoreValue(j.get<std::string>());
    const save::Entry* entry = save::find(key);
    // True for a whole number that an int32 can hold; NaN fails the first test. The cast below
    // relies on it, since converting a double that is out of range is undefined.
    auto fitsInt = [](double d) { return d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0; };
    if (j.is_number()) {
        double d = j.get<double>();
        // An integer key takes a whole number as an integer; anything else stays a number, so a
        // bad stored value (a fraction, out of range) can be tried.
        if (entry) return save::numberAs(entry->key, d);
        // With no known key the spelling decides: 3 is kept as an integer, 3.0 and 2147483648 as
        // doubles.
        if (j.is_number_integer() && fitsInt(d)) return StoreValue(static_cast<std::int32_t>(d));
        return StoreValue(d);
    }
    if (j.is_array()) {
        // Both guesses start true and the elements may refute them: [1,2] ends flat, [[1,2],[3]]
        // ends a table, [1,[2]] ends neither and is kept as text.
        bool flat = true, table = true;
        for (const auto& e : j) {
            if (!(e.is_number() && fitsInt(e.get<double>()))) flat = false;
            if (!e.is_array()) {
                table = false;
                continue;
            }
            for (const auto& x : e)
                if (!(x.is_number() && fitsInt(x.get<double>()))) table = false;
        }
        // An empty array refutes neither guess, so the key's type has to choose before `flat` is
        // looked at.
        if (j.empty()) return entry && entry->type == save::Stored::IntTable ? StoreValue(IntTable{}) : StoreValue(IntArray{});
        if (flat) return StoreValue(j.get<IntArray>());
        if (table) return StoreValue(j.get<IntTable>());
    }
    // Any other shape is kept as its JSON text.
    return StoreValue(j.dump());
}

bool ScriptRunner::fail(int lineNo, const std::string& why) {
    err_ << "line " << lineNo << ": " << why << "\n";
    return false;
}

int ScriptRunner::run(std::istream& script) {
    std::string line;
    for (int lineNo = 1; std::getline(script, line); ++lineNo)
        if (!runLine(line, lineNo)) return 2;
    return 0;
}

// Ends the game but keeps the platform, whose logs and exit code can still be printed. It may be
// called with no game running, as start and the destructor do.
void ScriptRunner::stopGame() {
    if (platform_) lastWallMs_ = platform_->clock().nowMs();
    if (main_ && platform_) {
        // The stage gives up ownership and `owned` destroys the game at the closing brace, with
        // main_ already null and before the lock below is released.
        auto owned = platform_->stage().removeChild(*main_);
        main_ = nullptr;
    }
    lock_.reset();  // after the record has closed
}

bool ScriptRunner::start(int lineNo) {
    stopGame();
    platform_.reset();
    if (saveDir_.empty()) {
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. saveDir_
        // is set as well, so a later start in the same script finds the same save.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-run-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return fail(lineNo, "cannot make a save folder like " + pattern);
        saveDir_ = tempDir_ = pattern;
    }
    lock_ = RecordTransfer::lockForGame(saveDir_, PrintedNotices::standardError());
    if (!lock_) return fail(lineNo, "the save folder " + saveDir_ + " is in use by another game; this one does not start");
    // Written while the lock is held and before the game is built, so the values are in the record
    // when it starts. They go in script order: a key given twice keeps the last.
    if (!records_.empty()) {
        auto store = SqliteStore::open(saveDir_, "pelmo");
        for (auto& [key, value] : records_) store->set(key, value);
        if (!store->flush()) return fail(lineNo, "the record in " + saveDir_ + " refused the values of `record`");
        store->checkpoint();
        records_.clear();
    }
    HeadlessOptions options;
    options.device = device_;
    options.assetDir = assetDir_;
    options.saveDir = saveDir_;
    // A phone has the maker's ad and share extensions; the desktop draws placeholders and shares in the browser.
    if (device_.profile != "desktop") options.nativeExtensions = phoneExtensions();
    options.latencyMs = latencyMs_;
    // A game that ended at 5000, followed by `wait 2000`, starts again at 7000. This is tested
    // before clockMs_, which therefore sets only the first start.
    if (lastWallMs_) {
        // A restart: the clock goes on from where the ended game left it, plus any wait since.
        options.clockStartMs = *lastWallMs_ + closedFor_;
        closedFor_ = 0;
    } else if (clockMs_) {
        options.clockStartMs = *clockMs_;
    } else {
        options.clockStartMs = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    }
    auto platform = HeadlessPlatform::create(options, gameClasses());
    if (!platform) return fail(lineNo, "the game cannot start:\n" + platform.error());
    platform_ = std::move(platform.value());
    main_ = &platform_->stage().add(std::make_unique<Main>(*platform_, settings_));
    // Stays true after an exit, so `print` still works and the set-up commands stay barred.
    started_ = true;
    return true;
}

DisplayObject* ScriptRunner::resolve(const std::string& path) const {
    return main_ ? main_->resolvePath(path) : nullptr;
}

std::string ScriptRunner::saveJson() const {
    // A running game is asked for its own record; after an exit the store is opened from the
    // folder, so only what was saved shows.
    if (main_) return RecordTransfer::toJson(main_->state.so);
    if (saveDir_.empty()) return "{}";
    return RecordTransfer::toJson(*SqliteStore::open(saveDir_, "pelmo"));
}

void ScriptRunner::print(const std::vector<std::string>& w, int lineNo, bool& ok) {
    std::string head;
    for (std::size_t i = 1; i < w.size(); ++i) head += (i > 1 ? " " : "") + w[i];
    auto say = [&](const std::string& value) { out_ << head << " = " << value << "\n"; };
    const std::string& what = w.size() > 1 ? w[1] : std::string();
    if (w.size() == 2) {
        if (what == "save") return say(saveJson());
        if (what == "exit") {
            auto code = platform_ ? platform_->lifecycle().exitCode() : std::nullopt;
            return say(code ? std::to_string(*code) : "none");
        }
        if (what == "sounds") {
            return say(platform_ ? SoundPlay::describe(platform_->soundLog().takePlays()) : "");
        }
        if (what == "requests" || what == "browser") {
            std::string s;
            if (platform_) {
                // takeOpened empties the browser's log, so the next `print browser` shows only
                // addresses opened after this one.
                auto list = what == "requests" ? platform_->requestLog().takeRequests() : platform_->browserLog().takeOpened();
                for (const std::string& a : list) s += (s.empty() ? "" : " ") + a;
            }
            return say(s);
        }
        if (what == "native") {
            std::string s;
            if (platform_)
                for (const NativeCall& c : platform_->nativeLog().take()) s += (s.empty() ? "" : " | ") + c.describe();
            return say(s);
        }
    }
    if (w.size() == 3) {
        if (what == "main") {
            // A name or object that is not found prints <missing> and the script goes on; only an
            // unknown form of print fails it.
            auto v = main_ ? main_->fieldText(w[2]) : std::nullopt;
            return say(v.value_or("<missing>"));
        }
        if (what == "scene") {
            Screen* screen = main_ ? main_->currentScreen() : nullptr;
            auto v = screen ? screen->fieldText(w[2]) : std::nullopt;
            return say(v.value_or("<missing>"));
        }
        DisplayObject* o = resolve(w[2]);
        if (what == "text") {
            // dynamic_cast turns null into null, so a path to nothing and a path to something
            // other than a text field print the same.
            auto* t = dynamic_cast<TextField*>(o);
            return say(t ? t->text() : "<missing>");
        }
        if (what == "visible") return say(o ? (o->visible ? "true" : "false") : "<missing>");
        if (what == "frame") {
            auto* c = dynamic_cast<Clip*>(o);
            return say(c ? std::to_string(c->currentFrame()) : "<missing>");
        }
        if (what == "x") return say(o ? shortestNumber(o->x) : "<missing>");
        if (what == "y") return say(o ? shortestNumber(o->y) : "<missing>");
    }
    // Reached when no branch above returned, which includes a known word with the wrong number of
    // arguments, such as `print x`.
    ok = fail(lineNo, "unknown print: '" + head + "'");
}

// When a command may run: set-up before the first start (`record` also after an exit), the start
// itself, and the rest once the game has been started.
enum class ScriptRunner::Phase { Setup, Record, Start, Started, Acting };

struct ScriptRunner::Command {
    std::string_view name;
    Phase phase;
    bool (ScriptRunner::*run)(const Line& line);
};

bool ScriptRunner::needs(const Line& line, std::size_t n, std::string_view form) {
    return line.words.size() == n + 1 ? true : fail(line.no, "usage: " + std::string(form));
}

bool ScriptRunner::runLine(const std::string& raw, int lineNo) {
    static constexpr Command COMMANDS[] = {
        {"device", Phase::Setup, &ScriptRunner::deviceCommand},
        {"clock", Phase::Setup, &ScriptRunner::clockCommand},
        {"latency", Phase::Setup, &ScriptRunner::latencyCommand},
        {"save", Phase::Setup, &ScriptRunner::saveCommand},
        {"server", Phase::Setup, &ScriptRunner::serverCommand},
        {"record", Phase::Record, &ScriptRunner::recordCommand},
        {"start", Phase::Start, &ScriptRunner::startCommand},
        {"print", Phase::Started, &ScriptRunner::printCommand},
        {"screenshot", Phase::Started, &ScriptRunner::screenshotCommand},
        {"frames", Phase::Acting, &ScriptRunner::framesCommand},
        {"wait", Phase::Acting, &ScriptRunner::waitCommand},
        {"press", Phase::Acting, &ScriptRunner::pointerCommand},
        {"move", Phase::Acting, &ScriptRunner::pointerCommand},
        {"release", Phase::Acting, &ScriptRunner::pointerCommand},
        {"tap", Phase::Acting, &ScriptRunner::pointerCommand},
        {"deactivate", Phase::Acting, &ScriptRunner::lifecycleCommand},
        {"activate", Phase::Acting, &ScriptRunner::lifecycleCommand},
        {"exit", Phase::Acting, &ScriptRunner::lifecycleCommand},
    };

    // '#' starts a comment, except inside a JSON string of a `record` value.
    std::string text;
    for (bool quoted = false; char ch : raw) {
        if (ch == '"') quoted = !quoted;
        if (ch == '#' && !quoted) break;
        text += ch;
    }
    const std::vector<std::string> words = splitWords(text);
    if (words.empty()) return true;
    const Line line{words, text, lineNo};
    const std::string& cmd = words[0];

    const Command* command = nullptr;
    for (const Command& c : COMMANDS)
        if (c.name == cmd) command = &c;
    // An unknown command counts as an acting one, so before the start it is reported as needing
    // the game started, and only later as unknown.
    const Phase phase = command ? command->phase : Phase::Acting;
    if (phase == Phase::Setup && started_) return fail(lineNo, "'" + cmd + "' must come before start");
    if (phase == Phase::Record && main_) return fail(lineNo, "'record' must come before start (or after exit)");
    // Relies on the order of the enumerators in Phase: Started and Acting must stay last.
    if (phase >= Phase::Started && !started_) return fail(lineNo, "'" + cmd + "' needs the game started first (start)");
    if (!command) return fail(lineNo, "unknown command '" + cmd + "'");
    if (!(this->*command->run)(line)) return false;
    // The process would end here: the game stops, what was flushed stays.
    if (phase == Phase::Acting && main_ && platform_->lifecycle().exitCode()) stopGame();
    return true;
}

bool ScriptRunner::deviceCommand(const Line& line) {
    if (!needs(line, 2, "device desktop|android|ios WxH")) return false;
    const auto& w = line.words;
    int width = 0, height = 0;
    char x = 0;
    // "1080x1920" reads as 1080, x and 1920 and uses up the word; "1080x1920px" leaves text over
    // and "1080" has no x, so both are refused.
    std::istringstream size(w[2]);
    if (!(size >> width >> x >> height) || (x != 'x' && x != 'X') || !size.eof())
        return fail(line.no, "'" + w[2] + "' is not a size like 1080x1920");
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
        return fail(line.no, "the size " + w[2] + " must be from 1 to 20000 pixels each way");
    if (!DeviceInfo::fromProfile(w[1], width, height, device_))
        return fail(line.no, "unknown device '" + w[1] + "' (desktop, android or ios)");
    return true;
}

bool ScriptRunner::clockCommand(const Line& line) {
    if (!needs(line, 1, "clock MS")) return false;
    auto ms = number(line.words[1]);
    if (!ms) return fail(line.no, "'" + line.words[1] + "' is not a number of milliseconds");
    clockMs_ = *ms;
    return true;
}

bool ScriptRunner::latencyCommand(const Line& line) {
    if (!needs(line, 1, "latency MS")) return false;
    auto ms = number(line.words[1]);
    // NaN would slip through the comparisons, which are all false for it, so isfinite is needed
    // besides the range.
    if (!ms || !std::isfinite(*ms) || *ms < 0 || *ms > MAX_WAIT_MS)
        return fail(line.no, "'" + line.words[1] + "' is not a number of milliseconds (0 to 31536000000, a year)");
    latencyMs_ = *ms;
    return true;
}

bool ScriptRunner::saveCommand(const Line& line) {
    if (!needs(line, 1, "save DIR")) return false;
    saveDir_ = line.words[1];
    return true;
}

bool ScriptRunner::serverCommand(const Line& line) {
    if (!needs(line, 1, "server HOST[:PORT]")) return false;
    if (const std::string why = Settings::serverProblem(line.words[1]); !why.empty()) return fail(line.no, why);
    // Every address of the game follows the server, the privacy page too (unless it was given).
    settings_.domain = line.words[1];
    return true;
}

// record KEY VALUE: VALUE is the rest of the line, as JSON.
bool ScriptRunner::recordCommand(const Line& line) {
    const auto& w = line.words;
    // Three words are the least, not the exact number: splitWords cuts a value such as [1, 2] in
    // two.
    if (w.size() < 3) return fail(line.no, "usage: record KEY VALUE");
    if (!save::find(w[1])) return fail(line.no, "record " + w[1] + ": '" + w[1] + "' is no key of the save record");
    // The search for the key starts after the word `record`, so letters within that word cannot
    // match. In `record total 5` the key is found at 7 and ends at 12, leaving " 5". Cutting the
    // text and not the words keeps spaces inside a JSON string.
    std::size_t at = line.text.find(w[1], line.text.find("record") + 6) + w[1].size();
    std::string json = line.text.substr(at);
    auto value = storeValueFromJson(w[1], json);
    if (!value) return fail(line.no, "record " + w[1] + ": the value is not JSON:" + json);
    records_.emplace_back(w[1], *value);
    return true;
}

bool ScriptRunner::startCommand(const Line& line) {
    if (!needs(line, 0, "start")) return false;
    // runLine sets no bar for Phase::Start, so a start during a game is caught here; after an exit
    // main_ is null and a restart is allowed.
    if (main_) return fail(line.no, "the game is running: 'exit' it before starting it again");
    return start(line.no);
}

bool ScriptRunner::printCommand(const Line& line) {
    if (line.words.size() < 2) return fail(line.no, "usage: print WHAT [PATH|FIELD]");
    bool ok = true;
    print(line.words, line.no, ok);
    return ok;
}

bool ScriptRunner::screenshotCommand(const Line& line) {
    if (!needs(line, 1, "screenshot FILE")) return false;
    const std::string& file = line.words[1];
    // Made before the file is opened, so a failed picture leaves an existing file as it was.
    auto png = platform_->screenshotPng();
    if (!png) return fail(line.no, "screenshot: " + png.error());
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.value().data()), static_cast<std::streamsize>(png.value().size()));
    if (!f) return fail(line.no, "screenshot: cannot write " + file);
    return true;
}

// The acting commands below do nothing once the game has ended (until the next start).

bool ScriptRunner::framesCommand(const Line& line) {
    if (!needs(line, 1, "frames N")) return false;
    auto n = number(line.words[1]);
    // NaN is unequal to its own floor and infinity is above the limit, so the cast to int below
    // gets only a whole number in range.
    if (!n || *n < 0 || *n != std::floor(*n) || *n > MAX_FRAMES)
        return fail(line.no, "'" + line.words[1] + "' is not a count of frames (a whole number from 0 to 100000000)");
    if (main_) platform_->frames(static_cast<int>(*n));
    return true;
}

bool ScriptRunner::waitCommand(const Line& line) {
    if (!needs(line, 1, "wait MS")) return false;
    auto n = number(line.words[1]);
    if (!n || !std::isfinite(*n) || *n < 0 || *n > MAX_WAIT_MS)
        return fail(line.no, "'" + line.words[1] + "' is not a number of milliseconds (0 to 31536000000, a year)");
    // Waits while the game is closed add up: 1000 and then 500 put the next start 1500 later.
    if (main_)
        platform_->wait(*n);
    else
        closedFor_ += *n;  // the time passes while the game is closed, for the next start
    return true;
}

bool ScriptRunner::pointerCommand(const Line& line) {
    const auto& w = line.words;
    const std::string& cmd = w[0];
    const bool ended = !main_;
    Point p;
    if (w.size() == 3 && number(w[1]) && number(w[2])) {
        p = {*number(w[1]), *number(w[2])};
    } else if ((w.size() == 2 || w.size() == 4) && ended) {
        // Nothing to point at once the game has ended; the command does nothing, as the others.
    } else if (w.size() == 2 || w.size() == 4) {
        DisplayObject* o = resolve(w[1]);
        if (!o) return fail(line.no, "no display object at '" + w[1] + "'");
        // With a press point of (100, 200), `tap PATH 5 -3` lands at (105, 197).
        p = platform_->stage().pressPoint(*o);
        if (w.size() == 4) {
            auto dx = number(w[2]), dy = number(w[3]);
            if (!dx || !dy) return fail(line.no, "usage: " + cmd + " PATH [DX DY]");
            p.x += *dx;
            p.y += *dy;
        }
    } else {
        return fail(line.no, "usage: " + cmd + " X Y, or " + cmd + " PATH [DX DY]");
    }
    // Tested only now, so that a command with a wrong number of words fails the script even after
    // the game has ended.
    if (ended) return true;
    // A tap is a press and a release at one point, with no call to frames between them. If the
    // press ends the game, the release is still sent, since runLine looks for an exit code only
    // after this handler returns.
    if (cmd == "press" || cmd == "tap") platform_->press(p);
    if (cmd == "move") platform_->move(p);
    if (cmd == "release" || cmd == "tap") platform_->release(p);
    return true;
}

bool ScriptRunner::lifecycleCommand(const Line& line) {
    const std::string& cmd = line.words[0];
    if (!needs(line, 0, cmd)) return false;
    // The command table sends three names here, so the last branch is `exit`. This handler does
    // not stop the game itself: runLine does, once the platform has an exit code.
    if (main_)
        platform_->emit(cmd == "deactivate" ? LifecycleEvent::Deactivate
                        : cmd == "activate" ? LifecycleEvent::Activate
                                            : LifecycleEvent::Exiting);
    return true;
}

}  // namespace pelmo
