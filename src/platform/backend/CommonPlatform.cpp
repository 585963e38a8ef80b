#include "platform/backend/CommonPlatform.h"

#include <cstdio>

#include "platform/render/PngEncoder.h"
#include "platform/store/SqliteStore.h"
#include "platform/web/GumboWebView.h"

namespace pelmo {

std::unique_ptr<KeyValueStore> CommonPlatform::openStore(const std::string& name, const StoreOptions& options) {
    return SqliteStore::open(saveDir_, name, options);
}

std::unique_ptr<WebView> CommonPlatform::createWebView() {
    return std::make_unique<GumboWebView>(http());
}

Result<Bytes> CommonPlatform::picturePng(const Picture& picture) {
    return PngEncoder::encodePicture(picture);
}

Result<bool> CommonPlatform::loadAssets(const std::string& assetDir, const ClassRegistry& classes) {
    auto library = Library::load(assetDir, classes);
    PELMO_RETURN_IF_FAILED(library);
    library_ = std::move(library.value());
    auto descriptor = AppDescriptor::load(assetDir + "/application.xml");
    if (descriptor)
        descriptor_ = descriptor.value();
    else
        std::fprintf(stderr, "%s\n", descriptor.error().c_str());
    return true;
}

}  // namespace pelmo
