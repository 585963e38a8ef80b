/*
 * Supplies the default settings from five macros, each of which a build may define beforehand to
 * replace the local fallback.
 */
#include "app/Settings.h"

#ifndef PELMO_DOMAIN
#define PELMO_DOMAIN "127.0.0.1:8787"
#endif
#ifndef PELMO_BANNER_UNIT
#define PELMO_BANNER_UNIT "pelmo-banner-0001"
#endif
#ifndef PELMO_RECTANGLE_UNIT
#define PELMO_RECTANGLE_UNIT "pelmo-rectangle-0001"
#endif
#ifndef PELMO_PRIVACY_URL
#define PELMO_PRIVACY_URL "http://127.0.0.1:8787/privacy/"
#endif
#ifndef PELMO_TRACKING_HOST_PART
#define PELMO_TRACKING_HOST_PART "adtrack"
#endif

namespace pelmo {

Settings Settings::defaults() {
    // The order must match what Settings expects: two swapped strings would still compile.
    return {PELMO_DOMAIN, PELMO_BANNER_UNIT, PELMO_RECTANGLE_UNIT, PELMO_PRIVACY_URL, PELMO_TRACKING_HOST_PART};
}

}  // namespace pelmo
