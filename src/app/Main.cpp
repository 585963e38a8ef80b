#include "app/Main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "ads/Ad.h"
#include "ads/FullScreenAdClip.h"
#include "ads/KoreaAD.h"
#include "ads/PromoPanelClip.h"
#include "game/GameScene.h"
#include "data/DataScene.h"
#include "shop/ShopScene.h"
#include "screen/HouchiPop.h"
#include "app/NoticeLine.h"
#include "model/GamePro.h"
#include "model/SaveNotice.h"
#include "game/ResultPop.h"
#include "report/MyDB.h"
#include "platform/Platform.h"
#include "platform/core/Clock.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/Bitmap.h"
#include "platform/library/Library.h"
#include "platform/sound/SoundSystem.h"

namespace pelmo {

MainRecord::MainRecord(std::unique_ptr<KeyValueStore> store) : record(std::move(store)) {}

Main::Main(Platform& p, Settings s)
    // Step 1: the save record named after the app, then the sounds and levels, the tables and
    // arrays (MainState) and the date of start-up.
    : MainRecord(p.openStore("pelmo", MainState::storeOptions())),
      MainServices(*record, p),
      domain(s.domain),
      settings(s.resolved()),
      tweetANE(p, [this] { _tweetStatusHandler(); }),
      ads(*this, p, domain, appID, vNo, settings.trackingHostPart, [this] { return houchiPopFlg; }) {
    name = "main";
    setLevels(true);
    Stage& stage = platform.stage();
    // The stage's frame rate.
    fps = static_cast<std::int32_t>(stage.frameRate());
    // Uniform scaling, centring and touch as pointer events are the backends' (StageFit).
    // Lifecycle events.
    Lifecycle& life = platform.lifecycle();
    activateId_ = life.on(LifecycleEvent::Activate, [this] { _onActivate(); });
    deactivateId_ = life.on(LifecycleEvent::Deactivate, [this] { _onDeactivateHandler(); });
    exitingId_ = life.on(LifecycleEvent::Exiting, [this] { _exitHandler(); });
    // Display fitting.
    const DeviceInfo& device = platform.device();
    fitDisplay(device.screenWidth, device.screenHeight, displayWidth, displaynHeight);
    // Keep-awake on iOS.
    if (manufacturerHas("iOS")) platform.setKeepAwake(true);
    // Windows always shows 640 × 960.
    if (osHas("Windows")) {
        displaynHeight = 960;
        displayWidth = 640;
    }
    // The shown height never exceeds 1160.
    if (displaynHeight > DISPLAY_HEIGHT_MAX) displaynHeight = DISPLAY_HEIGHT_MAX;
    // The silent loop that keeps an Android build's audio alive.
    if (manufacturerHas("Android"))
        dummyChannel = sounds.dummySound.play(0, std::numeric_limits<std::int32_t>::max(), &levels.soundTransform0);
    // The shown area's corner in stage units.
    stdX = (stageWidth - displayWidth) / 2;
    stdY = (stageHeight - displaynHeight) / 2;
    // The notice line, resting above the menu bar of the shown area.
    noticeLine = &add(std::make_unique<NoticeLine>(platform.library(), stageWidth,
                                                   stdY + displaynHeight - GamePro::MENU_BAR_HEIGHT - NoticeLine::MENU_BAR_GAP));
    // Share flags.
    tw_ins = fb_ins = line_ins = true;
    // The ads. Their bridge listens for activate and deactivate after Main, so Main's handlers
    // run first.
    ads.start(life, device, stageWidth, stageHeight, settings.bannerUnitId, settings.rectangleUnitId);
    // The player is told once when saves stop reaching the disk and once when they reach it again;
    // a record that could not be written from the start is told at once.
    record->watchSaveState([this](SaveState state) { showNotice(SaveNotice::textFor(state), SaveNotice::SECONDS); });
    if (record->saveState() == SaveState::notSaving) showNotice(SaveNotice::CANNOT_SAVE, SaveNotice::SECONDS);
    // A value of the record that cannot be read takes a backup's before anything reads it.
    state.mendUnreadable();
    // The mute setting.
    soundNg = state.readSoundNg();
    soundSet();
    // Ambient audio on iOS.
    if (manufacturerHas("iOS")) platform.setAmbientAudio(true);
    // The arrays start at zero (MainState); load the record or create it.
    state.loadSaveData();
    // Pointer activity anywhere re-arms the idle counter.
    listenStageMouse();
    // The rates.
    for (std::int32_t f = 0; f < MainState::FLOOR_NUM_MAX; ++f) state.culcFloorMps(f);
    state.culcMps();
    // The back key.
    stage.setBackHandler([this] { return closeTopmost(); });
    // The frame loop, then the first screen.
    playLoopId_ = stage.addFrameHandler([this] { play_loop(); });
    toGame();
}

Main::~Main() {
    Stage& stage = platform.stage();
    for (FrameHandlerId id : {playLoopId_, fpsCheckId_, enterLoopId_})
        if (id) stage.removeFrameHandler(id);
    unlistenStageMouse();
    stage.setBackHandler({});
    if (timer) platform.timers().stop(*timer);
    Lifecycle& life = platform.lifecycle();
    life.off(activateId_);
    life.off(deactivateId_);
    life.off(exitingId_);
    // The record outlives Main's members: its last flush at closing tells no notice line.
    record->watchSaveState({});
    sceneDel();
    // The ads go before the members they call back into.
    ads.dispose();
}

void Main::fitDisplay(int x, int y, std::int32_t& width, std::int32_t& height) {
    if (x <= 0 || y <= 0) return;
    const double ratio = double(y) / double(x);
    if (ratio == 960.0 / 640.0) return;
    // Held within the 32-bit range before the cast; the shown height is capped later anyway.
    constexpr double LIMIT = 2147483647.0;
    if (ratio < 960.0 / 640.0)
        width = static_cast<std::int32_t>(std::min(double(x) / double(y) * 960, LIMIT));
    else
        height = static_cast<std::int32_t>(std::min(ratio * 640, LIMIT));
}

bool Main::manufacturerHas(const char* part) const {
    return platform.device().manufacturer.find(part) != std::string::npos;
}

bool Main::osHas(const char* part) const {
    return platform.device().os.find(part) != std::string::npos;
}

double Main::processMs() const {
    return std::floor(platform.clock().processMs());
}

Screen* Main::currentScreen() const {
    if (gameScene) return gameScene;
    if (shopScene) return shopScene;
    return dataScene;
}

DisplayObject* Main::resolvePath(std::string_view path) {
    constexpr std::string_view SCENE = "@scene";
    if (!path.starts_with(SCENE)) return findPath(path);
    Screen* screen = currentScreen();
    if (path == SCENE) return screen;
    if (!screen || path[SCENE.size()] != '/') return nullptr;
    return screen->findPath(path.substr(SCENE.size() + 1));
}

// --- Screens ------------------------------------------------------------------------------------

// The switches differ only in the screen they build: before it the frame rate and the old screen
// go, after it the frame-rate gate and the black bands.
void Main::beginSwitch() {
    platform.stage().setFrameRate(24);
    fps = 24;
    sceneDel();
}

void Main::endSwitch() {
    openGate();
    blackObiDisplay();
}

void Main::toGame() {
    beginSwitch();
    gameScene = &add(std::make_unique<GameScene>(1, *this));
    endSwitch();
}

void Main::toShop() {
    beginSwitch();
    shopScene = &add(std::make_unique<ShopScene>(1, *this));
    endSwitch();
}

void Main::toData() {
    beginSwitch();
    dataScene = &add(std::make_unique<DataScene>(1, *this));
    endSwitch();
}

void Main::sceneDel() {
    Screen* screen = currentScreen();
    if (screen) {
        // Off the display, told to stop, then forgotten. It is destroyed on the next frame, not
        // here: the switch may come from a handler of that very screen, still running.
        retiredScreen_ = removeChild(*screen);
        screen->remove();
    }
    gameScene = nullptr;
    shopScene = nullptr;
    dataScene = nullptr;
    ads.parkStartedPages();
}

void Main::openGate() {
    fpsCheckTime = processMs();
    fpsCnt = 0;
    if (!fpsCheckId_) fpsCheckId_ = platform.stage().addFrameHandler([this] { fpsCheck(); });
}

void Main::fpsCheck() {
    ++fpsCnt;
    if (fpsCnt < fps / 2.0 * 0.8) return;
    if (processMs() - fpsCheckTime > 500) {
        fpsCnt = 0;
        fpsCheckTime = processMs();
        return;
    }
    platform.stage().removeFrameHandler(fpsCheckId_);
    fpsCheckId_ = 0;
    if (gameScene) {
        gameScene->start();
        // The full-screen web ad on the first pass after launch, else the ads' display check.
        if (infoDialogFlg == 0)
            ads.ad_zengamen->_start();
        else
            cm_disp_check();
        ++infoDialogFlg;
        sendInstallReport();
    } else if (Screen* screen = currentScreen()) {
        screen->start();
        cm_disp_check();
    }
    fpsOkFlg = true;
}

void Main::blackObiDisplay() {
    if (displaynHeight < DISPLAY_HEIGHT_MAX) return;
    if (!blackMCAddFlg) {
        auto black = Picture::solid("blackObi", 50, 50, 0x000000);
        auto band = [&](double y) {
            auto c = std::make_unique<Container>();
            auto& b = c->add(std::make_unique<Bitmap>(black));
            b.scaleX = 640.0 / 50;
            b.scaleY = 150.0 / 50;
            c->y = y;
            c->mouseEnabled = false;
            c->mouseChildren = false;
            return c;
        };
        blackTopMC = &add(band(-249));
        blackTopMC->name = "blackTopMC";
        blackBottomMC = &add(band(1059));
        blackBottomMC->name = "blackBottomMC";
        blackMCAddFlg = true;
    }
    raise(*blackTopMC);
    raise(*blackBottomMC);
}

// --- Frame loop ---------------------------------------------------------------------------------

void Main::play_loop() {
    retiredScreen_.reset();
    noticeLine->play_loop();
    if (!fpsOkFlg) return;
    if (state.gameStartFlg) {
        state.stampNowTime();
        state.addMpfMoney();
        state.countMoneySave();
        // The idle counter stands still while a full-screen web page covers the game.
        if (!ads.webPageStarted()) {
            if (houchiFrame < HOUCHI_FRAME_MAX) {
                ++houchiFrame;
            } else if (!houchiPopFlg) {
                houchiPopFlg = true;
                if (Screen* screen = currentScreen()) screen->openHouchiPop();
            }
        }
    }
    if (Screen* screen = currentScreen()) screen->frame();
}

// --- Notice line --------------------------------------------------------------------------------

void Main::showNotice(std::string_view text) {
    noticeLine->show(text);
}

void Main::showNotice(std::string_view text, double seconds) {
    noticeLine->show(text, seconds);
}

void Main::hideNotice() {
    noticeLine->hide();
}

// --- Sound --------------------------------------------------------------------------------------

void Main::setLevels(bool sounding) {
    levels.set(sounding);
    if (mainChannel) mainChannel->setVolume(levels.mainTransform.volume);
}

void Main::soundSet(bool chudan) {
    setLevels(!soundNg && !chudan);
    state.write(save::Key::soundNg, soundNg);
    state.flushRecord();
}

void Main::soundOffNoSave() {
    setLevels(false);
}

void Main::soundOnNoSave() {
    setLevels(true);
}

void Main::setMainSound(Track flag) {
    if (flag == mainSoundFlg) return;
    if (flag != MAIN_SOUND_RESTART) mainSoundFlg = flag;
    if (mainChannel) {
        mainChannel->stop();
        mainChannel.reset();
    }
    switch (mainSoundFlg) {
        case Track::Silent: mainChannel = sounds.main1Sound.play(0, MAIN_LOOPS, &levels.soundTransform0); break;
        case Track::Game: mainChannel = sounds.main1Sound.play(0, MAIN_LOOPS, &levels.mainTransform); break;
        case Track::Fever: mainChannel = sounds.main2Sound.play(0, MAIN_LOOPS, &levels.mainTransform); break;
        case Track::Story: mainChannel = sounds.main3Sound.play(20, MAIN_LOOPS, &levels.mainTransform); break;
        case Track::Restart: break;
    }
}

// --- Lifecycle and idle -------------------------------------------------------------------------

void Main::listenStageMouse() {
    if (stagePressId_) return;
    Stage& stage = platform.stage();
    stagePressId_ = stage.on(PointerType::Press, [this](PointerEvent&) { _stageMouse(); });
    stageMoveId_ = stage.on(PointerType::Move, [this](PointerEvent&) { _stageMouse(); });
}

void Main::unlistenStageMouse() {
    if (!stagePressId_) return;
    Stage& stage = platform.stage();
    stage.off(stagePressId_);
    stage.off(stageMoveId_);
    stagePressId_ = stageMoveId_ = 0;
}

void Main::_stageMouse() {
    houchiFrame = 0;
    houchiPopFlg = false;
}

void Main::_onDeactivateHandler() {
    if (manufacturerHas("iOS")) platform.setKeepAwake(false);
    state.writeLastAppData();
    if (manufacturerHas("Android")) {
        if (!timer) timer = platform.timers().startRepeating(WATCHDOG_PERIOD_MS, [this] { _check_start_loop(); });
        timerTicking_ = true;
        if (!enterLoopId_) enterLoopId_ = platform.stage().addFrameHandler([this] { _check_enter_loop(); });
    }
    chudanFlg = true;
    if (mainChannel) mainChannel->stop();
    ads.ad_chudan_all();
    soundSet(true);
    unlistenStageMouse();
    if (playLoopId_) {
        platform.stage().removeFrameHandler(playLoopId_);
        playLoopId_ = 0;
    }
    state.writeLastAppData();
    fps = static_cast<std::int32_t>(platform.stage().frameRate());
    platform.stage().setFrameRate(0);
    state.flushRecord();
    state.so.checkpoint();  // the journal folded in while the app may be killed away
}

void Main::_check_start_loop() {
    if (!timerTicking_) return;  // unregistered from the timer at activation
    _check_enter_loop();
}

void Main::_check_enter_loop() {
    if (!chudanFlg) return;
    if (state.secondsAway() < WATCHDOG_AWAY_SECONDS) return;
    if (timer) {
        platform.timers().stop(*timer);
        timer.reset();
    }
    timerTicking_ = false;
    if (enterLoopId_) {
        platform.stage().removeFrameHandler(enterLoopId_);
        enterLoopId_ = 0;
    }
    creditFeverBeforeExit();
    platform.lifecycle().requestExit(0);
}

void Main::creditFeverBeforeExit() {
    if (fever.creditOnLeave()) state.saveData();
}

void Main::_exitHandler() {
    creditFeverBeforeExit();
    state.writeLastAppData();
    state.flushRecord();
    state.so.checkpoint();
    platform.lifecycle().requestExit(0);
}

void Main::_onActivate() {
    if (!chudanFlg) return;
    if (manufacturerHas("iOS")) platform.setKeepAwake(true);
    if (manufacturerHas("Android")) {
        timerTicking_ = false;
        if (enterLoopId_) {
            platform.stage().removeFrameHandler(enterLoopId_);
            enterLoopId_ = 0;
        }
    }
    chudanFlg = false;
    platform.stage().setFrameRate(fps);
    houchiFrame = 0;
    if (houchiPopFlg) {
        if (Screen* screen = currentScreen()) {
            screen->openHouchiPop();
            if (screen->houchi_pop) {
                screen->houchi_pop->x = 5000;
                screen->houchi_pop->_close();
            }
        }
        soundOnNoSave();
    }
    houchiPopFlg = false;
    soundSet();
    setMainSound(MAIN_SOUND_RESTART);
    listenStageMouse();
    state.moneySaveCnt = 0;
    if (!playLoopId_) playLoopId_ = platform.stage().addFrameHandler([this] { play_loop(); });
    state.culcFlg = MainState::CulcStat::Pending;
    // Advertising on return: after an interstitial the player closed, or while a fever time runs,
    // the ads come back as they were.
    ads.resumeOnReturn(fever.feverStat >= FeverStat::Playing, state.secondsAway() >= RETURN_AD_SECONDS);
}

bool Main::cm_disp_check() {
    // The stored step, as the record has it.
    const auto stored = static_cast<TutoStep>(state.readInt(save::name(save::Key::tutoFlg)).value_or(0));
    if (stored != TutoStep::FirstPop) ++kirikaeCnt;
    return false;
}

void Main::showAdFrames(std::int32_t adNo, bool shown) {
    const std::string name = "waku" + std::to_string(adNo);
    auto show = [&](DisplayObject* holder) {
        if (!holder) return;
        if (auto* c = dynamic_cast<Container*>(holder))
            if (DisplayObject* frame = c->find<DisplayObject>(name)) frame->visible = shown;
    };
    Screen* screen = currentScreen();
    show(screen);
    if (gameScene) show(gameScene->result_pop);
    if (screen) show(screen->houchi_pop);
}

void Main::callBackAdOK(std::int32_t adNo) {
    showAdFrames(adNo, true);
}

void Main::callBackAdNG(std::int32_t adNo) {
    showAdFrames(adNo, false);
}

bool Main::closeTopmost() {
    // Main's own display, top down: a started full-screen page lies over the screen it covers.
    for (int i = numChildren() - 1; i >= 0; --i) {
        const DisplayObject* o = childAt(i);
        if (ads.closeStartedPage(o)) return true;
        if (Screen* screen = currentScreen(); screen && o == screen) return screen->closeTopmost();
    }
    return false;
}

void Main::sendInstallReport() {
    if (MainState::isOn(state.readInt(save::name(save::Key::install)).value_or(MainState::FLAG_OFF))) return;
    MyDB::_install({platform.http(), platform.random(), recordLife_}, domain, appName, state.so, manufacturerHas("iOS") ? 1 : 2);
}

// --- Scripted runner ----------------------------------------------------------------------------

void Main::printableFields(FieldList& fields) const {
    // Held objects print as their class, or null; a channel and the timer as what they are doing.
    auto playing = [](const std::shared_ptr<SoundChannel>& c) { return c && c->playing() ? "playing" : "none"; };
    fields.add("domain", domain);
    fields.add("appID", appID);
    fields.add("appName", appName);
    fields.add("appFullName", appFullName);
    fields.add("vNo", vNo);
    fields.add("stageWidth", stageWidth);
    fields.add("stageHeight", stageHeight);
    fields.add("displayWidth", displayWidth);
    fields.add("displaynHeight", displaynHeight);
    fields.add("stdX", stdX);
    fields.add("stdY", stdY);
    fields.add("fps", fps);
    fields.add("fpsCnt", fpsCnt);
    fields.add("fpsCheckTime", fpsCheckTime);
    fields.add("fpsOkFlg", fpsOkFlg);
    fields.add("infoDialogFlg", infoDialogFlg);
    fields.add("blackMCAddFlg", blackMCAddFlg);
    fields.add("tw_ins", tw_ins);
    fields.add("fb_ins", fb_ins);
    fields.add("line_ins", line_ins);
    fields.add("tweetANE", [this] { return tweetANE.available() ? "TweetANE" : "TweetANE (no extension)"; });
    fields.add("chudanFlg", chudanFlg);
    fields.add("houchiFrame", houchiFrame);
    fields.add("HOUCHI_FRAME_MAX", HOUCHI_FRAME_MAX);
    fields.add("houchiPopFlg", houchiPopFlg);
    fields.add("mainSoundFlg", mainSoundFlg);
    fields.add("soundNg", soundNg);
    fields.add("MAIN_VOLUME_STD", MAIN_VOLUME_STD);
    fields.add("soundTransform250", levels.soundTransform250.volume);
    fields.add("soundTransform200", levels.soundTransform200.volume);
    fields.add("soundTransform150", levels.soundTransform150.volume);
    fields.add("soundTransform100", levels.soundTransform100.volume);
    fields.add("soundTransform70", levels.soundTransform70.volume);
    fields.add("soundTransform50", levels.soundTransform50.volume);
    fields.add("soundTransform30", levels.soundTransform30.volume);
    fields.add("soundTransform0", levels.soundTransform0.volume);
    fields.add("clickSoundTransform", levels.clickSoundTransform.volume);
    fields.add("mainTransform", levels.mainTransform.volume);
    fields.add("mainChannel", [this, &playing] { return playing(mainChannel); });
    fields.add("dummyChannel", [this, &playing] { return playing(dummyChannel); });
    fields.add("timer", [this] { return !timer ? "none" : timerTicking_ ? "running, watching" : "running"; });
    fields.add("kirikaeCnt", kirikaeCnt);
    fields.nest("koreaAD", ads.koreaAD.get());
    fields.nest("ad_fotter", ads.ad_fotter.get());
    fields.nest("ad_rectan", ads.ad_rectan.get());
    fields.add("gameScene", gameScene ? "GameScene" : "null");
    fields.add("shopScene", shopScene ? "ShopScene" : "null");
    fields.add("dataScene", dataScene ? "DataScene" : "null");
    fields.nest("ad_zengamen", ads.ad_zengamen);
    fields.nest("ad_appJisha", ads.ad_appJisha);
    fields.nest("noticeLine", noticeLine);
    fields.add("snsFeverFlg", fever.snsFeverFlg);
    fields.nest("fever", &fever);
    state.printableFields(fields);
}

}  // namespace pelmo
