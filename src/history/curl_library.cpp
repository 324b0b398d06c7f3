// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/curl_library.h"

#include "core/shared_library.h"

namespace tarvelio {

namespace {

// Binds libcurl's functions at run time by filling a CurlLibrary table, symbol by symbol, inside a
// function-local static. Both public functions go through that one object, so the table and the
// error text describe the same load, and whichever is called first triggers it.
const LoadedLibrary<CurlLibrary>& loaded() {
  // The name libcurl's ABI has had since 2006.
  static const LoadedLibrary<CurlLibrary> library(
      "libcurl.so.4", Binding::now, [](SharedLibrary& library, CurlLibrary& f) {
        // Each string must name the same function as the member beside it: the member's type comes
        // from the curl header, and nothing at compile time compares the two.
        library.resolve("curl_global_init", f.global_init);
        library.resolve("curl_version_info", f.version_info);
        library.resolve("curl_easy_init", f.easy_init);
        library.resolve("curl_easy_cleanup", f.easy_cleanup);
        library.resolve("curl_easy_setopt", f.easy_setopt);
        library.resolve("curl_easy_getinfo", f.easy_getinfo);
        library.resolve("curl_easy_header", f.easy_header);
        library.resolve("curl_easy_perform", f.easy_perform);
        library.resolve("curl_slist_append", f.slist_append);
        library.resolve("curl_slist_free_all", f.slist_free_all);
      });  // thread-safe, once
  return library;
}

}  // namespace

const CurlLibrary* curl_library() { return loaded().functions(); }

std::string curl_load_error() { return loaded().error(); }

}  // namespace tarvelio
