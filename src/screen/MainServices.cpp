#include "screen/MainServices.h"

#include "ads/Ad.h"
#include "platform/Platform.h"
#include "ads/KoreaAD.h"

namespace pelmo {

MainServices::MainServices(KeyValueStore& so, Platform& p)
    : MainState(so, p.clock(), GamePro(p.library())), platform(p), fever(*this), msgPro(p.library()), sounds(p.sound()) {}

MainServices::~MainServices() = default;

KoreaAD& MainServices::bridge() {
    return *koreaAD;
}

Ad& MainServices::footer() {
    return *ad_fotter;
}

Ad& MainServices::rectangle() {
    return *ad_rectan;
}

}  // namespace pelmo
