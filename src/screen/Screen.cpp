/*
 * Carries what the screens have in common around a derived screen's own content: sound, ads,
 * covers, the idle popup and the float that tells offline earnings. The placed children must be
 * found before start, which uncovers the screen and sets it going. From then on frame drives it:
 * culcStep holds everything back while offline earnings are settled, and after that the derived
 * screen, the money text, the list and the float take their turns. remove stops the frames and
 * takes the listeners, ads and popup down.
 */
#include "screen/Screen.h"

#include <algorithm>

#include "model/GamePro.h"
#include "ads/Ad.h"
#include "screen/HouchiPop.h"
#include "screen/AwayTime.h"
#include "screen/MainServices.h"
#include "screen/ScrollList.h"
#include "platform/display/TextField.h"
#include "ads/KoreaAD.h"

namespace pelmo {

Screen::Screen(int sceneNo, MainServices& m)
    : sceneNo(sceneNo),
      parentMC(m.state),
      screens(m),
      sharing(m),
      music(m),
      ads(m.adControl()),
      platform(m.platform),
      msgPro(m.msgPro),
      fever(m.fever),
      gamePro(m.state.gamePro),
      floorOpenFlgArray(*m.state.floorOpenFlgArray),
      souchiNumArray(*m.state.souchiNumArray),
      floorMpsArray(*m.state.floorMpsArray),
      mainItemBuyFlgArray(*m.state.mainItemBuyFlgArray),
      displaynHeight(m.displaynHeight),
      displayWidth(m.displayWidth),
      stageWidth(m.stageWidth),
      stageHeight(m.stageHeight),
      stdX(m.stdX),
      stdY(m.stdY),
      sounds_(m.sounds),
      levels_(m.levels) {
    fever.enterScreen();
}

Screen::~Screen() = default;

void Screen::findSharedChildren() {
    houchi_pop = &require<HouchiPop>("houchi_pop");
    culc_mc = &require<Clip>("culc_mc");
    gain_mc = find<Clip>("gain_mc");
    if (gain_mc) {
        // The float may lie over buttons, so it is kept out of pointer handling and presses are
        // not caught by it.
        gain_mc->mouseEnabled = false;
        gain_mc->mouseChildren = false;
    }
    loading = &require<Clip>("loading");
    menu_bar = &require<Clip>("menu_bar");
    game_btn = &menu_bar->require<Clip>("game_btn");
    shop_btn = &menu_bar->require<Clip>("shop_btn");
    data_btn = &menu_bar->require<Clip>("data_btn");
    kakushi_left = &require<Clip>("kakushi_left");
    kakushi_right = &require<Clip>("kakushi_right");
}

double Screen::viewTop() const {
    return stdY + GamePro::INFO_BAR_HEIGHT;
}

double Screen::viewBottom() const {
    return stdY + displaynHeight - GamePro::MENU_BAR_HEIGHT;
}

// Touching an edge still counts as in view: an item is out only when it ends above the top or
// begins below the bottom.
bool Screen::inView(double y, double height) const {
    return !(y + height < viewTop() || y > viewBottom());
}

void Screen::start() {
    started_ = true;
    // Covers down (the calculating one stays while the earnings are due).
    loading->visible = false;
    if (parentMC.culcFlg == MainState::CulcStat::None || parentMC.culcFlg == MainState::CulcStat::Done) culc_mc->visible = false;
    if (list_) list_->start();
    // Guarded so that starting twice does not make one press count twice.
    if (!listening()) listenControls();
    sound_btn->gotoAndStop(music.soundNg ? 2 : 1);
    startAd();
    music.setMainSound(Music::Track::Game);
    onStart();
}

void Screen::frame() {
    // Nothing before the start; the offline earnings take the first two frames after a start or a return.
    if (!started_ || !gameFlg || !culcStep()) return;
    // Runs before the money is written, so what the derived screen earns or spends shows in the
    // same frame.
    onFrame();
    reloadMoney();
    if (list_) list_->step();
    hideOutOfView();
    // Once the list stands where this frame leaves it, so the float finds a place clear of its texts.
    if (gain_.waiting && !ads.webPageStarted()) showGain();
}

void Screen::remove() {
    // Cleared first: frame returns at once from here on, whatever the steps below take apart.
    gameFlg = false;
    unlistenAll();
    stopAd();
    onRemove();
    houchi_pop->_remove();
    if (list_) list_->remove();
}

void Screen::noticeFever(const FeverEvent& e) const {
    if (e.kind == FeverEvent::Kind::Due && e.announced) sounds().infoSound.play(0, 0, &levels().soundTransform100);
}

// Written every frame: formatted into a fixed buffer, so the steady state allocates nothing.
void Screen::reloadMoney() {
    writeAmount(*money_text, parentMC.money, 0, NumberFormat::UNIT_PIECES);
}

void Screen::reloadMps() {
    writeAmount(*mps_text, parentMC.mps, 1, NumberFormat::UNIT_RATE);
}

void Screen::click() const {
    sounds().clickSound.play(0, 0, &levels().clickSoundTransform);
}

void Screen::_sound() {
    click();
    // Flipped before soundSet, which works the levels out from this flag.
    music.soundNg = !music.soundNg;
    sound_btn->gotoAndStop(music.soundNg ? 2 : 1);
    music.soundSet();
}

void Screen::_osusume_btn() {
    click();
    ads.call_appJisha_start();
    ads.openAppJisha();
}

void Screen::showPop(DisplayObject& pop) {
    pop.x = 0;
    pop.y = 0;
}

void Screen::parkPop(DisplayObject& pop) {
    // Only the place changes here; hiding the popup and dropping its listeners is the work of its
    // own _close.
    pop.x = POP_PARK_X;
}

void Screen::openHouchiPop() {
    // The pause comes before the popup opens, because _open starts the rectangle for its own box
    // and that start should be the later of the two.
    chudanAd();
    if (houchi_pop) {
        showPop(*houchi_pop);
        houchi_pop->_open();
    }
    music.soundOffNoSave();
}

void Screen::closeHouchiPop() {
    if (houchi_pop) {
        parkPop(*houchi_pop);
        houchi_pop->_close();
    }
    // The bridge's own resume, not Main's guarded one (which the open popup would block).
    activeAd();
    music.soundOnNoSave();
}

bool Screen::closeTopmost() {
    if (houchi_pop && houchi_pop->stat) {
        // With the close button hidden nothing is closed, yet the answer is still true, so the
        // caller does not go on to close something beneath the open popup.
        if (houchi_pop->close_btn->visible) houchi_pop->_close_btn();
        return true;
    }
    return closeTopmostPop();
}

void Screen::printableFields(FieldList& fields) const {
    fields.add("sceneNo", sceneNo)
        .add("parentMC", "Main")
        .add("gameFlg", gameFlg)
        // A screen without a list answers as one whose list never moved or was pressed.
        .add("floorTapFlg", list_ ? list_->floorTapFlg : 0)
        .add("floorTapY", list_ ? list_->floorTapY : 0)
        .add("MAX_Y", list_ ? list_->MAX_Y : 0)
        .add("MIN_Y", list_ ? list_->MIN_Y : 0)
        .add("yScroll", list_ && list_->yScroll ? "YScroll" : "null")
        .add("floorOpenFlgArray", floorOpenFlgArray)
        .add("souchiNumArray", souchiNumArray)
        .add("floorMpsArray", floorMpsArray)
        .add("mainItemBuyFlgArray", mainItemBuyFlgArray)
        .add("displayWidth", displayWidth)
        .add("displaynHeight", displaynHeight)
        .add("stageWidth", stageWidth)
        .add("stageHeight", stageHeight)
        .add("stdX", stdX)
        .add("stdY", stdY)
        .nest("houchi_pop", houchi_pop);
}

void Screen::startAd() {
    ads.footer()._start();
}

void Screen::stopAd() {
    // startAd starts only the footer, but an open idle popup may have the rectangle running, so
    // both are stopped.
    ads.rectangle()._stop();
    ads.footer()._stop();
}

// The bridge's own pause and resume, without the guards of Main's.
void Screen::chudanAd() {
    ads.bridge().ad_chudan_all();
}

void Screen::activeAd() {
    ads.bridge().ad_active_all();
}

void Screen::writeAmount(TextField& field, double amount, int decimals, std::string_view unit) {
    std::string_view digits = NumberFormat::formatInto(amount, decimals, numberBuf_);
    const std::size_t n = digits.size();
    // Sizes count bytes, not characters: 5 digits and a 3-byte unit need 8. When the buffer is too
    // short the field keeps its old text.
    if (n + unit.size() > numberBuf_.size()) return;
    std::copy(unit.begin(), unit.end(), numberBuf_.begin() + static_cast<std::ptrdiff_t>(n));  // formatInto wrote from the start
    field.setText(std::string_view(numberBuf_.data(), n + unit.size()));
}

// Only notes the gain; a later frame shows it, once culcStep lets frames through and no web page
// is started. The negated test also turns away a gain that is not a number, which a plain "less
// than 1" would let pass.
void Screen::noteGain(double gained, double awayMs) {
    // Less than one piece shows as nothing: the texts round to whole pieces.
    if (!gain_mc || !(gained >= 1)) return;
    gain_ = {gained, awayMs, true};
}

void Screen::showGain() {
    gain_.waiting = false;
    gain_mc->require<TextField>("num_text").setText("+" + NumberFormat::pieces(gain_.pieces) + std::string(NumberFormat::UNIT_PIECES));
    gain_mc->require<TextField>("away_text").setText(AwayTime::line(gain_.awayMs, MainState::TIME_MONEY_MAX_MS));
    // Placed only after both texts are set, because clearGainY measures them as they now stand.
    gain_mc->y = clearGainY();
    raise(*gain_mc);
    gain_mc->visible = true;
    gain_mc->gotoAndPlay(2);
}

// Tries places from the top of the view downwards, GAIN_STEP apart, and answers the first y where
// the float covers no showing text. When no place is clear, or the float is taller than the view,
// it answers the top.
double Screen::clearGainY() const {
    // The float's own texts at rest, in its coordinates, and all the way they drift.
    Rect own;
    for (const auto& child : gain_mc->children()) own = own.empty() ? child->boundsIn(gain_mc) : own.united(child->boundsIn(gain_mc));
    // Widened by the drift at both ends: if the drift were 10, a box from -20 to 20 would become
    // -30 to 30.
    own.y -= GAIN_DRIFT;
    own.height += 2 * GAIN_DRIFT;
    // The boxes, in stage coordinates, of the texts that show something now.
    std::vector<Rect> texts;
    // The lambda receives itself as `self` in order to recurse. Alpha is multiplied on the way
    // down, so a text inside a fully faded container counts as unseen, and a hidden container
    // drops its whole subtree.
    auto collect = [&](auto& self, const DisplayObject& o, double alpha) -> void {
        if (&o == gain_mc || !o.visible || alpha * o.alpha <= 0 || passingEffect(o)) return;
        if (const auto* text = dynamic_cast<const TextField*>(&o)) {
            if (!text->text().empty()) texts.push_back(text->boundsIn(nullptr));
            return;
        }
        if (const auto* c = dynamic_cast<const Container*>(&o))
            for (const auto& child : c->children()) self(self, *child, alpha * o.alpha);
    };
    for (const auto& child : children()) collect(collect, *child, 1);
    // Solved for the float's y, not its box's top: with the view's top at 100 and own.y at -30,
    // first is 130, which puts the box's top at 100.
    const double first = viewTop() - own.y, last = viewBottom() - (own.y + own.height);
    for (double y = first; y <= last; y += GAIN_STEP) {
        const Rect span{gain_mc->x + own.x, y + own.y, own.width, own.height};
        const bool clear = std::none_of(texts.begin(), texts.end(), [&](const Rect& t) { return !span.intersected(t).empty(); });
        if (clear) return y;
    }
    return first;
}

// Settles offline earnings in two steps, one a frame: the first raises the cover and pauses the
// ads, the second pays, drops the cover and resumes them. Splitting them leaves a frame in which
// the cover can be drawn. True means nothing is left to settle and the frame may go on.
bool Screen::culcStep() {
    MainState& m = parentMC;
    if (m.culcFlg == MainState::CulcStat::Pending) {
        if (culc_mc) culc_mc->visible = true;
        m.culcFlg = MainState::CulcStat::Computing;
        ads.ad_chudan_all();
        return false;
    }
    if (m.culcFlg == MainState::CulcStat::Computing) {
        const double before = m.money;
        // Taken before the payment, so it does not depend on what that does to either time.
        const double awayMs = m.nowTime - m.lastTime;  // what culcTimeMoney pays for, before its limit
        m.culcTimeMoney();
        // The gain is what the money actually rose by: from 500 to 800 it notes 300, with any
        // limit already applied.
        noteGain(m.money - before, awayMs);
        m.culcFlg = MainState::CulcStat::Done;
        if (culc_mc) culc_mc->visible = false;
        ads.ad_active_all();
        return false;
    }
    return true;
}

}  // namespace pelmo
