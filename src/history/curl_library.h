// SPDX-License-Identifier: GPL-3.0-or-later
// libcurl, loaded the first time a download needs it rather than when a program starts: with
// the TLS, Kerberos and LDAP libraries it pulls in it is some thirty shared objects, whose
// loading would otherwise be most of the start-up time of every command that reads no network.
// A system without it can then still start and say what is missing.
#pragma once

#include <curl/curl.h>

#include <string>

namespace tarvelio {

// The libcurl functions this program calls, resolved from the loaded library.
struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_version_info) version_info;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_header) easy_header;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library, loaded on the first call (from any thread) and kept until the process ends;
// nullptr when it cannot be loaded or lacks a function, and then curl_load_error() says why.
const CurlLibrary* curl_library();
std::string curl_load_error();

}  // namespace tarvelio
