// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/http_client.h"

#include "core/stop_check.h"
#include "history/download_failure.h"

#include <curl/curl.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace tarvelio {

namespace {

constexpr long kMaxRedirects = 10;
// libcurl's own bound on one line of a response head (CURL_MAX_HTTP_HEADER).
constexpr std::size_t kLongestHeaderLine = std::size_t{100} << 10;
// Anything else (file:, ftp: ...) is refused, also as the target of a redirect.
constexpr const char* kAllowedProtocols = "http,https";
// What was asked for over https is never handed over in plain text by a redirect.
constexpr const char* kSecureProtocols = "https";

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
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

enum class Stop { none, idle, too_slow, too_large, head_too_large, out_of_memory };

// A block of a body whose length is not known, taken straight from the system and given back
// the moment it is freed: the allocator would keep freed blocks of this size in its heap, and
// the history read next would then sit beside them.
class MappedBlock {
 public:
  static constexpr std::size_t kSize = std::size_t{1} << 20;

  MappedBlock()
      : data_(static_cast<char*>(
            ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    if (data_ == MAP_FAILED) throw std::bad_alloc();
  }
  ~MappedBlock() {
    if (data_ != nullptr) ::munmap(data_, kSize);
  }
  MappedBlock(MappedBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), used_(other.used_) {}
  MappedBlock& operator=(MappedBlock&&) = delete;

  std::size_t room() const { return kSize - used_; }
  std::string_view bytes() const { return {data_, used_}; }
  void append(const char* data, std::size_t bytes) {
    std::memcpy(data_ + used_, data, bytes);
    used_ += bytes;
  }

 private:
  char* data_;
  std::size_t used_ = 0;
};

// The body as it arrives. With a declared length it is reserved once and filled in place;
// without one it is kept in blocks and joined at the end, each block freed as soon as it is
// copied, so that it is never held twice over (a doubling string would be, at every step).
class BodyBuffer {
 public:
  void start(curl_off_t declared, std::size_t cap) {
    started_ = true;
    if (declared > 0) {
      whole_.reserve(std::min(static_cast<std::uint64_t>(declared), std::uint64_t{cap}));
    } else {
      in_blocks_ = true;
    }
  }
  bool started() const { return started_; }
  std::size_t size() const { return size_; }

  void append(const char* data, std::size_t bytes) {
    size_ += bytes;
    if (!in_blocks_) {
      whole_.append(data, bytes);
      return;
    }
    while (bytes > 0) {
      if (blocks_.empty() || blocks_.back().room() == 0) blocks_.emplace_back();
      const std::size_t part = std::min(bytes, blocks_.back().room());
      blocks_.back().append(data, part);
      data += part;
      bytes -= part;
    }
  }

  std::string take() {
    if (!in_blocks_) return std::move(whole_);
    std::string whole;
    whole.reserve(size_);
    while (!blocks_.empty()) {
      whole += blocks_.front().bytes();
      blocks_.pop_front();
    }
    return whole;
  }

 private:
  bool started_ = false;
  bool in_blocks_ = false;
  std::size_t size_ = 0;
  std::string whole_;
  std::deque<MappedBlock> blocks_;
};

// What the callbacks share with http_get. The wait for data is timed from the moment a
// connection is ready (or a byte arrived) and suspended while libcurl connects, which its own
// connect time-out covers. The speed is averaged over consecutive windows, the first starting
// with the first byte of each response, so a server's time to answer counts only as a wait.
struct Transfer {
  CURL* curl = nullptr;
  Clock::duration timeout{};
  TransferLimits limits;
  Clock::time_point last_activity{};
  bool awaiting_data = false;
  bool in_window = false;
  Clock::time_point window_start{};
  std::uint64_t window_bytes = 0;
  // The heads of the current request's responses: their size, and whether one is arriving.
  std::size_t head_bytes = 0;
  bool in_head = false;
  Stop stop = Stop::none;
  BodyBuffer body;

  // Any byte of a response: heads count towards the speed as well, or a server could drip
  // header lines instead.
  void received(std::size_t bytes) {
    last_activity = Clock::now();
    if (!in_window) {
      in_window = true;
      window_start = last_activity;
      window_bytes = 0;
    }
    window_bytes += bytes;
  }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->received(bytes);
  if (bytes > transfer->limits.max_body_bytes - transfer->body.size()) {
    transfer->stop = Stop::too_large;
    return 0;  // makes libcurl end the transfer with an error
  }
  try {
    if (!transfer->body.started()) {
      curl_off_t declared = -1;
      curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      transfer->body.start(declared, transfer->limits.max_body_bytes);
    }
    transfer->body.append(data, bytes);
  } catch (...) {  // no exception may cross libcurl's C frames
    transfer->stop = Stop::out_of_memory;
    return 0;
  }
  return bytes;
}

// One whole line of a head at a time: a status line starts a head, an empty line ends it.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->received(bytes);
  if (bytes > transfer->limits.max_head_bytes - transfer->head_bytes) {
    transfer->stop = Stop::head_too_large;
    return 0;  // makes libcurl end the transfer with an error
  }
  transfer->head_bytes += bytes;
  const std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) transfer->in_head = true;
  if (line == "\r\n" || line == "\n") transfer->in_head = false;
  return bytes;
}

int on_socket(void* user, curl_socket_t, curlsocktype) {
  static_cast<Transfer*>(user)->awaiting_data = false;
  return CURL_SOCKOPT_OK;
}

int on_connected(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->awaiting_data = true;
  transfer->in_window = false;  // a new request: its speed counts from its first byte
  transfer->head_bytes = 0;
  transfer->in_head = true;
  transfer->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl calls this often while data flows and about once a second while it waits.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const Clock::time_point now = Clock::now();
  if (transfer->awaiting_data && now - transfer->last_activity > transfer->timeout) {
    transfer->stop = Stop::idle;
    return 1;
  }
  const TransferLimits& limits = transfer->limits;
  if (transfer->in_window && limits.min_bytes_per_second > 0 &&
      now - transfer->window_start >= limits.speed_window) {
    const auto elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->window_start)
            .count());
    if (transfer->window_bytes * 1000 < limits.min_bytes_per_second * elapsed_ms) {
      transfer->stop = Stop::too_slow;
      return 1;
    }
    transfer->window_start = now;
    transfer->window_bytes = 0;
  }
  return 0;
}

// Comparisons ignoring ASCII case, with the second text given in lower case.
bool same_letter(char c, char lower_case) {
  return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == lower_case;
}
bool starts_with_ignoring_case(std::string_view s, std::string_view lower_case_prefix) {
  return s.size() >= lower_case_prefix.size() &&
         std::equal(lower_case_prefix.begin(), lower_case_prefix.end(), s.begin(),
                    [](char lower, char c) { return same_letter(c, lower); });
}
bool contains_ignoring_case(std::string_view s, std::string_view lower_case_word) {
  return std::search(s.begin(), s.end(), lower_case_word.begin(), lower_case_word.end(),
                     same_letter) != s.end();
}

// Only the closing of the connection marks the end of a body of HTTP/1.x that declares no
// length and is not chunked.
bool body_delimited_by_close(CURL* curl) {
  long version = 0;
  if (curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) != CURLE_OK ||
      (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1)) {
    return false;
  }
  curl_off_t declared = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
      declared >= 0) {
    return false;
  }
  curl_header* encoding = nullptr;
  // -1: the last request, which is the final response after redirects.
  if (curl_easy_header(curl, "Transfer-Encoding", 0, CURLH_HEADER, -1, &encoding) == CURLHE_OK &&
      contains_ignoring_case(encoding->value, "chunked")) {
    return false;
  }
  return true;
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

HttpResult failure(std::string error) { return Failure{std::move(error)}; }

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The scheme that `url` names itself, as libcurl reads it (in lower case), or nothing when it
// names none or does not read.
std::optional<std::string> named_scheme(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                     CURLUE_OK) {
    return std::nullopt;
  }
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
  std::string named(scheme);
  curl_free(scheme);
  return named;
}

bool reads_as_http_address(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  return parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
}

// A failure of the library itself, before or after any transfer.
HttpResult library_failure(CURLcode code, std::string_view url) {
  return failure(network_failure_text(code, 0, request_address(url)));
}

// Where the request was when it failed: the target of the last redirect followed.
RequestAddress failed_address(CURL* curl, const std::string& url) {
  char* target = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &target) == CURLE_OK && target != nullptr) {
    return request_address(target);
  }
  return request_address(url);
}

// How long one wait for the network may last at most: libcurl shortens it to its own next
// time-out, and a requested stop wakes it at once.
constexpr int kLongestWaitMs = 1000;

CURLcode library_code(CURLMcode code) {
  return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
}

// curl_easy_perform, except that a requested stop wakes the wait for data and ends the transfer
// (nothing then). libcurl's own loop can only be left from its progress callback, which it calls
// about once a second while a server keeps silent.
std::optional<CURLcode> perform(CURL* curl, const std::stop_token& stop) {
  const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (const CURLMcode added = curl_multi_add_handle(multi.get(), curl); added != CURLM_OK) {
    return library_code(added);
  }
  std::optional<CURLcode> result;
  {
    // Runs on the thread that requests the stop (or here, if it already was).
    const std::stop_callback wake(stop, [waiting = multi.get()] { curl_multi_wakeup(waiting); });
    while (!stop.stop_requested()) {
      int running = 0;
      if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
        result = library_code(code);
        break;
      }
      if (running == 0) {
        int left = 0;
        result = CURLE_FAILED_INIT;  // unless libcurl says how the transfer ended
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
          if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        break;
      }
      if (const CURLMcode code = curl_multi_poll(multi.get(), nullptr, 0, kLongestWaitMs, nullptr);
          code != CURLM_OK) {
        result = library_code(code);
        break;
      }
    }
  }
  curl_multi_remove_handle(multi.get(), curl);
  return result;
}

}  // namespace

Result<void> check_request_url(std::string_view url) {
  if (const CURLcode code = initialise_curl(); code != CURLE_OK) {
    return Failure{network_failure_text(code, 0, request_address(url))};
  }
  const std::string given(url);
  if (const std::optional<std::string> scheme = named_scheme(given)) {
    if (!is_http_scheme(*scheme)) return Failure{unsupported_address_text(*scheme, url)};
    return {};
  }
  // Without a scheme of its own, the address is requested as http (CURLOPT_DEFAULT_PROTOCOL).
  if (given.find("://") == std::string::npos && reads_as_http_address("http://" + given)) {
    return {};
  }
  return Failure{network_failure_text(CURLE_URL_MALFORMAT, 0, request_address(url))};
}

std::string_view trusted_body(const HttpResponse& response) {
  const std::string_view body = response.body;
  if (!response.delimited_by_close) return body;
  const std::size_t last_line_feed = body.rfind('\n');
  return last_line_feed == std::string_view::npos ? std::string_view()
                                                  : body.substr(0, last_line_feed + 1);
}

HttpResult http_get(const HttpRequest& request) {
  if (const Result<void> usable = check_request_url(request.url); !usable) {
    return failure(usable.error());
  }
  const TransferLimits& limits = request.limits;
  if (request.timeout <= std::chrono::milliseconds::zero() ||
      limits.deadline <= std::chrono::milliseconds::zero() ||
      (limits.min_bytes_per_second > 0 &&
       limits.speed_window <= std::chrono::milliseconds::zero())) {
    return failure("超时设置无效");
  }

  HeaderList headers;
  for (const HttpHeader& header : request.headers) {
    const auto line = header_line(header);
    if (!line) return failure("请求头“" + header.name + "”无效");
    curl_slist* extended = curl_slist_append(headers.get(), line->c_str());
    if (extended == nullptr) return library_failure(CURLE_OUT_OF_MEMORY, request.url);
    headers.release();
    headers.reset(extended);
  }

  const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return library_failure(CURLE_FAILED_INIT, request.url);
  CURL* curl = handle.get();

  Transfer transfer;
  transfer.curl = curl;
  transfer.timeout = request.timeout;
  transfer.limits = limits;
  const long timeout_ms = static_cast<long>(request.timeout.count());
  const bool secure = starts_with_ignoring_case(request.url, "https:");

  // Every option below is supported by the libcurl the project builds with; a refusal still
  // ends the request rather than sending one with other settings than asked for.
  const CURLcode setup[] = {
      curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()),
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L),
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()),
      // Worker threads: no signals for time-outs (Debian's libcurl resolves names on a thread).
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols),
      // An address without a scheme is http, never a scheme guessed from the host's name.
      curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http"),
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                       secure ? kSecureProtocols : kAllowedProtocols),
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects),
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms),
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count())),
      // Refuses a declared length beyond the cap before any of the body is read.
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(std::min<std::uint64_t>(
                           limits.max_body_bytes, std::numeric_limits<curl_off_t>::max()))),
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
    if (code != CURLE_OK) return library_failure(code, request.url);
  }
  if (!request.ca_file.empty()) {
    const CURLcode code = curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
    if (code != CURLE_OK) return library_failure(code, request.url);
  }

  const Clock::time_point start = Clock::now();
  const std::optional<CURLcode> performed = perform(curl, request.stop);
  if (!performed) throw Stopped{};
  const CURLcode code = *performed;
  switch (transfer.stop) {
    case Stop::idle:
      return failure(idle_timeout_text(request.timeout));
    case Stop::too_slow:
      return failure(too_slow_text(limits.speed_window, limits.min_bytes_per_second));
    case Stop::too_large:
      return failure(too_large_text(limits.max_body_bytes));
    case Stop::head_too_large:
      return failure(head_too_large_text(failed_address(curl, request.url), limits.max_head_bytes));
    case Stop::out_of_memory:
      return library_failure(CURLE_OUT_OF_MEMORY, request.url);
    case Stop::none:
      break;
  }
  if (code == CURLE_FILESIZE_EXCEEDED) return failure(too_large_text(limits.max_body_bytes));
  // libcurl refuses a single header line beyond its own bound as if memory ran out.
  if (code == CURLE_OUT_OF_MEMORY && transfer.in_head) {
    return failure(head_too_large_text(failed_address(curl, request.url),
                                       std::min(limits.max_head_bytes, kLongestHeaderLine)));
  }
  // The connect time-out ends with the same code, but only while a connection is being made.
  if (code == CURLE_OPERATION_TIMEDOUT) {
    if (transfer.awaiting_data || Clock::now() - start >= limits.deadline) {
      return failure(deadline_text(limits.deadline));
    }
    return failure(connect_timeout_text(failed_address(curl, request.url), request.timeout));
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    // The same code stands for an address of another scheme, a plain http hop refused after
    // https, and an answer that is not HTTP at all; the address tells them apart.
    char* target = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &target) == CURLE_OK && target != nullptr) {
      const std::string scheme = named_scheme(target).value_or("http");
      if (secure && scheme == "http") {
        return failure(std::string("拒绝从 https 重定向到不加密的 http：") + target);
      }
      if (!is_http_scheme(scheme)) return failure(unsupported_address_text(scheme, target));
      return failure(network_failure_text(CURLE_WEIRD_SERVER_REPLY, 0, request_address(target)));
    }
  }
  if (code != CURLE_OK) {
    long os_error = 0;
    if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_error) != CURLE_OK) os_error = 0;
    return failure(
        network_failure_text(code, static_cast<int>(os_error), failed_address(curl, request.url)));
  }
  HttpResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.delimited_by_close = body_delimited_by_close(curl);
  try {
    response.body = transfer.body.take();
  } catch (const std::bad_alloc&) {
    return library_failure(CURLE_OUT_OF_MEMORY, request.url);
  }
  return HttpResult(std::move(response));
}

}  // namespace tarvelio
