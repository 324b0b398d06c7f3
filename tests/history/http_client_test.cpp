// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/http_client.h"

#include "core/stop_check.h"
#include "history/download_failure.h"

#include "support/loopback_http_server.h"
#include "support/scoped_variable.h"
#include "support/test_certificate.h"
#include "support/under_wine.h"

#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace tarvelio {
namespace {

// Under Wine the loopback server's TLS (Schannel on the serving side) completes no handshake: the
// client can only report that it cannot connect, and whether a certificate is refused as
// untrusted cannot be judged there either.
constexpr const char* kNoTlsServerUnderWine =
    "Wine's Schannel completes no handshake as the loopback server";

using namespace std::chrono_literals;
using test::Header;
using test::LoopbackHttpServer;
using test::ScriptedResponse;

// Generous: only the tests of the time-out itself let it run out, and they set their own.
HttpRequest request_to(const std::string& url, std::vector<HttpHeader> headers = {}) {
  return HttpRequest{url, std::move(headers), 5000ms};
}

TEST(HttpClient, GivenHeadersReplaceTheClientsOwn) {
  struct Case {
    std::vector<HttpHeader> given;
    std::vector<Header> seen_after_host;
  };
  const Case cases[] = {
      // No User-Agent of the client's own; its "Accept: */*" only when none is given.
      {{}, {{"Accept", "*/*"}}},
      {{{"User-Agent", "Mozilla/5.0"}}, {{"Accept", "*/*"}, {"User-Agent", "Mozilla/5.0"}}},
      {{{"User-Agent", "UA"}, {"Accept", "text/plain, */*; q=0.1"}},
       {{"User-Agent", "UA"}, {"Accept", "text/plain, */*; q=0.1"}}},
      {{{"accept", "text/plain"}, {"X-Empty", ""}}, {{"accept", "text/plain"}, {"X-Empty", ""}}},
  };
  LoopbackHttpServer server({ScriptedResponse::ok("body")});
  for (const Case& c : cases) {
    const std::size_t before = server.request_count();
    const HttpResult result = http_get(request_to(server.url(), c.given));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "body");
    ASSERT_EQ(server.request_count(), before + 1);
    const test::RecordedRequest seen = server.requests().back();
    EXPECT_EQ(seen.request_line, "GET /7xc_asc.txt HTTP/1.1");
    std::vector<Header> expected = {{"Host", "127.0.0.1:" + std::to_string(server.port())}};
    expected.insert(expected.end(), c.seen_after_host.begin(), c.seen_after_host.end());
    EXPECT_EQ(seen.headers, expected) << "given " << c.given.size() << " headers";
  }
}

TEST(HttpClient, HeadersThatWouldSplitTheRequestAreRefused) {
  LoopbackHttpServer server;
  for (const HttpHeader& bad :
       {HttpHeader{"X-A", "1\r\nX-Injected: 2"}, HttpHeader{"", "v"}, HttpHeader{"X: Y", "v"}}) {
    const HttpResult result = http_get(request_to(server.url(), {bad}));
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
  }
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, AnyStatusIsAResponseWithItsBody) {
  LoopbackHttpServer server({ScriptedResponse::with_status(503, "busy")});
  const HttpResult result = http_get(request_to(server.url()));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->body, "busy");
}

TEST(HttpClient, FollowsRedirectsAndReturnsOnlyTheLastBody) {
  LoopbackHttpServer server;
  server.set_script({
      [&] {
        auto first = ScriptedResponse::redirect("/moved/7xc_asc.txt", 301);
        first.body = "moved elsewhere";  // a redirect's own body is not the result
        return first;
      }(),
      ScriptedResponse::redirect(server.url("/final.txt"), 307),
      ScriptedResponse::ok("the draws"),
  });
  const HttpResult result = http_get(request_to(server.url(), {{"User-Agent", "UA"}}));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "the draws");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/moved/7xc_asc.txt");
  EXPECT_EQ(requests[2].target, "/final.txt");
  EXPECT_EQ(requests[2].header("User-Agent"), "UA");
}

TEST(HttpClient, RedirectsThatCannotBeFollowedFail) {
  LoopbackHttpServer server;
  const std::string targets[] = {
      "/7xc_asc.txt",        // to itself, for ever
      "file:///etc/passwd",  // only http and https, also after a redirect
      "ftp://127.0.0.1/7xc_asc.txt",
  };
  for (const std::string& target : targets) {
    server.set_script({ScriptedResponse::redirect(target)});
    const HttpResult result = http_get(request_to(server.url()));
    EXPECT_FALSE(result) << target;
    EXPECT_FALSE(result.error().empty()) << target;
  }
}

TEST(HttpClient, BrokenOrEmptyAnswersFail) {
  LoopbackHttpServer server;
  const ScriptedResponse answers[] = {
      ScriptedResponse::ok("2026001 2026-01-03").declaring_length(1000),
      ScriptedResponse::raw_bytes(""),
      ScriptedResponse::raw_bytes("not http at all\r\n\r\n"),
  };
  for (const ScriptedResponse& answer : answers) {
    server.set_script({answer});
    const HttpResult result = http_get(request_to(server.url()));
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
  }
}

// Where the body ends decides whether a transfer cut short is noticed: a declared length or a
// chunked body tells the client what is missing, a body ended by the connection's close cannot, so
// only its part up to the last line feed is trusted.
TEST(HttpClient, BodyCutShortFailsUnlessOnlyTheCloseEndsIt) {
  const std::string body = "2026001\n2026002\n2026003\n";
  struct Case {
    const char* name;
    ScriptedResponse response;
    bool succeeds;
    std::string received;  // when it succeeds
    bool delimited_by_close;
    std::string trusted;
  };
  const Case cases[] = {
      {"length", ScriptedResponse::ok(body), true, body, false, body},
      {"length cut", ScriptedResponse::ok(body).cut_short(19), false, {}, false, {}},
      {"length 1.0", ScriptedResponse::ok(body).as_http_1_0(), true, body, false, body},
      {"no final line feed", ScriptedResponse::ok("2026001\n20"), true, "2026001\n20", false,
       "2026001\n20"},
      {"chunked", ScriptedResponse::ok(body).in_chunks(5), true, body, false, body},
      {"chunked cut in a chunk",
       ScriptedResponse::ok(body).in_chunks(5).cut_short(19),
       false,
       {},
       false,
       {}},
      {"chunked without last chunk",
       ScriptedResponse::ok(body).in_chunks(5).cut_short(24),
       false,
       {},
       false,
       {}},
      {"close", ScriptedResponse::ok(body).delimited_by_close(), true, body, true, body},
      {"close cut", ScriptedResponse::ok(body).delimited_by_close().cut_short(19), true,
       "2026001\n2026002\n202", true, "2026001\n2026002\n"},
      {"close 1.0 cut", ScriptedResponse::ok(body).delimited_by_close().as_http_1_0().cut_short(10),
       true, "2026001\n20", true, "2026001\n"},
      {"close cut in the first line", ScriptedResponse::ok(body).delimited_by_close().cut_short(5),
       true, "20260", true, ""},
  };
  LoopbackHttpServer server;
  for (const Case& c : cases) {
    server.set_script({c.response});
    const HttpResult result = http_get(request_to(server.url()));
    ASSERT_EQ(result.ok(), c.succeeds) << c.name << ": " << result.error();
    if (!c.succeeds) {
      EXPECT_FALSE(result.error().empty()) << c.name;
      continue;
    }
    EXPECT_EQ(result->body, c.received) << c.name;
    EXPECT_EQ(result->delimited_by_close, c.delimited_by_close) << c.name;
    EXPECT_EQ(trusted_body(*result), c.trusted) << c.name;
  }
}

TEST(HttpClient, OnlyTheFinalResponseDecidesHowTheBodyEnds) {
  const std::string body = "2026001\n2026";
  LoopbackHttpServer server;
  for (const bool final_closes : {false, true}) {
    auto redirect = ScriptedResponse::redirect("/final.txt");
    auto last = ScriptedResponse::ok(body);
    if (final_closes) {
      last = std::move(last).delimited_by_close();
    } else {
      redirect = std::move(redirect).delimited_by_close();
      redirect.body = "moved\n";
    }
    server.set_script({redirect, last});
    const HttpResult result = http_get(request_to(server.url()));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->body, body);
    EXPECT_EQ(result->delimited_by_close, final_closes);
  }
}

// A source may keep each wait for data short and still take for ever, or never stop sending:
// the speed averaged over a window, the deadline and the size cap end it, while a source that is
// merely slow-ish or large still gets through.
TEST(HttpClient, RequestBeyondItsLimitsFails) {
  constexpr std::size_t cap = 1000;
  const std::string too_big = "数据超过 1000 字节上限，已停止下载";
  const std::string kilobytes(3000, 'x');
  struct Case {
    const char* name;
    ScriptedResponse response;
    TransferLimits limits;
    std::string error;  // empty: succeeds
  };
  const Case cases[] = {
      {"drip",
       ScriptedResponse::ok(std::string(300, 'x')).dripping(1, 20ms),
       {1024, 200ms, 30s},
       "传输过慢：200 毫秒内平均每秒不足 1024 字节"},
      {"steady above the minimum",
       ScriptedResponse::ok(kilobytes).dripping(100, 10ms),
       {1024, 200ms, 30s},
       ""},
      {"above the minimum past the deadline",
       ScriptedResponse::ok(kilobytes).dripping(300, 50ms),
       {1024, 200ms, 300ms},
       "下载超时：300 毫秒内未完成"},
      {"silent past the deadline",
       ScriptedResponse::ok("late").delayed(5s),
       {1024, 30s, 250ms},
       "下载超时：250 毫秒内未完成"},
      {"below the cap",
       ScriptedResponse::ok(std::string(cap - 1, 'x')),
       {.max_body_bytes = cap},
       ""},
      {"at the cap", ScriptedResponse::ok(std::string(cap, 'x')), {.max_body_bytes = cap}, ""},
      {"above the cap",
       ScriptedResponse::ok(std::string(cap + 1, 'x')),
       {.max_body_bytes = cap},
       too_big},
      {"chunked above",
       ScriptedResponse::ok(std::string(cap + 1, 'x')).in_chunks(100),
       {.max_body_bytes = cap},
       too_big},
      {"close at",
       ScriptedResponse::ok(std::string(cap, 'x')).delimited_by_close(),
       {.max_body_bytes = cap},
       ""},
      {"close above",
       ScriptedResponse::ok(std::string(cap + 1, 'x')).delimited_by_close(),
       {.max_body_bytes = cap},
       too_big},
      // Refused on the declared length, before the stalled body could time out.
      {"declared above",
       ScriptedResponse::ok("x").declaring_length(cap + 1).pausing_at(1, 30s),
       {.max_body_bytes = cap},
       too_big},
      {"endless",
       ScriptedResponse::ok(std::string((1 << 20) + 1, 'x')).delimited_by_close(),
       {.max_body_bytes = 1 << 20},
       "数据超过 1 MB 上限，已停止下载"},
  };
  // The cases wait on their own timers: each has its own server and they all run at once.
  std::vector<std::future<void>> runs;
  for (const Case& c : cases) {
    runs.push_back(std::async(std::launch::async, [&c] {
      LoopbackHttpServer server({c.response});
      HttpRequest request = request_to(server.url());
      request.timeout = 10s;
      request.limits = c.limits;
      const HttpResult result = http_get(request);
      if (c.error.empty()) {
        ASSERT_TRUE(result) << c.name << ": " << result.error();
        EXPECT_EQ(result->body, c.response.body) << c.name;
      } else {
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
      }
    }));
  }
  for (auto& run : runs) run.get();
}

// From an https address only https redirects are followed: a plain http hop would hand the
// history to anyone on the path.
TEST(HttpClient, HttpsIsNeverRedirectedToPlainHttp) {
  if (test::under_wine()) GTEST_SKIP() << kNoTlsServerUnderWine;
  const test::TestCertificate certificate;
  LoopbackHttpServer plain({ScriptedResponse::ok("plain")});
  LoopbackHttpServer secure({}, certificate);
  LoopbackHttpServer secure_target({ScriptedResponse::ok("secure")}, certificate);
  struct Case {
    const char* name;
    LoopbackHttpServer& first;
    std::string location;
    std::string body;  // empty: fails
  };
  const Case cases[] = {
      {"https to http", secure, plain.url(), ""},
      {"https to https", secure, secure_target.url(), "secure"},
      {"https to a path", secure, "/final.txt", "second"},
      {"http to https", plain, secure_target.url(), "secure"},
  };
  for (const Case& c : cases) {
    const std::size_t plain_before = plain.request_count();
    c.first.set_script({ScriptedResponse::redirect(c.location), ScriptedResponse::ok("second")});
    HttpRequest request = request_to(c.first.url());
    request.ca_file = certificate.ca_file();
    const HttpResult result = http_get(request);
    if (c.body.empty()) {
      EXPECT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), "拒绝从 https 重定向到不加密的 http：" + c.location) << c.name;
      EXPECT_EQ(plain.request_count(), plain_before) << c.name;
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error();
      EXPECT_EQ(result->body, c.body) << c.name;
    }
  }
  // The certificate is trusted only through the given file.
  secure.set_script({ScriptedResponse::ok("secure")});
  EXPECT_FALSE(http_get(request_to(secure.url())).ok());
}

// Players behind a proxy name it in the environment, as for any other program: an http address
// goes to the proxy whole, while one that no_proxy exempts and a loopback address go direct.
TEST(HttpClient, ProxyFromTheEnvironmentCarriesAllButExemptAndLoopbackAddresses) {
#ifndef __linux__
  GTEST_SKIP() << "only Linux's system proxy settings are read from http_proxy and no_proxy";
#endif
  LoopbackHttpServer proxy({ScriptedResponse::ok("via the proxy")});
  LoopbackHttpServer direct({ScriptedResponse::ok("direct")});
  const test::ScopedVariable http_proxy("http_proxy", proxy.url(""));
  const test::ScopedVariable no_proxy("no_proxy", "exempt.invalid");

  const HttpResult through =
      http_get(request_to("http://draws.invalid/7xc_asc.txt?v=1", {{"User-Agent", "UA"}}));
  ASSERT_TRUE(through) << through.error();
  EXPECT_EQ(through->body, "via the proxy");
  ASSERT_EQ(proxy.request_count(), 1u);
  const test::RecordedRequest seen = proxy.requests()[0];
  EXPECT_EQ(seen.request_line, "GET http://draws.invalid/7xc_asc.txt?v=1 HTTP/1.1");
  EXPECT_EQ(seen.headers, (std::vector<Header>{
                              {"Host", "draws.invalid"}, {"Accept", "*/*"}, {"User-Agent", "UA"}}));

  const HttpResult exempt = http_get(request_to("http://exempt.invalid/7xc_asc.txt"));
  ASSERT_FALSE(exempt);
  EXPECT_EQ(exempt.error(), "无法解析服务器地址 exempt.invalid");
  const HttpResult local = http_get(request_to(direct.url()));
  ASSERT_TRUE(local) << local.error();
  EXPECT_EQ(local->body, "direct");
  EXPECT_EQ(proxy.request_count(), 1u);
}

// The time-out bounds each wait for data, not the whole transfer: a body that keeps coming
// in small pieces may take longer in all.
TEST(HttpClient, SlowButSteadyBodyDoesNotTimeOut) {
  const std::string body = "0123456789";
  auto trickle = ScriptedResponse::ok(body);
  for (std::size_t offset = 2; offset < body.size(); offset += 2) {
    trickle = std::move(trickle).pausing_at(offset, 60ms);
  }
  LoopbackHttpServer server({trickle});
  HttpRequest request = request_to(server.url());
  request.timeout = 200ms;  // less than the 240 ms of pauses in all
  const HttpResult result = http_get(request);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->body, body);
}

// The error names the time-out as it was given: the program's whole seconds stay in seconds.
TEST(HttpClient, SilentSourceTimesOutInTheUnitGiven) {
  LoopbackHttpServer server;
  const struct {
    std::chrono::milliseconds timeout;
    const char* error;
  } cases[] = {
      {150ms, "等待数据超时：150 毫秒内未收到数据"},
      {1000ms, "等待数据超时：1 秒内未收到数据"},
  };
  for (const auto& c : cases) {
    server.set_script({ScriptedResponse::ok("late").delayed(30s)});
    HttpRequest request = request_to(server.url());
    request.timeout = c.timeout;
    const HttpResult result = http_get(request);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

// Each failure of the network names its cause in the user's language, with the server's address
// where it helps, whatever the network library would say in English.
TEST(HttpClient, FailuresNameTheirCauseInChinese) {
  const test::TestCertificate certificate;
  test::RefusingPort refusing;
  LoopbackHttpServer plain;
  LoopbackHttpServer secure({ScriptedResponse::ok("secure")}, certificate);
  const std::string refused = "127.0.0.1:" + std::to_string(refusing.port());
  const std::string at_plain = "127.0.0.1:" + std::to_string(plain.port());
  const std::string at_secure = "127.0.0.1:" + std::to_string(secure.port());
  const struct {
    const char* name;
    std::string url;
    std::optional<ScriptedResponse> answer;  // of `plain`
    std::string error;
  } cases[] = {
      {"host not found",
       "http://draws.invalid/7xc_asc.txt",
       {},
       "无法解析服务器地址 draws.invalid"},
      {"refused", refusing.url(), {}, "服务器 " + refused + " 拒绝连接"},
      {"untrusted certificate", secure.url(), {}, "服务器 " + at_secure + " 的证书未通过验证"},
      {"nothing answered", plain.url(), ScriptedResponse::raw_bytes(""),
       "服务器 " + at_plain + " 没有返回任何数据"},
      {"cut short", plain.url(), ScriptedResponse::ok("2026001").declaring_length(1000),
       "与服务器 " + at_plain + " 的连接中断，数据未传完"},
      {"not http", plain.url(), ScriptedResponse::raw_bytes("not http at all\r\n\r\n"),
       "服务器 " + at_plain + " 的应答无法识别"},
      {"redirected for ever", plain.url(), ScriptedResponse::redirect("/7xc_asc.txt"),
       "重定向次数过多，已停止"},
      {"redirected to a file", plain.url(), ScriptedResponse::redirect("file:///etc/passwd"),
       "只支持 http 和 https 地址，不支持 file 地址：file:///etc/passwd"},
      {"redirected to another scheme", plain.url(),
       ScriptedResponse::redirect("Gopher://127.0.0.1/7xc_asc.txt"),
       "只支持 http 和 https 地址，不支持 gopher 地址：gopher://127.0.0.1/7xc_asc.txt"},
  };
  for (const auto& c : cases) {
    if (c.url == secure.url() && test::under_wine()) {
      std::cout << c.name << ": " << kNoTlsServerUnderWine << "\n";
      continue;
    }
    if (c.answer) plain.set_script({*c.answer});
    const HttpResult result = http_get(request_to(c.url));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

// An address that no server could answer is refused before anything is sent, naming its scheme;
// one without a scheme is an http address.
TEST(HttpClient, AddressesThatCannotBeRequestedAreRefusedAtOnce) {
  LoopbackHttpServer server({ScriptedResponse::ok("body")});
  const std::string at = "127.0.0.1:" + std::to_string(server.port());
  const struct {
    std::string url;
    std::string error;  // empty: fetched
  } cases[] = {
      {"file:///etc/passwd", "只支持 http 和 https 地址，不支持 file 地址：file:///etc/passwd"},
      {"file:/etc/passwd", "只支持 http 和 https 地址，不支持 file 地址：file:/etc/passwd"},
      {"FTP://" + at + "/7xc_asc.txt",
       "只支持 http 和 https 地址，不支持 ftp 地址：FTP://" + at + "/7xc_asc.txt"},
      {"gopher://" + at + "/",
       "只支持 http 和 https 地址，不支持 gopher 地址：gopher://" + at + "/"},
      {"dict://" + at + "/d:7xc",
       "只支持 http 和 https 地址，不支持 dict 地址：dict://" + at + "/d:7xc"},
      {"http://", "数据源地址无效：http://"},
      {"http://127.0.0.1:99999/7xc_asc.txt", "数据源地址无效：127.0.0.1:99999"},
      {at + "/7xc_asc.txt", ""},
      {"HTTP://" + at + "/7xc_asc.txt", ""},
  };
  for (const auto& c : cases) {
    const std::size_t before = server.request_count();
    const HttpResult result = http_get(request_to(c.url));
    const Result<void> checked = check_request_url(c.url);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.url << ": " << result.error();
      EXPECT_TRUE(checked) << c.url;
      EXPECT_EQ(result->body, "body");
      EXPECT_EQ(server.request_count(), before + 1) << c.url;
      continue;
    }
    ASSERT_FALSE(result) << c.url;
    EXPECT_EQ(result.error(), c.error);
    ASSERT_FALSE(checked) << c.url;
    EXPECT_EQ(checked.error(), c.error);
    EXPECT_EQ(server.request_count(), before) << c.url;
  }
}

// A head that is huge in one line or never ends fails the request with its own reason, not as
// memory running out or a broken connection.
TEST(HttpClient, AHeadBeyondItsLimitSaysSo) {
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::size_t limit;
    std::string error;  // after the server's address; empty: succeeds
  };
  const Case cases[] = {
      {"a 10 MB line", ScriptedResponse::ok("body").with_large_header(10 << 20), 64 << 10,
       " 返回的应答头超过 64 KB 上限，已停止下载"},
      {"endless", ScriptedResponse::endless_head(), 64 << 10,
       " 返回的应答头超过 64 KB 上限，已停止下载"},
      {"within the limit", ScriptedResponse::ok("body").with_large_header(60 << 10), 64 << 10, ""},
      {"beyond a limit given", ScriptedResponse::ok("body").with_large_header(1200), 1000,
       " 返回的应答头超过 1000 字节上限，已停止下载"},
  };
  LoopbackHttpServer server;
  for (const Case& c : cases) {
    server.set_script({c.response});
    HttpRequest request = request_to(server.url());
    request.limits.max_head_bytes = c.limit;
    const HttpResult result = http_get(request);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.name << ": " << result.error();
      EXPECT_EQ(result->body, "body");
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), "服务器 127.0.0.1:" + std::to_string(server.port()) + c.error)
          << c.name;
    }
  }
}

TEST(HttpClient, FailuresNameTheServerByTheAddressAsWritten) {
  const struct {
    const char* url;
    const char* host;
    const char* authority;
  } cases[] = {
      {"https://data.example.org/7xc_asc.txt", "data.example.org", "data.example.org"},
      {"http://user:secret@127.0.0.1:8080/x?y#z", "127.0.0.1", "127.0.0.1:8080"},
      {"http://[::1]:8080/7xc_asc.txt", "[::1]", "[::1]:8080"},
      {"draws.example.org/7xc_asc.txt", "draws.example.org", "draws.example.org"},
      {"http:///7xc_asc.txt", "http:///7xc_asc.txt", "http:///7xc_asc.txt"},
  };
  for (const auto& c : cases) {
    const RequestAddress address = request_address(c.url);
    EXPECT_EQ(address.host, c.host) << c.url;
    EXPECT_EQ(address.authority, c.authority) << c.url;
  }
}

// The server may be torn down while a client still waits on it; the client then sees the
// connection end instead of hanging.
TEST(HttpClient, ServerStoppedDuringAWaitEndsTheRequest) {
  std::optional<HttpResult> outcome;
  std::thread client;
  {
    LoopbackHttpServer server({ScriptedResponse::ok("late").delayed(60s)});
    const std::string url = server.url();
    client = std::thread([&outcome, url] { outcome = http_get(HttpRequest{url, {}, 30s}); });
    while (server.request_count() == 0) std::this_thread::sleep_for(10ms);
  }
  client.join();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
  EXPECT_FALSE(outcome->error().empty());
}

// A stop ends the request within moments, whatever it waits for: the answer, the rest of the
// body, or (requested before it began) everything.
TEST(HttpClient, AStopEndsAStalledRequestAtOnce) {
  struct Case {
    const char* name;
    ScriptedResponse response;
    bool before = false;
  };
  const Case cases[] = {
      {"no answer", ScriptedResponse::ok("late").delayed(60s)},
      {"body stalls", ScriptedResponse::ok(std::string(4000, '7')).pausing_at(2000, 60s)},
      {"stopped before", ScriptedResponse::ok("never asked"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server({c.response});
    HttpRequest request{server.url(), {}, 30s};
    std::stop_source stop;
    request.stop = stop.get_token();
    if (c.before) stop.request_stop();
    auto outcome = std::async(std::launch::async, [request] { return http_get(request); });
    if (!c.before) {
      while (server.request_count() == 0) std::this_thread::sleep_for(10ms);
      stop.request_stop();
    }
    // Far below the 30 s that the request would otherwise wait.
    ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
    EXPECT_THROW((void)outcome.get(), Stopped);
    EXPECT_EQ(server.request_count(), c.before ? 0u : 1u);
  }
}

}  // namespace
}  // namespace tarvelio
