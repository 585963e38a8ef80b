/*
 * Exercises the KoreaAD bridge by driving its public methods and comparing two things after each
 * step: its flags and the calls recorded in a NativeCallLog. A Bridge wires up the display owner,
 * lifecycle, device, native side and ads, then hands over an emptied log. Every ad has a running
 * flag and a mark that it was suspended; start, stop, suspend and resume move between these
 * states. On the desktop no native calls are recorded, so the checks look at the placeholder
 * containers instead. Reading the log also empties it, so the order of reads and actions matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdXANE.h"
#include "ads/Ad.h"
#include "platform/core/Lifecycle.h"
#include "platform/device/DeviceInfo.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/native/FakeExtension.h"
#include "platform/native/NativeBridge.h"
#include "ads/KoreaAD.h"

namespace pelmo {
namespace {

// A bridge on its own: a phone with the ad extension registered as a recording fake (or a desktop,
// with its placeholders), configured as the game does at start-up.
struct Bridge {
    // The registered factory captures this, so a Bridge has to stay at its address for as long as
    // the factory may run. Registration comes before KoreaAD is built, so the extension id is
    // already known when the bridge needs it.
    explicit Bridge(const std::string& profile = "android", bool withExtension = true) {
        DeviceInfo::fromProfile(profile, 1080, 1920, device);
        if (withExtension)
            native.registerExtension(AdXANE::EXTENSION_ID, [this] {
                // Ownership goes to the caller of the factory and a plain pointer stays behind.
                // Each further opening overwrites it, so it names the fake opened last.
                auto fake = std::make_unique<FakeExtension>(AdXANE::EXTENSION_ID, log);
                extension = fake.get();
                return fake;
            });
        ads = std::make_unique<KoreaAD>(owner, lifecycle, device, native, 640, 960);
        ads->admob_use_banner("banner-unit");
        ads->admob_use_rectangle("rectangle-unit");
        ads->admob_build();
        // Throws away what the set-up recorded, such as the init call sent by admob_build, so that
        // a test sees its own calls alone.
        log.take();
    }
    // The functions and arguments called since the last look, "startRectan 10 20 300" each.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        // Taking the log empties it, so a bare call to calls() is also the way to discard
        // everything sent so far.
        for (const NativeCall& c : log.take()) {
            std::string s = c.function;
            for (const NativeArg& a : c.args) s += " " + describe(a);
            out.push_back(s);
        }
        return out;
    }

    // Members are destroyed in reverse order: ads, declared last, goes first, while the objects it
    // was built with still exist.
    Container owner;
    Lifecycle lifecycle;
    DeviceInfo device;
    NativeBridge native;
    NativeCallLog log;
    // Not owned, and null until the factory has run.
    FakeExtension* extension = nullptr;
    std::unique_ptr<KoreaAD> ads;
};

using Calls = std::vector<std::string>;

TEST(KoreaAD, InitGoesOutWithTheTwelveArgumentsInOrder) {
    Bridge b("android", true);
    // The fixture has already discarded its own init, so a second KoreaAD on the same native side
    // makes a new one. Finding exactly one call also shows that the two admob_use calls send
    // nothing themselves.
    KoreaAD again(b.owner, b.lifecycle, b.device, b.native, 640, 960);
    again.admob_use_banner("banner-unit");
    again.admob_use_rectangle("rectangle-unit");
    again.admob_build();
    auto calls = b.log.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].extension, "ane.torvane.adx.AdXANE");
    EXPECT_EQ(calls[0].function, "init");
    // Variants are equal when they hold the same type as well as the same value, hence the
    // spelled-out std::string and std::int32_t. The last four numbers are the device's 1080 x
    // 1920, then the 640 x 960 given to the constructor.
    const std::vector<NativeArg> want{std::string("banner-unit"),
                                      std::string("rectangle-unit"),
                                      std::string(""),
                                      true,
                                      true,
                                      false,
                                      std::string("bottom"),
                                      false,
                                      std::int32_t(1080),
                                      std::int32_t(1920),
                                      std::int32_t(640),
                                      std::int32_t(960)};
    EXPECT_EQ(calls[0].args, want);
    // Building again sends another init, whose argument at index 7, counted from zero, now follows
    // the parameter.
    again.admob_build(true);
    EXPECT_EQ(std::get<bool>(b.log.take().at(0).args.at(7)), true);  // the debug flag
}

// Every state (running, marked) under every event, for each ad: the flags after the event and what went
// to the native side.
TEST(KoreaAD, StateTableOfBothAds) {
    enum Event { START, START_INTER, STOP, SUSPEND, RESUME };
    struct Row {
        bool running, marked;
        Event event;
        bool runningAfter, markedAfter;
        bool sendsStart, sendsStop;
    };
    // The rules behind the rows: a start always sends, and a normal one clears the mark while the
    // inter one keeps it. A stop always sends, even when nothing runs, and leaves the mark.
    // Suspend acts on an ad that runs unmarked, resume on a marked one. So (no, yes) becomes (yes,
    // yes) on START_INTER, (no, yes) again on STOP, and (yes, no) on RESUME.
    const Row rows[] = {
        // (no, no)
        {false, false, START, true, false, true, false},
        {false, false, START_INTER, true, false, true, false},
        {false, false, STOP, false, false, false, true},
        {false, false, SUSPEND, false, false, false, false},
        {false, false, RESUME, false, false, false, false},
        // (yes, no)
        {true, false, START, true, false, true, false},
        {true, false, START_INTER, true, false, true, false},
        {true, false, STOP, false, false, false, true},
        {true, false, SUSPEND, false, true, false, true},
        {true, false, RESUME, true, false, false, false},
        // (no, yes)
        {false, true, START, true, false, true, false},
        {false, true, START_INTER, true, true, true, false},
        {false, true, STOP, false, true, false, true},
        {false, true, SUSPEND, false, true, false, false},
        {false, true, RESUME, true, false, true, false},
        // (yes, yes)
        {true, true, START, true, false, true, false},
        {true, true, START_INTER, true, true, true, false},
        {true, true, STOP, false, true, false, true},
        {true, true, SUSPEND, true, true, false, false},
        {true, true, RESUME, true, false, true, false},
    };
    // Twenty rows for the rectangle and sixteen for the banner, which skips the four START_INTER
    // rows.
    for (const bool rectangle : {false, true}) {
        for (const Row& r : rows) {
            if (!rectangle && r.event == START_INTER) continue;  // the banner has no such start
            SCOPED_TRACE(std::string(rectangle ? "rectangle" : "banner") + " from (" + (r.running ? "yes" : "no") + ", " +
                         (r.marked ? "yes" : "no") + ") event " + std::to_string(r.event));
            // A new bridge for each row keeps flags and calls of earlier rows out of this one.
            Bridge b;
            KoreaAD& a = *b.ads;
            // The rectangle's remembered place, where a resume brings it back.
            a.recX = 170;
            a.recY = 650;
            a.recW = 300;
            // References to the live flags: they set the starting state here and read the outcome
            // after the event. The other ad's flags stay false, so a suspend or resume, which
            // addresses both ads, sends nothing for it.
            bool& running = rectangle ? a.admob_rectan_start_flg : a.admob_banner_start_flg;
            bool& marked = rectangle ? a.admob_rectan_chudan_flg : a.admob_banner_chudan_flg;
            running = r.running;
            marked = r.marked;
            switch (r.event) {
                case START: rectangle ? a.admob_start_rectangle2(10, 20, 300) : a.admob_start_banner(); break;
                case START_INTER: a.admob_start_rectangle_inter(10, 20, 300); break;
                case STOP: rectangle ? a.admob_stop_rectangle() : a.admob_stop_banner(); break;
                case SUSPEND: a.ad_chudan_all(); break;
                case RESUME: a.ad_active_all(); break;
            }
            EXPECT_EQ(running, r.runningAfter);
            EXPECT_EQ(marked, r.markedAfter);
            Calls want;
            // The place tells the source: 10 20 comes from the event's own arguments, 170 650 from
            // the remembered fields that a resume reads.
            const std::string startCall = !rectangle          ? "startBanner dummy"
                                          : r.event == RESUME ? "startRectan 170 650 300"
                                                              : "startRectan 10 20 300";
            // No row expects both a start and a stop, so the order of these two lines does not
            // affect the comparison.
            if (r.sendsStart) want.push_back(startCall);
            if (r.sendsStop) want.push_back(rectangle ? "stopRectan" : "stopBanner");
            EXPECT_EQ(b.calls(), want);
            // Only a normal start moves the place a resume returns to.
            const bool moved = rectangle && r.event == START;
            EXPECT_EQ(a.recX, moved ? 10 : 170);
            EXPECT_EQ(a.recY, moved ? 20 : 650);
        }
    }
}

TEST(KoreaAD, SuspendTwiceThenResumeBringsEachAdBackOnce) {
    Bridge b;
    KoreaAD& a = *b.ads;
    a.admob_start_banner();
    a.admob_start_rectangle2(170, 472, 300);
    b.calls();
    a.ad_chudan_all();
    // The second suspend finds both ads already marked and must neither send another stop nor lose
    // the marks.
    a.ad_chudan_all();
    EXPECT_EQ(b.calls(), (Calls{"stopBanner", "stopRectan"}));
    a.ad_active_all();
    EXPECT_EQ(b.calls(), (Calls{"startBanner dummy", "startRectan 170 472 300"}));
    // The first resume cleared the marks, so this one has nothing to bring back.
    a.ad_active_all();
    EXPECT_EQ(b.calls(), Calls{});
    EXPECT_TRUE(a.admob_banner_start_flg);
    EXPECT_TRUE(a.admob_rectan_start_flg);
}

TEST(KoreaAD, SuspendWhenNothingRunsMarksNothing) {
    Bridge b;
    KoreaAD& a = *b.ads;
    // With neither ad running no mark is set; otherwise the resume below would start ads that no
    // screen had asked for.
    a.ad_chudan_all();
    EXPECT_FALSE(a.admob_banner_chudan_flg);
    EXPECT_FALSE(a.admob_rectan_chudan_flg);
    a.ad_active_all();
    EXPECT_EQ(b.calls(), Calls{});
    EXPECT_FALSE(a.admob_banner_start_flg);
    EXPECT_FALSE(a.admob_rectan_start_flg);
}

TEST(KoreaAD, StoppingAMarkedAdLeavesItForTheNextResume) {
    Bridge b;
    KoreaAD& a = *b.ads;
    a.admob_start_banner();
    a.ad_chudan_all();
    // The stop is sent again but the mark survives it, and the mark alone decides what the resume
    // starts.
    a.admob_stop_banner();  // a screen removed while the ads are suspended
    EXPECT_TRUE(a.admob_banner_chudan_flg);
    b.calls();
    a.ad_active_all();
    EXPECT_EQ(b.calls(), Calls{"startBanner dummy"});
    EXPECT_TRUE(a.admob_banner_start_flg);
}

TEST(KoreaAD, TheRectangleForTheIdlePopupLeavesTheScreensRectangleToComeBack) {
    Bridge b;
    KoreaAD& a = *b.ads;
    Ad rectan(a, Ad::RECTANGLE);
    // Fractions are cut, not rounded: 170.9 goes out as 170 and 300.5 as 300. The last two values
    // do not appear in the native call.
    rectan._set(170.9, 650.2, 300.5, 250, 120);  // a screen's marker; whole numbers kept
    rectan._start();
    a.ad_chudan_all();
    rectan._set(170, 472, 300, 250, 40);  // the idle popup's marker
    // Starts at 472 without touching the remembered 650 or the mark. The stop after it leaves the
    // mark too, so the resume sends 650 again.
    rectan._start_inter();
    rectan._stop();
    a.ad_active_all();
    EXPECT_EQ(b.calls(),
              (Calls{"startRectan 170 650 300", "stopRectan", "startRectan 170 472 300", "stopRectan", "startRectan 170 650 300"}));
    EXPECT_EQ(a.recY, 650);
}

TEST(KoreaAD, TheBannerSlotKeepsNoPlace) {
    Bridge b;
    Ad fotter(*b.ads, Ad::FOOTER);
    // For the footer slot these values are dropped, and the start call carries no position.
    fotter._set(1, 2, 3, 4, 5);
    EXPECT_EQ(fotter.adX, 0);
    EXPECT_EQ(fotter.adW, 0);
    fotter._start();
    fotter._stop();
    EXPECT_EQ(b.calls(), (Calls{"startBanner dummy", "stopBanner"}));
}

TEST(KoreaAD, FailedNativeCallsChangeTheFlagsAsIfTheyHadWorked) {
    Bridge b;
    // Kept before the next wrapper opens its own fake and b.extension moves on to that one; this
    // pointer still names the fake behind b.ads.
    FakeExtension* bridgeSide = b.extension;
    AdXANE wrapper(b.native, b.device);  // opens an extension of its own
    b.extension->fail("startBanner", "no fill");
    // A failure comes back as the call's returned text, not as an exception.
    EXPECT_EQ(wrapper.startBanner(), "no fill");
    bridgeSide->fail("startBanner", "no fill");
    b.ads->admob_start_banner();
    EXPECT_TRUE(b.ads->admob_banner_start_flg);

    // A phone without the extension: every call answers why it could not open, and the flags go on.
    Bridge missing("android", false);
    AdXANE lone(missing.native, missing.device);
    EXPECT_NE(lone.stopRectan().find("ane.torvane.adx.AdXANE"), std::string::npos);
    // Width 3 is remembered and the running flag set although no extension could be opened.
    missing.ads->admob_start_rectangle2(1, 2, 3);
    EXPECT_TRUE(missing.ads->admob_rectan_start_flg);
    EXPECT_EQ(missing.ads->recW, 3);
}

TEST(KoreaAD, BackgroundListenersSendStopAndStartOncePerStay) {
    Bridge b;
    b.lifecycle.emit(LifecycleEvent::Activate);  // no deactivation before: nothing
    EXPECT_EQ(b.calls(), Calls{});
    b.lifecycle.emit(LifecycleEvent::Deactivate);
    // The flag is 1 during the stay in the background. An activation sends onStart when it finds
    // the 1 and resets it, so the second activation sends nothing.
    EXPECT_EQ(b.ads->chudanFlg, 1);
    b.lifecycle.emit(LifecycleEvent::Activate);
    b.lifecycle.emit(LifecycleEvent::Activate);
    EXPECT_EQ(b.ads->chudanFlg, 0);
    EXPECT_EQ(b.calls(), (Calls{"onStop dummy", "onStart dummy"}));
}

TEST(KoreaAD, DesktopPlaceholdersStandInForTheNativeAds) {
    // The extension is registered here as well, so the empty call list comes from the desktop
    // profile and not from a missing extension.
    Bridge b("desktop", true);
    KoreaAD& a = *b.ads;
    EXPECT_FALSE(a.admob);  // never a wrapper on the desktop
    EXPECT_FALSE(a.admob_use_bannerFlg);
    EXPECT_EQ(b.calls(), Calls{});
    // A chocolate panel in a thin gold frame, in the house's palette (never the lime of the old
    // placeholders), with no text.
    struct Placeholder {
        const char* name;
        double width, height;
        unsigned panel;
    } placeholders[] = {{"ad_banner_top", 640, 100, 0x5a3420},
                        {"ad_banner_bottom", 640, 100, 0x5a3420},
                        {"ad_rectangle", 600, 500, 0x5a3420},
                        {"ad_interstitial", 640, 960, 0xa0522d}};
    auto fillOf = [](const Bitmap& picture, unsigned rgb) {
        char fill[16];
        // Six lower-case digits with leading zeros kept; the search in the SVG text is
        // case-sensitive.
        std::snprintf(fill, sizeof fill, "#%06x", rgb);
        return picture.picture->svg.find(fill) != std::string::npos;
    };
    for (const Placeholder& p : placeholders) {
        SCOPED_TRACE(p.name);
        auto* mc = b.owner.find<Container>(p.name);
        ASSERT_NE(mc, nullptr);
        EXPECT_FALSE(mc->visible);
        EXPECT_DOUBLE_EQ(mc->width(), p.width);
        EXPECT_DOUBLE_EQ(mc->height(), p.height);
        // Exactly frame and panel, which leaves no room for a text child.
        ASSERT_EQ(mc->numChildren(), 2);
        auto& frame = mc->require<Bitmap>("frame");
        auto& panel = mc->require<Bitmap>("panel");
        EXPECT_TRUE(fillOf(frame, 0xf2b33d)) << frame.picture->svg;
        EXPECT_TRUE(fillOf(panel, p.panel)) << panel.picture->svg;
        // Measured in the container's coordinates: a border of 2 on each side makes the 640 x 100
        // banner's panel 636 x 96.
        const Rect inner = panel.boundsIn(mc);
        EXPECT_DOUBLE_EQ(inner.x, 2);
        EXPECT_DOUBLE_EQ(inner.y, 2);
        EXPECT_DOUBLE_EQ(inner.width, p.width - 4);
        EXPECT_DOUBLE_EQ(inner.height, p.height - 4);
        for (const Bitmap* part : {&frame, &panel}) EXPECT_FALSE(fillOf(*part, 0xccff00));
    }
    EXPECT_DOUBLE_EQ(a.bannerTopMC->x, KoreaAD::PARK_X);
    EXPECT_DOUBLE_EQ(a.interstitialMC->x, KoreaAD::PARK_X);
    EXPECT_DOUBLE_EQ(a.bannerBottomMC->x, 0);
    // The 960 high stage less the banner's 100.
    EXPECT_DOUBLE_EQ(a.bannerBottomMC->y, 860);

    // Shown on top of everything else on the owner's display, hidden again when stopped.
    b.owner.add(std::make_unique<Container>()).name = "screen";
    a.admob_start_banner();
    EXPECT_TRUE(a.bannerBottomMC->visible);
    // The last child is drawn on top. The screen container was added after the placeholders, so
    // starting an ad has to move its placeholder to the end.
    EXPECT_EQ(b.owner.children().back().get(), a.bannerBottomMC);
    a.admob_start_rectangle2(20, 300, 600);
    EXPECT_TRUE(a.rectangleMC->visible);
    EXPECT_EQ(b.owner.children().back().get(), a.rectangleMC);
    EXPECT_DOUBLE_EQ(a.rectangleMC->x, 20);
    EXPECT_DOUBLE_EQ(a.rectangleMC->y, 300);
    EXPECT_DOUBLE_EQ(a.rectangleMC->width(), 600);
    // Height follows width in the ratio 300 to 250: 600 wide gives 500, and 300 wide gives 250
    // below.
    EXPECT_DOUBLE_EQ(a.rectangleMC->height(), 500);
    a.admob_start_rectangle_inter(170, 472, 300);
    EXPECT_DOUBLE_EQ(a.rectangleMC->height(), 250);
    // 250 less 2 at top and bottom. Scaling the whole container would have thinned the border
    // along with it.
    EXPECT_DOUBLE_EQ(a.rectangleMC->require<DisplayObject>("panel").height(), 246);  // the frame stays thin
    a.ad_chudan_all();
    EXPECT_FALSE(a.bannerBottomMC->visible);
    EXPECT_FALSE(a.rectangleMC->visible);
    // The inter start changed the shown size but not the remembered place, so the resume restores
    // 20, 300 and width 600.
    a.ad_active_all();
    EXPECT_TRUE(a.bannerBottomMC->visible);
    EXPECT_DOUBLE_EQ(a.rectangleMC->y, 300);  // back at its own place
    EXPECT_DOUBLE_EQ(a.rectangleMC->height(), 500);

    // A banner configured for the top.
    Bridge top("desktop", true);
    // Replaces the bottom position set up by the fixture, and takes effect at the next start
    // without another admob_build.
    top.ads->admob_use_banner("unit", "top");
    top.ads->admob_start_banner();
    EXPECT_TRUE(top.ads->bannerTopMC->visible);
    EXPECT_DOUBLE_EQ(top.ads->bannerTopMC->x, 0);
    EXPECT_DOUBLE_EQ(top.ads->bannerTopMC->y, 0);
    EXPECT_FALSE(top.ads->bannerBottomMC->visible);
}

}  // namespace
}  // namespace pelmo
