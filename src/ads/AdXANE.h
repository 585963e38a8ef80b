#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/native/NativeBridge.h"

namespace pelmo {

struct DeviceInfo;

// The thin wrapper of the maker's native ad extension: one native function per operation, its
// arguments in the extension's order. Each answers the native side's text, or the failure's
// message when the extension is missing or the call fails; nobody acts on either.
class AdXANE {
public:
    static constexpr const char* EXTENSION_ID = "ane.torvane.adx.AdXANE";

    // Opens the extension once; the screen resolution goes with "init".
    AdXANE(NativeBridge& bridge, const DeviceInfo& device);

    std::string init(const std::string& bannerKey, const std::string& rectanKey, const std::string& interKey, bool useBanner,
                     bool useRectan, bool useInter, const std::string& bannerPlace, int stageWidth, int stageHeight);
    std::string init_debug(const std::string& bannerKey, const std::string& rectanKey, const std::string& interKey, bool useBanner,
                           bool useRectan, bool useInter, const std::string& bannerPlace, int stageWidth, int stageHeight);
    std::string onChudan();
    std::string onActive();
    std::string startBanner();
    std::string stopBanner();
    std::string startRectan(double x, double y, double width);
    std::string stopRectan();

private:
    std::string initWith(bool debug, const std::string& bannerKey, const std::string& rectanKey, const std::string& interKey,
                         bool useBanner, bool useRectan, bool useInter, const std::string& bannerPlace, int stageWidth, int stageHeight);
    std::string call(const std::string& function, const std::vector<NativeArg>& args);

    std::shared_ptr<NativeExtension> extension_;
    std::string openError_;  // why the extension could not be opened
    int screenWidth_, screenHeight_;
};

}  // namespace pelmo
