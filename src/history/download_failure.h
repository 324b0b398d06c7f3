// SPDX-License-Identifier: GPL-3.0-or-later
// Why a download of the draw source brought no draws, worded for the user in one place: the
// data update, the command line and the prize-check dialog's fetch all say it the same way.
// The network library's failures are told by their kind, never by its English messages.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelio {

// Where a request went, as the user would recognise it.
struct RequestAddress {
  std::string host;       // "data.17500.cn"
  std::string authority;  // the host with the port when the URL names one: "127.0.0.1:8080"
};

// The address of `url` (scheme://[user@]host[:port]/...); an address of its own text when it
// has no host part.
RequestAddress request_address(std::string_view url);

// Why no response arrived, as the HTTP client tells it from the network library's error.
enum class NetworkFault {
  host_not_found,
  proxy_not_found,
  connection_refused,
  network_unreachable,
  cannot_connect,
  proxy_failed,
  timed_out,
  certificate_rejected,
  tls_failed,
  certificate_settings,  // the certificates to trust could not be read
  nothing_received,
  connection_broken,
  unrecognised_answer,
  too_many_redirects,
  invalid_address,
  out_of_memory,
};

// A failure of the network, with the address the request went to.
std::string network_failure_text(NetworkFault fault, const RequestAddress& address);

// Failures that the HTTP client detects itself.
std::string connect_timeout_text(const RequestAddress& address, std::chrono::milliseconds limit);
std::string idle_timeout_text(std::chrono::milliseconds limit);
std::string deadline_text(std::chrono::milliseconds limit);
std::string too_slow_text(std::chrono::milliseconds window, std::uint64_t bytes_per_second);
std::string too_large_text(std::size_t cap);
// A response head beyond its limit (or endless).
std::string head_too_large_text(const RequestAddress& address, std::size_t cap);
// An address (given, or reached by a redirect) of another scheme than http and https; `scheme`
// as the address writes it.
std::string unsupported_address_text(std::string_view scheme, std::string_view url);

// A download whose attempts and pauses together ran out of the time it may take in all.
std::string overall_deadline_text(std::chrono::milliseconds limit);

// An answer other than 200.
std::string http_status_text(long status);
// A download that holds no draw line.
std::string no_draws_text();
// The reason of the last failed attempt, and how many were made when more than one.
std::string after_attempts(const std::string& reason, int attempts);

// "数据为空：{reason}": a data update whose download brought no draws.
std::string empty_download_text(const std::string& reason);
// "保存数据失败：{error}": the history file could not be written.
std::string save_failure_text(const std::string& error);

}  // namespace tarvelio
