/*
 * Builds and drives a complete headless game for tests. Progress turns a few named values into a
 * list of record keys, the constructor writes that list into a store in a temporary folder, and
 * start() then creates the platform and puts Main on its stage. The record is written only once,
 * so restart() goes through start() again and finds what the previous game saved. The stage owns
 * Main and main_ merely points to it, so it must be cleared or replaced whenever the platform
 * goes.
 */
#include "support/GameHarness.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "app/GameClasses.h"
#include "screen/Screen.h"
#include "model/SaveSchema.h"
#include "game/GameScene.h"
#include "shop/ShopScene.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/store/SqliteStore.h"

namespace pelmo::test {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one program.
    auto p = std::filesystem::temp_directory_path() / ("pelmo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An ended process may have had the same id and left its folder behind, so old contents are
    // cleared first.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    path_ = p.string();
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

GameHarness::Options Progress::options() const {
    using save::Key;
    // Both times below are worked out from the default clockMs. A test that then raises clockMs by
    // 60,000 in the returned options starts the game a minute after its last visit.
    GameHarness::Options o;
    auto put = [&o](Key key, StoreValue value) { o.record.emplace_back(save::name(key), std::move(value)); };
    auto number = [&put](Key key, double value) { put(key, save::numberAs(key, value)); };
    number(Key::initFlg, 1);
    number(Key::gameStartFlg, 1);
    number(Key::tutoFlg, save::entry(Key::tutoFlg).max);
    number(Key::money, money);
    number(Key::tapCount, tapCount);
    number(Key::lastTime, o.clockMs);
    number(Key::lastFeverTime, o.clockMs - feverAgoMs);
    number(Key::feverInfoFlg, feverInfoFlg);
    put(Key::souchiNumArray, souchi);
    put(Key::floorOpenFlgArray, open);
    put(Key::floorItemBuyFlgArray, floorBought);
    put(Key::floorItemCheckFlgArray, floorCheck);
    put(Key::mainItemBuyFlgArray, mainBought);
    put(Key::mainItemCheckFlgArray, mainCheck);
    for (const auto& kv : more) {
        // The earlier entry is dropped so that each key is in the list once, with the value from
        // `more`.
        std::erase_if(o.record, [&](const auto& e) { return e.first == kv.first; });
        o.record.push_back(kv);
    }
    return o;
}

Progress Progress::everyFloorOpen(std::int32_t devices) {
    Progress p;
    p.money = 1e9;
    p.souchi = IntArray(13, devices);
    p.open = IntArray(13, 1);
    p.floorBought = IntTable(13, IntArray{1, 1, 0});
    p.floorCheck = IntTable(13, IntArray{2, 2, 1});
    p.mainBought = IntArray{1, 1, 0, 0};
    p.mainCheck = IntArray{2, 2, 1, 0};
    return p;
}

Progress Progress::fiveFloorsOpen(double money) {
    Progress p;
    p.money = money;
    for (int i = 0; i < 5; ++i) {
        p.open[i] = 1;
        p.souchi[i] = 20 - 3 * i;
    }
    return p;
}

GameHarness::GameHarness() : GameHarness(Options{}) {}

GameHarness::GameHarness(Options options) : options_(std::move(options)) {
    // A misspelt key would go unread and the test would pass without testing what it names.
    for (const auto& [key, value] : options_.record)
        if (!save::find(key)) throw std::invalid_argument("the test record's key '" + key + "' is no key of the save record");
    // With no record given nothing is written, and the game starts on an empty folder. Otherwise
    // the store pointer's scope ends before start() opens the game on the same folder.
    if (!options_.record.empty()) {
        auto store = SqliteStore::open(save_.path(), "pelmo");
        for (auto& [key, value] : options_.record) store->set(key, value);
        if (!store->flush()) throw std::runtime_error("the test record could not be written");
    }
    start(options_.clockMs);
}

GameHarness::~GameHarness() {
    // Main was built with a reference to the platform, so it is taken off the stage while the
    // platform still exists. main_ is null if a restart failed halfway.
    if (main_) platform_->stage().removeChild(*main_);
}

void GameHarness::start(double clockMs) {
    HeadlessOptions o;
    if (!DeviceInfo::fromProfile(options_.device, options_.width, options_.height, o.device))
        throw std::invalid_argument("unknown device profile " + options_.device);
    o.assetDir = PELMO_ASSET_DIR;
    o.saveDir = save_.path();
    o.clockStartMs = clockMs;
    o.network = options_.network;
    // A phone has the maker's ad and share extensions; the desktop draws placeholders and shares in the browser.
    if (options_.device != "desktop") o.nativeExtensions = phoneExtensions();
    o.latencyMs = options_.latencyMs;
    auto p = HeadlessPlatform::create(o, gameClasses());
    if (!p) throw std::runtime_error(p.error());
    platform_ = std::move(p.value());
    Settings settings = Settings::defaults();
    if (!options_.domain.empty()) settings.domain = options_.domain;
    main_ = &platform_->stage().add(std::make_unique<Main>(*platform_, settings));
}

GameScene& GameHarness::startedGame() {
    frames(12);
    if (!main_->gameScene) throw std::runtime_error("the game screen is not up after 12 frames");
    if (main_->state.culcFlg != MainState::CulcStat::Done)
        throw std::runtime_error("the offline earnings are not paid after 12 frames: culcFlg is " +
                                 std::to_string(static_cast<int>(main_->state.culcFlg)));
    return *main_->gameScene;
}

ShopScene& GameHarness::startedShop() {
    frames(12);
    main_->toShop();
    frames(12);
    // The cast gives null both when there is no shop screen and when it is of another type, so one
    // check covers both.
    auto* shop = dynamic_cast<ShopScene*>(main_->shopScene);
    if (!shop) throw std::runtime_error("the shop is not up after 12 frames");
    if (shop->gameFlg != 1) throw std::runtime_error("the shop is not running: gameFlg is " + std::to_string(shop->gameFlg));
    if (main_->state.culcFlg != MainState::CulcStat::Done)
        throw std::runtime_error("the offline earnings are not paid in the shop: culcFlg is " +
                                 std::to_string(static_cast<int>(main_->state.culcFlg)));
    return *shop;
}

void GameHarness::restart() {
    // The clock belongs to the platform, so its time is read before reset() destroys it.
    double now = platform_->clock().nowMs();
    if (main_) platform_->stage().removeChild(*main_);
    // If start() throws, the null pointer keeps find(), screen() and the destructor from touching
    // a destroyed Main.
    main_ = nullptr;
    platform_.reset();
    start(now);
}

void GameHarness::tap(DisplayObject& o) {
    // The point is worked out once, so the release lands where the press did even if the press
    // moves or resizes the object.
    const Point c = platform_->stage().pressPoint(o);
    platform_->press(c);
    platform_->release(c);
}

DisplayObject* GameHarness::find(const std::string& path) {
    return main_ ? main_->resolvePath(path) : nullptr;
}

std::string GameHarness::soundNames() {
    return SoundPlay::describe(platform_->soundLog().takePlays());
}

}  // namespace pelmo::test
