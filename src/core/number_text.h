// SPDX-License-Identifier: GPL-3.0-or-later
// How numbers read in every text the program writes for people: reports, the window's labels and
// tooltips, and the command line alike, so that one figure never reads two ways. JSON and CSV
// keep plain numbers (no separators) and do not use these. Numbers and their units are written
// without a blank between them ("1,895元", "3,380期").
#pragma once

#include <cstdint>
#include <string>

namespace tarvelio {

// Always with a "." and exactly `decimals` decimals, whatever the process's locale: "0.50".
std::string fixed_text(double value, int decimals);

// A count, with "," between thousands from 1,000 up: "999", "1,000", "-12,345".
std::string count_text(std::int64_t count);

// A figure with a fraction, such as a mean, with `decimals` decimals and its whole part grouped
// as counts are: "1,234.50", "0.37", "-1,000.0".
std::string decimal_text(double value, int decimals);

// How often something is expected to happen: two decimals grouped as decimal_text() writes them,
// or two significant digits below 0.01, so that a small expectation never reads as none:
// "1,234.50", "0.37", "0.0067", "0.000067"; 0 is "0.00".
std::string expected_count_text(double expected);

// An amount in 元, rounded to the fen: thousands grouped as counts are, and two decimals only
// when the amount has a fraction: "1,895元", "2,142.54元", "0.50元".
std::string yuan_text(double amount);

// A chance as a percentage with at least four significant digits, so that small chances keep
// their size: "8.146%", "1.458%", "0.000006667%", "12.50%"; 0 is "0.00%".
std::string chance_text(double probability);

// A share of a whole as a percentage with two decimals: "12.34%", "0.00%", "100.00%".
std::string share_text(double share);

}  // namespace tarvelio
