// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stop_check.h"
#include "history/issue_number.h"
#include "history/qxc_data_fetcher.h"

#include "support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sstream>
#include <stop_token>
#include <thread>

namespace tarvelio {
namespace {

using namespace std::chrono_literals;
using test::Header;
using test::LoopbackHttpServer;
using test::ScriptedResponse;

// Tests the downloader of draw histories end to end: a scripted HTTP server on this machine sends
// the answers, the fetcher parses them, and the tests compare draws, console text, requests and
// pauses. The fixture holds the server, the captured console and a sleeper that returns at once,
// so retries cost no real time. A test hands its script to the server before it fetches, since the
// answers must be waiting when the request comes. Request counts and pauses add up over the
// fetches of one test, while console text is cleared by hand where a loop checks it afresh. The
// stop test builds its own server and sleeper, because it needs a wait that really lasts.
const std::string kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
const std::string kAccept = "text/plain, */*; q=0.1";

// The line printed when attempt `n` of `of` starts, without its line feed: attempt_line(1, 3) ends
// in "1/3)...". A test that compares the raw console adds the "\n" itself.
std::string attempt_line(int n, int of) {
  return "正在获取七星彩数据 (尝试 " + std::to_string(n) + "/" + std::to_string(of) + ")...";
}
// `count` is the number of draws kept after malformed lines are skipped, so it can be smaller than
// the number of lines in the body, and 0 is still a success.
std::string success_line(int count) {
  return "成功获取 " + std::to_string(count) + " 期七星彩数据";
}
// Stands before the reason of a failed attempt on the console only; the error that fetch_draws
// returns is the bare reason.
const std::string kErrorPrefix = "获取七星彩数据出错：";

std::vector<std::string> issues(const std::vector<DrawRecord>& records) {
  std::vector<std::string> result;
  for (const DrawRecord& r : records) result.push_back(r.issue);
  return result;
}

// A real server on 127.0.0.1 and a sleeper that only records its pauses. No test here lets the
// time-out run out (the network faults have their own table), so it is generous.
class Download : public ::testing::Test {
 protected:
  // Declared before the fetcher because members are built in this order: server.url() needs a
  // running server, and the fetcher also takes the console.
  LoopbackHttpServer server;
  std::ostringstream console;
  // One entry per pause, in seconds. A pause falls between two attempts and not after the last, so
  // three failed attempts leave two entries.
  std::vector<int> pauses;
  QXCDataFetcher fetcher{
      server.url(), console,
      DownloadOptions{5000ms, [this](int seconds, std::stop_token) { pauses.push_back(seconds); }}};

  // A script shorter than the number of requests goes on giving its last answer, so one bad
  // response is enough to fail all three attempts. Setting a new script does not reset the request
  // count.
  std::vector<DrawRecord> fetch(std::vector<ScriptedResponse> script, int max_retries = 3) {
    server.set_script(std::move(script));
    return fetcher.fetch_qxc_data(max_retries);
  }

  // getline drops the line feeds and would hide a missing last one, so the check below asks that
  // any output ends with "\n".
  std::vector<std::string> console_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(console.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_TRUE(console.str().empty() || console.str().back() == '\n');
    return lines;
  }
};

// An empty `sign` marks a pair that has no order because one side is not a whole number. The
// 30-digit pair is beyond any 64-bit integer and differs only in its last digit, so a comparison
// by conversion or rounding would fail here.
TEST(IssueNumbers, CompareAsWholeNumbersOfAnyLength) {
  const struct {
    const char* a;
    const char* b;
    std::optional<int> sign;
  } cases[] = {
      {"1000", "999", 1},
      {"0002026001", "2026001", 0},
      {"-5", "3", -1},
      {"-10", "-9", -1},
      {"-0", "+0", 0},
      {"\uFF12\uFF10", "19", 1},  // full-width digits
      {"123456789012345678901234567891", "123456789012345678901234567890", 1},
      {"2026A01", "1", std::nullopt},
      {"", "1", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto order = compare_issues(c.a, c.b);
    ASSERT_EQ(order.has_value(), c.sign.has_value()) << c.a << " " << c.b;
    if (order) {
      // Only the sign of an order counts, so it is reduced to -1, 0 or 1: for "1000" against "999"
      // this is 1 - 0 = 1, and for "-10" against "-9" it is 0 - 1 = -1.
      EXPECT_EQ((*order > 0) - (*order < 0), *c.sign) << c.a << " " << c.b;
    }
  }
}

TEST_F(Download, SendsTheTwoHeadersAndReadsTheDraws) {
  EXPECT_EQ(fetcher.qxc_url, server.url());
  EXPECT_EQ(fetcher.headers,
            (std::vector<HttpHeader>{{"User-Agent", kUserAgent}, {"Accept", kAccept}}));
  // The defaults are read from fetchers built with the console alone, because the fixture's own
  // fetcher has a 5 s time-out. Building them sends nothing: the server still counts a single
  // request below.
  EXPECT_EQ(QXCDataFetcher(console).timeout, 15s);
  EXPECT_EQ(QXCDataFetcher(console).deadline, 6min);

  // The first date has no leading zeros and the second line has a tenth field; both draws must
  // still be read. The back number may have two digits, as 14 does, while the six front values
  // here have one each.
  const auto records = fetch({ScriptedResponse::ok("2026001 2026-1-3 5 0 8 2 7 4 9\n"
                                                   "2026002 2026-01-06 1 2 3 4 5 6 14 extra\n")
                                  .with_header("Content-Type", "text/plain; charset=GBK")});
  EXPECT_EQ(records, (std::vector<DrawRecord>{
                         {"2026002", {2026, 1, 6}, {1, 2, 3, 4, 5, 6}, 14},
                         {"2026001", {2026, 1, 3}, {5, 0, 8, 2, 7, 4}, 9},
                     }));
  EXPECT_EQ(console_lines(), (std::vector<std::string>{attempt_line(1, 3), success_line(2)}));
  EXPECT_TRUE(pauses.empty());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line, "GET /7xc_asc.txt HTTP/1.1");
  // The whole list is compared, in order, so a header that the HTTP library adds by itself would
  // fail the test as surely as a missing one.
  EXPECT_EQ(requests[0].headers, (std::vector<Header>{
                                     {"Host", "127.0.0.1:" + std::to_string(server.port())},
                                     {"User-Agent", kUserAgent},
                                     {"Accept", kAccept},
                                 }));
}

TEST_F(Download, OrdersByIssueNumberLargestFirstKeepingTextOrderForEqualNumbers) {
  const auto records =
      fetch({ScriptedResponse::ok("0999 2026-01-01 1 1 1 1 1 1 1\n"
                                  "1000 2026-01-02 2 2 2 2 2 2 2\n"
                                  "998 2026-01-03 3 3 3 3 3 3 3\n"
                                  "1000 2026-01-04 4 4 4 4 4 4 4\n"
                                  "123456789012345678901234567889 2026-01-05 5 5 5 5 5 5 5\n"
                                  "123456789012345678901234567890 2026-01-06 6 6 6 6 6 6 6\n"
                                  "-5 2026-01-07 7 7 7 7 7 7 7\n"
                                  "+7 2026-01-08 8 8 8 8 8 8 8\n"
                                  "-0 2026-01-09 9 9 9 9 9 9 9\n"
                                  "-12 2026-01-10 0 0 0 0 0 0 0\n"
                                  "0 2026-01-11 0 0 0 0 0 0 1\n")});
  // "0999" counts as 999 and so stands above "998". "-0" and "0" are equal and keep their order in
  // the text, as do the two 1000s. Each issue keeps its original spelling.
  EXPECT_EQ(issues(records), (std::vector<std::string>{
                                 "123456789012345678901234567890",
                                 "123456789012345678901234567889",
                                 "1000",
                                 "1000",
                                 "0999",
                                 "998",
                                 "+7",
                                 "-0",
                                 "0",
                                 "-5",
                                 "-12",
                             }));
  ASSERT_EQ(records.size(), 11u);
  EXPECT_EQ(records[2].date, (Date{2026, 1, 2}));  // the duplicate earlier in the text first
  EXPECT_EQ(records[3].date, (Date{2026, 1, 4}));
  // Both draws of issue 1000 are counted: a repeated issue is kept, not merged.
  EXPECT_EQ(console_lines().back(), success_line(11));
}

TEST_F(Download, MalformedDrawLinesAreSkippedAndNotCounted) {
  const auto records =
      fetch({ScriptedResponse::ok("# 七星彩\n"
                                  "\n"
                                  "2026001 2026-01-03 5 0 8 2 7 4 9\n"
                                  "2026002 2026-13-01 1 2 3 4 5 6 7\n"
                                  "2026003 2026-01-08 1 x 3 4 5 6 7\n"
                                  "2026004 2026-01-10 1 2 3 4 5 6\n"  // eight fields
                                  "2026005 2026-01-13 1 2 3 4 5 6 y\n"
                                  "2026006 2026-01-15 1 2 3 4 5 6 7\n")});
  // Six lines are dropped: the comment, the blank one, month 13, the front value "x", the line of
  // eight fields and the back value "y". The success line therefore says 2.
  EXPECT_EQ(issues(records), (std::vector<std::string>{"2026006", "2026001"}));
  EXPECT_EQ(console_lines(), (std::vector<std::string>{attempt_line(1, 3), success_line(2)}));
}

// Unlike a bad date or value, a bad issue in an otherwise good line is not skipped. It fails the
// whole attempt, and the good draw before it is lost too.
TEST_F(Download, IssueThatIsNotAWholeNumberFailsEveryAttempt) {
  const auto records =
      fetch({ScriptedResponse::ok("2026001 2026-01-03 5 0 8 2 7 4 9\n"
                                  "2026A01 2026-01-06 1 2 3 4 5 6 7\n")});
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(server.request_count(), 3u);
  EXPECT_EQ(pauses, (std::vector<int>{2, 2}));
  const std::string error = kErrorPrefix + "期号“2026A01”不是整数";
  EXPECT_EQ(console_lines(),
            (std::vector<std::string>{attempt_line(1, 3), error, attempt_line(2, 3), error,
                                      attempt_line(3, 3), error}));

  // A sign without digits, a double sign, a fraction, hexadecimal and an exponent are all refused.
  // One attempt each is enough, as the server would repeat the same body.
  for (const std::string issue : {"+", "-", "--1", "1.0", "0x1F", "1e3"}) {
    console.str("");
    EXPECT_TRUE(fetch({ScriptedResponse::ok(issue + " 2026-01-03 5 0 8 2 7 4 9\n")}, 1).empty());
    EXPECT_EQ(console_lines(),
              (std::vector<std::string>{attempt_line(1, 1),
                                        kErrorPrefix + "期号“" + issue + "”不是整数"}))
        << issue;
  }
}

// However the end of a whole body is marked, every draw in it is read. (Bodies cut short are in
// the table of network faults.)
TEST_F(Download, WholeBodyIsReadHoweverItsEndIsMarked) {
  const std::string body =
      "2026001 2026-01-03 5 0 8 2 7 4 9\n"
      "2026002 2026-01-06 1 2 3 4 5 6 7\n"
      "2026003 2026-01-08 1 2 3 4 5 6 13\n";
  for (auto response :
       {ScriptedResponse::ok(body), ScriptedResponse::ok(body).as_http_1_0(),
        ScriptedResponse::ok(body).delimited_by_close(), ScriptedResponse::ok(body).in_chunks(7)}) {
    const auto records = fetch({response});
    ASSERT_EQ(records.size(), 3u);
    // The largest issue is on the last line of the body, so finding it in front also shows that
    // the end of the body arrived.
    EXPECT_EQ(records.front(), (DrawRecord{"2026003", {2026, 1, 8}, {1, 2, 3, 4, 5, 6}, 13}));
  }
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Download, InvalidUtf8BecomesReplacementCharacters) {
  const auto records = fetch({ScriptedResponse::ok(
      "# \xB2\xE2\xCA\xD4\n"                            // GBK bytes in a comment
      "2026001 2026-01-03 5 0 8 2 7 4 9 \xFF\xFE\n"     // in an ignored tenth field
      "2026002 2026-01-06 1 2 \xC3 4 5 6 7\n"           // in a front value: malformed, skipped
      "2026003 2026-01-08 1 2 3 4 5 6 7\xE4\xB8\n")});  // glued to the back number
  // Only the first draw is left, because its bad bytes are in a field that is not read. The other
  // two have them in a value, which is then no number, so their lines are skipped.
  EXPECT_EQ(issues(records), (std::vector<std::string>{"2026001"}));
  EXPECT_EQ(console_lines(), (std::vector<std::string>{attempt_line(1, 3), success_line(1)}));

  // In an issue it is no digit, so the attempt fails like any issue that is not a number.
  console.str("");
  // The literal is split because a \x escape takes every hex digit that follows: unsplit, the "01"
  // would become part of it.
  EXPECT_TRUE(fetch({ScriptedResponse::ok("20\xFF"
                                          "01 2026-01-03 5 0 8 2 7 4 9\n")},
                    1)
                  .empty());
  EXPECT_EQ(console_lines().back(), kErrorPrefix + "期号“20\uFFFD01”不是整数");
}

// An HTTP answer with an empty body is a success with no draws and is not tried again. That
// differs from a connection that yields no bytes at all, which is a failure.
TEST_F(Download, BodyWithoutDrawLinesSucceedsWithNoDraws) {
  for (const std::string body : {"", "# 七星彩历史开奖数据\n# 格式\n", " \r\n\t\n\u3000"}) {
    console.str("");
    EXPECT_TRUE(fetch({ScriptedResponse::ok(body)}).empty());
    EXPECT_EQ(console_lines(), (std::vector<std::string>{attempt_line(1, 3), success_line(0)}));
  }
  // Three bodies, one request each.
  EXPECT_EQ(server.request_count(), 3u);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Download, OnlyLineFeedEndsALine) {
  // The byte order mark must not stick to the first issue, which would then be no whole number and
  // fail the attempt. The CR before each line feed does no harm to the back number.
  EXPECT_EQ(issues(fetch({ScriptedResponse::ok("\xEF\xBB\xBF"
                                               "2026001 2026-01-03 5 0 8 2 7 4 9\r\n"
                                               "2026002 2026-01-06 1 2 3 4 5 6 7\r\n")})),
            (std::vector<std::string>{"2026002", "2026001"}));
  // Lone CRs: one line, of which only the first nine fields count.
  EXPECT_EQ(fetch({ScriptedResponse::ok("2026001 2026-01-03 5 0 8 2 7 4 9\r"
                                        "2026002 2026-01-06 1 2 3 4 5 6 7\r")}),
            (std::vector<DrawRecord>{{"2026001", {2026, 1, 3}, {5, 0, 8, 2, 7, 4}, 9}}));
}

TEST_F(Download, RedirectIsFollowedWithTheSameHeaders) {
  const auto records = fetch({ScriptedResponse::redirect("/mirror/7xc_asc.txt"),
                              ScriptedResponse::ok("2026001 2026-01-03 5 0 8 2 7 4 9\n")});
  EXPECT_EQ(issues(records), (std::vector<std::string>{"2026001"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/mirror/7xc_asc.txt");
  EXPECT_EQ(requests[1].header("User-Agent"), kUserAgent);
  EXPECT_EQ(requests[1].header("Accept"), kAccept);
  // Following the redirect belongs to the same attempt: two requests reach the server, but the
  // console shows one attempt and the pauses between attempts do not come into it.
  EXPECT_EQ(console_lines(), (std::vector<std::string>{attempt_line(1, 3), success_line(1)}));
}

// What the update tells the user: the reason of the last failed attempt, and how many attempts
// were made when there were several; the console names each attempt's reason in Chinese too.
TEST_F(Download, FailureCarriesTheReasonOfTheLastAttempt) {
  const std::string server_at = "服务器 127.0.0.1:" + std::to_string(server.port());
  // The connection ends without even a status line, which is a failure worth another attempt.
  const ScriptedResponse nothing = ScriptedResponse::raw_bytes("");
  const struct {
    const char* name;
    std::vector<ScriptedResponse> script;
    int max_retries;
    std::string error;  // empty: succeeds with no draws
  } cases[] = {
      {"404 at once", {ScriptedResponse::with_status(404)}, 3, "服务器返回 HTTP 状态码 404"},
      {"404 after a failure",
       {nothing, ScriptedResponse::with_status(503)},
       3,
       "服务器返回 HTTP 状态码 503（已尝试2次）"},
      {"busy",
       {ScriptedResponse::with_status(429)},
       3,
       "请求过于频繁，服务器返回 HTTP 状态码 429（已尝试3次）"},
      {"the last reason counts",
       {ScriptedResponse::with_status(429), nothing},
       2,
       server_at + " 没有返回任何数据（已尝试2次）"},
      {"one attempt", {nothing}, 1, server_at + " 没有返回任何数据"},
      {"no draw lines", {ScriptedResponse::ok("# 空\n")}, 3, ""},
      {"no attempts", {}, 0, "没有进行下载：尝试次数为 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_script(c.script);
    console.str("");
    // fetch_draws tells a failure from a history without draws; fetch_qxc_data, used below,
    // returns an empty list for both and leaves the reason to the console.
    const Result<std::vector<DrawRecord>> draws = fetcher.fetch_draws(c.max_retries);
    if (c.error.empty()) {
      ASSERT_TRUE(draws) << draws.error();
      EXPECT_TRUE(draws->empty());
    } else {
      ASSERT_FALSE(draws);
      EXPECT_EQ(draws.error(), c.error);
    }
  }
  server.set_script({nothing});
  console.str("");
  EXPECT_TRUE(fetcher.fetch_qxc_data(1).empty());
  EXPECT_EQ(console_lines(),
            (std::vector<std::string>{attempt_line(1, 1),
                                      kErrorPrefix + server_at + " 没有返回任何数据"}));
}

// An address that no attempt could fetch fails at once: no request, no pause, no second try,
// and the reason names the scheme.
TEST_F(Download, AddressOfAnotherSchemeFailsAtOnce) {
  // A good answer is ready, so a request sent in spite of the scheme would show up in the count.
  server.set_script({ScriptedResponse::ok("2026001 2026-01-03 5 0 8 2 7 4 9\n")});
  const std::string at = "127.0.0.1:" + std::to_string(server.port());
  const struct {
    std::string url;
    std::string scheme;
  } cases[] = {
      {"file:///etc/passwd", "file"},
      {"ftp://" + at + "/7xc_asc.txt", "ftp"},
      {"gopher://" + at + "/7xc_asc.txt", "gopher"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    console.str("");
    const QXCDataFetcher elsewhere(c.url, console,
                                   DownloadOptions{5000ms, [this](int seconds, std::stop_token) {
                                                     pauses.push_back(seconds);
                                                   }});
    const Result<std::vector<DrawRecord>> draws = elsewhere.fetch_draws();
    const std::string reason = "只支持 http 和 https 地址，不支持 " + c.scheme + " 地址：" + c.url;
    ASSERT_FALSE(draws);
    EXPECT_EQ(draws.error(), reason);
    EXPECT_EQ(console_lines(),
              (std::vector<std::string>{attempt_line(1, 3), kErrorPrefix + reason}));
  }
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(pauses.empty());
}

// A count of zero or less skips the loop of attempts, so not even the first attempt line is
// printed. Only fetch_draws gives a reason for this case.
TEST_F(Download, NoAttemptsSendNothingAndPrintNothing) {
  for (const int max_retries : {0, -1}) {
    EXPECT_TRUE(
        fetch({ScriptedResponse::ok("2026001 2026-01-03 5 0 8 2 7 4 9\n")}, max_retries).empty());
  }
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(console.str(), "");
  EXPECT_TRUE(pauses.empty());
}

// A stop ends a download within moments, in a transfer or in the pause between attempts, and
// reports nothing more on the console: no failure, no further attempt.
TEST(DownloadStop, EndsTheTransferOrThePauseAtOnce) {
  for (const bool in_pause : {false, true}) {
    SCOPED_TRACE(in_pause ? "in the pause" : "in the transfer");
    // A failed attempt when pausing; otherwise an answer that never comes.
    LoopbackHttpServer server({in_pause ? ScriptedResponse::with_status(429)
                                        : ScriptedResponse::ok("late").delayed(60s)});
    std::ostringstream console;
    // Set on the download's thread and polled on the test's, hence atomic.
    std::atomic<bool> pausing{false};
    const QXCDataFetcher fetcher(server.url(), console,
                                 DownloadOptions{30s, [&](int seconds, std::stop_token stop) {
                                                   pausing = true;
                                                   // The 2 s pause becomes 120 s, far beyond the 5 s
                                                   // the test allows, so only the stop can end it in
                                                   // time. The transfer case works alike, with a 30 s
                                                   // time-out and an answer held back for 60 s.
                                                   sleep_seconds(seconds * 60, stop);
                                                 }});
    std::stop_source stop;
    // The download runs on its own thread so that the test can stop it midway. The task uses the
    // locals above by reference; `outcome` is declared after them, so its destructor waits for the
    // task before they go.
    auto outcome = std::async(std::launch::async, [&] {
      return fetcher.fetch_draws(kDownloadAttempts, stop.get_token());
    });
    // The stop has to come when the download is in the transfer or the pause under test. Sent
    // earlier, it could end the download before any request, and the count of 1 below would not
    // hold.
    while (in_pause ? !pausing : server.request_count() == 0) {
      std::this_thread::sleep_for(10ms);
    }
    stop.request_stop();
    ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
    // A stop comes out as an exception, not as an error in the result, so a caller cannot take it
    // for a failed download. Once get() returns control, the task is over and the console can be
    // read from this thread.
    EXPECT_THROW((void)outcome.get(), Stopped);
    EXPECT_EQ(server.request_count(), 1u);
    // After a 429 the console gets the waiting line in place of an error line. It still says 2
    // seconds, since the longer sleep is known only to this test's sleeper.
    const std::string expected =
        attempt_line(1, 3) + "\n" + (in_pause ? "请求过于频繁，等待 2 秒后重试...\n" : "");
    EXPECT_EQ(console.str(), expected);
  }
}

}  // namespace
}  // namespace tarvelio
