// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date.h"
#include "core/local_time.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tarvelio {
namespace {

// The C library reads TZ again only when asked.
void reread_time_zone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

// Full-width digits count as digits when the hyphens are ASCII. Output is padded even where input
// need not be: year 987 prints as 0987.
TEST(Date, ParsesRealDaysWithOneOrTwoDigitFields) {
  EXPECT_EQ(Date::parse("2026-01-03"), (Date{2026, 1, 3}));
  EXPECT_EQ(Date::parse("2026-1-3"), (Date{2026, 1, 3}));
  EXPECT_EQ(Date::parse("2024-02-29"), (Date{2024, 2, 29}));
  EXPECT_EQ(Date::parse("2000-2-29"), (Date{2000, 2, 29}));
  EXPECT_EQ(Date::parse("２０２６-１２-３１"), (Date{2026, 12, 31}));
  EXPECT_EQ((Date{2026, 1, 3}).to_string(), "2026-01-03");
  EXPECT_EQ((Date{987, 11, 30}).to_string(), "0987-11-30");
}

// The leap-year rule is tried from both sides: 1900 divides by 100 but not by 400, so its 29
// February is refused, while 2000 is accepted above.
TEST(Date, RejectsWhatIsNotACalendarDay) {
  for (const char* text :
       {"2026-02-30", "2026-13-01", "2026-00-10", "2026-01-00", "2025-02-29", "1900-02-29",
        "2026-04-31", "26-01-03", "20260-01-03", "2026-001-03", "2026-01-003", "2026/01/03",
        "2026-01", "2026-01-03-", "-2026-01-03", "2026-+1-03", "2026-01-0x", "", "0000-01-01"}) {
    EXPECT_EQ(Date::parse(text), std::nullopt) << text;
  }
}

TEST(LocalTime, ZeroFilledTwentyFourHourClock) {
  {
    const test::ScopedVariable utc("TZ",
                                   "UTC0");  // a zone name and offset that every C library reads
    reread_time_zone();
    EXPECT_EQ(format_local_time(0), "1970-01-01 00:00:00");
    // 1,767,225,600 is the start of 2026 in UTC; the remaining 226,805 seconds are 2 days, 15
    // hours and 5 seconds.
    EXPECT_EQ(format_local_time(1'767'452'405), "2026-01-03 15:00:05");
    EXPECT_EQ(local_time_now().size(), 19u);
  }
  // Comes after the block so that utc is already destroyed and later tests do not keep the C
  // library's UTC setting.
  reread_time_zone();
}

}  // namespace
}  // namespace tarvelio
