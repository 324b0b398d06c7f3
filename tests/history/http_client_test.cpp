#include "history/http_client.h"

#include "support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::Header;
using test::LoopbackHttpServer;
using test::ScriptedResponse;

HttpRequest request_to(const std::string& url, std::vector<HttpHeader> headers = {}) {
  return HttpRequest{url, std::move(headers), std::chrono::seconds(1)};
}

TEST(HttpClient, GivenHeadersReplaceTheClientsOwn) {
  struct Case {
    std::vector<HttpHeader> given;
    std::vector<Header> seen_after_host;
  };
  const Case cases[] = {
      // No User-Agent of libcurl's own; its "Accept: */*" only when none is given.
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
    ASSERT_TRUE(result.response) << result.error;
    EXPECT_EQ(result.response->status, 200);
    EXPECT_EQ(result.response->body, "body");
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
    EXPECT_FALSE(result.response);
    EXPECT_FALSE(result.error.empty());
  }
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, AnyStatusIsAResponseWithItsBody) {
  LoopbackHttpServer server({ScriptedResponse::with_status(503, "busy")});
  const HttpResult result = http_get(request_to(server.url()));
  ASSERT_TRUE(result.response) << result.error;
  EXPECT_EQ(result.response->status, 503);
  EXPECT_EQ(result.response->body, "busy");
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
  ASSERT_TRUE(result.response) << result.error;
  EXPECT_EQ(result.response->status, 200);
  EXPECT_EQ(result.response->body, "the draws");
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
    EXPECT_FALSE(result.response) << target;
    EXPECT_FALSE(result.error.empty()) << target;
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
    EXPECT_FALSE(result.response);
    EXPECT_FALSE(result.error.empty());
  }
}

// The time-out bounds each wait for data, not the whole transfer: a body that keeps coming
// in small pieces may take longer in all.
TEST(HttpClient, SlowButSteadyBodyDoesNotTimeOut) {
  const std::string body = "0123456789";
  auto trickle = ScriptedResponse::ok(body);
  for (std::size_t offset = 2; offset < body.size(); offset += 2) {
    trickle = std::move(trickle).pausing_at(offset, 400ms);
  }
  LoopbackHttpServer server({trickle});
  const HttpResult result = http_get(request_to(server.url()));
  ASSERT_TRUE(result.response) << result.error;
  EXPECT_EQ(result.response->body, body);
}

// The server may be torn down while a client still waits on it; the client then sees the
// connection end instead of hanging.
TEST(HttpClient, ServerStoppedDuringAWaitEndsTheRequest) {
  HttpResult result;
  std::thread client;
  {
    LoopbackHttpServer server({ScriptedResponse::ok("late").delayed(60s)});
    const std::string url = server.url();
    client = std::thread([&result, url] { result = http_get(HttpRequest{url, {}, 30s}); });
    while (server.request_count() == 0) std::this_thread::sleep_for(10ms);
  }
  client.join();
  EXPECT_FALSE(result.response);
  EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace tarvelio
