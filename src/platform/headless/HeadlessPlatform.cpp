/*
 * Runs the game on a clock moved by hand and draws the stage to a PNG on request. create builds
 * the HTTP chain from the inside out: curl when there is a network, the delaying client when a
 * latency is given, the recorder around both. frame and wait move the clock, fire timers and pass
 * on answers. With a latency both go through advanceTo, which stops at each due time on the way;
 * otherwise answers come from draining the task queue.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/headless/DelayedHttpClient.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/render/Painter.h"
#include "platform/render/PngEncoder.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/web/RecordingBrowser.h"

namespace pelmo {

Result<std::unique_ptr<HeadlessPlatform>> HeadlessPlatform::create(const HeadlessOptions& options, const ClassRegistry& classes) {
    std::unique_ptr<HeadlessPlatform> p(new HeadlessPlatform());
    p->clock_.setWall(options.clockStartMs);
    p->random_ = SeededRandom(options.seed);
    p->device_ = options.device;
    p->stage_.setShownArea(p->shownArea());  // a pointer beyond the device's screen has left it
    p->saveDir_ = options.saveDir;
    p->networkWaitMs_ = options.networkWaitMs;
    for (const std::string& id : options.nativeExtensions) {
        // The factory keeps the bare pointer because p itself is moved out to the caller, while
        // the platform it points to stays put.
        HeadlessPlatform* self = p.get();
        p->native_.registerExtension(id, [self, id] {
            auto fake = std::make_shared<FakeExtension>(id, self->nativeLog_);
            self->fakes_[id] = fake;
            return fake;
        });
    }

    PELMO_RETURN_IF_FAILED(p->loadAssets(options.assetDir, classes));

    p->sound_ = std::make_unique<RecordingSoundSystem>();
    p->addLibrarySounds(*p->sound_);

    if (options.network) p->curl_ = std::make_unique<CurlHttpClient>(p->tasks_);
    // Null without a network. Members are destroyed in reverse order of declaration, so delayed_
    // goes before curl_, which its destructor still calls to cancel requests.
    HttpClient* network = p->curl_.get();
    // Presence counts, not size: a latency of 0 still installs the delaying client.
    if (options.latencyMs) {
        p->delayed_ = std::make_unique<DelayedHttpClient>(network, p->clock_, std::max(0.0, *options.latencyMs));
        network = p->delayed_.get();
    }
    p->http_ = std::make_unique<RecordingHttpClient>(p->tasks_, network);
    p->browser_ = std::make_unique<RecordingBrowser>();
    return p;
}

HeadlessPlatform::~HeadlessPlatform() {
    // The game's objects on the stage go before the services they may still call.
    stage_.removeAllChildren();
}

// Null for an id never opened and for a fake since released, as fakes_ holds it weakly.
FakeExtension* HeadlessPlatform::fakeExtension(const std::string& id) const {
    auto it = fakes_.find(id);
    return it == fakes_.end() ? nullptr : it->second.lock().get();
}

SoundSystem& HeadlessPlatform::sound() {
    return *sound_;
}

HttpClient& HeadlessPlatform::http() {
    return *http_;
}

Browser& HeadlessPlatform::browser() {
    return *browser_;
}

void HeadlessPlatform::deliver() {
    // Answers in flight are waited for (within a bound), so a script sees the same order every run;
    // with a latency, only those due by now.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(networkWaitMs_);
    if (delayed_) {
        tasks_.drain();
        // The virtual clock stands still in this loop; the bound is real time.
        while (delayed_->waiting(clock_.processMs()) > 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tasks_.drain();
        }
        delayed_->deliverDue(clock_.processMs());
        return;
    }
    // One queued task ends the wait, even with other requests still in flight; those are left to a
    // later call.
    while (http_->inFlight() > 0 && tasks_.empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tasks_.drain();
}

void HeadlessPlatform::advanceTo(double endMs) {
    for (;;) {
        double next = timers_.nextDue();
        const double answer = delayed_->nextDue();
        // Negative means nothing is due. With a timer at 30 and an answer at 20, the first stop is
        // 20, the second 30.
        if (answer >= 0 && (next < 0 || answer < next)) next = answer;
        if (next < 0 || next > endMs) break;
        clock_.advance(std::max(0.0, next - clock_.processMs()));
        timers_.poll();
        // Also marks this moment as delivered, so nextDue passes over an answer that missed the
        // bound and the loop cannot stick on it.
        deliver();
    }
    clock_.advance(endMs - clock_.processMs());
    timers_.poll();
}

void HeadlessPlatform::frame() {
    if (delayed_) {
        advanceTo(clock_.processMs() + FRAME_MS);
    } else {
        clock_.advance(FRAME_MS);
        timers_.poll();
    }
    deliver();
    if (stage_.frameRate() > 0) stage_.tick();
}

void HeadlessPlatform::frames(int n) {
    // Asked before each frame: an exit during the third of ten frames prevents the fourth.
    for (int i = 0; i < n && !lifecycle_.exitCode(); ++i) frame();
}

void HeadlessPlatform::wait(double ms) {
    const double end = clock_.processMs() + ms;
    if (delayed_) {
        advanceTo(end);
        deliver();
        return;
    }
    for (;;) {
        // Read afresh each pass, so a timer set by a callback still fires within this wait if it
        // falls due by the end.
        double due = timers_.nextDue();
        if (due < 0 || due > end) break;
        clock_.advance(std::max(0.0, due - clock_.processMs()));
        timers_.poll();
        tasks_.drain();
    }
    clock_.advance(end - clock_.processMs());
    timers_.poll();
    tasks_.drain();
}

Rect HeadlessPlatform::shownArea() const {
    StageFit fit = StageFit::compute(device_.screenWidth, device_.screenHeight, stage_.stageWidth, stage_.stageHeight);
    return fit.shownArea(device_.screenWidth, device_.screenHeight);
}

Result<Bytes> HeadlessPlatform::screenshotPng() {
    if (!painter_) {
        // Composited with pixman in memory, as the desktop draws without a graphics card: no
        // window and no GL driver.
        auto painter = Painter::createSoftware();
        PELMO_RETURN_IF_FAILED(painter);
        painter_ = std::move(painter.value());
    }
    Rect area = shownArea();
    stage_.buildDrawList(drawList_, area);
    collectWebPictures(1, overlays_);
    // The picture's size follows stage units, not device pixels: a 1280 × 1920 screen gives 640 ×
    // 960.
    auto stats =
        painter_->draw(drawList_, area, static_cast<int>(std::lround(area.width)), static_cast<int>(std::lround(area.height)), overlays_);
    PELMO_RETURN_IF_FAILED(stats);
    stats_ = stats.value();
    auto pixels = painter_->readPixels();
    PELMO_RETURN_IF_FAILED(pixels);
    return PngEncoder::encode(pixels.value());
}

}  // namespace pelmo
