// One table of the ways a draw source can misbehave, each with the outcome the download owes
// the user: what comes back, how many requests went out, which pauses were taken and the last
// console line. None may hang beyond the time-outs.
#include "history/qxc_data_fetcher.h"

#include "support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::ScriptedResponse;

const std::string kDraws = "2026001 2026-01-03 5 0 8 2 7 4 9\n2026002 2026-01-06 1 2 3 4 5 6 7\n";

std::string huge_body() {
  std::string body;
  body.reserve(12'000'000);
  for (int i = 0; i < 300'000; ++i)
    body += std::to_string(3'000'000 - i) + " 2026-01-03 5 0 8 2 7 4 9\n";
  return body;
}

struct Fault {
  const char* name;
  std::vector<ScriptedResponse> script;  // empty: connection refused
  std::size_t draws;
  std::size_t requests;
  std::vector<int> pauses;
  const char* last_line_prefix;
  TransferLimits limits = {};
};

class NetworkFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(NetworkFaults, EndAsTheUserIsOwed) {
  const Fault& fault = GetParam();
  std::ostringstream console;
  std::vector<int> pauses;
  const DownloadOptions options{1s, [&](int s) { pauses.push_back(s); }, fault.limits};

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
  const auto records = fetcher.fetch_qxc_data();

  EXPECT_EQ(records.size(), fault.draws);
  if (server) {
    EXPECT_EQ(server->request_count(), fault.requests);
  }
  EXPECT_EQ(pauses, fault.pauses);
  std::string text = console.str();
  ASSERT_FALSE(text.empty());
  text.pop_back();
  const std::string last_line = text.substr(text.rfind('\n') + 1);
  EXPECT_TRUE(last_line.starts_with(fault.last_line_prefix)) << last_line;
}

std::vector<ScriptedResponse> times(int n, const ScriptedResponse& r) {
  return std::vector<ScriptedResponse>(static_cast<std::size_t>(n), r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFaults,
    ::testing::Values(
        Fault{"refused", {}, 0, 0, {2, 2}, "获取七星彩数据出错："},
        Fault{"stall",
              times(3, ScriptedResponse::ok(kDraws).delayed(3s)),
              0,
              3,
              {2, 2},
              "获取七星彩数据出错："},
        Fault{"stall_mid_body",
              {ScriptedResponse::ok(kDraws).pausing_at(10, 3s), ScriptedResponse::ok(kDraws)},
              2,
              2,
              {2},
              "成功获取 2 期七星彩数据"},
        Fault{"reset_mid_body",
              times(3, ScriptedResponse::ok(kDraws).declaring_length(500)),
              0,
              3,
              {2, 2},
              "获取七星彩数据出错："},
        Fault{"too_many",
              times(3, ScriptedResponse::with_status(429)),
              0,
              3,
              {2, 4, 6},
              "请求过于频繁，等待 6 秒后重试..."},
        Fault{"server_error",
              {ScriptedResponse::with_status(503)},
              0,
              1,
              {},
              "获取七星彩数据失败，状态码：503"},
        Fault{"not_found",
              {ScriptedResponse::with_status(404)},
              0,
              1,
              {},
              "获取七星彩数据失败，状态码：404"},
        Fault{"redirect_loop",
              {ScriptedResponse::redirect("/7xc_asc.txt")},
              0,
              33,
              {2, 2},
              "获取七星彩数据出错："},
        Fault{
            "invalid_utf8",
            {ScriptedResponse::ok("# \xff\xfe\n2026003 2026-01-08 1 1 1 1 1 1 1 \xc3\n" + kDraws)},
            3,
            1,
            {},
            "成功获取 3 期七星彩数据"},
        Fault{"garbage_status_line",
              times(3, ScriptedResponse::raw_bytes("NOT HTTP AT ALL\r\n\r\n")),
              0,
              3,
              {2, 2},
              "获取七星彩数据出错："},
        Fault{"drip_feed",
              times(3, ScriptedResponse::ok(kDraws).dripping(1, 50ms)),
              0,
              3,
              {2, 2},
              "获取七星彩数据出错：传输过慢：",
              {1024, 200ms}},
        Fault{"endless_body",
              times(3, ScriptedResponse::ok(std::string(4 << 20, '#')).delimited_by_close()),
              0,
              3,
              {2, 2},
              "获取七星彩数据出错：数据超过 1 MB 上限",
              {.max_body_bytes = 1 << 20}},
        Fault{"cut_without_length",
              {ScriptedResponse::ok(kDraws).delimited_by_close().cut_short(kDraws.size() - 3)},
              1,
              1,
              {},
              "成功获取 1 期七星彩数据"},
        Fault{"huge_body",
              {ScriptedResponse::ok(huge_body())},
              300'000,
              1,
              {},
              "成功获取 300000 期七星彩数据"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelio
