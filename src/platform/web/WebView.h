#pragma once

#include <functional>
#include <string>

#include "platform/core/Geometry.h"

namespace pelmo {

class Stage;

// A location change the page asks for (a link tap); a listener may cancel it.
struct LocationChange {
    std::string url;
    bool prevented = false;
    void preventDefault() { prevented = true; }
};

// An embedded web page drawn in an area of the stage.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void attach(Stage& stage) = 0;
    virtual void detach() = 0;
    virtual void setArea(const Rect& stageArea) = 0;
    virtual Rect area() const = 0;
    virtual void load(const std::string& url) = 0;
    virtual void stop() = 0;
    virtual void release() = 0;
    virtual std::string location() const = 0;
    virtual std::string title() const = 0;

    std::function<void(const std::string& title)> onComplete;
    std::function<void(const std::string& message)> onError;
    std::function<void(LocationChange&)> onLocationChanging;
};

}  // namespace pelmo
