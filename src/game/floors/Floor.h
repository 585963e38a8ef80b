#pragma once

#include <array>
#include <cstdint>

#include "platform/display/Clip.h"

namespace pelmo {

class Bitmap;
class FloorOwner;
class SouchiBM;
class TextField;

// One flavour floor in the game screen's list: its background, number, up to forty devices in four
// rows, a looping floor animation that speeds up with the device count, and two info lines. A closed
// cover hides all but the number until the first device; the first purchase slides it away.
// The panel takes no touches and changes no economy state.
class Floor : public Clip {
public:
    static constexpr const char* LINKAGE = "Floor";

    static constexpr std::int32_t SOUCHI_Y_NUM = 4;
    static constexpr std::array<std::int32_t, SOUCHI_Y_NUM> SOUCHI_X_NUM_ARRAY = {8, 9, 11, 12};
    // The first device index of each row: the sums of the rows before it.
    static constexpr std::array<std::int32_t, SOUCHI_Y_NUM> SOUCHI_FIRST_ARRAY = {0, 8, 17, 28};
    static constexpr std::int32_t SOUCHI_DISP_NUM_MAX = 40;
    // Smaller rows farther back, each standing a step higher than the one in front, so that a full
    // floor still shows the tops of all four rows of machines above one another.
    static constexpr std::array<double, SOUCHI_Y_NUM> SOUCHI_BM_SCALE_ARRAY = {0.8, 0.72, 0.64, 0.56};
    // Where each row's top stands against the base: the front row low on the belt, farther rows higher.
    static constexpr std::array<std::int32_t, SOUCHI_Y_NUM> SOUCHI_BM_Y_OFFSET_ARRAY = {18, 9, 0, -9};
    static constexpr double SOUCHI_WIDTH = 65;      // one device step at scale 1
    static constexpr double SOUCHI_BM_WIDTH = 780;  // a row picture at scale 1: twelve steps
    static constexpr std::int32_t SOUCHI_ANIME_CNT_MAX = 24;
    static constexpr std::int32_t FLOOR_ANIME_FRAME_MAX = 130;
    static constexpr std::int32_t OPEN_ANIME_CNT_MAX = 60;
    static constexpr double OPEN_ANIME_STEP = 3;  // px the cover rises per frame
    static constexpr double LAYER_X = -100;       // background, animation and cover

    // Builds the closed panel for floor `myNumber` (0 to 12) from the game screen's library.
    Floor(FloorOwner& parentMC, std::int32_t myNumber);
    ~Floor() override;

    FloorOwner& parentMC;
    const std::int32_t myNumber;
    bool openedFlg = false;
    std::int32_t floorLv = 0;

    TextField* info_text1 = nullptr;
    TextField* info_text2 = nullptr;
    TextField* num_text = nullptr;
    Bitmap* haikeiBM = nullptr;
    Bitmap* closedBM = nullptr;
    Clip* floorAnime = nullptr;
    std::array<SouchiBM*, SOUCHI_Y_NUM> souchiBMArray{};

    // Row geometry, derived from the constants and the panel's height when built.
    std::array<double, SOUCHI_Y_NUM> SOUCHI_WIDTH_ARRAY{};
    std::array<double, SOUCHI_Y_NUM> SOUCHI_BM_WIDTH_ARRAY{};
    std::array<double, SOUCHI_Y_NUM> SOUCHI_BM_STD_X_ARRAY{};
    std::array<double, SOUCHI_Y_NUM> SOUCHI_BM_STD_Y_ARRAY{};
    std::int32_t SOUCHI_BM_STD_Y = 0;

    std::int32_t souchiAnimeCnt = 0;
    bool souchiAnimeStopFlg = false;
    std::int32_t floorAnimeFrameCnt = 1;
    bool floorAnimeStopFlg = false;
    bool openAnimeFlg = false;
    std::int32_t openAnimeCnt = 0;

    void _open();
    void firstOpen();
    void setFloorLv(std::int32_t floorLv);
    void dispSouchi();
    void reloadInfo();
    void play_loop();
    void startAnime();
    void stopAnime();

    // Frames the floor animation advances per frame for a device count: 1 below 30 up to 5 from 120.
    static std::int32_t floorAnimeSpeed(std::int32_t count);
};

}  // namespace pelmo
