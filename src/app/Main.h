#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdCoordinator.h"
#include "screen/MainServices.h"
#include "model/Settings.h"
#include "model/Version.h"
#include "ane/torvane/tweet/TweetANE.h"
#include "platform/core/FieldList.h"
#include "platform/core/Lifecycle.h"
#include "platform/core/Timers.h"
#include "platform/display/Clip.h"
#include "platform/display/Stage.h"

namespace pelmo {

class Bitmap;
class GameScene;
class NoticeLine;
class Platform;
class Screen;

// Holds the save record open before MainState is built on it.
struct MainRecord {
    explicit MainRecord(std::unique_ptr<KeyValueStore> store);
    std::unique_ptr<KeyValueStore> record;
};

// The application object: it starts the game, fits the stage to the device, waits for a steady
// frame rate before a screen starts, runs the frame loop, switches screens, owns the sounds and
// handles the app going away and coming back. Exactly one exists, for the life of the process.
class Main : private MainRecord, public Container, public MainServices {
public:
    Main(Platform& platform, Settings settings = Settings::defaults());
    ~Main() override;

    // Settings: the constants of the game and the values it was given (Settings, resolved).
    const std::string domain;
    const std::int32_t appID = 3;
    const std::string appName = "pelmo";
    const std::string appFullName = "Pelmoria";
    const std::string vNo = gameVersion();
    const Settings settings;

    // The share extension, created before the steps of the start-up.
    TweetANE tweetANE;

    // Every ad: the bridge and its slots, the full-screen web ad and the promotion panel.
    AdCoordinator ads;
    AdControl& adControl() override { return ads; }

    // Display fitting (the sizes are MainServices').
    static constexpr std::int32_t DISPLAY_HEIGHT_MAX = 1160;

    // Frame-rate gate.
    std::int32_t fps = 24;
    std::int32_t fpsCnt = 0;
    double fpsCheckTime = 0;  // ms since the process started (a 64-bit float: a 32-bit count overflows after 24 days)
    bool fpsOkFlg = false;
    std::int32_t infoDialogFlg = 0;

    // The current screen; at most one is set.
    GameScene* gameScene = nullptr;
    Screen* shopScene = nullptr;
    Screen* dataScene = nullptr;

    // Black bands for very tall screens.
    Container* blackTopMC = nullptr;
    Container* blackBottomMC = nullptr;
    bool blackMCAddFlg = false;

    // Share flags.
    bool tw_ins = false;
    bool fb_ins = false;
    bool line_ins = false;

    // Lifecycle and idle.
    bool chudanFlg = false;
    std::optional<Timers::Id> timer;  // Android watchdog, repeating 10,000 ms
    std::int32_t houchiFrame = 0;
    static constexpr std::int32_t HOUCHI_FRAME_MAX = 1440;
    bool houchiPopFlg = false;
    static constexpr double WATCHDOG_PERIOD_MS = 10000;
    static constexpr std::int32_t WATCHDOG_AWAY_SECONDS = 900;
    static constexpr std::int32_t RETURN_AD_SECONDS = 30;

    // Sound (the sounds and their levels are MainServices', soundNg the Music role's).
    static constexpr double MAIN_VOLUME_STD = SoundLevels::MAIN_VOLUME_STD;
    static constexpr std::int32_t MAIN_LOOPS = 30000;
    // setMainSound's flag that starts the current track again instead of choosing another.
    static constexpr Track MAIN_SOUND_RESTART = Track::Restart;
    std::shared_ptr<SoundChannel> mainChannel;
    Track mainSoundFlg = Track::Silent;
    std::shared_ptr<SoundChannel> dummyChannel;

    // Screen switching.
    void toGame() override;
    void toShop() override;
    void toData() override;
    void sceneDel();
    void blackObiDisplay();
    Screen* currentScreen() const;
    // A display object by the runner's path: names from Main down, "@scene" the current screen.
    DisplayObject* resolvePath(std::string_view path);

    // Per-frame handlers.
    void fpsCheck();
    void play_loop();

    // Sound.
    void soundSet(bool chudan = false) override;
    void soundOffNoSave() override;
    void soundOnNoSave() override;
    void setMainSound(Track flag) override;

    // Lifecycle and idle.
    void _onDeactivateHandler();
    void _onActivate();
    void _exitHandler();
    void _check_start_loop();
    void _check_enter_loop();
    // Before the process ends: a fever's total that waits is credited and saved, not lost.
    void creditFeverBeforeExit();
    void _stageMouse();

    std::int32_t kirikaeCnt = 0;  // screen switches counted by the display check once past the tutorial's start

    // The ads' display check, which counts screen switches past the tutorial's start, and the ad
    // frames of the native ads' callbacks on the screen and its popups.
    bool cm_disp_check();
    void callBackAdOK(std::int32_t adNo);
    void callBackAdNG(std::int32_t adNo);
    // Sends the install report while the record has not noted one that went through.
    void sendInstallReport();

    // Sharing (MainShare.cpp): Twitter with the share text, the content server's Kakao and Facebook
    // pages, and the store review page, noted in the record. A page the browser could not open is
    // told on the notice line, and answers false.
    bool _tw(const std::string& msg) override;
    bool _line(const std::string& msg) override;
    bool _fb(const std::string& msg) override;
    bool _review() override;
    void openPrivacyPage() override;
    static constexpr const char* BROWSER_FAILED_NOTICE = "브라우저를 열 수 없어요";
    static constexpr const char* SHARE_FAILED_NOTICE = "공유 화면을 열 수 없어요";
    const std::string& privacyUrl() const override { return settings.privacyUrl; }
    // The title, the trimmed message on its own line if any, an empty line and the store link.
    std::string shareText(std::string_view msg) const;
    // The extension's status event: the app quits as when it is closed, its pieces saved first.
    void _tweetStatusHandler();

    // The notice line: a short message just above the menu bar, over every screen, popup and
    // full-screen page, that fades out by itself. It takes no pointer and changes no state; showing
    // another replaces it at once. While none shows, it costs a frame nothing.
    void showNotice(std::string_view text) override;
    void showNotice(std::string_view text, double seconds);
    void hideNotice();
    NoticeLine* noticeLine = nullptr;  // on Main's display as notice_line

    // The back key (Esc): the topmost thing open that has a close button does what that button
    // does, when it shows: the full-screen ad, the promotion panel, then the current screen's popups.
    // False when nothing is open, so that the desktop leaves full screen instead.
    bool closeTopmost();

    // Display fitting for a screen of x × y pixels (the start-up's fitting, before the Windows and height rules).
    static void fitDisplay(int x, int y, std::int32_t& displayWidth, std::int32_t& displaynHeight);

    // Main's own fields, then its state's under the same names (`print main money`).
    void printableFields(FieldList& fields) const;
    std::optional<std::string> fieldText(std::string_view name) const { return pelmo::fieldText(*this, name); }

private:
    bool manufacturerHas(const char* part) const;
    bool osHas(const char* part) const;
    void setLevels(bool sounding);
    void listenStageMouse();
    void unlistenStageMouse();
    void openGate();
    void beginSwitch();
    void endSwitch();
    double processMs() const;
    // Opens a page in the browser, telling the player when it could not.
    bool openPage(const std::string& address);
    void showAdFrames(std::int32_t adNo, bool shown);

    std::unique_ptr<DisplayObject> retiredScreen_;  // the screen just switched away from
    FrameHandlerId playLoopId_ = 0;
    FrameHandlerId fpsCheckId_ = 0;
    FrameHandlerId enterLoopId_ = 0;
    bool timerTicking_ = false;
    ListenerId stagePressId_ = 0;
    ListenerId stageMoveId_ = 0;
    Lifecycle::Id activateId_ = 0, deactivateId_ = 0, exitingId_ = 0;
    // Expires with the save record: a report answered after the game has gone writes nothing.
    std::shared_ptr<const int> recordLife_ = std::make_shared<const int>(0);
};

}  // namespace pelmo
