/*
 * Builds one factory floor's panel and animates it. The constructor stacks the layers from back to
 * front: background, device rows, floor animation, texts, closed cover, floor number. `setFloorLv`
 * stores the device count, slides the rows to match and rewrites the texts. A floor starts
 * covered, and either `_open` uncovers it at once or `firstOpen` lets the cover slide away; until
 * one of them sets `openedFlg`, `play_loop` does nothing.
 */
#include "game/floors/Floor.h"

#include <algorithm>
#include <string>

#include "model/GamePro.h"
#include "model/NumberFormat.h"
#include "screen/FloorNumber.h"
#include "game/floors/SouchiBM.h"
#include "game/floors/FloorOwner.h"
#include "platform/Platform.h"
#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {

Floor::Floor(FloorOwner& parentMC, std::int32_t myNumber) : parentMC(parentMC), myNumber(myNumber) {
    FloorNumber::require("Floor", myNumber);
    Library& lib = parentMC.platform.library();
    const std::string n = std::to_string(myNumber);
    name = "floor" + n;
    lib.populate(*this, LINKAGE);
    info_text1 = &require<TextField>("info_text1");
    info_text2 = &require<TextField>("info_text2");
    num_text = &require<TextField>("num_text");

    // The panel is scenery: the floor button over it takes the taps.
    mouseEnabled = false;
    mouseChildren = false;

    num_text->setText(FloorNumber::label(myNumber));

    auto haikei = std::make_unique<Bitmap>(lib.picture("IMG_FloorHaikei" + n), true);
    haikei->name = "haikei";
    haikei->x = LAYER_X;
    haikeiBM = &add(std::move(haikei));

    // The rows stand around the middle of the panel as drawn so far.
    SOUCHI_BM_STD_Y = static_cast<std::int32_t>(height() / 2);
    for (std::size_t r = 0; r < SOUCHI_Y_NUM; ++r) {
        const double scale = SOUCHI_BM_SCALE_ARRAY[r];
        SOUCHI_WIDTH_ARRAY[r] = SOUCHI_WIDTH * scale;
        SOUCHI_BM_WIDTH_ARRAY[r] = SOUCHI_BM_WIDTH * scale;
        // At rest a row lies one full scaled width to the left of x 0, and `dispSouchi` moves it
        // right from there as devices are bought.
        SOUCHI_BM_STD_X_ARRAY[r] = -SOUCHI_BM_WIDTH_ARRAY[r];
        SOUCHI_BM_STD_Y_ARRAY[r] = SOUCHI_BM_STD_Y + SOUCHI_BM_Y_OFFSET_ARRAY[r];
    }

    const SouchiBM::Pictures phases = {lib.picture("IMG_Souchi" + n + "_0"), lib.picture("IMG_Souchi" + n + "_1"),
                                       lib.picture("IMG_Souchi" + n + "_2")};
    // Back row first, so that the nearer, larger rows stand in front.
    for (std::size_t r = SOUCHI_Y_NUM; r-- > 0;) {
        auto row = std::make_unique<SouchiBM>(phases, true);
        row->name = "souchiBM" + std::to_string(r);
        row->x = SOUCHI_BM_STD_X_ARRAY[r];
        row->y = SOUCHI_BM_STD_Y_ARRAY[r];
        row->scaleX = row->scaleY = SOUCHI_BM_SCALE_ARRAY[r];
        souchiBMArray[r] = &add(std::move(row));
        souchiBMArray[r]->_set();
    }

    floorAnime = &add(lib.createClip("FloorAnime" + n));
    floorAnime->name = "floor_anime";
    floorAnime->x = LAYER_X;
    floorAnime->y = 0;
    floorAnime->visible = false;
    floorAnime->gotoAndStop(floorAnimeFrameCnt);

    // The texts came with the panel's own clip, so the layers added since lie over them. They are
    // raised before the cover is added, which leaves them hidden beneath it while the floor is
    // closed.
    raise(*info_text1);
    raise(*info_text2);

    auto closed = std::make_unique<Bitmap>(lib.picture("IMG_Closed" + n), true);
    closed->name = "closed";
    closed->x = LAYER_X;
    closedBM = &add(std::move(closed));

    // The floor number shows even over the cover.
    raise(*num_text);

    // Fills the texts for a floor with no devices yet, so they are set before the first
    // `setFloorLv`.
    reloadInfo();
}

Floor::~Floor() = default;

void Floor::_open() {
    floorAnime->visible = true;
    closedBM->visible = false;
    openedFlg = true;
}

// Unlike `_open`, this leaves the cover visible, for `play_loop` to slide away over the next
// frames. `openedFlg` is set at the start of the slide, not its end, because `play_loop` returns
// early without it and the cover would never move.
void Floor::firstOpen() {
    openAnimeFlg = true;
    floorAnime->visible = true;
    parentMC.sounds().openSound.play(0, 0, &parentMC.levels().soundTransform100);
    openedFlg = true;
}

void Floor::setFloorLv(std::int32_t lv) {
    // A negative count is taken as no devices.
    floorLv = std::max(lv, 0);
    dispSouchi();
}

void Floor::dispSouchi() {
    // Only the picture is capped: past `SOUCHI_DISP_NUM_MAX` the rows stop moving, while the text
    // goes on showing the full `floorLv`.
    const std::int32_t n = std::min(floorLv, SOUCHI_DISP_NUM_MAX);
    for (std::size_t r = 0; r < SOUCHI_Y_NUM; ++r) {
        // Rows beyond the count stay at rest where they are: counts only grow.
        if (SOUCHI_FIRST_ARRAY[r] > n) continue;
        // Counts the steps this row has moved, up to its own limit. For a row whose first value is
        // 10 and limit is 5, 10 devices give 0, 12 give 2 and 20 give 5.
        const std::int32_t k = std::min(n - SOUCHI_FIRST_ARRAY[r], SOUCHI_X_NUM_ARRAY[r]);
        // Worked out from the rest position and not from the current x, so repeating the call with
        // the same count moves nothing.
        souchiBMArray[r]->x = SOUCHI_BM_STD_X_ARRAY[r] + k * SOUCHI_WIDTH_ARRAY[r];
    }
    reloadInfo();
}

void Floor::reloadInfo() {
    std::string line1(parentMC.gamePro.getFloorNameShort(myNumber));
    line1 += ':';
    line1 += NumberFormat::count(floorLv);
    line1 += NumberFormat::UNIT_DEVICES;
    info_text1->setText(std::move(line1));

    const auto& mps = parentMC.floorMpsArray;
    const auto i = static_cast<std::size_t>(myNumber);
    // The rate array may be shorter than this floor's number; the floor then shows a rate of 0
    // instead of reading past the end.
    const double rate = i < mps.size() ? mps[i] : 0;
    info_text2->setText(NumberFormat::rate(rate) + std::string(NumberFormat::UNIT_RATE));
}

// Frames to advance per step of the floor animation, so more devices make it run faster: 29 give
// 1, 30 give 2, and 120 or more give 5.
std::int32_t Floor::floorAnimeSpeed(std::int32_t count) {
    if (count < 30) return 1;
    if (count < 60) return 2;
    if (count < 90) return 3;
    if (count < 120) return 4;
    return 5;
}

void Floor::play_loop() {
    if (!openedFlg) return;

    if (!souchiAnimeStopFlg) {
        // The rows change picture once every `SOUCHI_ANIME_CNT_MAX` + 1 frames, all on the same
        // frame so that they stay in step.
        if (souchiAnimeCnt < SOUCHI_ANIME_CNT_MAX) {
            ++souchiAnimeCnt;
        } else {
            souchiAnimeCnt = 0;
            for (SouchiBM* row : souchiBMArray) row->gotoNextFrame();
        }
    }

    if (!floorAnimeStopFlg) {
        // A step that would overshoot is held at the last frame, so that frame is shown at any
        // speed before the loop returns to 1.
        if (floorAnimeFrameCnt < FLOOR_ANIME_FRAME_MAX)
            floorAnimeFrameCnt = std::min(floorAnimeFrameCnt + floorAnimeSpeed(floorLv), FLOOR_ANIME_FRAME_MAX);
        else
            floorAnimeFrameCnt = 1;
        floorAnime->gotoAndStop(floorAnimeFrameCnt);
    }

    // The slide finishes even while the animations are stopped.
    if (openAnimeFlg) {
        // The cover moves up `OPEN_ANIME_STEP` on each of `OPEN_ANIME_CNT_MAX` frames, and the
        // frame after that hides it and ends the slide.
        if (openAnimeCnt < OPEN_ANIME_CNT_MAX) {
            ++openAnimeCnt;
            closedBM->y -= OPEN_ANIME_STEP;
        } else {
            closedBM->visible = false;
            openAnimeFlg = false;
        }
    }
}

// The counters are left alone here and in `stopAnime`, so both animations go on from the frame
// where they stopped.
void Floor::startAnime() {
    souchiAnimeStopFlg = false;
    floorAnimeStopFlg = false;
}

void Floor::stopAnime() {
    souchiAnimeStopFlg = true;
    floorAnimeStopFlg = true;
}

}  // namespace pelmo
