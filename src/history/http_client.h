// SPDX-License-Identifier: GPL-3.0-or-later
// A small HTTP client for fetching the draw source: http and https addresses only, GET with the
// caller's headers, time-outs on connecting and on every wait for data, a minimum speed, an
// overall deadline and size caps on the head and the body, redirects followed, proxies from the
// environment or the desktop, and a stop that any thread may request. Safe to call from any
// thread of a process that has a QCoreApplication: each call runs an event loop of its own.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

struct HttpHeader {
  std::string name;
  std::string value;

  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

// What one request may cost at most. The defaults leave room for any real draw history (about
// 100 KB) on a slow line, yet bound a source that drips bytes or never stops sending.
struct TransferLimits {
  // Fewer bytes than this per second, averaged over a whole speed_window (timed from the first
  // byte of each response), fail the request; 0 turns the check off.
  std::uint64_t min_bytes_per_second = 1024;
  std::chrono::milliseconds speed_window{30'000};
  // For the whole request, redirects included.
  std::chrono::milliseconds deadline{300'000};
  // A body larger than this fails the request, at once when its declared length already is.
  std::size_t max_body_bytes = std::size_t{256} << 20;
  // A response head (its status line and header lines, and the trailer lines of a chunked body)
  // longer than this fails the request as soon as it passes it; a real one is below 2 KB.
  std::size_t max_head_bytes = std::size_t{64} << 10;
};

struct HttpRequest {
  // http or https (an address without a scheme is http); redirects may lead to either, but
  // from an https URL only to https.
  std::string url;
  // Sent in this order, each in place of the client's own header of that name (the client
  // sends no User-Agent of its own, and "Accept: */*" only when none is given here).
  std::vector<HttpHeader> headers;
  // Limit for connecting and for each wait for data. A transfer that keeps delivering bytes may
  // take longer in all: `limits` bounds the whole of it. Whole seconds in the program; tests
  // use fractions of one.
  std::chrono::milliseconds timeout{15'000};
  TransferLimits limits{};
  // PEM file of the certificates to trust for https; empty: the system's.
  std::string ca_file{};
  // Once requested, the transfer ends within moments, whatever it waits for, and http_get
  // throws Stopped.
  std::stop_token stop{};
};

struct HttpResponse {
  long status = 0;   // of the last response, after redirects
  std::string body;  // the bytes as received
  // True when only the closing of the connection marked the end of the body (HTTP/1.x without
  // Content-Length or chunked encoding): a transfer cut short then looks complete.
  bool delimited_by_close = false;
};

// The part of the body that can be trusted to be whole: all of it, except that a close-delimited
// body loses whatever follows its last line feed, since that line may have been cut off.
std::string_view trusted_body(const HttpResponse& response);

// A response of any status, or the description of why none arrived (an address that cannot be
// requested, no connection, a name that does not resolve, a time-out, a transfer broken off, a
// head or body beyond its limit, too many redirects...). A request
// whose stop was requested has neither: it throws Stopped (core/stop_check.h).
using HttpResult = Result<HttpResponse>;

// Why `url` cannot be requested at all, whatever a server would answer, so that trying again
// is of no use: a scheme other than http and https (named in the text), or an address that does
// not read as one. An address without a scheme is an http address. http_get checks it before
// anything is sent.
Result<void> check_request_url(std::string_view url);

HttpResult http_get(const HttpRequest& request);

}  // namespace tarvelio
