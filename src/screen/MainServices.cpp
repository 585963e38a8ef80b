/*
 * Builds the services the screens share; fever is made from state, so state must stay declared
 * first.
 */
#include "screen/MainServices.h"

#include "platform/Platform.h"

namespace pelmo {

MainServices::MainServices(KeyValueStore& so, Platform& p)
    : state(so, p.clock(), GamePro(p.library())), platform(p), fever(state), msgPro(p.library()), sounds(p.sound()) {}

MainServices::~MainServices() = default;

}  // namespace pelmo
