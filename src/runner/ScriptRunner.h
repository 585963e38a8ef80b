#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Settings.h"
#include "platform/device/DeviceInfo.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/RecordLock.h"

namespace pelmo {

class DisplayObject;
class HeadlessPlatform;
class Main;

// Runs the game on the headless backend from a script, one command a line, and prints what the
// script asks for. It is how bugs are reproduced, screenshots made and whole sessions checked.
class ScriptRunner {
public:
    // `settings` are Main's until a `server` line changes the server.
    ScriptRunner(std::ostream& out, std::ostream& err, std::string assetDir, Settings settings = Settings::defaults());
    ~ScriptRunner();

    // Runs every line; answers 0, or 2 for a line it cannot read (after saying which and why).
    int run(std::istream& script);
    // One line (number for messages). False when the line cannot be read.
    bool runLine(const std::string& line, int lineNo);

    Main* main() const { return main_; }
    HeadlessPlatform* platform() const { return platform_.get(); }

    // A JSON value as the stored value the runner writes: numbers by the key's type in the save
    // schema, strings as text.
    static std::optional<StoreValue> storeValueFromJson(const std::string& key, const std::string& json);

private:
    // One line of the script: its words (comment dropped), its text, its number.
    struct Line {
        const std::vector<std::string>& words;
        const std::string& text;
        int no;
    };
    enum class Phase;
    struct Command;

    bool fail(int lineNo, const std::string& why);
    // True when the line has exactly n words after the command; else fails with the usage `form`.
    bool needs(const Line& line, std::size_t n, std::string_view form);
    bool deviceCommand(const Line& line);
    bool clockCommand(const Line& line);
    bool latencyCommand(const Line& line);
    bool saveCommand(const Line& line);
    bool serverCommand(const Line& line);
    bool recordCommand(const Line& line);
    bool startCommand(const Line& line);
    bool printCommand(const Line& line);
    bool screenshotCommand(const Line& line);
    bool framesCommand(const Line& line);
    bool waitCommand(const Line& line);
    bool pointerCommand(const Line& line);
    bool lifecycleCommand(const Line& line);
    bool start(int lineNo);
    void stopGame();
    DisplayObject* resolve(const std::string& path) const;
    void print(const std::vector<std::string>& words, int lineNo, bool& ok);
    std::string saveJson() const;

    std::ostream& out_;
    std::ostream& err_;
    std::string assetDir_;
    DeviceInfo device_;
    std::optional<double> clockMs_;
    std::optional<double> latencyMs_;
    std::string saveDir_;
    std::string tempDir_;  // made on the first start when no save folder is given; removed at the end
    Settings settings_;
    std::vector<std::pair<std::string, StoreValue>> records_;
    std::optional<RecordLock> lock_;  // held from a start until the game stops, as a game holds its record
    std::unique_ptr<HeadlessPlatform> platform_;
    Main* main_ = nullptr;  // owned by the stage
    bool started_ = false;
    std::optional<double> lastWallMs_;  // the wall clock when the last game ended
    double closedFor_ = 0;              // ms waited since then
    static constexpr double MAX_WAIT_MS = 31'536'000'000;
    static constexpr double MAX_FRAMES = 100'000'000;
};

}  // namespace pelmo
