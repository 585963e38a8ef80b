#pragma once

#include <cstdint>

namespace pelmo {

class FieldList;
class KoreaAD;

// An ad slot, through which screens and popups use one ad of the bridge: slot 0 the footer
// banner, slot 1 the middle rectangle, which shows where it was last set.
class Ad {
public:
    static constexpr std::int32_t FOOTER = 0;
    static constexpr std::int32_t RECTANGLE = 1;

    Ad(KoreaAD& koreaAD, std::int32_t dotti) : koreaAD(koreaAD), dotti(dotti) {}

    KoreaAD& koreaAD;
    const std::int32_t dotti;
    // The rectangle's place and width in stage units, as last set (whole numbers).
    std::int32_t adX = 0, adY = 0, adW = 0;
    // The height and the reload time as last handed in. The native side takes neither (the
    // height follows from the width, and it reloads on its own); they are kept to be looked at.
    std::int32_t adH = 0;
    double reloadTime = 0;

    // The rectangle takes the place and the width.
    void _set(double x, double y, double width, double height, double reloadSeconds);
    void _setOnly(double x, double y, double width, double height, double reloadSeconds);
    void _start();
    // The rectangle for the idle popup: shown without becoming the place a resume returns to.
    void _start_inter();
    void _reload() {}
    void _stop();

    void printableFields(FieldList& fields) const;
};

}  // namespace pelmo
