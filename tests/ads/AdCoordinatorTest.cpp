#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/Ad.h"
#include "ads/AdCoordinator.h"
#include "platform/display/Container.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/native/NativeBridge.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;
using Calls = std::vector<std::string>;

// The ad extension's calls since the last look, without the extension's id: "startBanner dummy".
Calls adCalls(GameHarness& h) {
    Calls out;
    for (const NativeCall& c : h.platform().nativeLog().take()) {
        if (c.extension != "ane.torvane.adx.AdXANE") continue;
        std::string s = c.function;
        for (const NativeArg& a : c.args) s += " " + describe(a);
        out.push_back(s);
    }
    return out;
}

// A coordinator of its own, beside the game's, on a display of its own: the ads need nothing of
// Main. A started promotion panel or the idle popup keeps a paused banner paused; only with
// neither does the resume reach the extension.
TEST(AdCoordinator, AResumeWaitsForTheWebPageAndTheIdlePopup) {
    struct Case {
        bool panelStarted, idleOpen;
        Calls resumed;
    } cases[] = {
        {false, false, {"startBanner dummy"}},
        {true, false, {}},
        {false, true, {}},
        {true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("panel ") + (c.panelStarted ? "started" : "closed") + ", idle popup " + (c.idleOpen ? "open" : "closed"));
        GameHarness::Options o;
        o.device = "android";
        GameHarness h(o);
        Container display;
        bool idleOpen = false;
        AdCoordinator ads(display, h.platform(), "127.0.0.1:1", 3, "1.0.0", "", [&idleOpen] { return idleOpen; });
        ads.start(h.platform().lifecycle(), h.platform().device(), 640, 960, "banner", "rectangle");
        adCalls(h);
        ads.footer()._start();
        ads.ad_chudan_all();
        EXPECT_EQ(adCalls(h), (Calls{"startBanner dummy", "stopBanner"}));
        if (c.panelStarted) ads.openAppJisha();
        EXPECT_EQ(ads.webPageStarted(), c.panelStarted);
        idleOpen = c.idleOpen;
        ads.ad_active_all();
        EXPECT_EQ(adCalls(h), c.resumed);
        ads.dispose();
    }
}

}  // namespace
}  // namespace pelmo
