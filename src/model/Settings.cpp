#include "model/Settings.h"

// The values come from the build (CMake cache settings of the same names).
namespace pelmo {

Settings Settings::defaults() {
    return {PELMO_DOMAIN, PELMO_BANNER_UNIT, PELMO_RECTANGLE_UNIT, PELMO_PRIVACY_URL, PELMO_TRACKING_HOST_PART};
}

}  // namespace pelmo
