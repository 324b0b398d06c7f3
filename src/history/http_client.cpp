#include "history/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

namespace tarvelio {

namespace {

constexpr long kMaxRedirects = 10;
// Anything else (file:, ftp: ...) is refused, also as the target of a redirect.
constexpr const char* kAllowedProtocols = "http,https";

using Clock = std::chrono::steady_clock;

// libcurl's global set-up is not thread-safe; doing it once in a function-local static is.
// It is never undone: a worker may still be using libcurl while the process ends.
CURLcode initialise_curl() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// What the callbacks share with http_get. The wait for data is timed from the moment a
// connection is ready (or a byte arrived) and suspended while libcurl connects, which its own
// connect time-out covers.
struct Transfer {
  Clock::duration timeout{};
  Clock::time_point last_activity{};
  bool awaiting_data = false;
  bool timed_out = false;
  bool out_of_memory = false;
  std::string body;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->last_activity = Clock::now();
  try {
    transfer->body.append(data, size * count);
  } catch (...) {  // no exception may cross libcurl's C frames
    transfer->out_of_memory = true;
    return 0;  // makes libcurl end the transfer with an error
  }
  return size * count;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->last_activity = Clock::now();
  return size * count;
}

int on_socket(void* user, curl_socket_t, curlsocktype) {
  static_cast<Transfer*>(user)->awaiting_data = false;
  return CURL_SOCKOPT_OK;
}

int on_connected(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->awaiting_data = true;
  transfer->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl calls this often while data flows and about once a second while it waits.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->awaiting_data && Clock::now() - transfer->last_activity > transfer->timeout) {
    transfer->timed_out = true;
    return 1;
  }
  return 0;
}

bool has_control_character(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// "Name: value"; an empty value needs libcurl's "Name;" form, as "Name:" would remove the
// header instead of sending it.
std::optional<std::string> header_line(const HttpHeader& header) {
  if (header.name.empty() || has_control_character(header.name) ||
      header.name.find_first_of(":; \t") != std::string::npos ||
      has_control_character(header.value)) {
    return std::nullopt;
  }
  if (header.value.empty()) return header.name + ";";
  return header.name + ": " + header.value;
}

HttpResult failure(std::string error) { return HttpResult{std::nullopt, std::move(error)}; }

}  // namespace

std::string_view trusted_body(const HttpResponse& response) {
  const std::string_view body = response.body;
  if (!response.delimited_by_close) return body;
  const std::size_t last_line_feed = body.rfind('\n');
  return last_line_feed == std::string_view::npos ? std::string_view()
                                                  : body.substr(0, last_line_feed + 1);
}

HttpResult http_get(const HttpRequest& request) {
  if (const CURLcode code = initialise_curl(); code != CURLE_OK) {
    return failure(curl_easy_strerror(code));
  }
  if (request.timeout <= std::chrono::seconds::zero()) return failure("超时设置无效");

  HeaderList headers;
  for (const HttpHeader& header : request.headers) {
    const auto line = header_line(header);
    if (!line) return failure("请求头“" + header.name + "”无效");
    curl_slist* extended = curl_slist_append(headers.get(), line->c_str());
    if (extended == nullptr) return failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    headers.release();
    headers.reset(extended);
  }

  const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return failure(curl_easy_strerror(CURLE_FAILED_INIT));
  CURL* curl = handle.get();

  Transfer transfer;
  transfer.timeout = request.timeout;
  char error_buffer[CURL_ERROR_SIZE] = {};
  const long timeout_ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout).count());

  // Every option below is supported by the libcurl the project builds with; a refusal still
  // ends the request rather than sending one with other settings than asked for.
  const CURLcode setup[] = {
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer),
      curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()),
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L),
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()),
      // Worker threads: no signals for time-outs (Debian's libcurl resolves names on a thread).
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols),
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols),
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects),
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms),
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body),
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer),
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header),
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer),
      curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, on_socket),
      curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &transfer),
      curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_connected),
      curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer),
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress),
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer),
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L),
  };
  for (const CURLcode code : setup) {
    if (code != CURLE_OK) return failure(curl_easy_strerror(code));
  }

  const CURLcode code = curl_easy_perform(curl);
  if (transfer.timed_out) {
    return failure("等待数据超时：" + std::to_string(request.timeout.count()) + " 秒内未收到数据");
  }
  if (transfer.out_of_memory) return failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  if (code != CURLE_OK) {
    return failure(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code));
  }
  HttpResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return HttpResult{std::move(response), {}};
}

}  // namespace tarvelio
