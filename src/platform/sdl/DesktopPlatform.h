#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/CommonPlatform.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Timers.h"
#include "platform/render/FrameStats.h"
#include "platform/sdl/WindowPlace.h"
#include "platform/sdl/WindowDrawing.h"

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
    std::string stateDir;  // where the window's place is kept; empty: beside the save record
    std::string cacheDir;  // where what can be made again (the synthesised sounds) is kept; empty: nowhere
    int windowHeight = 0;  // 0: the kept height, else fit the display
    RendererChoice renderer = RendererChoice::automatic;
};

// The desktop backend: an SDL window with its accelerated renderer, the mouse as the pointer,
// SDL_mixer sound, the real clocks and network. A minimised or hidden window plays on at the full
// rate and draws nothing until it is restored; closing it is exiting. F11 or Alt+Enter switches full screen, Esc is the
// game's back key and leaves full screen when the game has nothing to close; the wheel reaches the
// stage as wheel events; the window's size and place are kept between runs.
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

    // What the drawing did, for the benchmark: its last frame, and the frames that presented.
    const FrameStats& lastFrameStats() const { return frameStats_; }
    MixerSoundSystem& mixer() { return *sound_; }
    WindowDrawing& drawing() { return *drawing_; }
    // Called before each frame's tick and after its drawing (the benchmark's script and
    // measurements); null for none.
    std::function<void()> beforeFrame;
    std::function<void()> afterFrame;

private:
    DesktopPlatform() = default;
    void handle(const SDL_Event& e, bool& quit);
    void draw();
    // After each frame: the sounds after the first one, then the memory start-up is done with.
    void settleStartup();
    Point toStage(int windowX, int windowY);

    // The window itself and its drawing (DesktopWindow.cpp): opened at the kept place, or sized to
    // the display; once more at the usual size when the kept place cannot be had.
    Result<bool> openWindow(const DesktopOptions& options);
    Result<bool> makeWindow(const DesktopOptions& options, const std::optional<WindowPlace>& kept);
    std::optional<WindowPlace> keptWindowPlace();
    // Full screen keys, the wheel, and noting where the window is; whether the event was one of them.
    bool handleWindowEvent(const SDL_Event& e);
    // The window's minimum size and full screen, once the renderer is made.
    void settleWindow();
    void toggleFullscreen();
    void noteWindowPlace();
    void keepWindowPlace();
    void placeFramed();
    std::string windowPlaceFile() const;

    SystemClock clock_;
    SeededRandom random_;
    Timers timers_{clock_};
    std::unique_ptr<MixerSoundSystem> sound_;
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<SystemBrowser> browser_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowDrawing> drawing_;
    FrameStats frameStats_;
    DrawList drawList_;
    std::vector<PixelOverlay> overlays_;
    bool hidden_ = false;   // minimised or hidden: the frames go on, nothing is drawn or presented
    // What start-up still has to do once frames are being drawn.
    enum class Startup { firstFrame, sounds, settled };
    Startup startup_ = Startup::firstFrame;
    // When the pages of code and read-only data go back to the system next (process ms).
    double nextPageRelease_ = 0;
    WindowPlace windowed_;  // the last size and place out of full screen
    bool startFullscreen_ = false;
    std::optional<SDL_Point> placeOnceFramed_;  // the kept place, to be taken again once the frame is known
    std::string stateDir_;
    std::string keptFrom_;            // the file the kept place was read from
    std::string oldWindowPlaceFile_;  // the place read from beside the save record, removed once kept anew
};

}  // namespace pelmo
