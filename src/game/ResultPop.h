#pragma once

#include <cstdint>
#include <string>

#include "platform/display/Clip.h"

namespace pelmo {

class GameScene;
class GameSound;
class TextField;
struct SoundTransform;

// The fever result popup: the catch, the bonus formula at the player's rate, and the bonus and total
// revealed character by character before its buttons appear. Placed in the game screen as `result_pop`.
class ResultPop : public Clip {
public:
    // Built by the library for the game screen.
    explicit ResultPop(GameScene& parentMC) : parentMC(parentMC) {}
    // Call once built from the library: finds the placed children and starts hidden at frame 1.
    void init();

    static constexpr std::int32_t FRAME_RATE = 24;

    GameScene& parentMC;
    bool stat = false;  // while open

    // Values given at opening.
    std::int32_t feverTsubuCnt = 0;
    double mps = 0;
    double feverBonusMoney = 0;
    double feverTotalMoney = 0;
    bool updateFlg = false;
    std::string feverBonusMoneyStr;
    std::string feverTotalMoneyStr;

    // The reveal, one line or digit at a time: a wait, the count shown; a wait, the formula shown;
    // the bonus digit by digit; one frame; the total digit by digit; then the buttons, done.
    enum class Reveal : std::int32_t { CountWait = 0, FormulaWait = 1, BonusDigits = 2, TotalStart = 3, TotalDigits = 4, Done = 5 };
    Reveal dispFlg = Reveal::CountWait;
    std::int32_t dispCnt = 0;
    std::int32_t numDispCnt = 0;
    std::int32_t numDispCntMax = 0;
    std::int32_t numLength = 0;

    // Placed children.
    TextField* cnt_text = nullptr;
    TextField* culc_text = nullptr;
    TextField* shiki_text = nullptr;
    TextField* bonusMoney_text = nullptr;
    TextField* totalMoney_text = nullptr;
    Clip* update_mark = nullptr;
    Clip* close_btn = nullptr;
    Clip* tw_btn = nullptr;
    Clip* line_btn = nullptr;
    DisplayObject* dummy_ad = nullptr;
    Clip* waku5 = nullptr;

    void _open(std::int32_t count, double rate, double bonus, double total, bool recordFlg);
    void _close();
    void _remove() { _close(); }
    void play_loop();

    // The rectangle advertisement in the area of dummy_ad.
    void setAd();
    void startAd();
    void stopAd();

    void _close_btn();
    void _tw_btn();
    void _line_btn();

    // The share text of this result.
    std::string shareText() const;

private:
    // One frame of a character-by-character reveal of `source` into `field`; true once complete.
    bool revealStep(const std::string& source, TextField& field, std::string& shown, const GameSound& sound, const SoundTransform& level);

    std::string bonusShown_;
    std::string totalShown_;
    ListenerId closeId_ = 0, twId_ = 0, lineId_ = 0;
};

}  // namespace pelmo
