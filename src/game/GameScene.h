#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/FeverEvent.h"
#include "model/GamePro.h"
#include "sound/GameSound.h"
#include "screen/ScrollList.h"
#include "model/NumberFormat.h"
#include "game/floors/FloorOwner.h"
#include "game/NewsTicker.h"
#include "screen/OpPop.h"
#include "game/Tutorial.h"
#include "model/SaveSchema.h"
#include "model/TutoStep.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

class CharaField;
class Floor;
class FloorBtn;
class FloorPop;
class InfoBar;
class ResultPop;
class TextField;
class TutoPop;

// The main screen: the info bar, the chocolate tap field and the thirteen floors in one scrolling
// list, the menu bar, and the popups (floor purchase, tutorial, opening story, idle). Built anew on
// every visit from Main's state; nothing of it outlives the visit but what Main and the record keep.
class GameScene : public FloorOwner, public OpPopOwner {
public:
    GameScene(int sceneNo, MainServices& main);
    ~GameScene() override;

    static constexpr std::int32_t FLOOR_NUM_MAX = GamePro::FLOOR_NUM_MAX;
    static constexpr std::int32_t SOUCHI_NUM_MAX = MainState::SOUCHI_NUM_MAX;
    static constexpr std::int32_t CHARA_FIELD_HEIGHT = GamePro::CHARA_FIELD_HEIGHT;
    static constexpr std::int32_t FLOOR_HEIGHT = GamePro::FLOOR_HEIGHT;
    static constexpr std::int32_t MENU_BAR_HEIGHT = GamePro::MENU_BAR_HEIGHT;
    static constexpr std::int32_t INFO_BAR_HEIGHT = GamePro::INFO_BAR_HEIGHT;

    // Placed children (the menu bar, the covers and the idle popup are Screen's).
    InfoBar* info_bar = nullptr;
    CharaField* chara_field = nullptr;
    Clip* news_btn = nullptr;
    FloorPop* floor_pop = nullptr;
    ResultPop* result_pop = nullptr;
    TutoPop* tuto_pop = nullptr;
    OpPop* op_pop = nullptr;
    Clip* tuto_mc1 = nullptr;
    Clip* tuto_mc2 = nullptr;
    Clip* start_logo = nullptr;
    Clip* end_logo = nullptr;

    // State of the visit (gameFlg is Screen's).
    // The tap field, the floors, their buttons and the tutorial's pointers scroll as one list.
    ScrollList list;
    std::int32_t tapMoney = 1;
    bool shopInfoFlg = false;
    std::array<Floor*, FLOOR_NUM_MAX> floorArray{};
    std::array<FloorBtn*, FLOOR_NUM_MAX> floorBtnArray{};
    // The tutorial of a new player, and the news panel (made once the panel is found).
    Tutorial tutorial;
    std::optional<NewsTicker> news;

    // Fever time (GameSceneFever.cpp): Main's fever time, shown. The pull of the switch starts it;
    // its events show here.
    void startFeverTime();
    void setFeverTime();
    void endFeverTime();
    void dispFeverYokokuTime();
    // The result popup for this fever's catch, with the record mark when it beat the stored one.
    void openResultPop(bool record);
    void closeResultPop();
    // Minutes and seconds of a duration in ms, "mm:ss"; hours are dropped.
    static std::string TimeGetTimeString(double ms);
    // One step of the fever time, near the end of the per-frame update, and what it shows.
    void feverStep();
    void showFever(const FeverEvent& e);
    // The result popup's share buttons, passed on to Main.
    void _line(const std::string& text);
    void _tw(const std::string& text);

    // Shared with Main, besides what every screen shares: the record, under Main's name.
    KeyValueStore& so;
    const std::int32_t MAIN_ITEM_MAX;


    // Called by the screen's parts: a tap of the chocolate and a device purchase, each carried out
    // by the model and shown here.
    void mainTap();
    bool lvUpFloor(std::int32_t floor) override;
    void setChocoSeaY();
    void openFloorPop(std::int32_t floor);
    void closeFloorPop() override;
    void openOpPop();
    void closeOpPop() override;
    const GameSounds& sounds() const override { return Screen::sounds(); }
    const SoundLevels& levels() const override { return Screen::levels(); }
    void openTutoPop(TutoStep step);
    void closeTutoPop();

    // The tutorial moves on, and its step at the chocolate starts the screen's frames.
    void nextTuto();
    // Press on the news panel.
    void _news_btn();

    void printableFields(FieldList& fields) const override;

private:
    void onStart() override;
    void onFrame() override;
    void onRemove() override;
    // What the start of a fever shows: the grains, the info bar's fever look, the logo, the list
    // held at its top, the fever's track.
    void showStart();
    void listenControls() override;
    void checkShopMark();
    void hideOutOfView() override;
    bool closeTopmostPop() override;
    bool passingEffect(const DisplayObject& o) const override;
    void floorBtnDown(std::int32_t floor, PointerEvent& e);
    // Each floor's button dimmed while its next device costs more than the pieces held.
    void tintFloorButtons();
    // The price of each floor's next device, kept as its count changes on this screen; no device
    // more at the largest count the record holds.
    void notePrice(std::int32_t floor);
    std::array<double, FLOOR_NUM_MAX> nextPrice_{};
    std::array<bool, FLOOR_NUM_MAX> buyable_{};
    void floorBtnUp(std::int32_t floor, PointerEvent& e);
    void menuPress(DisplayObject& button);

    // The menu buttons' marks, found at construction.
    Clip* gameInfoMark_ = nullptr;
    Clip* shopInfoMark_ = nullptr;
    // The fever notice's countdown text, found at its first frame, and the second it shows.
    TextField* yokokuTimeText_ = nullptr;
    bool yokokuShown_ = false;
    std::int64_t yokokuSecond_ = 0;
    std::array<char, 8> yokokuBuf_{};
    std::size_t yokokuLen_ = 0;
};

}  // namespace pelmo
