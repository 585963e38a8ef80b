#pragma once

namespace pelmo {

// Switching to another screen: the current one is removed and the new one built and started.
// Main does it; the screens' menu buttons ask for it.
class ScreenSwitch {
public:
    virtual ~ScreenSwitch() = default;

    virtual void toGame() = 0;
    virtual void toShop() = 0;
    virtual void toData() = 0;
};

}  // namespace pelmo
