/*
 * Reopens each named loaded object with RTLD_NOLOAD and RTLD_NODELETE, which marks it as never to
 * be unloaded without loading anything new.
 */
#include "platform/render/LoadedLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>

namespace pelmo {

void pinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) {
                // The mark outlives dlclose(), which gives back just the reference taken here.
                if (void* h = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
            }
            return 0;
        },
        nullptr);
}

}  // namespace pelmo
