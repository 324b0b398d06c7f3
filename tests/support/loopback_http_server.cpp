// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/loopback_http_server.h"

#include "support/test_certificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace tarvelio::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRequestHead = 1 << 20;
// How long a finished connection waits for the client to close its side, so that closing ours
// never resets data the client has not read yet.
constexpr auto kLingerLimit = std::chrono::seconds(2);

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool has_header(const std::vector<Header>& headers, std::string_view name) {
  for (const Header& header : headers) {
    if (equal_ignoring_case(header.name, name)) return true;
  }
  return false;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

std::string hex(std::size_t n) {
  char digits[2 * sizeof n + 1];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n, 16);
  return std::string(digits, end);
}

std::string status_line(const ScriptedResponse& response) {
  return response.version + " " + std::to_string(response.status) + " " +
         reason_phrase(response.status) + "\r\n";
}

// "X-Large: aaa...\r\n", `size` bytes in all (at least its name and line end).
std::string large_header_line(std::size_t size) {
  std::string line = "X-Large: ";
  line.append(size > line.size() + 2 ? size - line.size() - 2 : 0, 'a');
  return line + "\r\n";
}

std::string response_head(const ScriptedResponse& response) {
  std::string head = status_line(response);
  for (const Header& header : response.headers) head += header.name + ": " + header.value + "\r\n";
  if (response.large_header_size > 0) head += large_header_line(response.large_header_size);
  if (!has_header(response.headers, "Content-Length") &&
      !has_header(response.headers, "Transfer-Encoding")) {
    switch (response.framing) {
      case ScriptedResponse::Framing::content_length:
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        break;
      case ScriptedResponse::Framing::chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
      case ScriptedResponse::Framing::close:
        break;
    }
  }
  if (!has_header(response.headers, "Connection")) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

// The body as it goes on the wire, and where each of its bytes lands there, so that pauses and
// cuts given in body bytes fall at the same place whatever the framing.
class WireBody {
  static constexpr std::string_view kLastChunk = "0\r\n\r\n";

 public:
  explicit WireBody(const ScriptedResponse& response)
      : body_size_(response.body.size()),
        chunk_size_(std::max<std::size_t>(response.chunk_size, 1)),
        chunked_(response.framing == ScriptedResponse::Framing::chunked) {
    if (!chunked_) {
      bytes_ = response.body;
      return;
    }
    for (std::size_t at = 0; at < body_size_; at += chunk_size_) {
      const std::string_view chunk = std::string_view(response.body).substr(at, chunk_size_);
      encoded_ += hex(chunk.size()) + "\r\n";
      encoded_ += chunk;
      encoded_ += "\r\n";
    }
    encoded_ += kLastChunk;
    bytes_ = encoded_;
  }
  WireBody(const WireBody&) = delete;
  WireBody& operator=(const WireBody&) = delete;

  std::string_view bytes() const { return bytes_; }

  // Wire offset of body byte `k`; for k = body size, where the body's end marker begins.
  std::size_t offset_of(std::size_t k) const {
    k = std::min(k, body_size_);
    if (!chunked_) return k;
    if (k == body_size_) return bytes_.size() - kLastChunk.size();
    const std::size_t full_chunk = hex(chunk_size_).size() + 2 + chunk_size_ + 2;
    const std::size_t chunk = k / chunk_size_;
    const std::size_t this_chunk = std::min(chunk_size_, body_size_ - chunk * chunk_size_);
    return chunk * full_chunk + hex(this_chunk).size() + 2 + k % chunk_size_;
  }

 private:
  std::size_t body_size_;
  std::size_t chunk_size_;
  bool chunked_;
  std::string encoded_;
  std::string_view bytes_;
};

bool parse_request_head(std::string_view head, RecordedRequest& request) {
  std::size_t end = head.find("\r\n");
  request.request_line = std::string(head.substr(0, end));
  const std::size_t first_blank = request.request_line.find(' ');
  if (first_blank == std::string::npos) return false;
  const std::size_t second_blank = request.request_line.find(' ', first_blank + 1);
  request.method = request.request_line.substr(0, first_blank);
  request.target = request.request_line.substr(first_blank + 1, second_blank - first_blank - 1);
  while (end != std::string_view::npos) {
    head.remove_prefix(end + 2);
    end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    request.headers.push_back(
        {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return true;
}

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// One accepted connection, plain or TLS. Every wait also watches the server's wake-up pipe, so
// that stopping the server never hangs on a client.
class Connection {
 public:
  Connection(int socket, int wake, SSL_CTX* tls)
      : socket_(socket), wake_(wake), tls_(tls != nullptr) {
    // Non-blocking, so that a TLS record split across packets never blocks a read.
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    if (tls_) {
      ssl_.reset(SSL_new(tls));
      if (ssl_ && SSL_set_fd(ssl_.get(), socket_) != 1) ssl_.reset();
    }
  }

  // The TLS handshake (nothing for a plain connection); false when it fails.
  bool start() {
    if (!tls_) return true;
    if (!ssl_) return false;
    for (;;) {
      ERR_clear_error();
      const int result = SSL_accept(ssl_.get());
      if (result == 1) return true;
      const Io io = tls_outcome(result);
      if (io == Io::closed ||
          wait(io == Io::want_write ? POLLOUT : POLLIN, std::nullopt) != Ready::yes) {
        return false;
      }
    }
  }

  bool read_request(RecordedRequest& request) {
    std::string received;
    std::size_t head_end;
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
      if (received.size() > kMaxRequestHead || !receive_more(received)) return false;
    }
    if (!parse_request_head(std::string_view(received).substr(0, head_end + 2), request)) {
      return false;
    }
    std::size_t body_length = 0;
    if (const auto length = request.header("Content-Length")) {
      const char* end = length->data() + length->size();
      const auto [stop, error] = std::from_chars(length->data(), end, body_length);
      if (error != std::errc() || stop != end || body_length > kMaxRequestHead) return false;
    }
    const std::size_t body_start = head_end + 4;
    while (received.size() < body_start + body_length) {
      if (!receive_more(received)) return false;
    }
    request.body = received.substr(body_start, body_length);
    return true;
  }

  // Sends the response with its delay, pauses and cut; false when the client or the server quit.
  bool respond(const ScriptedResponse& scripted) {
    std::optional<ScriptedResponse> filled;
    if (scripted.filler_size > 0) {
      filled = scripted;
      filled->body.append(scripted.filler_size, scripted.filler);
      filled->filler_size = 0;
    }
    const ScriptedResponse& response = filled ? *filled : scripted;
    if (response.delay.count() > 0 && !pause(response.delay)) return false;
    if (response.raw) return send_all(*response.raw);
    if (response.endless_head_line > 0) {
      const std::string line = large_header_line(response.endless_head_line);
      if (!send_all(status_line(response))) return false;
      while (send_all(line)) {
      }
      return false;
    }
    if (!send_all(response_head(response))) return false;
    const WireBody wire(response);
    const std::string_view bytes = wire.bytes();
    const std::size_t limit =
        response.cut_after ? wire.offset_of(*response.cut_after) : bytes.size();
    std::size_t sent = 0;
    for (const ScriptedResponse::Pause& p : response.pauses) {
      const std::size_t until = std::min(wire.offset_of(p.body_offset), limit);
      if (until > sent && !send_all(bytes.substr(sent, until - sent))) return false;
      sent = std::max(sent, until);
      if (sent == limit && response.cut_after) break;
      if (!pause(p.length)) return false;
    }
    return send_all(bytes.substr(sent, limit - sent));
  }

  // Ends our side and waits a little for the client to end its own.
  void linger() {
    if (ssl_) SSL_shutdown(ssl_.get());  // close_notify; best effort
    ::shutdown(socket_, SHUT_WR);
    const auto deadline = Clock::now() + kLingerLimit;
    char scratch[4096];
    for (;;) {
      const Io io = read_some(scratch, sizeof scratch);
      if (io == Io::closed) return;
      if (io != Io::done && wait(io == Io::want_write ? POLLOUT : POLLIN, deadline) != Ready::yes) {
        return;
      }
    }
  }

 private:
  enum class Ready { yes, timed_out, stopped };
  enum class Io { done, want_read, want_write, closed };

  Ready wait(short events, std::optional<Clock::time_point> deadline) {
    for (;;) {
      int timeout_ms = -1;
      if (deadline) {
        const auto left = *deadline - Clock::now();
        if (left <= Clock::duration::zero()) return Ready::timed_out;
        timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
      }
      pollfd fds[2] = {{socket_, events, 0}, {wake_, POLLIN, 0}};
      const int n = ::poll(fds, 2, timeout_ms);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || fds[1].revents != 0) return Ready::stopped;
      if (fds[0].revents != 0) return Ready::yes;
    }
  }

  Io tls_outcome(int result) const {
    switch (SSL_get_error(ssl_.get(), result)) {
      case SSL_ERROR_WANT_READ:
        return Io::want_read;
      case SSL_ERROR_WANT_WRITE:
        return Io::want_write;
      default:
        return Io::closed;
    }
  }

  Io socket_outcome(ssize_t result, short direction) const {
    if (result == 0 && direction == POLLIN) return Io::closed;
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return direction == POLLIN ? Io::want_read : Io::want_write;
    }
    return result < 0 ? Io::closed : Io::done;
  }

  // One try at reading; `got` holds how many bytes arrived when it returns done.
  Io read_some(char* buffer, std::size_t size, std::size_t* got = nullptr) {
    std::size_t n = 0;
    Io io;
    if (ssl_) {
      ERR_clear_error();
      const int result = SSL_read_ex(ssl_.get(), buffer, size, &n);
      io = result == 1 ? Io::done : tls_outcome(result);
    } else {
      const ssize_t result = ::recv(socket_, buffer, size, 0);
      io = socket_outcome(result, POLLIN);
      if (result > 0) n = static_cast<std::size_t>(result);
    }
    if (got != nullptr) *got = n;
    return io;
  }

  Io write_some(std::string_view bytes, std::size_t& written) {
    written = 0;
    if (ssl_) {
      ERR_clear_error();
      const int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written);
      return result == 1 ? Io::done : tls_outcome(result);
    }
    const ssize_t result = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (result > 0) written = static_cast<std::size_t>(result);
    return socket_outcome(result, POLLOUT);
  }

  bool receive_more(std::string& received) {
    char buffer[4096];
    for (;;) {
      std::size_t n = 0;
      const Io io = read_some(buffer, sizeof buffer, &n);
      if (io == Io::done) {
        received.append(buffer, n);
        return true;
      }
      if (io == Io::closed ||
          wait(io == Io::want_write ? POLLOUT : POLLIN, std::nullopt) != Ready::yes) {
        return false;
      }
    }
  }

  // Waits `length`, discarding anything the client sends; false when it closes or the server
  // stops first.
  bool pause(std::chrono::milliseconds length) {
    const auto deadline = Clock::now() + length;
    char scratch[4096];
    for (;;) {
      const Io io = read_some(scratch, sizeof scratch);
      if (io == Io::closed) return false;
      if (io == Io::done) continue;
      switch (wait(io == Io::want_write ? POLLOUT : POLLIN, deadline)) {
        case Ready::timed_out:
          return true;
        case Ready::stopped:
          return false;
        case Ready::yes:
          break;
      }
    }
  }

  bool send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t n = 0;
      const Io io = write_some(bytes, n);
      if (io == Io::closed) return false;
      if (io == Io::done) {
        bytes.remove_prefix(n);
      } else if (wait(io == Io::want_read ? POLLIN : POLLOUT, std::nullopt) != Ready::yes) {
        return false;
      }
    }
    return true;
  }

  int socket_;
  int wake_;
  bool tls_;
  std::unique_ptr<SSL, SslDeleter> ssl_;
};

// A TCP socket bound to an ephemeral port of 127.0.0.1; the port is stored in `port`.
int bound_loopback_socket(std::uint16_t& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw_errno("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    ::close(s);
    errno = error;
    throw_errno("bind");
  }
  port = ntohs(address.sin_port);
  return s;
}

std::string loopback_url(std::uint16_t port, std::string_view path, bool tls = false) {
  return (tls ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port) +
         std::string(path);
}

}  // namespace

ScriptedResponse ScriptedResponse::ok(std::string body) {
  return with_status(200, std::move(body));
}

ScriptedResponse ScriptedResponse::ok_filled(std::size_t size, char fill) {
  ScriptedResponse response = ok({});
  response.filler_size = size;
  response.filler = fill;
  return response;
}

ScriptedResponse ScriptedResponse::with_status(int status, std::string body) {
  ScriptedResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

ScriptedResponse ScriptedResponse::redirect(std::string location, int status) {
  return with_status(status).with_header("Location", std::move(location));
}

ScriptedResponse ScriptedResponse::raw_bytes(std::string bytes) {
  ScriptedResponse response;
  response.raw = std::move(bytes);
  return response;
}

ScriptedResponse ScriptedResponse::endless_head(std::size_t line_size) {
  ScriptedResponse response;
  response.endless_head_line = line_size;
  return response;
}

ScriptedResponse ScriptedResponse::with_large_header(std::size_t size) && {
  large_header_size = size;
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::with_header(std::string name, std::string value) && {
  headers.push_back({std::move(name), std::move(value)});
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::delayed(std::chrono::milliseconds length) && {
  delay = length;
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::pausing_at(std::size_t body_offset,
                                              std::chrono::milliseconds length) && {
  pauses.push_back({body_offset, length});
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::declaring_length(std::size_t length) && {
  return std::move(*this).with_header("Content-Length", std::to_string(length));
}

ScriptedResponse ScriptedResponse::delimited_by_close() && {
  framing = Framing::close;
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::in_chunks(std::size_t size) && {
  framing = Framing::chunked;
  chunk_size = size;
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::as_http_1_0() && {
  version = "HTTP/1.0";
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::cut_short(std::size_t body_bytes) && {
  cut_after = body_bytes;
  return std::move(*this);
}

ScriptedResponse ScriptedResponse::dripping(std::size_t piece, std::chrono::milliseconds every) && {
  for (std::size_t offset = piece; offset < body.size(); offset += piece) {
    pauses.push_back({offset, every});
  }
  return std::move(*this);
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (equal_ignoring_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script)
    : LoopbackHttpServer(std::move(script), nullptr) {}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script,
                                       const TestCertificate& certificate)
    : LoopbackHttpServer(std::move(script), certificate.server_context()) {}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script, ssl_ctx_st* tls)
    : tls_(tls), script_(std::move(script)) {
  int wake[2];
  if (::pipe(wake) != 0) throw_errno("pipe");
  wake_read_ = wake[0];
  wake_write_ = wake[1];
  try {
    listener_ = bound_loopback_socket(port_);
    if (::listen(listener_, SOMAXCONN) != 0) throw_errno("listen");
  } catch (...) {
    if (listener_ >= 0) ::close(listener_);
    ::close(wake_read_);
    ::close(wake_write_);
    throw;
  }
  thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  const char stop = 1;
  while (::write(wake_write_, &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(listener_);
  ::close(wake_read_);
  ::close(wake_write_);
}

void LoopbackHttpServer::set_script(std::vector<ScriptedResponse> script) {
  const std::lock_guard lock(mutex_);
  script_ = std::move(script);
  answered_ = 0;
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return loopback_url(port_, path, tls_ != nullptr);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackHttpServer::request_count() const {
  const std::lock_guard lock(mutex_);
  return requests_.size();
}

void LoopbackHttpServer::run() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    serve(client);
    ::close(client);
  }
}

void LoopbackHttpServer::serve(int client) {
  Connection connection(client, wake_read_, tls_);
  RecordedRequest request;
  if (!connection.start() || !connection.read_request(request)) return;
  const ScriptedResponse response = [&] {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    if (script_.empty()) return ScriptedResponse::with_status(404, "no response scripted\n");
    return script_[std::min(answered_++, script_.size() - 1)];
  }();
  if (connection.respond(response)) connection.linger();
}

RefusingPort::RefusingPort() { socket_ = bound_loopback_socket(port_); }

RefusingPort::~RefusingPort() { ::close(socket_); }

std::string RefusingPort::url(std::string_view path) const { return loopback_url(port_, path); }

}  // namespace tarvelio::test
