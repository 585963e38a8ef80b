/*
 * Builds the shared state from the store and the platform's clock.
 */
#include "common/MainServices.h"

#include "platform/Platform.h"

namespace pelmo {

MainServices::MainServices(KeyValueStore& so, Platform& p) : MainState(so, p.clock()), platform(p), sounds(p.sound()) {}

}  // namespace pelmo
