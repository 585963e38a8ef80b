/*
 * Finds libcurl's functions by name at run time and initialises the library globally, so that
 * callers reach curl through a table of pointers. load() fills the table and records why it
 * failed, and CurlLibrary::get leaves the running of it to loadOnce.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/core/LateLibrary.h"

namespace pelmo {

namespace {

// The soname of libcurl 7 and 8, the version the headers come from.
constexpr const char* SONAME = "libcurl.so.4";

using Loaded = LoadedTable<CurlLibrary>;

Loaded load() {
    Loaded l;
    // Never closed: curl keeps global state (its TLS library's among it) for the life of the process.
    LateLibrary lib(SONAME);
    CurlLibrary& f = l.functions;
    // The single & looks up every name even after one is missing, where && would stop at the
    // first. One missing name is enough to refuse the whole table.
    l.ok = lib.find("curl_global_init", f.globalInit) & lib.find("curl_easy_init", f.easyInit) &
           lib.find("curl_easy_cleanup", f.easyCleanup) & lib.find("curl_easy_setopt", f.easySetopt) &
           lib.find("curl_easy_getinfo", f.easyGetinfo) & lib.find("curl_easy_strerror", f.easyStrerror) &
           lib.find("curl_multi_init", f.multiInit) & lib.find("curl_multi_cleanup", f.multiCleanup) &
           lib.find("curl_multi_add_handle", f.multiAddHandle) & lib.find("curl_multi_remove_handle", f.multiRemoveHandle) &
           lib.find("curl_multi_perform", f.multiPerform) & lib.find("curl_multi_poll", f.multiPoll) &
           lib.find("curl_multi_wakeup", f.multiWakeup) & lib.find("curl_multi_info_read", f.multiInfoRead) &
           lib.find("curl_multi_strerror", f.multiStrerror) & lib.find("curl_url", f.url) &
           lib.find("curl_url_cleanup", f.urlCleanup) & lib.find("curl_url_set", f.urlSet) &
           lib.find("curl_url_get", f.urlGet) & lib.find("curl_free", f.free);
    if (!l.ok) {
        l.why = lib.why();
        return l;
    }
    // This must follow the check above, since it already calls through the table. When it fails
    // the pointers are still good, so easyStrerror can word the reason.
    if (const CURLcode rc = f.globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        l.ok = false;
        l.why = std::string("curl_global_init failed: ") + f.easyStrerror(rc);
    }
    return l;
}

}  // namespace

const CurlLibrary* CurlLibrary::get(std::string* why) {
    return loadOnce(&load, why);
}

}  // namespace pelmo
