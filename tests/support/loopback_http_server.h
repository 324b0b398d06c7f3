// SPDX-License-Identifier: GPL-3.0-or-later
// A real HTTP/1.1 server on 127.0.0.1 for tests, plain or over TLS: it answers each request with
// the next entry of a script (status, headers, body framing, pauses, a body cut short, raw bytes)
// and records every request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTcpSocket;

namespace tarvelio::test {

class TestCertificate;

struct Header {
  std::string name;
  std::string value;

  friend bool operator==(const Header&, const Header&) = default;
};

struct ScriptedResponse {
  struct Pause {
    std::size_t body_offset;  // the pause comes before this byte of the body
    std::chrono::milliseconds length;
  };

  // How the client learns where the body ends.
  enum class Framing {
    content_length,  // "Content-Length: <body size>" unless the headers declare one
    chunked,         // "Transfer-Encoding: chunked", chunks of chunk_size bytes
    close            // no length at all: only the closing of the connection ends the body
  };

  int status = 200;
  std::string version = "HTTP/1.1";
  // Sent as given. The framing's header and "Connection: close" are added unless a header of
  // that name is here, so a larger declared length makes the connection end mid-body.
  std::vector<Header> headers;
  std::string body;
  Framing framing = Framing::content_length;
  std::size_t chunk_size = 1024;
  std::optional<std::size_t> cut_after;  // body bytes sent before the connection is closed
  std::chrono::milliseconds delay{0};    // before anything is sent
  std::vector<Pause> pauses;             // ascending offsets
  std::optional<std::string> raw;        // sent verbatim in place of status, headers and body
  // Bytes appended to `body` only as the response is served, so that a large body in a test
  // table costs nothing in the tests that never serve it.
  std::size_t filler_size = 0;
  char filler = '#';
  // A header line of this many bytes, made likewise as it is served, after `headers`.
  std::size_t large_header_size = 0;
  // Header lines of this size sent after the status line for ever, until the client goes.
  std::size_t endless_head_line = 0;

  static ScriptedResponse ok(std::string body);
  // 200 with `size` copies of `fill`, made when served (not for dripping(), which needs the body).
  static ScriptedResponse ok_filled(std::size_t size, char fill);
  static ScriptedResponse with_status(int status, std::string body = {});
  static ScriptedResponse redirect(std::string location, int status = 302);
  static ScriptedResponse raw_bytes(std::string bytes);
  // A status line and then header lines of `line_size` bytes that never end.
  static ScriptedResponse endless_head(std::size_t line_size = 100);

  ScriptedResponse with_header(std::string name, std::string value) &&;
  // One header line of `size` bytes in all, "X-Large: aaa...".
  ScriptedResponse with_large_header(std::size_t size) &&;
  ScriptedResponse delayed(std::chrono::milliseconds length) &&;
  ScriptedResponse pausing_at(std::size_t body_offset, std::chrono::milliseconds length) &&;
  ScriptedResponse declaring_length(std::size_t length) &&;
  ScriptedResponse delimited_by_close() &&;
  ScriptedResponse in_chunks(std::size_t size) &&;
  ScriptedResponse as_http_1_0() &&;
  ScriptedResponse cut_short(std::size_t body_bytes) &&;
  // Pieces of `piece` bytes, each but the first after a pause of `every`.
  ScriptedResponse dripping(std::size_t piece, std::chrono::milliseconds every) &&;
};

struct RecordedRequest {
  std::string request_line;  // "GET /7xc_asc.txt HTTP/1.1"
  std::string method;
  std::string target;
  std::vector<Header> headers;  // as sent, in order
  std::string body;

  // The value of the first header of that name (names compare ignoring ASCII case).
  std::optional<std::string> header(std::string_view name) const;
};

// Serves one connection at a time and closes it after each response; given a certificate, it
// speaks https only. A pause ends early when the client goes away or the server is destroyed, so
// a client's time-out never makes a test wait for the whole pause. The destructor stops the
// server even while a client is connected. It runs on a thread of its own, in that thread's
// event loop, so the test's thread may block on a client meanwhile.
class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::vector<ScriptedResponse> script = {});
  // An https server presenting `certificate`, which must outlive it.
  LoopbackHttpServer(std::vector<ScriptedResponse> script, const TestCertificate& certificate);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Request n gets entry n; once the script is used up its last entry answers every further
  // request; an empty script answers 404. Setting a script starts again at its first entry.
  void set_script(std::vector<ScriptedResponse> script);

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/7xc_asc.txt") const;

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;

 private:
  class Thread;

  LoopbackHttpServer(std::vector<ScriptedResponse> script, const TestCertificate* certificate);
  // Records `request` and gives the script's answer to it.
  ScriptedResponse answer(RecordedRequest request);

  bool tls_ = false;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<ScriptedResponse> script_;
  std::size_t answered_ = 0;
  std::vector<RecordedRequest> requests_;
  std::unique_ptr<Thread> thread_;
};

// A port on 127.0.0.1 that is bound but not listening, so that connecting to it is refused for
// as long as the object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/7xc_asc.txt") const;

 private:
  std::unique_ptr<QTcpSocket> socket_;
  std::uint16_t port_ = 0;
};

}  // namespace tarvelio::test
