/*
 * Opens a shared library on construction and looks up its functions by name, keeping the first
 * failure's text.
 */
#include "platform/core/LateLibrary.h"

#include <dlfcn.h>

namespace pelmo {

LateLibrary::LateLibrary(const char* soname) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        why_ = e ? e : soname;
    }
}

void* LateLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    void* found = dlsym(handle_, name);
    // Only the first miss is kept; later ones leave it unchanged.
    if (!found && why_.empty()) why_ = std::string(soname_) + " has no " + name;
    return found;
}

}  // namespace pelmo
