/*
 * Keeps one set of start, stop and suspend calls working over two back ends: native ads through a
 * wrapper, or placeholder pictures when the device reports Windows. The configuration calls only
 * collect keys and flags and create the wrapper; `admob_build` then hands everything over at once,
 * so it belongs after them and before the first start. Starts and stops record what is running
 * even when no ad is configured. Suspending turns those records into marks, and resuming starts
 * what is marked.
 */
#include "ads/KoreaAD.h"

#include <algorithm>

#include "ads/AdXANE.h"
#include "platform/core/FieldList.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"

namespace pelmo {

namespace {
constexpr double SWATCH = 50;  // the placeholders' pictures, stretched to each one's size
}

// `windowsFlg` is fixed here and picks the back end for the object's whole life. The placeholder
// pointers are set exactly when it is true, which is why the desktop branches further down use
// them without a null check.
KoreaAD::KoreaAD(Container& owner, Lifecycle& lifecycle, const DeviceInfo& device, NativeBridge& native, int stageWidth, int stageHeight)
    : main(owner),
      windowsFlg(device.os.find("Windows") != std::string::npos),
      lifecycle_(lifecycle),
      native_(native),
      device_(device),
      stageWidth_(stageWidth),
      stageHeight_(stageHeight) {
    // The owner registered its own handlers before building the bridge, so on deactivate its
    // suspend goes out before "onStop", and on activate its resume comes before "onStart".
    deactivateId_ = lifecycle_.on(LifecycleEvent::Deactivate, [this] {
        chudanFlg = true;
        if (!windowsFlg && admob) admob->onChudan();
    });
    activateId_ = lifecycle_.on(LifecycleEvent::Activate, [this] {
        // An activate with no deactivate before it is ignored, so the wrapper gets its resume call
        // only after a suspend.
        if (!chudanFlg) return;
        chudanFlg = false;
        if (!windowsFlg && admob) admob->onActive();
    });
    if (windowsFlg) {
        bannerTopMC = &addPlaceholder("ad_banner_top", BANNER_WIDTH, BANNER_HEIGHT, PLACEHOLDER_RGB);
        bannerBottomMC = &addPlaceholder("ad_banner_bottom", BANNER_WIDTH, BANNER_HEIGHT, PLACEHOLDER_RGB);
        rectangleMC = &addPlaceholder("ad_rectangle", RECTANGLE_WIDTH, RECTANGLE_HEIGHT, PLACEHOLDER_RGB);
        interstitialMC = &addPlaceholder("ad_interstitial", stageWidth, stageHeight, INTERSTITIAL_RGB);
    }
}

// Both handlers capture `this`, so they must be taken off before the object goes. The placeholders
// are not removed here, as `main` owns them.
KoreaAD::~KoreaAD() {
    lifecycle_.off(activateId_);
    lifecycle_.off(deactivateId_);
}

// The children get their names before `sizePlaceholder` runs, because it finds them by name. The
// frame goes in first so that the panel lies over it and leaves only the border showing. Ownership
// passes to `main`; the caller keeps a plain reference.
Container& KoreaAD::addPlaceholder(const char* name, double width, double height, unsigned rgb) {
    auto mc = std::make_unique<Container>();
    mc->name = name;
    mc->add(std::make_unique<Bitmap>(Picture::solid(std::string(name) + "_frame", SWATCH, SWATCH, FRAME_RGB))).name = "frame";
    mc->add(std::make_unique<Bitmap>(Picture::solid(std::string(name) + "_panel", SWATCH, SWATCH, rgb))).name = "panel";
    sizePlaceholder(*mc, width, height);
    mc->visible = false;
    mc->x = PARK_X;
    return main.add(std::move(mc));
}

void KoreaAD::sizePlaceholder(Container& placeholder, double width, double height) {
    DisplayObject& frame = placeholder.require<DisplayObject>("frame");
    frame.scaleX = width / SWATCH;
    frame.scaleY = height / SWATCH;
    DisplayObject& panel = placeholder.require<DisplayObject>("panel");
    // The panel is inset on all four sides. A 640 × 100 banner gives the frame scales of 12.8 and
    // 2, and the panel 636 / 50 = 12.72 and 96 / 50 = 1.92. The lower bound of zero keeps a size
    // under 4 from giving a negative scale, which would mirror the panel.
    panel.x = panel.y = FRAME_WIDTH;
    panel.scaleX = std::max(0.0, width - 2 * FRAME_WIDTH) / SWATCH;
    panel.scaleY = std::max(0.0, height - 2 * FRAME_WIDTH) / SWATCH;
}

// --- Configuration ------------------------------------------------------------------------------

void KoreaAD::ensureWrapper() {
    // All three formats share one wrapper, whichever is configured first; after
    // `dropConfiguration` the next call makes a new one.
    if (!admob) admob = std::make_unique<AdXANE>(native_, device_);
}

void KoreaAD::admob_use_banner(const std::string& key, const std::string& place) {
    if (windowsFlg) {
        // Any place other than "bottom" means the top. This moves the placeholder onto the stage
        // but leaves it hidden until `admob_start_banner`; at the bottom it covers y 860 to 960.
        Container& placeholder = place == "bottom" ? *bannerBottomMC : *bannerTopMC;
        placeholder.x = 0;
        placeholder.y = place == "bottom" ? BANNER_BOTTOM_Y : 0;
        admob_banner_dotti = place;
        return;
    }
    ensureWrapper();
    admob_use_bannerFlg = true;
    admob_banner_key = key;
    admob_banner_dotti = place;
}

void KoreaAD::admob_use_rectangle(const std::string& key) {
    if (windowsFlg) return;
    ensureWrapper();
    admob_use_rectanFlg = true;
    admob_rectan_key = key;
}

void KoreaAD::admob_use_interstitial(const std::string& key) {
    if (windowsFlg) return;
    ensureWrapper();
    admob_use_interFlg = true;
    admob_inter_key = key;
}

// Formats that were not configured go along with an empty key and a false flag. A key changed
// afterwards reaches the wrapper only through another build.
void KoreaAD::admob_build(bool debug) {
    if (windowsFlg || !admob) return;
    if (debug)
        admob->init_debug(admob_banner_key, admob_rectan_key, admob_inter_key, admob_use_bannerFlg, admob_use_rectanFlg, admob_use_interFlg,
                          admob_banner_dotti, stageWidth_, stageHeight_);
    else
        admob->init(admob_banner_key, admob_rectan_key, admob_inter_key, admob_use_bannerFlg, admob_use_rectanFlg, admob_use_interFlg,
                    admob_banner_dotti, stageWidth_, stageHeight_);
}

// The cleared flags and the null wrapper turn later native starts and stops into mere bookkeeping.
// The keys stay stored, and the desktop placeholders go on working, since they depend on neither.
void KoreaAD::dropConfiguration() {
    admob.reset();
    admob_use_bannerFlg = admob_use_rectanFlg = admob_use_interFlg = false;
}

// --- Banner -------------------------------------------------------------------------------------

Container* KoreaAD::bannerPlaceholder() const {
    // Uses the same test as `admob_use_banner`, so the placeholder shown is the one that was
    // positioned there.
    return admob_banner_dotti == "bottom" ? bannerBottomMC : bannerTopMC;
}

void KoreaAD::admob_start_banner() {
    admob_banner_start_flg = true;
    // An explicit start during a suspension clears the mark, so the next resume does not start the
    // banner a second time.
    admob_banner_chudan_flg = false;
    if (windowsFlg) {
        Container& placeholder = *bannerPlaceholder();
        placeholder.visible = true;
        main.raise(placeholder);
    } else if (admob && admob_use_bannerFlg) {
        admob->startBanner();
    }
}

// Leaves the suspend mark alone; `ad_chudan_all` sets the mark just before calling this and relies
// on it surviving.
void KoreaAD::admob_stop_banner() {
    admob_banner_start_flg = false;
    if (windowsFlg)
        bannerPlaceholder()->visible = false;
    else if (admob && admob_use_bannerFlg)
        admob->stopBanner();
}

// --- Rectangle ----------------------------------------------------------------------------------

void KoreaAD::showRectangle(std::int32_t x, std::int32_t y, std::int32_t width) {
    if (windowsFlg) {
        Container& placeholder = *rectangleMC;
        placeholder.x = x;
        placeholder.y = y;
        // The height follows from the width: 600 / 1.2 = 500.
        sizePlaceholder(placeholder, width, width / RECTANGLE_ASPECT);
        placeholder.visible = true;
        main.raise(placeholder);
    } else if (admob && admob_use_rectanFlg) {
        admob->startRectan(x, y, width);
    }
}

void KoreaAD::admob_start_rectangle2(std::int32_t x, std::int32_t y, std::int32_t width) {
    admob_rectan_start_flg = true;
    admob_rectan_chudan_flg = false;
    recX = x;
    recY = y;
    recW = width;
    showRectangle(x, y, width);
}

void KoreaAD::admob_start_rectangle_inter(std::int32_t x, std::int32_t y, std::int32_t width) {
    admob_rectan_start_flg = true;
    showRectangle(x, y, width);
}

void KoreaAD::admob_start_rectangle(const DisplayObject& marker) {
    // The marker's origin is converted to stage coordinates, and the casts drop fractions, so 20.9
    // becomes 20.
    const Point origin = marker.localToGlobal({0, 0});
    admob_start_rectangle2(static_cast<std::int32_t>(origin.x), static_cast<std::int32_t>(origin.y),
                           static_cast<std::int32_t>(marker.width()));
}

// The remembered place is kept, because a resume after `ad_chudan_all` needs it.
void KoreaAD::admob_stop_rectangle() {
    admob_rectan_start_flg = false;
    if (windowsFlg)
        rectangleMC->visible = false;
    else if (admob && admob_use_rectanFlg)
        admob->stopRectan();
}

// --- Suspend and resume -------------------------------------------------------------------------

void KoreaAD::ad_chudan_all() {
    // Only what is running gets marked, so an ad stopped earlier stays off after the resume. A
    // second call changes nothing, as the stop has already cleared the running flag.
    if (admob_banner_start_flg && !admob_banner_chudan_flg) {
        admob_banner_chudan_flg = true;
        admob_stop_banner();
    }
    if (admob_rectan_start_flg && !admob_rectan_chudan_flg) {
        admob_rectan_chudan_flg = true;
        admob_stop_rectangle();
    }
}

void KoreaAD::ad_active_all() {
    // The start calls clear the marks themselves, so a repeated resume does nothing.
    if (admob_banner_chudan_flg) admob_start_banner();
    if (admob_rectan_chudan_flg) admob_start_rectangle2(recX, recY, recW);
}

void KoreaAD::ad_stop_all() {
    admob_stop_banner();
    admob_stop_rectangle();
}

// --- Scripted runner ----------------------------------------------------------------------------

void KoreaAD::printableFields(FieldList& fields) const {
    // Tells only whether a wrapper exists, not its state.
    fields.add("admob", admob ? "AdXANE" : "null");
    fields.add("windowsFlg", windowsFlg);
    fields.add("admob_banner_key", admob_banner_key);
    fields.add("admob_rectan_key", admob_rectan_key);
    fields.add("admob_inter_key", admob_inter_key);
    fields.add("admob_use_bannerFlg", admob_use_bannerFlg);
    fields.add("admob_use_rectanFlg", admob_use_rectanFlg);
    fields.add("admob_use_interFlg", admob_use_interFlg);
    fields.add("admob_banner_dotti", admob_banner_dotti);
    fields.add("admob_banner_start_flg", admob_banner_start_flg);
    fields.add("admob_rectan_start_flg", admob_rectan_start_flg);
    fields.add("admob_banner_chudan_flg", admob_banner_chudan_flg);
    fields.add("admob_rectan_chudan_flg", admob_rectan_chudan_flg);
    fields.add("recX", recX);
    fields.add("recY", recY);
    fields.add("recW", recW);
    fields.add("chudanFlg", chudanFlg);
    fields.add("chartDispFlg", chartDispFlg);
    fields.add("chart_use_interFlg", chart_use_interFlg);
}

}  // namespace pelmo
