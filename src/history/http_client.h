// A small HTTP client for fetching the draw source: GET with the caller's headers, time-outs on
// connecting and on every wait for data, redirects followed; safe to call from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

struct HttpHeader {
  std::string name;
  std::string value;

  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct HttpRequest {
  std::string url;  // http or https, also after every redirect
  // Sent in this order, each in place of the client's own header of that name (the client
  // sends no User-Agent of its own, and "Accept: */*" only when none is given here).
  std::vector<HttpHeader> headers;
  // Limit for connecting and for each wait for data: a transfer that keeps delivering bytes
  // may take longer in all, so a large body never times out while it is still arriving.
  std::chrono::seconds timeout{15};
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

// A response of any status, or the description of why none arrived (no connection, a name
// that does not resolve, a time-out, a transfer broken off, too many redirects...).
struct HttpResult {
  std::optional<HttpResponse> response;
  std::string error;  // set when there is no response
};

HttpResult http_get(const HttpRequest& request);

}  // namespace tarvelio
