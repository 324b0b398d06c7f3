// SPDX-License-Identifier: GPL-3.0-or-later
// One table of the ways a draw source can misbehave, each with the outcome the download owes
// the user: what comes back, how many requests went out, which pauses were taken and every
// console line. None may hang beyond the time-outs.
#include "history/qxc_data_fetcher.h"

#include "support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::ScriptedResponse;

// Rows that expect a stall wait this long for it; the others get a generous time-out, so that a
// busy machine never turns a large or slow body into a stall.
constexpr std::chrono::milliseconds kStallTimeout = 100ms;
constexpr std::chrono::milliseconds kGenerousTimeout = 5000ms;

const std::string kDraws = "2026001 2026-01-03 5 0 8 2 7 4 9\n2026002 2026-01-06 1 2 3 4 5 6 7\n";

std::string attempt(int n, int of = 3) {
  return "正在获取七星彩数据 (尝试 " + std::to_string(n) + "/" + std::to_string(of) + ")...";
}
std::string success(int count) { return "成功获取 " + std::to_string(count) + " 期七星彩数据"; }
std::string busy(int wait) { return "请求过于频繁，等待 " + std::to_string(wait) + " 秒后重试..."; }
std::string status(int code) { return "获取七星彩数据失败，状态码：" + std::to_string(code); }
// An error line; given only its prefix, a line with any further text after it.
std::string error(const std::string& text = "") { return "获取七星彩数据出错：" + text; }
const std::string kStalled = error("等待数据超时：100 毫秒内未收到数据");

// The same error on each of three attempts.
std::vector<std::string> three_times(const std::string& error_line) {
  return {attempt(1), error_line, attempt(2), error_line, attempt(3), error_line};
}

struct Fault {
  const char* name;
  std::vector<ScriptedResponse> script;  // empty: connection refused
  std::size_t draws;
  std::size_t requests;
  std::vector<int> pauses;
  // An expected line ending in "：" stands for that beginning and some text after it (the words
  // of the network library's own error); "{server}" stands for the server's address.
  std::vector<std::string> lines;
  TransferLimits limits = {};
  int attempts = 3;
  std::chrono::milliseconds deadline = DownloadOptions{}.deadline;  // of the whole download
  std::string reason = {};                                          // of the failure, when given
};

void expect_outcome(const Fault& fault) {
  std::ostringstream console;
  std::vector<int> pauses;
  const bool stalls = std::ranges::find(fault.lines, kStalled) != fault.lines.end();
  const DownloadOptions options{stalls ? kStallTimeout : kGenerousTimeout,
                                [&](int s, std::stop_token) { pauses.push_back(s); }, fault.limits,
                                fault.deadline};

  std::optional<LoopbackHttpServer> server;
  std::optional<test::RefusingPort> refusing;
  std::string url;
  if (fault.script.empty()) {
    refusing.emplace();
    url = refusing->url();
  } else {
    server.emplace(fault.script);
    url = server->url();
  }
  const QXCDataFetcher fetcher(url, console, options);
  const auto fetched = fetcher.fetch_draws(fault.attempts);
  EXPECT_EQ(fetched ? fetched->size() : 0, fault.draws);
  if (!fault.reason.empty()) {
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), fault.reason);
  }
  if (server) {
    EXPECT_EQ(server->request_count(), fault.requests);
  }
  EXPECT_EQ(pauses, fault.pauses);

  const std::string text = console.str();
  ASSERT_TRUE(text.empty() || text.back() == '\n');
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), fault.lines.size()) << text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string expected = fault.lines[i];
    if (const auto at = expected.find("{server}"); server && at != std::string::npos) {
      expected.replace(at, 8, "127.0.0.1:" + std::to_string(server->port()));
    }
    if (expected.ends_with("：")) {
      EXPECT_TRUE(lines[i].starts_with(expected)) << lines[i];
      EXPECT_GT(lines[i].size(), expected.size()) << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected);
    }
    // A refused connection names the address it tried.
    if (refusing && expected.starts_with(error())) {
      EXPECT_NE(lines[i].find(std::to_string(refusing->port())), std::string::npos) << lines[i];
    }
  }
}

class NetworkFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(NetworkFaults, EndAsTheUserIsOwed) { expect_outcome(GetParam()); }

std::vector<ScriptedResponse> times(int n, const ScriptedResponse& r) {
  return std::vector<ScriptedResponse>(static_cast<std::size_t>(n), r);
}

// A body ended only by the connection's close may have been cut anywhere: its last line counts
// only when a line feed ends it, so a cut never turns into a wrong draw.
const std::string kThreeDraws = kDraws + "2026003 2026-01-08 1 2 3 4 5 6 13\n";
const std::size_t kCut = kThreeDraws.size() - 2;  // "... 6 1" of the newest draw

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFaults,
    ::testing::Values(
        Fault{"refused", {}, 0, 0, {2, 2}, three_times(error())},
        Fault{"stall",
              times(3, ScriptedResponse::ok(kDraws).delayed(30s)),
              0,
              3,
              {2, 2},
              three_times(kStalled)},
        Fault{"stall_mid_body",
              {ScriptedResponse::ok(kDraws).pausing_at(10, 30s), ScriptedResponse::ok(kDraws)},
              2,
              2,
              {2},
              {attempt(1), kStalled, attempt(2), success(2)}},
        Fault{"stalls_then_answer",
              {
                  ScriptedResponse::ok(kDraws).delayed(30s),         // nothing at all
                  ScriptedResponse::ok(kDraws).pausing_at(10, 30s),  // the head and a piece
                  ScriptedResponse::ok(kDraws),
              },
              2,
              3,
              {2, 2},
              {attempt(1), kStalled, attempt(2), kStalled, attempt(3), success(2)}},
        Fault{"reset_mid_body",
              times(3, ScriptedResponse::ok(kDraws).declaring_length(500)),
              0,
              3,
              {2, 2},
              three_times(error())},
        Fault{"reset_mid_body_then_answer",
              {ScriptedResponse::ok(kDraws).declaring_length(kDraws.size() + 100),
               ScriptedResponse::ok(kDraws)},
              2,
              2,
              {2},
              {attempt(1), error(), attempt(2), success(2)}},
        Fault{
            "cut_short_with_length_then_answer",
            {ScriptedResponse::ok(kThreeDraws).cut_short(kCut), ScriptedResponse::ok(kThreeDraws)},
            3,
            2,
            {2},
            {attempt(1), error(), attempt(2), success(3)}},
        Fault{"too_many",
              times(3, ScriptedResponse::with_status(429)),
              0,
              3,
              {2, 4, 6},
              {attempt(1), busy(2), attempt(2), busy(4), attempt(3), busy(6)}},
        Fault{"too_many_then_answer",
              {ScriptedResponse::with_status(429), ScriptedResponse::with_status(429),
               ScriptedResponse::ok(kDraws)},
              2,
              3,
              {2, 4},
              {attempt(1), busy(2), attempt(2), busy(4), attempt(3), success(2)}},
        // Any other status ends the download at once, whatever its body holds.
        Fault{"not_found",
              {ScriptedResponse::with_status(404, kDraws)},
              0,
              1,
              {},
              {attempt(1), status(404)}},
        Fault{"internal_error",
              {ScriptedResponse::with_status(500, kDraws)},
              0,
              1,
              {},
              {attempt(1), status(500)}},
        Fault{"unavailable",
              {ScriptedResponse::with_status(503)},
              0,
              1,
              {},
              {attempt(1), status(503)}},
        Fault{"no_content",
              {ScriptedResponse::with_status(204, kDraws)},
              0,
              1,
              {},
              {attempt(1), status(204)}},
        Fault{"redirect_loop",
              {ScriptedResponse::redirect("/7xc_asc.txt")},
              0,
              33,
              {2, 2},
              three_times(error())},
        Fault{
            "invalid_utf8",
            {ScriptedResponse::ok("# \xff\xfe\n2026003 2026-01-08 1 1 1 1 1 1 1 \xc3\n" + kDraws)},
            3,
            1,
            {},
            {attempt(1), success(3)}},
        Fault{"garbage_status_line",
              times(3, ScriptedResponse::raw_bytes("NOT HTTP AT ALL\r\n\r\n")),
              0,
              3,
              {2, 2},
              three_times(error())},
        Fault{"drip_feed",
              times(3, ScriptedResponse::ok(kDraws).dripping(1, 20ms)),
              0,
              3,
              {2, 2},
              three_times(error("传输过慢：200 毫秒内平均每秒不足 1024 字节")),
              {1024, 200ms}},
        // However the head is too large, the attempt says so.
        Fault{"huge_head",
              {ScriptedResponse::ok(kDraws).with_large_header(10 << 20)},
              0,
              3,
              {2, 2},
              three_times(error("服务器 {server} 返回的应答头超过 64 KB 上限，已停止下载"))},
        Fault{"endless_head",
              {ScriptedResponse::endless_head()},
              0,
              3,
              {2, 2},
              three_times(error("服务器 {server} 返回的应答头超过 64 KB 上限，已停止下载"))},
        // A source just above the speed floor for ever: the whole download, pauses included,
        // ends within its deadline, which the last attempt names. The first attempt ends at its
        // own deadline, the second at what is left of the whole.
        Fault{"drip_past_the_whole_deadline",
              {ScriptedResponse::ok(std::string(12'000, '#')).dripping(120, 100ms)},
              0,
              2,
              {2},
              {attempt(1), error("下载超时：1 秒内未完成"), attempt(2),
               error("下载超时：包括重试在内，4 秒内未完成")},
              {.deadline = 1s},
              3,
              4s,
              "下载超时：包括重试在内，4 秒内未完成（已尝试2次）"},
        // The pauses count at their length: a pause that would pass the deadline is not taken.
        Fault{"busy_past_the_whole_deadline",
              times(3, ScriptedResponse::with_status(429)),
              0,
              2,
              {2},
              {attempt(1), busy(2), attempt(2), error("请求过于频繁，服务器返回 HTTP 状态码 429")},
              {},
              3,
              5s,
              "下载超时：包括重试在内，5 秒内未完成（已尝试2次）"},
        Fault{"endless_body",
              times(3, ScriptedResponse::ok_filled(4 << 20, '#').delimited_by_close()),
              0,
              3,
              {2, 2},
              three_times(error("数据超过 1 MB 上限，已停止下载")),
              {.max_body_bytes = 1 << 20}},
        // Each limit of an attempt ends it like any other failure: the error line, a pause, the
        // next attempt.
        Fault{"each_limit_then_answer",
              {
                  ScriptedResponse::ok(kDraws + std::string(500, '#')).dripping(1, 10ms),
                  ScriptedResponse::ok(std::string(4000, '#')).dripping(100, 25ms),
                  ScriptedResponse::ok(std::string(4097, '#') + "\n" + kDraws).delimited_by_close(),
                  ScriptedResponse::ok(kDraws),
              },
              2,
              4,
              {2, 2, 2},
              {attempt(1, 4), error("传输过慢：200 毫秒内平均每秒不足 1024 字节"), attempt(2, 4),
               error("下载超时：400 毫秒内未完成"), attempt(3, 4),
               error("数据超过 4096 字节上限，已停止下载"), attempt(4, 4), success(2)},
              {1024, 200ms, 400ms, 4096},
              4},
        Fault{"cut_without_length",
              {ScriptedResponse::ok(kThreeDraws).delimited_by_close().cut_short(kCut)},
              2,
              1,
              {},
              {attempt(1), success(2)}},
        Fault{
            "cut_without_length_http_1_0",
            {ScriptedResponse::ok(kThreeDraws).delimited_by_close().as_http_1_0().cut_short(kCut)},
            2,
            1,
            {},
            {attempt(1), success(2)}},
        Fault{"close_without_final_line_feed",
              {ScriptedResponse::ok(kThreeDraws.substr(0, kThreeDraws.size() - 1))
                   .delimited_by_close()},
              2,
              1,
              {},
              {attempt(1), success(2)}}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A large but whole history, built only here since it takes a while.
TEST(NetworkFaults, HugeBodyIsReadWhole) {
  std::string body;
  body.reserve(12'000'000);
  for (int i = 0; i < 300'000; ++i) {
    body += std::to_string(3'000'000 - i) + " 2026-01-03 5 0 8 2 7 4 9\n";
  }
  expect_outcome(Fault{"huge_body",
                       {ScriptedResponse::ok(std::move(body))},
                       300'000,
                       1,
                       {},
                       {attempt(1), success(300'000)}});
}

}  // namespace
}  // namespace tarvelio
