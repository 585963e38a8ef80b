#pragma once

#include <memory>
#include <string>

#include "platform/store/StoreOptions.h"
#include "platform/core/Result.h"
#include "platform/core/Bytes.h"

namespace pelmo {

class Browser;
class Clock;
class HttpClient;
class KeyValueStore;
struct StoreOptions;
class Library;
class Lifecycle;
class NativeBridge;
class Random;
class SoundSystem;
class Stage;
class Timers;
class WebView;
struct AppDescriptor;
struct DeviceInfo;
struct Picture;

// Every service the game takes from its platform. Main receives one at construction; the desktop
// and headless backends each implement all of it.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Clock& clock() = 0;
    virtual Random& random() = 0;
    virtual Timers& timers() = 0;
    virtual Stage& stage() = 0;
    virtual DeviceInfo& device() = 0;
    virtual Library& library() = 0;
    virtual SoundSystem& sound() = 0;
    virtual HttpClient& http() = 0;
    virtual Browser& browser() = 0;
    virtual NativeBridge& native() = 0;
    virtual Lifecycle& lifecycle() = 0;
    // Null when assets/application.xml cannot be read.
    virtual const AppDescriptor* descriptor() = 0;

    // The save record named `name`, in the backend's save folder.
    virtual std::unique_ptr<KeyValueStore> openStore(const std::string& name, const StoreOptions& options = {}) = 0;
    virtual std::unique_ptr<WebView> createWebView() = 0;
    // A library picture as PNG bytes at its natural size (the share picture).
    virtual Result<Bytes> picturePng(const Picture& picture) = 0;

    // Device modes: the screen does not dim; audio mixes with other apps.
    virtual void setKeepAwake(bool on) = 0;
    virtual void setAmbientAudio(bool on) = 0;
};

}  // namespace pelmo
