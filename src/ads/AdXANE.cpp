/*
 * Passes each ad operation by name to a native extension and hands back its answer as text. The
 * constructor opens the extension once; if that fails, the stored message becomes the answer to
 * later calls and nothing native runs. The public methods go through call(), and the two init
 * variants meet first in initWith().
 */
#include "ads/AdXANE.h"

#include "platform/device/DeviceInfo.h"

namespace pelmo {

namespace {
const std::string DUMMY = "dummy";  // the extension's functions without arguments still expect one
}

// Copies the screen size at construction, so init reports that size even if the device's changes
// later.
AdXANE::AdXANE(NativeBridge& bridge, const DeviceInfo& device) : screenWidth_(device.screenWidth), screenHeight_(device.screenHeight) {
    auto opened = bridge.open(EXTENSION_ID);
    if (opened)
        extension_ = opened.value();
    else
        openError_ = opened.error();
}

// An answer and a failure message come back as the same kind of string, so the caller cannot tell
// them apart by type.
std::string AdXANE::call(const std::string& function, const std::vector<NativeArg>& args) {
    if (!extension_) return openError_;
    auto answer = extension_->call(function, args);
    return answer ? answer.value() : answer.error();
}

// The list must keep the extension's order, which differs from the parameters here: debug comes
// first in the signature but eighth in the list, after bannerPlace and before the two screen and
// two stage sizes.
std::string AdXANE::initWith(bool debug, const std::string& bannerKey, const std::string& rectanKey, const std::string& interKey,
                             bool useBanner, bool useRectan, bool useInter, const std::string& bannerPlace, int stageWidth,
                             int stageHeight) {
    // The native side sizes its views from both the stage and the real screen.
    return call("init", {bannerKey, rectanKey, interKey, useBanner, useRectan, useInter, bannerPlace, debug, std::int32_t(screenWidth_),
                         std::int32_t(screenHeight_), std::int32_t(stageWidth), std::int32_t(stageHeight)});
}

std::string AdXANE::init(const std::string& bannerKey, const std::string& rectanKey, const std::string& interKey, bool useBanner,
                         bool useRectan, bool useInter, const std::string& bannerPlace, int stageWidth, int stageHeight) {
    return initWith(false, bannerKey, rectanKey, interKey, useBanner, useRectan, useInter, bannerPlace, stageWidth, stageHeight);
}

std::string AdXANE::init_debug(const std::string& bannerKey, const std::string& rectanKey, const std::string& interKey, bool useBanner,
                               bool useRectan, bool useInter, const std::string& bannerPlace, int stageWidth, int stageHeight) {
    return initWith(true, bannerKey, rectanKey, interKey, useBanner, useRectan, useInter, bannerPlace, stageWidth, stageHeight);
}

// The native function is named onStop, and its counterpart for onActive() is onStart.
std::string AdXANE::onChudan() {
    return call("onStop", {DUMMY});
}

std::string AdXANE::onActive() {
    return call("onStart", {DUMMY});
}

std::string AdXANE::startBanner() {
    return call("startBanner", {DUMMY});
}

std::string AdXANE::stopBanner() {
    return call("stopBanner", {});
}

// Sends position and width only; no height is passed.
std::string AdXANE::startRectan(double x, double y, double width) {
    return call("startRectan", {x, y, width});
}

std::string AdXANE::stopRectan() {
    return call("stopRectan", {});
}

}  // namespace pelmo
