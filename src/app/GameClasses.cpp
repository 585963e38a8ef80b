#include "app/GameClasses.h"

#include "app/HouchiPop.h"
#include "platform/library/Library.h"

namespace pelmo {

ClassRegistry gameClasses() {
    ClassRegistry r;
    r.add("HouchiPop", [](Library& lib, const std::string& linkage) -> std::unique_ptr<Clip> {
        auto pop = std::make_unique<HouchiPop>();
        lib.populate(*pop, linkage.empty() ? "HouchiPop" : linkage);
        pop->init();
        return pop;
    });
    return r;
}

}  // namespace pelmo
