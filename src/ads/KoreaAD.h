#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Lifecycle.h"

namespace pelmo {

class AdXANE;
class Bitmap;
class Container;
class DisplayObject;
class FieldList;
class NativeBridge;
struct DeviceInfo;

// The bridge to the native ad extension: it configures the footer banner and the middle rectangle
// once, starts and stops them, suspends the running ones while something covers the screen and
// brings them back afterwards. On the desktop (the Windows path) it draws coloured placeholders
// on the owner's display instead of native views.
class KoreaAD {
public:
    // The placeholders' look, in the house's palette: a quiet chocolate panel inside a thin gold
    // frame for the banners and the rectangle, the interstitial's panel in its own brown; no text.
    static constexpr unsigned PLACEHOLDER_RGB = 0x5a3420;
    static constexpr unsigned INTERSTITIAL_RGB = 0xa0522d;
    static constexpr unsigned FRAME_RGB = 0xf2b33d;
    static constexpr double FRAME_WIDTH = 2;
    static constexpr double BANNER_WIDTH = 640, BANNER_HEIGHT = 100, BANNER_BOTTOM_Y = 860;
    static constexpr double RECTANGLE_WIDTH = 600, RECTANGLE_HEIGHT = 500;
    static constexpr double RECTANGLE_ASPECT = 1.2;  // 300 × 250
    static constexpr double PARK_X = -3000;

    // Listens for activate and deactivate (after the owner, so that its handlers run first); on
    // the desktop adds the four placeholders to `main`, hidden and off the stage.
    KoreaAD(Container& main, Lifecycle& lifecycle, const DeviceInfo& device, NativeBridge& native, int stageWidth, int stageHeight);
    ~KoreaAD();
    KoreaAD(const KoreaAD&) = delete;
    KoreaAD& operator=(const KoreaAD&) = delete;

    Container& main;
    std::unique_ptr<AdXANE> admob;  // made by the first configuration call; never on the desktop
    const bool windowsFlg;
    std::string admob_banner_key, admob_rectan_key, admob_inter_key;
    bool admob_use_bannerFlg = false, admob_use_rectanFlg = false, admob_use_interFlg = false;
    std::string admob_banner_dotti = "bottom";  // "bottom", or anything else for the top
    // Running: started and not stopped since. Marked: running when everything was suspended, so
    // the next resume brings it back.
    bool admob_banner_start_flg = false, admob_rectan_start_flg = false;
    bool admob_banner_chudan_flg = false, admob_rectan_chudan_flg = false;
    // The rectangle's place and width at its last normal start, where a resume brings it back.
    std::int32_t recX = 0, recY = 0, recW = 0;
    bool chudanFlg = false;  // while the app is in the background
    // The interstitial: none, showing, or closed by the player.
    enum class Interstitial : std::int32_t { None = 0, Showing = 1, Closed = -1 };
    Interstitial chartDispFlg = Interstitial::None;
    bool chart_use_interFlg = false;
    // The desktop's placeholders, on `main`; null elsewhere.
    Container* bannerTopMC = nullptr;
    Container* bannerBottomMC = nullptr;
    Container* rectangleMC = nullptr;
    Container* interstitialMC = nullptr;

    // Configuration.
    void admob_use_banner(const std::string& key, const std::string& place = "bottom");
    void admob_use_rectangle(const std::string& key);
    void admob_use_interstitial(const std::string& key);
    void admob_build(bool debug = false);
    // Forgets the wrapper and the configuration: the game goes on without native ads.
    void dropConfiguration();

    void admob_start_banner();
    void admob_stop_banner();
    // Shows the rectangle and remembers its place.
    void admob_start_rectangle2(std::int32_t x, std::int32_t y, std::int32_t width);
    // Shows the rectangle without remembering the place or clearing its mark, so that a resume
    // brings back the one that showed before (the idle popup's).
    void admob_start_rectangle_inter(std::int32_t x, std::int32_t y, std::int32_t width);
    // At a marker's origin on the stage, with its width.
    void admob_start_rectangle(const DisplayObject& marker);
    void admob_stop_rectangle();

    void ad_chudan_all();
    void ad_active_all();
    void ad_stop_all();

    // The fields by their names, for the scripted runner.
    void printableFields(FieldList& fields) const;

private:
    void showRectangle(std::int32_t x, std::int32_t y, std::int32_t width);
    void ensureWrapper();
    Container* bannerPlaceholder() const;
    Container& addPlaceholder(const char* name, double width, double height, unsigned rgb);
    // The frame and the panel inside it stretched to a placeholder's size.
    static void sizePlaceholder(Container& placeholder, double width, double height);

    Lifecycle& lifecycle_;
    NativeBridge& native_;
    const DeviceInfo& device_;
    const int stageWidth_, stageHeight_;
    Lifecycle::Id activateId_ = 0, deactivateId_ = 0;
};

}  // namespace pelmo
