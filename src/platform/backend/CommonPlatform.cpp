/*
 * Implements the services the backends share, made from the members they hold in common.
 * loadAssets has to succeed before library() is used, since that dereferences library_, and a web
 * view created earlier gets a null page style. The web views and collectWebPictures share one
 * WebPictures object.
 */
#include "platform/backend/CommonPlatform.h"

#include <cstdio>

#include "platform/render/PngEncoder.h"
#include "platform/store/SqliteStore.h"
#include "platform/web/LitehtmlWebView.h"
#include "platform/web/PageStyle.h"
#include "platform/web/WebPictures.h"

namespace pelmo {

// Works on a copy of the options to fill in the sink; a later setNotices does not change the one
// handed over here.
std::unique_ptr<KeyValueStore> CommonPlatform::openStore(const std::string& name, const StoreOptions& options) {
    StoreOptions told = options;
    if (told.notices == nullptr) told.notices = notices_;
    return SqliteStore::open(saveDir_, name, std::move(told));
}

// Both members are set from the start because notices() and collectWebPictures dereference them
// without a check.
CommonPlatform::CommonPlatform() : webPictures_(std::make_shared<WebPictures>()), notices_(&PrintedNotices::standardError()) {}

CommonPlatform::~CommonPlatform() = default;

std::unique_ptr<WebView> CommonPlatform::createWebView() {
    return std::make_unique<LitehtmlWebView>(http(), pageStyle_, webPictures_);
}

void CommonPlatform::collectWebPictures(double scale, std::vector<PixelOverlay>& out) {
    webPictures_->collect(stage_, scale, out);
}

Result<Bytes> CommonPlatform::picturePng(const Picture& picture) {
    return PngEncoder::encodePicture(picture);
}

Result<bool> CommonPlatform::loadAssets(const std::string& assetDir, const ClassRegistry& classes) {
    auto library = Library::load(assetDir, classes);
    // A failed library ends the call before library_ is replaced.
    PELMO_RETURN_IF_FAILED(library);
    library_ = std::move(library.value());
    // Without its stylesheet a web view still shows pages, only plainer.
    if (auto style = PageStyle::load(assetDir))
        pageStyle_ = std::move(style.value());
    else
        std::fprintf(stderr, "%s\n", style.error().c_str());
    auto descriptor = AppDescriptor::load(assetDir + "/application.xml");
    if (descriptor)
        descriptor_ = descriptor.value();
    else
        std::fprintf(stderr, "%s\n", descriptor.error().c_str());
    return true;
}

}  // namespace pelmo
