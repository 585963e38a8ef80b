#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/core/Lifecycle.h"
#include "platform/core/Notice.h"
#include "platform/core/TaskQueue.h"
#include "platform/device/AppDescriptor.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/Stage.h"
#include "platform/library/Library.h"
#include "platform/native/NativeBridge.h"
#include "platform/render/PixelOverlay.h"

namespace pelmo {

class ClassRegistry;
class PageStyle;
class WebPictures;

// What the desktop and the headless backends have in common: the stage, the device, the
// lifecycle, the task queue, the native bridge, the asset library and descriptor, the save folder,
// and the services made from them alone. A backend adds its clocks, sound, network and drawing.
class CommonPlatform : public Platform {
public:
    CommonPlatform();
    ~CommonPlatform() override;

    Stage& stage() override { return stage_; }
    DeviceInfo& device() override { return device_; }
    Library& library() override { return *library_; }
    NativeBridge& native() override { return native_; }
    Lifecycle& lifecycle() override { return lifecycle_; }
    const AppDescriptor* descriptor() override { return descriptor_ ? &*descriptor_ : nullptr; }
    // The record tells its notices to the platform's sink unless `options` names another.
    std::unique_ptr<KeyValueStore> openStore(const std::string& name, const StoreOptions& options = {}) override;
    // Where the platform's services tell what they meet; standard error until another is set.
    void setNotices(NoticeSink& sink) { notices_ = &sink; }
    NoticeSink& notices() const { return *notices_; }
    std::unique_ptr<WebView> createWebView() override;
    Result<Bytes> picturePng(const Picture& picture) override;

    // The pages of the web views shown on the stage, to draw over its frame at `scale` target
    // pixels a stage unit; `out` keeps its storage.
    void collectWebPictures(double scale, std::vector<PixelOverlay>& out);

protected:
    // The library from the asset folder (failing with what is wrong in it), then the descriptor
    // beside it: one that cannot be read is told on stderr and left out, as the game runs without.
    Result<bool> loadAssets(const std::string& assetDir, const ClassRegistry& classes);
    // Every sound of the library, into a backend's sound system.
    template <typename Sounds>
    void addLibrarySounds(Sounds& sounds) const {
        for (const auto& [name, recipe] : library_->sounds()) sounds.addSound(name, recipe);
    }

    Stage stage_;
    DeviceInfo device_;
    Lifecycle lifecycle_;
    TaskQueue tasks_;
    NativeBridge native_;
    std::optional<AppDescriptor> descriptor_;
    std::string saveDir_;
    std::unique_ptr<Library> library_;
    std::shared_ptr<PageStyle> pageStyle_;  // null: the views' fallback
    std::shared_ptr<WebPictures> webPictures_;
    NoticeSink* notices_;
};

}  // namespace pelmo
