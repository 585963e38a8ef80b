#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ads/WebAdOwner.h"
#include "ads/PromoPanel.h"
#include "platform/display/Clip.h"

namespace pelmo {

class FieldList;

// The promotion panel: the maker's other apps, a page of the content server in a web view over a
// full-screen background with a caption and a close button. Built once at start-up and fitted to
// the display; its controller keeps a page that loaded well for every later opening. It has no
// loading time limit: a failed page leaves the loading indicator until the player closes the panel.
class PromoPanelClip : public Clip, public AdPageOwner {
public:
    static constexpr double PARK = -3000;  // x and y of the panel while closed
    static constexpr std::int32_t DISPLAY_HEIGHT_MAX = 1160;

    // Built on its owner's display, closed. `mode` chooses between two forms of the address that are the
    // same; the three pictures are library linkage names.
    static PromoPanelClip& create(WebAdOwner& oya, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t mode,
                            const std::string& haikeiPicture, const std::string& closePicture, const std::string& mojiPicture);
    // Takes the panel away (`_remove`) and destroys it.
    static void dispose(PromoPanelClip& panel);
    ~PromoPanelClip() override;

    Clip* haikei = nullptr;
    Clip* close_btn = nullptr;
    Clip* moji = nullptr;
    Clip* _in = nullptr;
    Clip* loading = nullptr;
    std::unique_ptr<PromoPanel> adZengamen;
    WebAdOwner& oya;
    // New, a good page has been shown, or the page failed.
    enum class Stat : std::int32_t { New = 0, Shown = 2, Failed = 9 };
    Stat stat = Stat::New;
    std::int32_t displayWidth = 640;
    std::int32_t displaynHeight = 960;
    std::string adUrl;

    void _start();
    void _complete() override;
    void _error() override;
    void call_stop(std::int32_t flag);
    void _chudan();
    void _onActive();
    void _remove();

    void printableFields(FieldList& fields) const;

private:
    PromoPanelClip(WebAdOwner& oya, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t mode,
             const std::string& haikeiPicture, const std::string& closePicture, const std::string& mojiPicture);
    void fitToDisplay();

    ListenerId closeListener_ = 0;
    std::unique_ptr<DisplayObject> held_;  // this panel, while it is off its owner's display
};

}  // namespace pelmo
