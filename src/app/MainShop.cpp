// The switch to the shop screen, apart from Main.cpp so that the application core does not
// depend on the shop's headers being there.
#include "app/Main.h"

#if __has_include("shop/ShopScene.h")
#include <cstdio>

#include "platform/Platform.h"
#include "platform/library/Library.h"
#include "shop/ShopScene.h"

namespace pelmo {

void Main::toShop() {
    // An asset folder without the shop's artwork cannot build the screen: say so and stay.
    if (!platform.library().hasClip("ShopScene")) {
        std::fprintf(stderr, "Main::toShop: the library has no clip \"ShopScene\"; staying on the current screen\n");
        return;
    }
    platform.stage().setFrameRate(24);
    fps = 24;
    sceneDel();
    shopScene = &add(std::make_unique<ShopScene>(1, *this));
    openGate();
    blackObiDisplay();
}

}  // namespace pelmo
#endif
