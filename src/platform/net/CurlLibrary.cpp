#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace pelmo {

namespace {

// The soname of libcurl 7 and 8, the version the headers come from.
constexpr const char* SONAME = "libcurl.so.4";

struct Loaded {
    CurlLibrary functions{};
    bool ok = false;
    std::string why;
};

template <typename F>
bool find(void* lib, const char* name, F& out, std::string& why) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out && why.empty()) why = std::string(SONAME) + " has no " + name;
    return out != nullptr;
}

Loaded load() {
    Loaded l;
    // Never closed: curl keeps global state (its TLS library's among it) for the life of the process.
    void* lib = dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        l.why = e ? e : SONAME;
        return l;
    }
    CurlLibrary& f = l.functions;
    std::string& why = l.why;
    l.ok = find(lib, "curl_global_init", f.globalInit, why) & find(lib, "curl_easy_init", f.easyInit, why) &
           find(lib, "curl_easy_cleanup", f.easyCleanup, why) & find(lib, "curl_easy_setopt", f.easySetopt, why) &
           find(lib, "curl_easy_getinfo", f.easyGetinfo, why) & find(lib, "curl_easy_strerror", f.easyStrerror, why) &
           find(lib, "curl_multi_init", f.multiInit, why) & find(lib, "curl_multi_cleanup", f.multiCleanup, why) &
           find(lib, "curl_multi_add_handle", f.multiAddHandle, why) & find(lib, "curl_multi_remove_handle", f.multiRemoveHandle, why) &
           find(lib, "curl_multi_perform", f.multiPerform, why) & find(lib, "curl_multi_poll", f.multiPoll, why) &
           find(lib, "curl_multi_wakeup", f.multiWakeup, why) & find(lib, "curl_multi_info_read", f.multiInfoRead, why) &
           find(lib, "curl_multi_strerror", f.multiStrerror, why) & find(lib, "curl_url", f.url, why) &
           find(lib, "curl_url_cleanup", f.urlCleanup, why) & find(lib, "curl_url_set", f.urlSet, why) &
           find(lib, "curl_url_get", f.urlGet, why) & find(lib, "curl_free", f.free, why);
    if (!l.ok) return l;
    if (const CURLcode rc = f.globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        l.ok = false;
        l.why = std::string("curl_global_init failed: ") + f.easyStrerror(rc);
    }
    return l;
}

}  // namespace

const CurlLibrary* CurlLibrary::get(std::string* why) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && why) *why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace pelmo
