#include "screen/MainServices.h"

#include "platform/Platform.h"

namespace pelmo {

MainServices::MainServices(KeyValueStore& so, Platform& p)
    : MainState(so, p.clock(), GamePro(p.library())), platform(p), fever(*this), msgPro(p.library()), sounds(p.sound()) {}

MainServices::~MainServices() = default;

}  // namespace pelmo
