#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Main.h"
#include "platform/headless/HeadlessPlatform.h"

namespace pelmo {
class GameScene;
class ShopScene;
}  // namespace pelmo

namespace pelmo::test {

// A temporary folder, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The whole game on the headless backend: the game's assets, a save record in a temporary folder,
// a virtual clock, and Main on the stage. restart() ends the game and starts it again on the same
// record, as closing and reopening the app does.
class GameHarness {
public:
    struct Options {
        std::string device = "desktop";
        int width = 640;
        int height = 960;
        double clockMs = 1'800'000'000'000;  // a fixed wall-clock start
        bool network = false;
        std::string domain;               // the content server; empty: the build's default
        std::optional<double> latencyMs;  // answers delayed on the virtual clock (the runner's `latency`)
        // Keys written into the record before the game first opens it.
        std::vector<std::pair<std::string, StoreValue>> record;
    };
    GameHarness();
    explicit GameHarness(Options options);
    ~GameHarness();

    Main& main() { return *main_; }
    HeadlessPlatform& platform() { return *platform_; }
    Screen* screen() { return main_ ? main_->currentScreen() : nullptr; }

    void frames(int n) { platform_->frames(n); }
    void advanceClock(double ms) { platform_->wait(ms); }
    void press(double x, double y) { platform_->press({x, y}); }
    void move(double x, double y) { platform_->move({x, y}); }
    void release(double x, double y) { platform_->release({x, y}); }
    // Press and release where a player presses an object: the middle of the part of it on the stage
    // that a press reaches (Stage::pressPoint), as the runner's `tap PATH` does.
    void tap(DisplayObject& o);
    void deactivate() { platform_->emit(LifecycleEvent::Deactivate); }
    void activate() { platform_->emit(LifecycleEvent::Activate); }
    void exit() { platform_->emit(LifecycleEvent::Exiting); }

    // Ends this game (without flushing anything more, as a killed process) and starts it again
    // on the same record, the clock going on from where it stood.
    void restart();
    const std::string& saveDir() const { return save_.path(); }

    // A display object by its path from Main down; "@scene/..." starts at the current screen.
    DisplayObject* find(const std::string& path);

    // The game screen once its start gate has passed and the offline earnings are paid (12 frames
    // from a new game); throws when it is not up then.
    GameScene& startedGame();
    // The same, then the switch to the shop and its own 12 frames: the shop, running.
    ShopScene& startedShop();
    std::string soundNames();  // "ClickSound@1 ..." since the last call

private:
    void start(double clockMs);
    Options options_;
    TempFolder save_;
    std::unique_ptr<HeadlessPlatform> platform_;
    Main* main_ = nullptr;
};

// A player past the tutorial, as a test sets up the record: the progress it names, the rest as a
// new player's; the last visit and the last fever time at the harness's clock (the fever
// `feverAgoMs` earlier). Keys in `more` are added, replacing any of the same name.
struct Progress {
    double money = 0;
    std::int32_t tapCount = 0;
    IntArray souchi = IntArray(13, 0);
    IntArray open = IntArray(13, 0);
    IntTable floorBought = IntTable(13, IntArray(3, 0));
    IntTable floorCheck = IntTable(13, IntArray(3, 0));
    IntArray mainBought = IntArray(4, 0);
    IntArray mainCheck = IntArray(4, 0);
    std::int32_t feverInfoFlg = 0;
    double feverAgoMs = 0;
    std::vector<std::pair<std::string, StoreValue>> more;

    GameHarness::Options options() const;
    // A well-advanced factory for the benchmarks: every floor open with `devices` each, the first
    // two items of every floor and main items 0 and 1 bought, pieces to spare.
    static Progress everyFloorOpen(std::int32_t devices);
    // The player the drawing benchmarks measure: the first five floors open, 20, 17, 14, 11 and 8
    // devices on them, `money` pieces.
    static Progress fiveFloorsOpen(double money);
};

}  // namespace pelmo::test
