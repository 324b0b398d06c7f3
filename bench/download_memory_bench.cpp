// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of downloading a large history, against the size of its body: how much the
// process's resident set grows above what it held before, while fetch_qxc_data runs. The source is
// the loopback server in a child process, so that only the download counts. Prints one line per
// case; the baseline of each is the body's own size. Then the median time of a download of
// 100 KB, about a real history, from the same server.
// Run: build/dev/bench/download_memory_bench [draws]     (default 1,000,000)
#include "history/http_client.h"
#include "history/qxc_data_fetcher.h"
#include "peak_memory.h"
#include "support/loopback_http_server.h"

#include <QtCore/QCoreApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tarvelio::bench::peak_growth;
using tarvelio::test::LoopbackHttpServer;
using tarvelio::test::ScriptedResponse;

// The source's text, oldest draw first, with fixed random digits so that figures compare.
std::string history_body(std::size_t draws) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> digit(0, 9), back(0, 14), day(1, 28), month(1, 12);
  std::string body;
  body.reserve(draws * 34);
  char line[64];
  for (std::size_t i = 0; i < draws; ++i) {
    const int n =
        std::snprintf(line, sizeof line, "%zu %04zu-%02d-%02d %d %d %d %d %d %d %d\n",
                      2'000'000 + i, 2000 + i % 900, month(rng), day(rng), digit(rng), digit(rng),
                      digit(rng), digit(rng), digit(rng), digit(rng), back(rng));
    body.append(line, static_cast<std::size_t>(n));
  }
  return body;
}

void report(const char* name, long long growth, std::size_t body_size) {
  std::printf("%-40s peak +%7.1f MB  = %.2f x body\n", name, static_cast<double>(growth) / 1e6,
              static_cast<double>(growth) / static_cast<double>(body_size));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t draws = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;

  // The server runs in a child, forked before this process starts any thread.
  int ports[2], stop[2];
  if (::pipe(ports) != 0 || ::pipe(stop) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(ports[0]);
    ::close(stop[1]);
    const QCoreApplication application(argc, argv);
    const std::string body = history_body(draws);
    LoopbackHttpServer with_length({ScriptedResponse::ok(body)});
    LoopbackHttpServer without_length({ScriptedResponse::ok(body).delimited_by_close()});
    LoopbackHttpServer small({ScriptedResponse::ok(std::string(100'000, '7'))});
    const std::uint16_t served[3] = {with_length.port(), without_length.port(), small.port()};
    if (::write(ports[1], served, sizeof served) != sizeof served) return 1;
    char ignored;
    while (::read(stop[0], &ignored, 1) > 0) {
    }
    return 0;
  }
  ::close(ports[1]);
  ::close(stop[0]);
  // The download's event loops need one, as in the programs.
  const QCoreApplication application(argc, argv);
  std::uint16_t served[3];
  if (::read(ports[0], served, sizeof served) != sizeof served) return 1;

  const std::size_t body_size = history_body(draws).size();
  std::printf("body: %.1f MB, %zu draws; result list: %zu bytes per draw\n",
              static_cast<double>(body_size) / 1e6, draws, sizeof(tarvelio::DrawRecord));

  const char* names[2] = {"download, Content-Length", "download, no length (close-delimited)"};
  for (int i = 0; i < 2; ++i) {
    std::ostringstream console;
    const tarvelio::QXCDataFetcher fetcher(
        "http://127.0.0.1:" + std::to_string(served[i]) + "/7xc_asc.txt", console,
        tarvelio::DownloadOptions{std::chrono::seconds(15), [](int, std::stop_token) {}});
    std::size_t count = 0;
    const long long growth = peak_growth([&] { count = fetcher.fetch_qxc_data(1).size(); });
    if (count != draws) {
      std::fprintf(stderr, "%s: %zu draws instead of %zu\n%s", names[i], count, draws,
                   console.str().c_str());
      return 1;
    }
    report(names[i], growth, body_size);
  }

  // Reading alone, the body already in memory: what the reading adds on top of it.
  {
    const std::string body = history_body(draws);
    std::size_t count = 0;
    const long long growth = peak_growth([&] {
      const auto records = tarvelio::parse_download_body(body);
      count = records ? records->size() : 0;
    });
    if (count != draws) return 1;
    report("parse_download_body (body held)", growth, body_size);
  }

  {
    constexpr int kRuns = 200;
    std::vector<double> times;
    const tarvelio::HttpRequest request{
        "http://127.0.0.1:" + std::to_string(served[2]) + "/7xc_asc.txt",
        {},
        std::chrono::seconds(15)};
    for (int i = 0; i < kRuns; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const tarvelio::HttpResult result = tarvelio::http_get(request);
      times.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
      if (!result || result->body.size() != 100'000) return 1;
    }
    std::ranges::sort(times);
    std::printf("%-40s median %7.0f us over %d runs\n", "http_get of 100 KB", times[kRuns / 2],
                kRuns);
  }

  ::close(stop[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return 0;
}
