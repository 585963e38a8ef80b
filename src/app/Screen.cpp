#include "app/Screen.h"

#include <algorithm>

#include "app/HouchiPop.h"
#include "app/Main.h"
#include "platform/display/TextField.h"

namespace pelmo {

void Screen::openHouchiPop() {
    chudanAd();
    if (houchi_pop) {
        houchi_pop->x = 0;
        houchi_pop->y = 0;
        houchi_pop->_open();
    }
    parentMC.soundOffNoSave();
}

void Screen::closeHouchiPop() {
    if (houchi_pop) {
        houchi_pop->x = 5000;
        houchi_pop->_close();
    }
    // The bridge's own resume, not Main's guarded one (which the open popup would block).
    activeAd();
    parentMC.soundOnNoSave();
}

std::optional<std::string> Screen::fieldText(std::string_view field) const {
    if (field == "sceneNo") return std::to_string(sceneNo);
    if (field == "houchi_pop.stat") return houchi_pop ? std::optional(std::to_string(houchi_pop->stat)) : std::nullopt;
    return std::nullopt;
}

// FIXME: the footer banner and the rectangle come with the ad slots; noted in Main's ad log.
void Screen::startAd() {
    parentMC.adLog.push_back("ad_fotter._start");
}

void Screen::stopAd() {
    parentMC.adLog.push_back("ad_rectan._stop");
    parentMC.adLog.push_back("ad_fotter._stop");
}

// The bridge's own pause and resume, without the guards of Main's.
void Screen::chudanAd() {
    parentMC.adLog.push_back("koreaAD.ad_chudan_all");
}

void Screen::activeAd() {
    parentMC.adLog.push_back("koreaAD.ad_active_all");
}

void Screen::writeAmount(TextField& field, double amount, int decimals, std::string_view unit) {
    std::string_view digits = NumberFormat::formatInto(amount, decimals, numberBuf_);
    const std::size_t n = digits.size();
    if (n + unit.size() > numberBuf_.size()) return;
    std::copy(unit.begin(), unit.end(), numberBuf_.begin() + static_cast<std::ptrdiff_t>(n));  // formatInto wrote from the start
    field.setText(std::string_view(numberBuf_.data(), n + unit.size()));
}

bool Screen::culcStep() {
    Main& m = parentMC;
    if (m.culcFlg == 1) {
        if (culc_mc) culc_mc->visible = true;
        m.culcFlg = 2;
        m.ad_chudan_all();
        return false;
    }
    if (m.culcFlg == 2) {
        m.culcTimeMoney();
        m.culcFlg = 3;
        if (culc_mc) culc_mc->visible = false;
        m.ad_active_all();
        return false;
    }
    return true;
}

}  // namespace pelmo
