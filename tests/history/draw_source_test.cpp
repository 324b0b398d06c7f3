// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/draw_source.h"
#include "history/qxc_data_fetcher.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelio {
namespace {

using test::ScopedVariable;

// The order of precedence is the argument, then a variable that is not empty, then the built-in
// address. The first two settings have blocks of their own so that each ends before the next one
// begins.
TEST(DrawSource, BuiltInDefaultUnlessTheEnvironmentNamesAnother) {
  {
    const ScopedVariable unset("TARVELIO_SOURCE_URL", nullptr);
    EXPECT_EQ(draw_source_url(), "https://data.17500.cn/7xc_asc.txt");
  }
  {
    const ScopedVariable empty("TARVELIO_SOURCE_URL", "");  // empty counts as unset
    EXPECT_EQ(draw_source_url(), "https://data.17500.cn/7xc_asc.txt");
  }
  const ScopedVariable set("TARVELIO_SOURCE_URL", "http://127.0.0.1:8000/7xc_asc.txt");
  EXPECT_EQ(draw_source_url(), "http://127.0.0.1:8000/7xc_asc.txt");
  // The command line's value outranks the environment.
  EXPECT_EQ(draw_source_url("http://mirror.test/7xc_asc.txt"), "http://mirror.test/7xc_asc.txt");
}

TEST(DrawSource, FetcherTakesItsUrlWhenConstructed) {
  std::ostringstream console;
  const ScopedVariable set("TARVELIO_SOURCE_URL", "http://127.0.0.1:8000/7xc_asc.txt");
  const QXCDataFetcher from_environment(console);
  EXPECT_EQ(from_environment.qxc_url, "http://127.0.0.1:8000/7xc_asc.txt");
  {
    const ScopedVariable later("TARVELIO_SOURCE_URL", "http://later.test/7xc_asc.txt");
    EXPECT_EQ(from_environment.qxc_url, "http://127.0.0.1:8000/7xc_asc.txt");
  }

  const QXCDataFetcher given("http://mirror.test/7xc_asc.txt", console);
  EXPECT_EQ(given.qxc_url, "http://mirror.test/7xc_asc.txt");
}

}  // namespace
}  // namespace tarvelio
