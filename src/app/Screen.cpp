#include "app/Screen.h"

#include "app/HouchiPop.h"
#include "app/Main.h"

namespace pelmo {

void Screen::openHouchiPop() {
    parentMC.ad_chudan_all();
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
    parentMC.adLog.push_back("koreaAD.ad_active_all");
    parentMC.soundOnNoSave();
}

std::optional<std::string> Screen::fieldText(std::string_view field) const {
    if (field == "sceneNo") return std::to_string(sceneNo);
    if (field == "houchi_pop.stat") return houchi_pop ? std::optional(std::to_string(houchi_pop->stat)) : std::nullopt;
    return std::nullopt;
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
