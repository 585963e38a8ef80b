// The tap field's part of fever time: the pool of grains, their grid, the descent and ascent, and
// the sweep that catches them.
#include "game/CharaField.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "game/FeverTsubu.h"
#include "model/FeverTime.h"
#include "game/GameScene.h"
#include "platform/Platform.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace pelmo {

namespace {

constexpr std::int64_t HALF_W = CharaField::FEVER_TSUBU_WIDTH / 2;
constexpr std::int64_t HALF_H = CharaField::FEVER_TSUBU_HEIGHT / 2;
// The counter's inner clip: frame 1 the normal look, frame 2 the warning of the last seconds.
constexpr std::int32_t LIMIT_WARN_SECONDS = 3;

// Its sign tells on which side of v the vector u lies; 0 means they are parallel or one has no
// length.
std::int64_t cross(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy) {
    return ux * vy - uy * vx;
}

int sign(std::int64_t v) {
    return (v > 0) - (v < 0);
}

void playFrom(Clip& c, int frame) {
    c.visible = true;
    c.gotoAndPlay(frame);
}

// Continues from the frame the clip stands on, so the result depends on where it was left. The
// start and end of a fever use it to move boards on from their resting frame.
void playOn(Clip& c) {
    c.gotoAndPlay(c.currentFrame() + 1);
}

}  // namespace

// --- Sweep geometry -----------------------------------------------------------------------------

bool CharaField::boxOverlapsRect(std::int64_t gx, std::int64_t gy, std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy) {
    // The path may run in any direction, hence the min and max. From (100,100) to (50,200) it
    // spans x 50 to 100; a grain at x 30 reaches only to 46 and is ruled out. This is a coarse
    // test: a slanting path can pass by a grain that its rectangle overlaps.
    const std::int64_t left = std::min(px, cx), right = std::max(px, cx);
    const std::int64_t top = std::min(py, cy), bottom = std::max(py, cy);
    return gx - HALF_W <= right && gx + HALF_W >= left && gy - HALF_H <= bottom && gy + HALF_H >= top;
}

bool CharaField::pointInBox(std::int64_t gx, std::int64_t gy, std::int64_t x, std::int64_t y) {
    return x >= gx - HALF_W && x <= gx + HALF_W && y >= gy - HALF_H && y <= gy + HALF_H;
}

// Both tests are needed, as either alone accepts a segment whose extended line crosses the other.
// Path (0,0) to (100,0) against edge (50,-10) to (50,10): the signs are 1 and -1, then -1 and 1,
// so both products are -1 and they cross.
bool CharaField::segmentsCross(std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy, std::int64_t ax, std::int64_t ay,
                               std::int64_t bx, std::int64_t by) {
    // The ends of each segment lie on opposite sides of (or on) the other's line.
    // The product's sign is the product of the signs, so far-off points cannot overflow it.
    const std::int64_t ex = bx - ax, ey = by - ay;
    const bool a = sign(cross(cx - ax, cy - ay, ex, ey)) * sign(cross(px - ax, py - ay, ex, ey)) <= 0;
    const std::int64_t sx = px - cx, sy = py - cy;
    const bool b = sign(cross(ax - cx, ay - cy, sx, sy)) * sign(cross(bx - cx, by - cy, sx, sy)) <= 0;
    // Zeros count as touching, so segments lying apart on one line, or a path of no length on an
    // edge's extended line, pass too. feverSweep must therefore filter with boxOverlapsRect first.
    return a && b;
}

bool CharaField::sweepHits(std::int64_t gx, std::int64_t gy, std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy) {
    // Catches the path that lies wholly inside the grain and crosses no edge.
    if (pointInBox(gx, gy, cx, cy) || pointInBox(gx, gy, px, py)) return true;
    const std::int64_t l = gx - HALF_W, r = gx + HALF_W, t = gy - HALF_H, b = gy + HALF_H;
    // Top, right, bottom, left, each from the corner the box's outline reaches it by.
    return segmentsCross(px, py, cx, cy, l, t, r, t) || segmentsCross(px, py, cx, cy, r, t, r, b) ||
           segmentsCross(px, py, cx, cy, r, b, l, b) || segmentsCross(px, py, cx, cy, l, b, l, t);
}

// --- The state of the fever ---------------------------------------------------------------------

CharaField::FeverDispStat CharaField::feverDispStat() const {
    // grains_ itself never holds Due; it is derived here. While grains are still going back up,
    // Ascent is reported even if the next fever is already due.
    return grains_ == FeverDispStat::None && fever.feverStat == FeverStat::Due ? FeverDispStat::Due : grains_;
}

void CharaField::setFeverTime() {
    playFrom(*fever_btn, 2);
    playFrom(*feverYokoku_board, 2);
    // Back to the normal look, as the last seconds of an earlier fever leave this clip on the
    // warning frame.
    limit_board->require<Clip>("_in").gotoAndStop(1);
}

// The grid is laid out above the field at once but stays still through Opening. "20" stands on the
// counter until the first dispFeverLimit replaces it.
void CharaField::startFeverTime() {
    grains_ = FeverDispStat::Opening;
    feverDispCnt = 0;
    tap_mc->gotoAndPlay(2);
    playOn(*fever_btn);
    playFrom(*limit_board, 2);
    limit_board->require<TextField>("_in/time_text").setText("20");
    playFrom(*setsumei_mc, 2);
    setAllFeverTsubu();
}

// The ascent begins from whatever height the grains have reached, so an end during the descent
// works too. playTapMC restarts the bar's loop, which the end of Opening had stopped.
void CharaField::endFeverTime() {
    grains_ = FeverDispStat::Ascent;
    feverDispCnt = 0;
    playOn(*feverYokoku_board);
    playOn(*limit_board);
    playOn(*tap_mc);
    playTapMC();
}

void CharaField::dispFeverLimit(std::int32_t seconds) {
    Clip& in = limit_board->require<Clip>("_in");
    in.gotoAndStop(seconds <= LIMIT_WARN_SECONDS ? 2 : 1);
    // A fixed buffer: this runs every second of the fever.
    char buf[16];
    // to_chars writes no terminating zero, so the length comes from the returned end. The longest
    // 32-bit value takes 11 characters and fits.
    const char* end = std::to_chars(buf, buf + sizeof buf, seconds).ptr;
    in.require<TextField>("time_text").setText(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

// Called once per sweep with the total, so several grains caught together make one sound. The
// catch is added first because the display reads the fever's own count.
void CharaField::addFeverTsubuNum(std::int32_t count) {
    parentMC.sounds().chocoTapSound.play(0, 0, &parentMC.levels().soundTransform100);
    fever.addCatch(count);
    dispFeverTsubuNum();
}

void CharaField::dispFeverTsubuNum() {
    count_text->visible = true;
    // A fixed buffer: this runs on every catch.
    char buf[16];
    const char* end = std::to_chars(buf, buf + sizeof buf, fever.feverTsubuCnt).ptr;
    count_text->setText(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void CharaField::delFeverTsubuNum() {
    count_text->setText("");
    count_text->visible = false;
}

// --- The pool and the grid ----------------------------------------------------------------------

std::int32_t CharaField::getUseableTsubuNo() const {
    for (std::int32_t i = 0; i < FEVER_TSUBU_MAX; ++i)
        if (feverTsubuArray[i] && feverTsubuArray[i]->stat == FeverTsubu::Stat::Free) return i;
    // A full pool reuses the grain lowest on screen, which is about to leave anyway.
    std::int32_t best = -1;
    // Starting at 0 means grains at or above the field's top edge are never taken for reuse. With
    // none free and none lower, the result is -1, which callers must check.
    double bestY = 0;
    for (std::int32_t i = 0; i < FEVER_TSUBU_MAX; ++i) {
        const FeverTsubu* g = feverTsubuArray[i];
        if (g && g->y > bestY) {
            bestY = g->y;
            best = i;
        }
    }
    return best;
}

// Row 0 is the lowest, at y -27, and row 5 the highest, at -297; x runs from 16 to 624. The grid
// uses 120 of the 140 grains, leaving 20 spare for refills.
void CharaField::setAllFeverTsubu() {
    for (std::int32_t i = 0; i < FEVER_TSUBU_RETSU_MAX; ++i) {
        for (std::int32_t j = 0; j < FEVER_TSUBU_GYOU_MAX; ++j) {
            const std::int32_t n = getUseableTsubuNo();
            if (n < 0) continue;
            feverTsubuArray[n]->_set(FEVER_TSUBU_STDX + FEVER_TSUBU_WIDTH * j, FEVER_TSUBU_STDY2 - FEVER_TSUBU_HEIGHT * i);
            feverTsubuIndexArray[i][j] = n;
        }
    }
    feverTsubuPosY = FEVER_TSUBU_STDY2;
}

void CharaField::releaseFeverTsubuIndex(std::int32_t number) {
    for (auto& row : feverTsubuIndexArray) {
        for (std::int32_t& slot : row) {
            if (slot == number) {
                slot = -1;
                // Leaves this row only; the remaining rows are still searched.
                break;
            }
        }
    }
}

bool CharaField::checkRetsuDeleted(std::int32_t row) const {
    // A row outside the grid answers false, so it is never taken for one to be refilled.
    if (row < 0 || row >= FEVER_TSUBU_RETSU_MAX) return false;
    for (std::int32_t slot : feverTsubuIndexArray[row])
        if (slot != -1) return false;
    return true;
}

// Slots and grains are cleared together, so no slot keeps the index of a grain that has been given
// back.
void CharaField::delAllFeverTsubu() {
    for (auto& row : feverTsubuIndexArray) row.fill(-1);
    for (FeverTsubu* g : feverTsubuArray)
        if (g) g->_del();
}

// An emptied row takes over the row above, 54 px lower, which empties that one in turn, so within
// one pass the gap climbs to row 5 and is filled with new grains. Holes in a row move down with
// it. If two neighbouring rows are empty, the lower one has to wait for the next pass.
void CharaField::feverRowCheck() {
    for (std::int32_t i = 0; i < FEVER_TSUBU_RETSU_MAX; ++i) {
        if (!checkRetsuDeleted(i)) continue;
        if (i < FEVER_TSUBU_RETSU_MAX - 1) {
            for (std::int32_t j = 0; j < FEVER_TSUBU_GYOU_MAX; ++j) {
                const std::int32_t n = feverTsubuIndexArray[i + 1][j];
                if (n == -1) continue;
                feverTsubuArray[n]->y += FEVER_TSUBU_HEIGHT;
                feverTsubuIndexArray[i][j] = n;
                feverTsubuIndexArray[i + 1][j] = -1;
            }
        } else {
            for (std::int32_t j = 0; j < FEVER_TSUBU_GYOU_MAX; ++j) {
                const std::int32_t n = getUseableTsubuNo();
                if (n < 0) continue;
                // In Play row 0 stands at 243, so row 5 is at 243 - 5 × 54 = -27, just the height
                // given here. The refill lines up only once the descent is complete.
                feverTsubuArray[n]->_set(FEVER_TSUBU_STDX + FEVER_TSUBU_WIDTH * j, FEVER_TSUBU_STDY2);
                feverTsubuIndexArray[i][j] = n;
            }
        }
    }
}

// --- Each frame ---------------------------------------------------------------------------------

void CharaField::feverSweep(std::int32_t cx, std::int32_t cy) {
    // Left of or above the field nothing is swept and the previous point is kept, so the next
    // valid point is joined to the last one inside.
    if (cx < 0 || cy < 0) return;
    // A previous point with neither coordinate above 0 counts as none; the sweep then only records
    // where it is.
    if (!(feverTapPreX <= 0 && feverTapPreY <= 0)) {
        const std::int64_t px = feverTapPreX, py = feverTapPreY;
        // Candidates first, in pool order; a fixed list, as this runs every frame of the play.
        std::array<std::int32_t, FEVER_TSUBU_MAX> candidates;
        std::size_t count = 0;
        for (std::int32_t i = 0; i < FEVER_TSUBU_MAX; ++i) {
            const FeverTsubu* g = feverTsubuArray[i];
            if (!g || g->stat != FeverTsubu::Stat::InGrid) continue;
            // Testing the whole path since the last frame keeps a fast pointer from jumping over
            // grains: from x 100 to 300 at y 243 it touches the seven grains of columns 3 to 9.
            if (boxOverlapsRect(static_cast<std::int64_t>(g->x), static_cast<std::int64_t>(g->y), px, py, cx, cy)) candidates[count++] = i;
        }
        std::int32_t caught = 0;
        for (std::size_t k = 0; k < count; ++k) {
            FeverTsubu* g = feverTsubuArray[candidates[k]];
            if (!sweepHits(static_cast<std::int64_t>(g->x), static_cast<std::int64_t>(g->y), px, py, cx, cy)) continue;
            // A grain that refuses the tap is not counted and keeps its slot. For a caught one the
            // slot is emptied at once, so the row check of the same step can see the row as empty.
            if (!g->_tap()) continue;
            releaseFeverTsubuIndex(g->myNumber);
            ++caught;
        }
        if (caught >= 1) addFeverTsubuNum(caught);
    }
    feverTapPreX = cx;
    feverTapPreY = cy;
}

void CharaField::feverDispStep() {
    switch (grains_) {
        case FeverDispStat::Opening:
            // 29 calls only count; the 30th changes the state, and the grains first move on the
            // one after.
            if (feverDispCnt < FEVER_OPEN_CNT_MAX) {
                ++feverDispCnt;
                break;
            }
            grains_ = FeverDispStat::Descent;
            feverDispCnt = 0;
            // Stopping the bar also stops its frame actions, so no clicks or automatic numbers
            // come until endFeverTime starts it again.
            tap_in->gotoAndStop(1);
            break;
        case FeverDispStat::Descent:
            // 270 px at 18 a step: 15 steps lead from -27 to exactly 243. Changing the step so
            // that it no longer divides the distance would leave the rows off the height
            // feverRowCheck refills at.
            if (feverTsubuPosY < FEVER_TSUBU_STDY) {
                feverTsubuPosY += FEVER_MOVE_STEP;
                for (FeverTsubu* g : feverTsubuArray)
                    if (g && g->_isActive()) g->y += FEVER_MOVE_STEP;
                break;
            }
            grains_ = FeverDispStat::Play;
            break;
        case FeverDispStat::Play:
            if (feverTapFlg) {
                // The pointer is polled on each step rather than followed by move events;
                // feverTapFlg only says that a sweep is under way.
                const Point c = globalToLocal(parentMC.platform.stage().pointerPosition());
                feverSweep(static_cast<std::int32_t>(c.x), static_cast<std::int32_t>(c.y));
            }
            // Runs even with no sweep under way, since neighbouring empty rows need more than one
            // pass to close.
            feverRowCheck();
            break;
        case FeverDispStat::Ascent:
            if (feverTsubuPosY > FEVER_TSUBU_STDY2) {
                feverTsubuPosY -= FEVER_MOVE_STEP;
                // Only grains still in the grid are lifted; caught ones are left to their own
                // motion.
                for (FeverTsubu* g : feverTsubuArray)
                    if (g && g->stat == FeverTsubu::Stat::InGrid) g->y -= FEVER_MOVE_STEP;
                break;
            }
            grains_ = FeverDispStat::None;
            feverDispCnt = 0;
            // Clearing waits until the grid is out of sight, so the count of caught grains stays
            // readable during the ascent.
            delAllFeverTsubu();
            delFeverTsubuNum();
            break;
        case FeverDispStat::None:
        case FeverDispStat::Due: break;
    }
}

// --- Pointer ------------------------------------------------------------------------------------

void CharaField::_fever_btn() {
    parentMC.startFeverTime();  // only a due fever starts
}

void CharaField::_fever_tapDown(PointerEvent& e) {
    // A further press or entry during a sweep is ignored; it would move the start point and lose
    // the path since the last frame.
    if (feverTapFlg) return;
    feverTapFlg = true;
    const Point p = globalToLocal(e.stage);
    // Starting from the press point keeps the first sweep from being joined to where the previous
    // one ended.
    feverTapPreX = static_cast<std::int32_t>(p.x);
    feverTapPreY = static_cast<std::int32_t>(p.y);
}

void CharaField::_fever_tapUp(PointerEvent&) {
    feverTapFlg = false;
}

}  // namespace pelmo
