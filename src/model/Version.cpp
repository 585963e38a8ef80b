/*
 * Hands out the version text the build supplies as PELMO_VERSION.
 */
#include "model/Version.h"

namespace pelmo {

const char* gameVersion() {
    return PELMO_VERSION;
}

}  // namespace pelmo
