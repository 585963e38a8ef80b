#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/CommonPlatform.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Timers.h"
#include "platform/native/FakeExtension.h"
#include "platform/render/FrameStats.h"

namespace pelmo {

class ClassRegistry;
class CurlHttpClient;
class DelayedHttpClient;
class Painter;
class RecordingBrowser;
class RecordingHttpClient;
class RecordingSoundSystem;

struct HeadlessOptions {
    DeviceInfo device;            // default: the desktop profile at 640 × 960
    std::string assetDir;         // the library's folder
    std::string saveDir;          // the save record's folder
    double clockStartMs = 0;      // the wall clock's start, ms since 1970
    std::uint64_t seed = 1;       // the random numbers, repeatable
    bool network = true;          // real HTTP (loopback servers in tests); false: every request fails "offline"
    double networkWaitMs = 5000;  // how long a frame waits for requests in flight to answer
    // Native extensions that open, as fakes that record their calls (a phone's); every other id
    // fails to open.
    std::vector<std::string> nativeExtensions;
    // Every HTTP answer (web-view loads included) delivered this much virtual time after its
    // request; without it, on the first frame after it arrives.
    std::optional<double> latencyMs;
};

// The test backend: the same game code on virtual clocks, with scripted pointer and lifecycle
// events, recorders of what the game did, and the same drawing code into an offscreen picture
// (only when a picture is asked for).
class HeadlessPlatform final : public CommonPlatform {
public:
    static constexpr double FRAME_MS = 1000.0 / 24;

    // Fails when the library cannot be loaded; the message lists what is wrong.
    static Result<std::unique_ptr<HeadlessPlatform>> create(const HeadlessOptions& options, const ClassRegistry& classes);
    ~HeadlessPlatform() override;

    Clock& clock() override { return clock_; }
    Random& random() override { return random_; }
    Timers& timers() override { return timers_; }
    SoundSystem& sound() override;
    HttpClient& http() override;
    Browser& browser() override;
    void setKeepAwake(bool on) override { device_.keepAwake = on; }
    void setAmbientAudio(bool on) override { device_.ambientAudio = on; }

    // One frame: both clocks move on by 1000/24 ms, due timers fire, answers that arrived are
    // delivered, then the stage ticks (unless its frame rate is 0).
    void frame();
    void frames(int n);
    // Both clocks move on by `ms` without frames; timers due on the way fire in time order.
    void wait(double ms);
    void press(Point p) { stage_.pointerPress(p); }
    void move(Point p) { stage_.pointerMove(p); }
    void release(Point p) { stage_.pointerRelease(p); }
    void emit(LifecycleEvent e) { lifecycle_.emit(e); }

    VirtualClock& virtualClock() { return clock_; }
    TaskQueue& tasks() { return tasks_; }
    RecordingSoundSystem& soundLog() { return *sound_; }
    RecordingHttpClient& requestLog() { return *http_; }
    RecordingBrowser& browserLog() { return *browser_; }
    NativeCallLog& nativeLog() { return nativeLog_; }
    // The fake standing in for extension `id` since the game opened it; null when none is open.
    FakeExtension* fakeExtension(const std::string& id) const;
    const std::string& saveDir() const { return saveDir_; }

    // The stage drawn as the device shows it (at one pixel per stage unit), as PNG bytes.
    Result<Bytes> screenshotPng();
    // The counts of the last screenshot's frame.
    const FrameStats& lastFrameStats() const { return stats_; }

private:
    HeadlessPlatform() = default;
    Rect shownArea() const;
    void deliver();
    // With a latency: moves the clocks to `endMs` (process time), firing the timers and delivering
    // the answers that fall due on the way in time order.
    void advanceTo(double endMs);

    VirtualClock clock_;
    SeededRandom random_{1};
    Timers timers_{clock_};
    NativeCallLog nativeLog_;
    std::map<std::string, std::weak_ptr<FakeExtension>> fakes_;
    double networkWaitMs_ = 5000;
    std::unique_ptr<RecordingSoundSystem> sound_;
    std::unique_ptr<CurlHttpClient> curl_;
    std::unique_ptr<DelayedHttpClient> delayed_;  // only with a latency
    std::unique_ptr<RecordingHttpClient> http_;
    std::unique_ptr<RecordingBrowser> browser_;
    std::unique_ptr<Painter> painter_;
    DrawList drawList_;
    std::vector<PixelOverlay> overlays_;
    FrameStats stats_;
};

}  // namespace pelmo
