#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/backend/CommonPlatform.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Timers.h"
#include "platform/render/FrameStats.h"

namespace pelmo {

class ClassRegistry;
class CurlHttpClient;
class MixerSoundSystem;
class Painter;
class SystemBrowser;

struct DesktopOptions {
    DeviceInfo device;  // the desktop profile, or a phone profile chosen with --device
    std::string assetDir;
    std::string saveDir;
    int windowHeight = 0;  // 0: fit the display
};

// The desktop backend: an SDL window with its accelerated renderer, the mouse as the pointer,
// SDL_mixer sound, the real clocks and network. Minimising or hiding the window is deactivate,
// restoring it activate, closing it exiting.
class DesktopPlatform final : public CommonPlatform {
public:
    static Result<std::unique_ptr<DesktopPlatform>> create(const DesktopOptions& options, const ClassRegistry& classes);
    ~DesktopPlatform() override;

    Clock& clock() override { return clock_; }
    Random& random() override { return random_; }
    Timers& timers() override { return timers_; }
    SoundSystem& sound() override;
    HttpClient& http() override;
    Browser& browser() override;
    void setKeepAwake(bool on) override;
    void setAmbientAudio(bool on) override { device_.ambientAudio = on; }

    // Runs until the window is closed or the game asks to end; answers the exit code.
    int run();

private:
    DesktopPlatform() = default;
    void handle(const SDL_Event& e, bool& quit);
    void setActive(bool active);
    void draw();
    Point toStage(int windowX, int windowY) const;

    SystemClock clock_;
    SeededRandom random_;
    Timers timers_{clock_};
    std::unique_ptr<MixerSoundSystem> sound_;
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<SystemBrowser> browser_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Painter> painter_;
    DrawList drawList_;
    std::vector<PixelOverlay> overlays_;
    bool active_ = true;
};

}  // namespace pelmo
