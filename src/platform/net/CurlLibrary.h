#pragma once

#include <string>

#include <curl/curl.h>

namespace pelmo {

// The functions of libcurl the game calls, found in the library when the first request or
// address needs them rather than when the program starts. libcurl brings TLS, Kerberos, LDAP,
// SSH and RTMP with it, some thirty libraries that cost the dynamic linker 10 to 20 ms before the
// first frame if linked into the program; loaded here they cost it on the network's own thread.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_wakeup) multiWakeup;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_multi_strerror) multiStrerror;
    decltype(&curl_url) url;
    decltype(&curl_url_cleanup) urlCleanup;
    decltype(&curl_url_set) urlSet;
    decltype(&curl_url_get) urlGet;
    decltype(&curl_free) free;

    // The library, loaded and globally initialised on the first call from whichever thread makes
    // it (later calls wait for it); null when it cannot be, with the reason in `why`.
    static const CurlLibrary* get(std::string* why = nullptr);
};

}  // namespace pelmo
