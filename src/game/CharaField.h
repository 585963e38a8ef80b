#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "screen/ListenerGroup.h"
#include "platform/core/FieldList.h"
#include "platform/display/Clip.h"

namespace pelmo {

class ChocoSea;
class FeverTime;
class FeverTsubu;
class GameScene;
class NumEffect;
class TextField;
class TsubuEffect;

// The tap field at the top of the game screen's list, 640 × 500: the chocolate bar that earns a
// tap's pieces, the chocolate sea that rises with the factory, the short-lived grains and numbers of
// each tap, and the stage of fever time. Placed in the game screen as `chara_field`.
class CharaField : public Clip {
public:
    // Finds the placed children once the clip is filled from the library.
    void init();

    static constexpr std::int32_t TSUBU_EFF_MAX = 10;
    static constexpr std::int32_t NUM_EFF_MAX = 15;
    static constexpr std::int32_t CHOCO_SEA_Y_MAX = 430;  // the sea with no devices
    static constexpr std::int32_t CHOCO_SEA_Y_MIN = 273;  // its highest level
    // Rise per device, -0.314: the sea reaches its highest level at 500 devices.
    static constexpr double CHOCO_SEA_Y_MOVE_TANNI = static_cast<double>(CHOCO_SEA_Y_MIN - CHOCO_SEA_Y_MAX) / 500.0;
    static constexpr double FIELD_HEIGHT = 500;
    static constexpr double PARK_X = 5000;     // where free pool members wait, off the stage
    static constexpr double TAP_SCALE = 0.96;  // the bar's size while held
    static constexpr std::int32_t AUTO_TSUBU_X = 210, AUTO_TSUBU_Y = 160;
    static constexpr int TAP_LOOP_FIRST = 2, TAP_LOOP_LAST = 37;
    static constexpr int KACHI_FRAME = 16, AUTO_TSUBU_FRAME = 22;

    GameScene& parentMC;
    FeverTime& fever;  // Main's: its catch is counted there
    bool tapFlg = false;

    // Placed children.
    Clip* tap_mc = nullptr;
    Clip* tap_in = nullptr;  // `_in` of tap_mc: the bar's looping animation
    ChocoSea* sea_mc = nullptr;
    // Fever time's placed children.
    TextField* count_text = nullptr;
    Clip* feverMoney_eff = nullptr;
    Clip* feverYokoku_board = nullptr;
    Clip* fever_btn = nullptr;
    Clip* limit_board = nullptr;
    Clip* setsumei_mc = nullptr;

    // Fixed pools, created at _start; index order is the order a free member is searched in.
    std::array<TsubuEffect*, TSUBU_EFF_MAX> tsubuEffArray{};
    std::array<NumEffect*, NUM_EFF_MAX> numEffArray{};
    // Whether `o` is one of the field's passing effects: a tap grain or a rising number.
    bool isEffect(const DisplayObject& o) const;

    // Fever time's pool and grid.
    static constexpr std::int32_t FEVER_TSUBU_MAX = 140;
    static constexpr std::int32_t FEVER_TSUBU_RETSU_MAX = 6;
    static constexpr std::int32_t FEVER_TSUBU_GYOU_MAX = 20;
    static constexpr std::int32_t FEVER_TSUBU_WIDTH = 32;
    static constexpr std::int32_t FEVER_TSUBU_HEIGHT = 54;
    static constexpr std::int32_t FEVER_TSUBU_STDX = 16;
    static constexpr std::int32_t FEVER_TSUBU_STDY = 243;
    static constexpr std::int32_t FEVER_TSUBU_STDY2 = -27;
    static constexpr std::int32_t FEVER_DISP_CNT_MAX = 24;
    // The grains of the fever, as the runner names their state: Due while they rest with the fever
    // due (the switch live), then how they come down after the start, are played, and go back up after
    // the end. The fever's own state is the fever time's; the grains follow its start and end.
    enum class FeverDispStat : std::int32_t { None = 0, Due = 1, Opening = 2, Descent = 3, Play = 4, Ascent = 5 };
    FeverDispStat feverDispStat() const;
    std::int32_t feverDispCnt = 0;
    std::array<FeverTsubu*, FEVER_TSUBU_MAX> feverTsubuArray{};
    std::array<std::array<std::int32_t, FEVER_TSUBU_GYOU_MAX>, FEVER_TSUBU_RETSU_MAX> feverTsubuIndexArray;
    double feverTsubuPosY = FEVER_TSUBU_STDY2;
    bool feverTapFlg = false;
    std::int32_t feverTapPreX = 0;
    std::int32_t feverTapPreY = 0;

    // Built by the library for the game screen.
    explicit CharaField(GameScene& parentMC);
    ~CharaField() override;

    // Called once by the game screen's construction: builds the pools and starts listening.
    void _start();
    // Stops listening and the bar, and takes the bar out so its frame actions no longer reach here.
    void _remove();
    void play_loop();

    void playTapMC();
    void setTsubuEffect(std::int32_t x, std::int32_t y);
    void setNumEffect(std::int32_t x, std::int32_t y, std::int32_t number);
    // n: devices summed over all floors.
    void setChocoSeaY(std::int64_t n);
    // Frame actions of the bar's animation.
    void addAutoTsubu();
    void playChocoKachiSound();

    // Pointer handlers of the bar.
    void _tap_down(PointerEvent& e);
    void _tap_up();

    // Fever time (CharaFieldFever.cpp).
    static constexpr std::int32_t FEVER_OPEN_CNT_MAX = FEVER_DISP_CNT_MAX + 5;
    static constexpr double FEVER_MOVE_STEP = 18;
    void setFeverTime();
    void startFeverTime();
    void endFeverTime();
    void dispFeverLimit(std::int32_t seconds);
    void addFeverTsubuNum(std::int32_t count);
    void dispFeverTsubuNum();
    void delFeverTsubuNum();
    void releaseFeverTsubuIndex(std::int32_t number);
    void delAllFeverTsubu();
    void setAllFeverTsubu();
    std::int32_t getUseableTsubuNo() const;
    bool checkRetsuDeleted(std::int32_t row) const;
    // One step of the grains' motion: the last step of play_loop.
    void feverDispStep();
    // The sweep of one frame with the pointer at c (field coordinates); the play state calls it.
    void feverSweep(std::int32_t cx, std::int32_t cy);
    // The row check of the play state: one pass over the six rows.
    void feverRowCheck();

    // Sweep geometry, pure. A grain's box is its centre ± 16 across and ± 27 down, edges included.
    static bool boxOverlapsRect(std::int64_t gx, std::int64_t gy, std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy);
    static bool pointInBox(std::int64_t gx, std::int64_t gy, std::int64_t x, std::int64_t y);
    static bool segmentsCross(std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy, std::int64_t ax, std::int64_t ay,
                              std::int64_t bx, std::int64_t by);
    // Whether the path p -> c touches the grain centred at g: an end in the box or an edge crossed.
    static bool sweepHits(std::int64_t gx, std::int64_t gy, std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy);

    // Pointer handlers of fever time.
    void _fever_btn();
    void _fever_tapDown(PointerEvent& e);
    void _fever_tapUp(PointerEvent& e);

    // The fields the scripted runner prints, as "chara_field.NAME" of the game screen.
    void printableFields(FieldList& fields) const;

private:
    void attachTapScripts();

    // Where the grains are in their way down and up; they rest (None) between fevers.
    FeverDispStat grains_ = FeverDispStat::None;
    bool started_ = false;
    std::unique_ptr<DisplayObject> removedTap_;  // the bar once _remove took it out of the field
    ListenerGroup listeners_;
};

}  // namespace pelmo
