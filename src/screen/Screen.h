#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdControl.h"
#include "sound/GameSound.h"
#include "screen/ListenerGroup.h"
#include "screen/Music.h"
#include "screen/ScreenSwitch.h"
#include "screen/Sharing.h"
#include "model/FeverTime.h"
#include "model/MainState.h"
#include "model/NumberFormat.h"
#include "platform/core/FieldList.h"
#include "platform/display/Clip.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

class HouchiPop;
class MainServices;
class MsgPro;
class Platform;
class ScrollList;
class TextField;

// What Main expects of every screen: built with a screen number and Main, started once the
// frame-rate gate passes, one frame of work per tick, removed before it is dropped; and the parts
// every screen shares: the idle popup and its wrappers, the offline-earnings step, the menu bar,
// the info bar's texts and switches. Screen runs the shared steps of the start, the frame and the
// removal itself, in their order, around the screen's own onStart, onFrame and onRemove; a screen
// with a scrolling list hands its list over (useList) and the shared steps drive it too.
class Screen : public Clip {
public:
    Screen(int sceneNo, MainServices& main);
    ~Screen() override;

    // Where a closed popup waits: far right of the stage, out of sight and out of the pointer's way.
    static constexpr double POP_PARK_X = 5000;

    const int sceneNo;
    // The game's state and rules; Main's roles, each handed on to the parts that use it; the
    // platform's services. A screen is handed Main whole only to be cut into these.
    MainState& parentMC;
    ScreenSwitch& screens;
    Sharing& sharing;
    Music& music;
    AdControl& ads;
    Platform& platform;
    const MsgPro& msgPro;
    FeverTime& fever;                 // Main's, looked at afresh by every screen
    const GamePro& gamePro;           // Main's tables, for the screen and what it holds
    HouchiPop* houchi_pop = nullptr;  // placed child
    Clip* culc_mc = nullptr;          // placed child: the cover while the offline earnings are computed
    Clip* loading = nullptr;          // placed child: the cover until the screen starts
    // Optional placed child: the offline earnings floating up once they are paid, with how long the
    // player was away. It takes no pointer and changes nothing.
    Clip* gain_mc = nullptr;
    // How far the float's texts rise and sink about their resting place while it shows.
    static constexpr double GAIN_DRIFT = 12;
    // The float's heights tried from the top of the view down, this far apart.
    static constexpr double GAIN_STEP = 4;
    // Placed children every screen has: the menu bar and its buttons, the covers beside the stage.
    Clip* menu_bar = nullptr;
    Clip* game_btn = nullptr;
    Clip* shop_btn = nullptr;
    Clip* data_btn = nullptr;
    Clip* kakushi_left = nullptr;
    Clip* kakushi_right = nullptr;
    // Inside the screen's info bar.
    TextField* money_text = nullptr;
    TextField* mps_text = nullptr;
    Clip* sound_btn = nullptr;
    Clip* jisha_icon = nullptr;

    // State of the visit.
    bool gameFlg = false;  // while the screen runs its per-frame update

    // Shared with Main: the arrays and the sizes, under Main's names.
    IntArray& floorOpenFlgArray;
    IntArray& souchiNumArray;
    std::vector<double>& floorMpsArray;
    IntArray& mainItemBuyFlgArray;
    const std::int32_t displaynHeight, displayWidth, stageWidth, stageHeight, stdX, stdY;
    // Main's sounds and their levels.
    const GameSounds& sounds() const { return sounds_; }
    const SoundLevels& levels() const { return levels_; }

    // Started once the frame-rate gate passes: covers down, the list's scroller and the listeners
    // on, the sound switch's look, the banner and the background track, then the screen's onStart.
    void start();
    // One frame: nothing before the start or while the offline earnings are paid; then the
    // screen's onFrame, and last the money text, the list's scroller, what lies out of view and
    // the return's float.
    void frame();
    // Before the screen is dropped: no more frames, presses or ads; the screen's onRemove; the idle
    // popup closed and the list's scroller stopped.
    void remove();

    void openHouchiPop();
    void closeHouchiPop();
    // The back key: the topmost popup that is open does what its close button does, if that button
    // shows now. True when some popup is open, whether or not it could be closed; false when none.
    bool closeTopmost();

    // Ads: the footer banner starts with the screen (and a screen's own ads with it, where it adds
    // them); removing it stops the banner and the rectangle; pause and resume reach every ad that shows.
    virtual void startAd();
    void stopAd();
    void chudanAd();
    void activeAd();

    // The info bar's two texts; the money text is rewritten every frame.
    void reloadMoney();
    void reloadMps();
    // The info bar's switches: sound on and off (saved), and the promotion panel.
    void _sound();
    void _osusume_btn();
    // The click of every button, at the click level.
    void click() const;

    // A popup's wrappers move it onto the stage to open it and park it to close it.
    static void showPop(DisplayObject& pop);
    static void parkPop(DisplayObject& pop);

    // The fields the scripted runner prints, by name; a screen lists its own before these.
    virtual void printableFields(FieldList& fields) const;
    std::optional<std::string> fieldText(std::string_view name) const { return pelmo::fieldText(*this, name); }

protected:
    // The screen's own part of each step, called by start, frame and remove.
    virtual void onStart() = 0;
    virtual void onFrame() = 0;
    virtual void onRemove() = 0;

    // Finds the shared placed children once the screen is filled from the library; the info bar's
    // texts and switches are the screen's to set.
    void findSharedChildren();
    // The screen's scrolling list, which it owns and which outlives every step of the lifecycle.
    void useList(ScrollList& list) { list_ = &list; }
    // The part of the stage between the info bar and the menu bar, and whether a list object of
    // the given height at y shows any of itself in it.
    double viewTop() const;
    double viewBottom() const;
    bool inView(double y, double height) const;

    virtual void listenControls() = 0;
    // After the list's scroller has moved it this frame: what now lies out of view is hidden.
    virtual void hideOutOfView() {}
    // closeTopmost below the idle popup, which lies over every other popup of a screen.
    virtual bool closeTopmostPop() = 0;
    // Whether `o` is one of the screen's passing effects (a "+1" rising from a tap), whose texts
    // are there for a moment and which the return's float need not keep clear of.
    virtual bool passingEffect(const DisplayObject&) const { return false; }
    void listen(DisplayObject& target, PointerType type, PointerListener fn) { listeners_.listen(target, type, std::move(fn)); }
    void unlistenAll() { listeners_.clear(); }
    bool listening() const { return !listeners_.empty(); }

    // A fever time that just fell due is told by a sound, the first time only.
    void noticeFever(const FeverEvent& e) const;

    // The first two working frames after a start or a return pay the offline earnings. True when
    // this frame may go on with the screen's normal work.
    bool culcStep();
    // The pieces just paid for `awayMs` away, floated up by gain_mc once nothing covers the screen
    // (the full-screen ad or the promotion panel closed): showGain then plays it.
    void noteGain(double gained, double awayMs);
    void showGain();
    // The height for gain_mc, within the view, at which its texts, all the way they drift, lie over
    // no other text that shows; the top of the view when there is none.
    double clearGainY() const;
    // Writes an amount as a grouped number and its unit, through a fixed buffer: the money texts
    // are rewritten every frame and must not allocate.
    void writeAmount(TextField& field, double amount, int decimals, std::string_view unit);

    bool started_ = false;

private:
    struct Gain {
        double pieces = 0;
        double awayMs = 0;
        bool waiting = false;
    } gain_;
    NumberFormat::Buffer numberBuf_{};
    ListenerGroup listeners_;
    ScrollList* list_ = nullptr;
    const GameSounds& sounds_;
    const SoundLevels& levels_;
};

}  // namespace pelmo
