// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/loopback_http_server.h"

#include "support/test_certificate.h"

#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <charconv>
#include <functional>
#include <future>
#include <stdexcept>
#include <utility>

namespace tarvelio::test {

namespace {

// Bounds two things separately: the bytes collected while looking for the end of the head, and the
// body length a request may declare. The head check runs before each read, so the buffer can pass
// 1048576 by at most one 4096-byte read.
constexpr std::size_t kMaxRequestHead = 1 << 20;
// How long a finished connection waits for its last bytes to leave and the socket to close.
constexpr auto kLingerLimit = std::chrono::seconds(2);

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The result still points into the caller's text and must be copied if it has to outlive it.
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
    // The number is still sent for a code without a phrase, so 418 gives "418 Unknown".
    default:
      return "Unknown";
  }
}

std::string hex(std::size_t n) {
  // Two hex digits per byte are the most a size_t can need, so the conversion cannot run out of
  // room and `error` needs no check. to_chars writes no terminator, which is why the string is
  // built up to `end`.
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
  // Without chunking, bytes_ is a view of response.body, so the response must outlive this object.
  // A chunk size of 0 is raised to 1, since the loop below would otherwise never advance.
  explicit WireBody(const ScriptedResponse& response)
      : body_size_(response.body.size()),
        chunk_size_(std::max<std::size_t>(response.chunk_size, 1)),
        chunked_(response.framing == ScriptedResponse::Framing::chunked) {
    if (!chunked_) {
      bytes_ = response.body;
      return;
    }
    // A 10-byte body in chunks of 4 becomes two chunks of 9 wire bytes ("4", CRLF, data, CRLF),
    // one of 7, and the 5-byte end marker: 30 bytes.
    for (std::size_t at = 0; at < body_size_; at += chunk_size_) {
      const std::string_view chunk = std::string_view(response.body).substr(at, chunk_size_);
      encoded_ += hex(chunk.size()) + "\r\n";
      encoded_ += chunk;
      encoded_ += "\r\n";
    }
    encoded_ += kLastChunk;
    // Taken only once encoded_ is complete, because appending may move its storage and leave the
    // view dangling.
    bytes_ = encoded_;
  }
  // A copy's bytes_ would still point into the encoded_ of the object it was copied from.
  WireBody(const WireBody&) = delete;
  WireBody& operator=(const WireBody&) = delete;

  std::string_view bytes() const { return bytes_; }

  // Wire offset of body byte `k`; for k = body size, where the body's end marker begins.
  std::size_t offset_of(std::size_t k) const {
    k = std::min(k, body_size_);
    if (!chunked_) return k;
    // The body's end needs its own case: no chunk starts there when the body fills its last chunk.
    // With 10 bytes in chunks of 4 the result is 30 - 5 = 25.
    if (k == body_size_) return bytes_.size() - kLastChunk.size();
    // Chunks before the last all have the same wire size; only the last may have less data and a
    // shorter size field. For byte 9 of 10 in chunks of 4: full_chunk is 9, chunk is 2, this_chunk
    // is 2, so the offset is 2 * 9 + 1 + 2 + 1 = 22.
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

// Expects the head with the line end of its last line still on it. Returns false for a request
// line without a blank or a header line without a colon, possibly after filling part of `request`.
bool parse_request_head(std::string_view head, RecordedRequest& request) {
  std::size_t end = head.find("\r\n");
  request.request_line = std::string(head.substr(0, end));
  const std::size_t first_blank = request.request_line.find(' ');
  if (first_blank == std::string::npos) return false;
  const std::size_t second_blank = request.request_line.find(' ', first_blank + 1);
  request.method = request.request_line.substr(0, first_blank);
  // When there is no second blank, the count becomes huge and substr stops at the end of the line,
  // so "GET /x" still gives the target "/x".
  request.target = request.request_line.substr(first_blank + 1, second_blank - first_blank - 1);
  while (end != std::string_view::npos) {
    head.remove_prefix(end + 2);
    end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    // After the last line end the remainder is empty and `end` is npos, so this also leads out of
    // the loop.
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    request.headers.push_back(
        {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return true;
}

// One accepted connection, plain or TLS, driven by the server thread's event loop: it reads the
// request, then goes through the response's steps, and calls `done` once when the exchange is
// over or the client went away. Bytes are handed to the socket a piece at a time, as fast as they
// leave, so that an endless or huge response never piles up in memory.
class Connection {
 public:
  using Answer = std::function<ScriptedResponse(RecordedRequest)>;

  Connection(QTcpSocket* socket, Answer answer, std::function<void()> done)
      : socket_(socket), answer_(std::move(answer)), done_(std::move(done)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] {
      pausing_ = false;
      ++step_;
      advance();
    });
    // Under Wine a socket whose send buffer was full does not always say when it has room again:
    // a piece left waiting is pushed on after a moment whether or not bytesWritten() came.
    nudge_.setSingleShot(true);
    QObject::connect(&nudge_, &QTimer::timeout, &context_, [this] {
      if (pausing_ || closing_ || finished_) return;
      socket_->flush();
      advance();
    });
    linger_.setSingleShot(true);
    QObject::connect(&linger_, &QTimer::timeout, &context_, [this] {
      socket_->abort();
      finish();
    });
    QObject::connect(socket_, &QIODevice::readyRead, &context_, [this] { on_readable(); });
    QObject::connect(socket_, &QIODevice::bytesWritten, &context_, [this] {
      if (!pausing_ && !closing_ && !steps_.empty()) advance();
    });
    QObject::connect(socket_, &QAbstractSocket::disconnected, &context_, [this] { finish(); });
    QObject::connect(socket_, &QAbstractSocket::errorOccurred, &context_, [this] { finish(); });
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // What arrived while the connection waited its turn counts too, even from a client that left.
  void start() {
    on_readable();
    if (steps_.empty() && socket_->state() != QAbstractSocket::ConnectedState) finish();
  }

 private:
  // Bytes to send, then a pause; or bytes sent again and again until the client goes.
  struct Step {
    std::string_view bytes;
    std::chrono::milliseconds pause{0};
    bool repeat = false;
  };
  static constexpr qint64 kPiece = 64 * 1024;
  static constexpr std::chrono::milliseconds kNudge{20};

  void on_readable() {
    if (finished_) return;
    const QByteArray bytes = socket_->readAll();
    if (!steps_.empty() || request_complete_) return;  // what comes after the request is ignored
    received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    RecordedRequest request;
    switch (read_request(request)) {
      case Read::incomplete:
        return;
      case Read::malformed:
        finish();
        return;
      case Read::complete:
        break;
    }
    request_complete_ = true;
    response_ = answer_(std::move(request));
    if (response_.filler_size > 0) {
      response_.body.append(response_.filler_size, response_.filler);
      response_.filler_size = 0;
    }
    plan();
    advance();
  }

  enum class Read { incomplete, malformed, complete };

  Read read_request(RecordedRequest& request) const {
    const std::size_t head_end = received_.find("\r\n\r\n");
    if (head_end == std::string::npos) {
      return received_.size() > kMaxRequestHead ? Read::malformed : Read::incomplete;
    }
    if (!parse_request_head(std::string_view(received_).substr(0, head_end + 2), request)) {
      return Read::malformed;
    }
    std::size_t body_length = 0;
    if (const auto length = request.header("Content-Length")) {
      const char* end = length->data() + length->size();
      const auto [stop, error] = std::from_chars(length->data(), end, body_length);
      if (error != std::errc() || stop != end || body_length > kMaxRequestHead) {
        return Read::malformed;
      }
    }
    const std::size_t body_start = head_end + 4;
    if (received_.size() < body_start + body_length) return Read::incomplete;
    request.body = received_.substr(body_start, body_length);
    return Read::complete;
  }

  // The response as steps: its delay, then its bytes with their pauses up to the cut.
  void plan() {
    const ScriptedResponse& response = response_;
    if (response.delay.count() > 0) steps_.push_back({{}, response.delay});
    if (response.raw) {
      steps_.push_back({*response.raw});
      return;
    }
    if (response.endless_head_line > 0) {
      head_ = status_line(response);
      line_ = large_header_line(response.endless_head_line);
      steps_.push_back({head_});
      steps_.push_back({line_, {}, true});
      return;
    }
    head_ = response_head(response);
    steps_.push_back({head_});
    wire_.emplace(response);
    const std::string_view bytes = wire_->bytes();
    const std::size_t limit =
        response.cut_after ? wire_->offset_of(*response.cut_after) : bytes.size();
    std::size_t sent = 0;
    for (const ScriptedResponse::Pause& p : response.pauses) {
      const std::size_t until = std::min(wire_->offset_of(p.body_offset), limit);
      Step step{bytes.substr(sent, until > sent ? until - sent : 0), p.length};
      sent = std::max(sent, until);
      if (sent == limit && response.cut_after) {
        step.pause = {};
        steps_.push_back(step);
        break;
      }
      steps_.push_back(step);
    }
    steps_.push_back({bytes.substr(sent, limit - sent)});
  }

  void advance() {
    // A flush may emit bytesWritten(), which comes back here; the outer call goes on by itself.
    if (advancing_) return;
    advancing_ = true;
    advance_steps();
    advancing_ = false;
  }

  void advance_steps() {
    while (!finished_ && step_ < steps_.size()) {
      const Step& step = steps_[step_];
      while (offset_ < step.bytes.size()) {
        if (socket_->bytesToWrite() >= kPiece) {
          nudge_.start(kNudge);
          return;  // bytesWritten() comes back here
        }
        const qint64 n = std::min<qint64>(kPiece, static_cast<qint64>(step.bytes.size() - offset_));
        if (socket_->write(step.bytes.data() + offset_, n) != n) {
          finish();
          return;
        }
        offset_ += static_cast<std::size_t>(n);
      }
      offset_ = 0;
      if (step.repeat) continue;
      if (step.pause.count() > 0) {
        pausing_ = true;
        timer_.start(step.pause);
        socket_->flush();  // the bytes before the pause on their way now; may emit bytesWritten()
        return;
      }
      ++step_;
    }
    if (finished_ || closing_) return;
    // All handed over: the socket closes once the bytes have left (a TLS socket says
    // close_notify first), and disconnected() ends the exchange.
    closing_ = true;
    linger_.start(kLingerLimit);
    socket_->disconnectFromHost();
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    nudge_.stop();
    linger_.stop();
    QObject::disconnect(socket_, nullptr, &context_, nullptr);
    done_();
  }

  QTcpSocket* socket_;
  Answer answer_;
  std::function<void()> done_;
  QObject context_;  // the receiver of every connection above, so that they end with this
  QTimer timer_;
  QTimer nudge_;
  QTimer linger_;
  std::string received_;
  bool request_complete_ = false;
  ScriptedResponse response_;
  std::string head_;
  std::string line_;
  std::optional<WireBody> wire_;
  std::vector<Step> steps_;
  std::size_t step_ = 0;
  std::size_t offset_ = 0;
  bool advancing_ = false;
  bool pausing_ = false;
  bool closing_ = false;
  bool finished_ = false;
};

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

// Callable only on an rvalue, so calls chain on a temporary such as ok("x").with_header(...); a
// named response needs std::move.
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

// Only the header changes. A 5-byte body declared as 10 is still sent as 5 bytes, after which the
// connection closes.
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
  // Uses the body as it is at the time of the call, so it must be set before. `piece` must be
  // above 0 or the offset never advances. A 10-byte body with pieces of 4 gets pauses at 4 and 8,
  // giving pieces of 4, 4 and 2.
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

// Hands the listener's connections one at a time to a Connection, on the server's thread.
class Dispatcher {
 public:
  using Answer = Connection::Answer;

  Dispatcher(QTcpServer& listener, Answer answer)
      : listener_(listener), answer_(std::move(answer)) {
    QObject::connect(&listener_, &QTcpServer::pendingConnectionAvailable, &context_,
                     [this] { serve_next(); });
  }
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

 private:
  void serve_next() {
    if (connection_ || !listener_.hasPendingConnections()) return;
    QTcpSocket* socket = listener_.nextPendingConnection();
    connection_ = std::make_unique<Connection>(socket, answer_, [this, socket] {
      // Later, so that the connection is never destroyed inside one of its own handlers.
      QMetaObject::invokeMethod(
          &context_,
          [this, socket] {
            connection_.reset();
            delete socket;
            serve_next();
          },
          Qt::QueuedConnection);
    });
    connection_->start();
  }

  QTcpServer& listener_;
  Answer answer_;
  std::unique_ptr<Connection> connection_;
  QObject context_;
};

// The server's thread: it listens and runs its event loop until the server is destroyed. All it
// makes lives on its own stack, so that nothing of it is left for the test's thread to touch.
class LoopbackHttpServer::Thread : public QThread {
 public:
  Thread(LoopbackHttpServer& server, const TestCertificate* certificate)
      : server_(server), certificate_(certificate) {}

  std::uint16_t wait_until_listening() { return listening_.get_future().get(); }

  // Ends the event loop and waits for the thread. The promise orders the end of the event loop's
  // wake-up, which the test's thread writes, before the thread closes it, in a way that
  // ThreadSanitizer sees too (it cannot see the event dispatcher's own ordering).
  void stop() {
    quit();
    stopped_.set_value();
    wait();
  }

 private:
  void run() override {
    std::unique_ptr<QTcpServer> listener;
    if (certificate_ != nullptr) {
      auto tls = std::make_unique<QSslServer>();
      tls->setSslConfiguration(certificate_->server_configuration());
      listener = std::move(tls);
    } else {
      listener = std::make_unique<QTcpServer>();
    }
    listener->setProxy(QNetworkProxy::NoProxy);  // 127.0.0.1 is never reached through a proxy
    if (!listener->listen(QHostAddress::LocalHost, 0)) {
      listening_.set_exception(std::make_exception_ptr(
          std::runtime_error("loopback server: " + listener->errorString().toStdString())));
      return;
    }
    {
      const Dispatcher dispatcher(*listener, [this](RecordedRequest request) {
        return server_.answer(std::move(request));
      });
      listening_.set_value(listener->serverPort());
      exec();
    }  // the connection goes before the listener and its sockets
    stopped_.get_future().wait();
  }

  LoopbackHttpServer& server_;
  const TestCertificate* certificate_;
  std::promise<std::uint16_t> listening_;
  std::promise<void> stopped_;
};

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script)
    : LoopbackHttpServer(std::move(script), nullptr) {}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script,
                                       const TestCertificate& certificate)
    : LoopbackHttpServer(std::move(script), &certificate) {}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script,
                                       const TestCertificate* certificate)
    : tls_(certificate != nullptr),
      script_(std::move(script)),
      thread_(std::make_unique<Thread>(*this, certificate)) {
  thread_->start();
  try {
    port_ = thread_->wait_until_listening();
  } catch (...) {
    thread_->wait();
    throw;
  }
}

LoopbackHttpServer::~LoopbackHttpServer() { thread_->stop(); }

void LoopbackHttpServer::set_script(std::vector<ScriptedResponse> script) {
  // The lock guards script_, answered_ and requests_ against serve() on the server thread.
  // Requests recorded under the old script are kept, so request_count() goes on rising.
  const std::lock_guard lock(mutex_);
  script_ = std::move(script);
  answered_ = 0;
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return loopback_url(port_, path, tls_);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackHttpServer::request_count() const {
  const std::lock_guard lock(mutex_);
  return requests_.size();
}

ScriptedResponse LoopbackHttpServer::answer(RecordedRequest request) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  if (script_.empty()) return ScriptedResponse::with_status(404, "no response scripted\n");
  return script_[std::min(answered_++, script_.size() - 1)];
}

// Bound, so that no one else gets the port, but never listening, so that connecting is refused.
RefusingPort::RefusingPort() : socket_(std::make_unique<QTcpSocket>()) {
  socket_->setProxy(QNetworkProxy::NoProxy);
  if (!socket_->bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress)) {
    throw std::runtime_error("refusing port: " + socket_->errorString().toStdString());
  }
  port_ = socket_->localPort();
}

RefusingPort::~RefusingPort() = default;

std::string RefusingPort::url(std::string_view path) const { return loopback_url(port_, path); }

}  // namespace tarvelio::test
