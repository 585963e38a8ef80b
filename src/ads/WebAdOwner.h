#pragma once

#include <cstdint>
#include <string>

namespace pelmo {

class Container;
class Platform;

// What the full-screen ad and the promotion panel need of their owner, the AdCoordinator: the
// display they are shown on, the platform's services, the tracking host their web views let
// through, and the calls that pause and resume the other ads around them.
class WebAdOwner {
public:
    virtual ~WebAdOwner() = default;

    virtual Container& adDisplay() = 0;
    virtual Platform& adPlatform() = 0;
    virtual const std::string& trackingHostPart() const = 0;

    virtual void call_zengamen_ok() = 0;
    virtual void call_zengamen_ng() = 0;
    virtual void call_zengamen_stop(std::int32_t flag) = 0;
    virtual void call_appJisha_stop(std::int32_t flag) = 0;
};

}  // namespace pelmo
