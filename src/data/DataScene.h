#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/Screen.h"
#include "screen/OpPop.h"
#include "model/FeverStat.h"

namespace pelmo {

class TextField;

// The data screen: the player's lifetime statistics, the options (sound, the opening story again,
// the privacy and review pages, the promotion panel) and the two share buttons. The only place that
// offers the share reward: a share made here, at most once every twelve hours and only after a
// fever time has been played, earns one extra fever time, which the game screen runs. Built anew
// on every visit.
class DataScene : public Screen, public OpPopOwner {
public:
    DataScene(int sceneNo, MainServices& main);
    ~DataScene() override;

    static constexpr double SNS_FEVER_TIME_KANKAKU = 43200000;  // ms between two share rewards
    static constexpr std::int32_t REC_AD_RELOAD = 120;          // seconds between the rectangle's reloads

    // Placed children (the menu bar, the covers, the idle popup and the info bar's texts and
    // switches, inside info_bar/_in, are Screen's).
    Clip* data_board = nullptr;
    Clip* data_logo = nullptr;
    Clip* info_bar = nullptr;
    Clip* op_btn = nullptr;
    OpPop* op_pop = nullptr;
    Clip* review_btn = nullptr;
    Clip* priBtn = nullptr;
    Clip* tw_btn = nullptr;
    Clip* line_btn = nullptr;
    Clip* sns_mc = nullptr;
    DisplayObject* dummy_ad = nullptr;
    DisplayObject* ad_text = nullptr;

    // State of the visit (gameFlg is Screen's).
    // The share reward of this visit: not offered, offered, or taken.
    enum class ShareReward : std::int32_t { NotOffered = 0, Offered = 1, Taken = 2 };
    ShareReward snsFeverStat = ShareReward::NotOffered;
    double lastSnsTime = 0;                    // ms since 1970 when the share reward was last taken
    bool shopInfoFlg = false;                  // once the shop button's mark is shown

    void openOpPop();
    void closeOpPop() override;
    const GameSounds& sounds() const override { return Screen::sounds(); }
    const SoundLevels& levels() const override { return Screen::levels(); }
    void setSnsFever();

    // Ads of this screen: the rectangle at dummy_ad besides the banner.
    void startAd() override;
    void startRecAd();
    void stopRecAd();

    // Share wrappers: the share itself is Main's; a share while the reward is offered takes it.
    void _tw(const std::string& text);
    void _line(const std::string& text);
    void _fb(const std::string& text);
    void _review();

    // Controls, on press.
    void _op_btn();
    void _game_btn();
    void _shop_btn();
    void _data_btn();
    void _pri_btn();
    void _review_btn();
    void _tw_btn();
    void _line_btn();
    void _fb_btn();

    void printableFields(FieldList& fields) const override;

private:
    void onStart() override;
    void onFrame() override;
    void onRemove() override;
    void listenControls() override;
    bool closeTopmostPop() override;
    void reloadBoard();
    void checkSnsFever();
    void checkShopMark();
    void checkFeverMark();
    // The share reward for a share that `opened`, while it is offered.
    void takeReward(bool opened);

    // The statistics board's seven texts, found once.
    TextField* totalMakeMoney_text_ = nullptr;
    TextField* moneyMax_text_ = nullptr;
    TextField* tapCount_text_ = nullptr;
    TextField* tapMakeMoney_text_ = nullptr;
    TextField* feverTimeNum_text_ = nullptr;
    TextField* feverTotalMoney_text_ = nullptr;
    TextField* feverMoneyMax_text_ = nullptr;
    DisplayObject* gameInfoMark_ = nullptr;
    DisplayObject* shopInfoMark_ = nullptr;
};

}  // namespace pelmo
