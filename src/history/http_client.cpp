// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP/1.1 over Qt's sockets, one connection per request. QNetworkAccessManager would be less
// code but cannot keep the head's cap: it reads a head to its end before it says anything of it,
// and one that never ends keeps its thread reading after the reply is aborted and gone.
#include "history/http_client.h"

#include "core/stop_check.h"
#include "history/download_failure.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkProxyFactory>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslError>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace tarvelio {

namespace {

constexpr int kMaxRedirects = 10;
// Qt's socket reads at most this much ahead of the client, so a fast source cannot fill memory.
constexpr qint64 kSocketBuffer = qint64{256} << 10;
// A chunk's size line ("1a2b;name=value"), far above any real one.
constexpr std::size_t kLongestChunkLine = 1024;

using Clock = std::chrono::steady_clock;

HttpResult failure(std::string error) { return Failure{std::move(error)}; }

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool contains_ignoring_case(std::string_view s, std::string_view lower_case_word) {
  return std::search(s.begin(), s.end(), lower_case_word.begin(), lower_case_word.end(),
                     [](char c, char lower) { return ascii_lower(c) == lower; }) != s.end();
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A line without its line feed (and the carriage return before it) and outer blanks.
std::string_view content_of(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return trim_blanks(line);
}

// The scheme that `url` names itself, in lower case: a letter, then letters, digits, "+", "-" or
// ".", then ":/". "file:/etc/passwd" names one; "127.0.0.1:8080/x" and "localhost:8080/x" none.
std::optional<std::string> named_scheme(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || url.substr(colon + 1, 1) != "/") {
    return std::nullopt;
  }
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = ascii_lower(url[i]);
    const bool letter = c >= 'a' && c <= 'z';
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return std::nullopt;
    }
    scheme += c;
  }
  return scheme;
}

std::string text_of(const QUrl& url) { return url.toString().toStdString(); }

RequestAddress address_of(const QUrl& url) { return request_address(text_of(url)); }

// An http or https address with a host, or nothing.
std::optional<QUrl> http_url(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !is_http_scheme(url.scheme().toStdString())) {
    return std::nullopt;
  }
  return url;
}

// The address to request, or why there is none; one without a scheme is an http address.
Result<QUrl> request_url(std::string_view url) {
  const std::optional<std::string> scheme = named_scheme(url);
  if (scheme && !is_http_scheme(*scheme)) return Failure{unsupported_address_text(*scheme, url)};
  const std::string full = scheme ? std::string(url) : "http://" + std::string(url);
  if (std::optional<QUrl> parsed = http_url(QString::fromStdString(full))) return *parsed;
  return Failure{network_failure_text(NetworkFault::invalid_address, request_address(url))};
}

bool has_control_character(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool valid_header(const HttpHeader& header) {
  return !header.name.empty() && !has_control_character(header.name) &&
         header.name.find_first_of(":; \t") == std::string::npos &&
         !has_control_character(header.value);
}

bool given(const std::vector<HttpHeader>& headers, std::string_view name) {
  return std::ranges::any_of(headers,
                             [name](const HttpHeader& h) { return same_name(h.name, name); });
}

std::string basic_credentials(const QString& user, const QString& password) {
  return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64().toStdString();
}

// Players behind a proxy set http_proxy, https_proxy and no_proxy, or their desktop's proxy
// settings; Qt reads both. A loopback address never goes through a proxy, and is not even asked
// about: on Windows the question can mean seconds of proxy auto-discovery.
QNetworkProxy proxy_for(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
      QHostAddress(host).isLoopback()) {
    return QNetworkProxy(QNetworkProxy::NoProxy);
  }
  static std::once_flag once;
  std::call_once(once, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
  return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.front();
}

NetworkFault fault_of(QAbstractSocket::SocketError error, bool connecting,
                      bool certificate_rejected) {
  switch (error) {
    case QAbstractSocket::HostNotFoundError:
      return NetworkFault::host_not_found;
    case QAbstractSocket::ConnectionRefusedError:
      return NetworkFault::connection_refused;
    case QAbstractSocket::NetworkError:
      return connecting ? NetworkFault::network_unreachable : NetworkFault::connection_broken;
    case QAbstractSocket::SocketTimeoutError:
      return NetworkFault::timed_out;
    case QAbstractSocket::ProxyNotFoundError:
      return NetworkFault::proxy_not_found;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyProtocolError:
      return NetworkFault::proxy_failed;
    case QAbstractSocket::SslHandshakeFailedError:
      return certificate_rejected ? NetworkFault::certificate_rejected : NetworkFault::tls_failed;
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
      return NetworkFault::tls_failed;
    default:
      return connecting ? NetworkFault::cannot_connect : NetworkFault::connection_broken;
  }
}

// "HTTP/1.0 200 OK" or "HTTP/1.1 404": the status, or nothing for anything else.
std::optional<int> status_of(std::string_view line) {
  line = content_of(line);
  if (line.size() < 12 || !line.starts_with("HTTP/1.") || (line[7] != '0' && line[7] != '1') ||
      line[8] != ' ' || (line.size() > 12 && line[12] != ' ')) {
    return std::nullopt;
  }
  int status = 0;
  const auto [end, error] = std::from_chars(line.data() + 9, line.data() + 12, status);
  if (error != std::errc() || end != line.data() + 12 || status < 100) return std::nullopt;
  return status;
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its redirects, each over a connection of its own, on an event loop of the
// calling thread. Every wait has a timer: the connection (from each request's start until the
// connection, and its encryption, is made), each wait for data after that, the speed over windows
// from the first byte of each response on, and the whole.
class Transfer {
 public:
  Transfer(const HttpRequest& request, QSslConfiguration tls)
      : request_(request), limits_(request.limits), tls_(std::move(tls)) {
    for (QTimer* timer : {&wait_, &speed_, &deadline_}) {
      timer->setSingleShot(true);
      timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&wait_, &QTimer::timeout, [this] {
      end(connecting_ ? connect_timeout_text(address_of(url_), request_.timeout)
                      : idle_timeout_text(request_.timeout));
    });
    QObject::connect(&deadline_, &QTimer::timeout,
                     [this] { end(deadline_text(limits_.deadline)); });
    QObject::connect(&speed_, &QTimer::timeout, [this] { check_speed(); });
  }

  // The outcome; throws Stopped once a stop is requested.
  HttpResult run(const QUrl& url) {
    secure_ = url.scheme() == QLatin1String("https");
    // Runs on the thread that requests the stop (or here, if it already was). It only wakes the
    // loop on its own thread, by the name of its slot: a functor of ours would be shared with that
    // thread through Qt's event queue, whose locking ThreadSanitizer cannot see.
    const std::stop_callback wake(
        request_.stop, [this] { QMetaObject::invokeMethod(&loop_, "quit", Qt::QueuedConnection); });
    deadline_.start(limits_.deadline);
    open(url);
    if (!outcome_) loop_.exec();
    close(sockets_.back().get());
    // Only a stop ends the loop without an outcome.
    if (!outcome_) throw Stopped{};
    return std::move(*outcome_);
  }

 private:
  enum class Phase { head, body, chunk_size, chunk_data, chunk_end, trailers };
  enum class Framing { length, chunked, close };

  // A new connection for `url`: the first request or a redirect's.
  void open(const QUrl& url) {
    url_ = url;
    connecting_ = true;
    wait_.start(request_.timeout);
    speed_.stop();
    phase_ = Phase::head;
    received_.clear();
    read_up_to_ = 0;
    head_bytes_ = 0;
    responded_ = false;
    headers_.clear();
    body_.clear();

    const bool secure = url.scheme() == QLatin1String("https");
    QTcpSocket* socket = nullptr;
    if (secure) {
      auto* tls = new QSslSocket;
      tls->setSslConfiguration(tls_);
      QObject::connect(tls, &QSslSocket::sslErrors,
                       [this](const QList<QSslError>&) { certificate_rejected_ = true; });
      QObject::connect(tls, &QSslSocket::encrypted, [this] { send(); });
      socket = tls;
    } else {
      socket = new QTcpSocket;
      QObject::connect(socket, &QTcpSocket::connected, [this] { send(); });
    }
    sockets_.emplace_back(socket);
    socket->setReadBufferSize(kSocketBuffer);
    QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { read(socket); });
    QObject::connect(socket, &QTcpSocket::errorOccurred,
                     [this, socket](QAbstractSocket::SocketError error) { failed(socket, error); });
    QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] { closed(socket); });

    const QString host = url.host();
    const quint16 port = static_cast<quint16>(url.port(secure ? 443 : 80));
    const QNetworkProxy proxy = proxy_for(url);
    through_proxy_ = false;
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!secure && (proxy.type() == QNetworkProxy::HttpProxy ||
                    proxy.type() == QNetworkProxy::HttpCachingProxy)) {
      // Plain http goes to the proxy itself, which is asked for the whole address.
      through_proxy_ = true;
      proxy_credentials_ = proxy.user().isEmpty()
                               ? std::string()
                               : basic_credentials(proxy.user(), proxy.password());
      socket->connectToHost(proxy.hostName(), proxy.port());
      return;
    }
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy) {
      socket->setProxy(proxy);  // a tunnel (CONNECT) through it
    }
    if (secure) {
      static_cast<QSslSocket*>(socket)->connectToHostEncrypted(host, port);
    } else {
      socket->connectToHost(host, port);
    }
  }

  QTcpSocket* socket() const { return sockets_.back().get(); }

  // Closed without a word more from it.
  static void close(QTcpSocket* socket) {
    socket->disconnect();
    socket->abort();
  }

  // The connection is made (and encrypted): the request goes out, and the wait for data begins.
  void send() {
    connecting_ = false;
    wait_.start(request_.timeout);
    std::string target;
    if (through_proxy_) {
      target = url_.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toStdString();
    } else {
      target = url_.path(QUrl::FullyEncoded).toStdString();
      if (target.empty()) target = "/";
      if (url_.hasQuery()) target += "?" + url_.query(QUrl::FullyEncoded).toStdString();
    }
    std::string head = "GET " + target + " HTTP/1.1\r\n";
    // The client's own headers, each unless the caller gives one of that name, then the caller's
    // in order.
    const std::vector<HttpHeader>& headers = request_.headers;
    if (!given(headers, "Host")) {
      std::string host = url_.host(QUrl::FullyEncoded).toStdString();
      if (host.find(':') != std::string::npos) host = "[" + host + "]";
      if (url_.port() != -1) host += ":" + std::to_string(url_.port());
      head += "Host: " + host + "\r\n";
    }
    if (!url_.userName().isEmpty() && !given(headers, "Authorization")) {
      head += "Authorization: " + basic_credentials(url_.userName(), url_.password()) + "\r\n";
    }
    if (!proxy_credentials_.empty() && through_proxy_ && !given(headers, "Proxy-Authorization")) {
      head += "Proxy-Authorization: " + proxy_credentials_ + "\r\n";
    }
    if (!given(headers, "Accept")) head += "Accept: */*\r\n";
    for (const HttpHeader& header : headers) {
      head += header.name + ":" + (header.value.empty() ? "" : " " + header.value) + "\r\n";
    }
    head += "\r\n";
    socket()->write(head.data(), static_cast<qint64>(head.size()));
  }

  // The first outcome counts.
  void end(HttpResult outcome) {
    if (outcome_) return;
    outcome_ = std::move(outcome);
    for (QTimer* timer : {&wait_, &speed_, &deadline_}) timer->stop();
    loop_.quit();
  }
  void end(std::string error) { end(failure(std::move(error))); }
  void end(NetworkFault fault) { end(network_failure_text(fault, address_of(url_))); }

  void check_speed() {
    const auto elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - window_start_)
            .count());
    if (window_bytes_ * 1000 < limits_.min_bytes_per_second * elapsed_ms) {
      end(too_slow_text(limits_.speed_window, limits_.min_bytes_per_second));
      return;
    }
    start_window();
  }

  void start_window() {
    window_start_ = Clock::now();
    window_bytes_ = 0;
    if (limits_.min_bytes_per_second > 0) speed_.start(limits_.speed_window);
  }

  void read(QTcpSocket* from) {
    if (outcome_ || from != socket()) return;
    const QByteArray bytes = from->readAll();
    if (bytes.isEmpty()) return;
    wait_.start(request_.timeout);
    // Any byte of a response, its head too: a server could drip header lines instead.
    if (!responded_) {
      responded_ = true;
      start_window();
    }
    window_bytes_ += static_cast<std::uint64_t>(bytes.size());
    received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    consume();
  }

  void failed(QTcpSocket* from, QAbstractSocket::SocketError error) {
    if (outcome_ || from != socket()) return;
    if (error == QAbstractSocket::RemoteHostClosedError && !connecting_) {
      closed(from);
      return;
    }
    end(fault_of(error, connecting_, certificate_rejected_));
  }

  // The server closed the connection: the end of a body framed by it, else a transfer cut short.
  void closed(QTcpSocket* from) {
    if (outcome_ || from != socket()) return;
    read(from);
    if (outcome_) return;
    if (connecting_) {
      end(NetworkFault::cannot_connect);
    } else if (!responded_) {
      end(NetworkFault::nothing_received);
    } else if (phase_ == Phase::body && framing_ == Framing::close) {
      finish();
    } else {
      end(NetworkFault::connection_broken);
    }
  }

  // Takes a line (up to its line feed) off the front of what was received.
  std::optional<std::string> take_line() {
    const std::size_t feed = received_.find('\n', read_up_to_);
    if (feed == std::string::npos) return std::nullopt;
    std::string line = received_.substr(read_up_to_, feed + 1 - read_up_to_);
    read_up_to_ = feed + 1;
    return line;
  }

  std::string_view unread() const { return std::string_view(received_).substr(read_up_to_); }

  // A line of a head (or of the trailers), counted against the head's cap, which a line still
  // arriving may pass as well.
  std::optional<std::string> take_head_line() {
    std::optional<std::string> line = take_line();
    const std::size_t size = line ? line->size() : unread().size();
    if (size > limits_.max_head_bytes - head_bytes_) {
      end(head_too_large_text(address_of(url_), limits_.max_head_bytes));
      return std::nullopt;
    }
    if (line) head_bytes_ += size;
    return line;
  }

  // Moves what has arrived of the declared length or the chunk into the body; true once all has.
  bool take_remaining() {
    const std::string_view part = unread().substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, unread().size())));
    if (!append(part)) return false;
    read_up_to_ += part.size();
    remaining_ -= part.size();
    return remaining_ == 0;
  }

  // Reads as far as the bytes received so far go.
  void consume() {
    parse();
    received_.erase(0, read_up_to_);
    read_up_to_ = 0;
  }

  void parse() {
    while (!outcome_) {
      switch (phase_) {
        case Phase::head:
          if (!read_head()) return;
          break;
        case Phase::body:
          read_body();
          return;
        case Phase::chunk_size:
          if (!read_chunk_size()) return;
          break;
        case Phase::chunk_data:
          if (!read_chunk_data()) return;
          break;
        case Phase::chunk_end: {
          const std::optional<std::string> line = take_line();
          if (!line) return;
          if (!content_of(*line).empty()) {
            end(NetworkFault::unrecognised_answer);
            return;
          }
          phase_ = Phase::chunk_size;
          break;
        }
        case Phase::trailers:
          if (!read_trailers()) return;
          break;
      }
    }
  }

  // One line of a head at a time: the status line starts it, an empty line ends it.
  bool read_head() {
    const std::optional<std::string> line = take_head_line();
    if (!line) return false;
    if (!status_) {
      status_ = status_of(*line);
      if (!status_) end(NetworkFault::unrecognised_answer);
      return !outcome_;
    }
    const std::string_view content = content_of(*line);
    if (!content.empty()) {
      const std::size_t colon = content.find(':');
      if (colon != std::string_view::npos) {
        headers_.push_back({std::string(trim_blanks(content.substr(0, colon))),
                            std::string(trim_blanks(content.substr(colon + 1)))});
      }
      return true;
    }
    head_ended();
    return !outcome_;
  }

  std::optional<std::string_view> header(std::string_view name) const {
    for (const HttpHeader& h : headers_) {
      if (same_name(h.name, name)) return std::string_view(h.value);
    }
    return std::nullopt;
  }

  void head_ended() {
    const int status = *status_;
    if (status < 200) {  // an interim answer ("100 Continue"): the real one follows
      status_.reset();
      headers_.clear();
      return;
    }
    if (const auto location = header("Location"); is_redirect(status) && location) {
      redirect(*location);
      return;
    }
    if (const auto encoding = header("Transfer-Encoding");
        encoding && contains_ignoring_case(*encoding, "chunked")) {
      framing_ = Framing::chunked;
      phase_ = Phase::chunk_size;
      return;
    }
    phase_ = Phase::body;
    framing_ = Framing::close;
    if (status == 204 || status == 304) {
      finish();
      return;
    }
    if (const auto length = header("Content-Length")) {
      std::uint64_t declared = 0;
      const auto [end_of, error] =
          std::from_chars(length->data(), length->data() + length->size(), declared);
      if (error != std::errc() || end_of != length->data() + length->size()) {
        end(NetworkFault::unrecognised_answer);
        return;
      }
      if (declared > limits_.max_body_bytes) {
        end(too_large_text(limits_.max_body_bytes));
        return;
      }
      framing_ = Framing::length;
      remaining_ = declared;
      try {
        body_.reserve(static_cast<std::size_t>(declared));
      } catch (const std::bad_alloc&) {
        end(NetworkFault::out_of_memory);
        return;
      }
      if (declared == 0) finish();
    }
  }

  void redirect(std::string_view location) {
    const QUrl target = url_.resolved(
        QUrl(QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()))));
    const std::string scheme = target.scheme().toStdString();
    if (!is_http_scheme(scheme)) {
      end(unsupported_address_text(scheme, text_of(target)));
    } else if (secure_ && scheme == "http") {
      end("拒绝从 https 重定向到不加密的 http：" + text_of(target));
    } else if (++redirects_ > kMaxRedirects) {
      end(NetworkFault::too_many_redirects);
    } else if (!http_url(target.toString())) {
      end(network_failure_text(NetworkFault::invalid_address, address_of(target)));
    } else {
      close(socket());
      status_.reset();
      open(target);
    }
  }

  // Appends a part of the body, within its cap.
  bool append(std::string_view part) {
    if (part.size() > limits_.max_body_bytes - body_.size()) {
      end(too_large_text(limits_.max_body_bytes));
      return false;
    }
    try {
      body_.append(part);
    } catch (const std::bad_alloc&) {
      end(NetworkFault::out_of_memory);
      return false;
    }
    return true;
  }

  void read_body() {
    if (framing_ == Framing::close) {
      if (append(unread())) read_up_to_ = received_.size();
      return;
    }
    if (take_remaining()) finish();
  }

  bool read_chunk_size() {
    const std::optional<std::string> line = take_line();
    if (!line) {
      if (unread().size() > kLongestChunkLine) end(NetworkFault::unrecognised_answer);
      return false;
    }
    const std::string_view content = content_of(*line);
    const std::string_view size = trim_blanks(content.substr(0, content.find(';')));
    std::uint64_t bytes = 0;
    const auto [end_of, error] = std::from_chars(size.data(), size.data() + size.size(), bytes, 16);
    if (size.empty() || error != std::errc() || end_of != size.data() + size.size()) {
      end(NetworkFault::unrecognised_answer);
      return false;
    }
    if (bytes > limits_.max_body_bytes - body_.size()) {
      end(too_large_text(limits_.max_body_bytes));
      return false;
    }
    remaining_ = bytes;
    phase_ = bytes == 0 ? Phase::trailers : Phase::chunk_data;
    return true;
  }

  bool read_chunk_data() {
    if (!take_remaining()) return false;
    phase_ = Phase::chunk_end;
    return true;
  }

  // Lines after the last chunk, up to an empty one; they count towards the head's cap.
  bool read_trailers() {
    const std::optional<std::string> line = take_head_line();
    if (!line) return false;
    if (content_of(*line).empty()) finish();
    return !outcome_;
  }

  void finish() {
    HttpResponse response;
    response.status = *status_;
    // Only the final response counts, which is the only one whose body is read.
    response.delimited_by_close = framing_ == Framing::close;
    // A body of unknown length grew by doubling: the room it does not use would stay held beside
    // the draws read from it.
    if (body_.capacity() - body_.size() > body_.size() / 8) {
      try {
        body_.shrink_to_fit();
      } catch (const std::bad_alloc&) {  // it stays as it is
      }
    }
    response.body = std::move(body_);
    end(HttpResult(std::move(response)));
  }

  const HttpRequest& request_;
  const TransferLimits& limits_;
  const QSslConfiguration tls_;
  bool secure_ = false;  // the address asked for is https: no plain http after it
  QEventLoop loop_;
  QTimer wait_;
  QTimer speed_;
  QTimer deadline_;
  // Every connection made, the current one last; each is closed when done with, but deleted only
  // with the transfer, since a redirect is followed from within the old connection's signal.
  std::vector<std::unique_ptr<QTcpSocket>> sockets_;
  QUrl url_;  // of the request under way: the target of the last redirect followed
  bool through_proxy_ = false;
  std::string proxy_credentials_;
  int redirects_ = 0;
  bool connecting_ = true;
  bool certificate_rejected_ = false;
  // What the current response has brought.
  bool responded_ = false;
  std::string received_;  // from the connection, read up to read_up_to_
  std::size_t read_up_to_ = 0;
  std::size_t head_bytes_ = 0;
  std::optional<int> status_;
  std::vector<HttpHeader> headers_;
  Phase phase_ = Phase::head;
  Framing framing_ = Framing::close;
  std::uint64_t remaining_ = 0;  // of the declared length or of the chunk
  std::string body_;
  Clock::time_point window_start_{};
  std::uint64_t window_bytes_ = 0;
  std::optional<HttpResult> outcome_;
};

}  // namespace

Result<void> check_request_url(std::string_view url) {
  if (const Result<QUrl> parsed = request_url(url); !parsed) return Failure{parsed.error()};
  return {};
}

std::string_view trusted_body(const HttpResponse& response) {
  const std::string_view body = response.body;
  if (!response.delimited_by_close) return body;
  const std::size_t last_line_feed = body.rfind('\n');
  return last_line_feed == std::string_view::npos ? std::string_view()
                                                  : body.substr(0, last_line_feed + 1);
}

HttpResult http_get(const HttpRequest& request) {
  const Result<QUrl> url = request_url(request.url);
  if (!url) return failure(url.error());
  const TransferLimits& limits = request.limits;
  if (request.timeout <= std::chrono::milliseconds::zero() ||
      limits.deadline <= std::chrono::milliseconds::zero() ||
      (limits.min_bytes_per_second > 0 &&
       limits.speed_window <= std::chrono::milliseconds::zero())) {
    return failure("超时设置无效");
  }
  for (const HttpHeader& header : request.headers) {
    if (!valid_header(header)) return failure("请求头“" + header.name + "”无效");
  }
  // Qt's sockets and event loops need one, on whatever thread they run.
  if (QCoreApplication::instance() == nullptr) {
    return failure("无法下载：程序没有创建 Qt 应用对象，网络功能不可用");
  }
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!request.ca_file.empty()) {
    const QList<QSslCertificate> trusted =
        QSslCertificate::fromPath(QString::fromStdString(request.ca_file), QSsl::Pem,
                                  QSslCertificate::PatternSyntax::FixedString);
    if (trusted.isEmpty()) {
      return failure(
          network_failure_text(NetworkFault::certificate_settings, request_address(request.url)));
    }
    tls.setCaCertificates(trusted);  // these alone, not the system's as well
  }
  if (request.stop.stop_requested()) throw Stopped{};
  Transfer transfer(request, tls);
  return transfer.run(*url);
}

}  // namespace tarvelio
