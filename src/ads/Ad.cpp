/*
 * Forwards an ad's start and stop calls to koreaAD, with dotti choosing between rectangle and
 * banner, so a rectangle's place must be set before it starts.
 */
#include "ads/Ad.h"

#include "platform/core/FieldList.h"
#include "ads/KoreaAD.h"

namespace pelmo {

// Does nothing unless dotti is RECTANGLE, so other kinds keep their earlier fields.
void Ad::_set(double x, double y, double width, double height, double reloadSeconds) {
    if (dotti != RECTANGLE) return;
    // The cast drops the fraction towards zero (80.9 gives 80); the value must fit 32 bits.
    adX = static_cast<std::int32_t>(x);
    adY = static_cast<std::int32_t>(y);
    adW = static_cast<std::int32_t>(width);
    adH = static_cast<std::int32_t>(height);
    reloadTime = reloadSeconds;
}

void Ad::_setOnly(double x, double y, double width, double height, double reloadSeconds) {
    _set(x, y, width, height, reloadSeconds);
}

void Ad::_start() {
    if (dotti == RECTANGLE)
        koreaAD.admob_start_rectangle2(adX, adY, adW);
    else
        koreaAD.admob_start_banner();
}

// Unlike _start, doesn't look at dotti.
void Ad::_start_inter() {
    koreaAD.admob_start_rectangle_inter(adX, adY, adW);
}

void Ad::_stop() {
    if (dotti == RECTANGLE)
        koreaAD.admob_stop_rectangle();
    else
        koreaAD.admob_stop_banner();
}

void Ad::printableFields(FieldList& fields) const {
    fields.add("dotti", dotti);
    fields.add("adX", adX);
    fields.add("adY", adY);
    fields.add("adW", adW);
    fields.add("adH", adH);
    fields.add("reloadTime", reloadTime);
}

}  // namespace pelmo
