// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/qxc_prediction_module.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tarvelio {
namespace {

using Predictions = std::vector<SequencePrediction>;
using Frequent = FrequentAbsoluteValues;

// Fixed seed shared by the fixture's analyzer and the suffix states, so that a failing run can be
// repeated. The comparison of numbers with used suffixes depends on it too, since two analyzers
// must draw the same picks there.
constexpr std::uint64_t kSeed = 20260101;

// Bare history numbers that use every suffix below `modulus` except `free`.
std::vector<int> history_leaving(int modulus, const std::set<int>& free) {
  // The factor s % 97 + 3 runs from 3 to 99, so the numbers differ in their high digits while the
  // suffix stays exactly s. With modulus 1000 and s = 123 the factor is 29 and the number 29,123.
  // An empty `free` gives a history that uses up the whole suffix space.
  std::vector<int> numbers;
  for (int s = 0; s < modulus; ++s) {
    if (!free.contains(s)) numbers.push_back((s % 97 + 3) * modulus + s);
  }
  return numbers;
}

// Keeps the order and the repeats of the predictions, so a test can compare the size of a set of
// these with the size of the vector to find a suffix picked twice.
std::vector<int> suffixes_of(const Predictions& predictions, int modulus) {
  std::vector<int> suffixes;
  for (const auto& p : predictions) suffixes.push_back(p.seq_num % modulus);
  return suffixes;
}

std::vector<int> prefixes_of(const Predictions& predictions, int modulus) {
  std::vector<int> prefixes;
  // Integer division drops the random part: 5,001,123 with modulus 1000 gives 5001. What remains
  // does not depend on the seed, so tests can compare it exactly.
  for (const auto& p : predictions) prefixes.push_back(p.seq_num / modulus);
  return prefixes;
}

// Members are built in declaration order: the stream comes first because the converter and the
// analyzer are both constructed with it, and the converter comes before the analyzer that shares
// it.
class Prediction : public ::testing::Test {
 protected:
  std::ostringstream console;
  std::shared_ptr<QXCSequenceNumberConverter> codec =
      std::make_shared<QXCSequenceNumberConverter>(console);
  QXCPredictionAnalyzer predictor{codec, console, kSeed};

  // Returns the text printed since the last call and empties the stream, so each exact comparison
  // sees the output of the calls just before it and nothing older.
  std::string take_console() {
    std::string text = console.str();
    console.str("");
    return text;
  }
};

// The value with the higher count comes first, and within a value the sum comes before the
// difference. The condition is left out in the first call, and the printed text shows that it then
// reads >=3.
TEST_F(Prediction, WithoutRoundingAddsAndSubtractsInCountOrder) {
  EXPECT_EQ(predictor.predict_next_sequence(1'000'000, Frequent{{100, 3}, {2000, 5}}),
            (Predictions{{1'002'000, 2000}, {998'000, 2000}, {1'000'100, 100}, {999'900, 100}}));
  EXPECT_EQ(take_console(),
            "\n使用2个符合条件的绝对值进行预测 (条件：>=3)\n"
            "当前序列号：1,000,000\n"
            "四舍五入基准：1, 保留位数：0, 随机位数：0\n"
            "历史已使用的后0位数字有0个\n"
            "生成4个预测序列号\n");

  // An empty list of values is no error: the result is empty, but the full report is still
  // printed, with zeros.
  EXPECT_TRUE(predictor.predict_next_sequence(5, Frequent{}, ">=8").empty());
  EXPECT_EQ(take_console(),
            "\n使用0个符合条件的绝对值进行预测 (条件：>=8)\n"
            "当前序列号：5\n"
            "四舍五入基准：1, 保留位数：0, 随机位数：0\n"
            "历史已使用的后0位数字有0个\n"
            "生成0个预测序列号\n");
}

TEST_F(Prediction, DropsCandidatesOutOfRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // From 1000 the value 1000 keeps its sum 2000 and loses its difference 0, and 14,999,000 just
  // reaches 15,000,000 while 14,999,001 goes one past it. The sum with kMax and the difference
  // with kMin do not fit into 64 bits, so they must be dropped without being wrapped into the
  // range. All counts are equal, and the result then follows the input order.
  const Frequent frequent = {{0, 1},          {999, 1},        {1000, 1}, {14'999'000, 1},
                             {14'999'001, 1}, {20'000'000, 1}, {kMax, 1}, {kMin, 1}};
  EXPECT_EQ(
      predictor.predict_next_sequence(1000, frequent),
      (Predictions{{1000, 0}, {1999, 999}, {1, 999}, {2000, 1000}, {15'000'000, 14'999'000}}));
}

TEST_F(Prediction, MaximumCutsDistinctCandidatesBeforeOrdering) {
  const Frequent frequent = {{100, 3}, {2000, 5}};
  // Candidates are collected in input order, so a maximum of 1 keeps 1,000,100 from the value 100,
  // although 2000 has the higher count. A maximum of 3 keeps 1,000,100, 999,900 and 1,002,000, and
  // ordering by count then moves the last one to the front.
  EXPECT_EQ(predictor.predict_next_sequence(1'000'000, frequent, ">=3", 1),
            (Predictions{{1'000'100, 100}}));
  EXPECT_EQ(predictor.predict_next_sequence(1'000'000, frequent, ">=3", 3),
            (Predictions{{1'002'000, 2000}, {1'000'100, 100}, {999'900, 100}}));
  // Zero and negative maxima mean no predictions. The smallest int64 is included because a
  // conversion to an unsigned count would turn it into a huge limit.
  for (std::int64_t max :
       {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    take_console();
    EXPECT_TRUE(predictor.predict_next_sequence(1'000'000, frequent, ">=3", max).empty());
    EXPECT_TRUE(take_console().ends_with("生成0个预测序列号\n")) << max;
  }
  // Repeats take no place in the cut.
  EXPECT_EQ(predictor.predict_next_sequence(1'000'000, Frequent{{100, 1}, {100, 1}, {0, 1}}, "", 3),
            (Predictions{{1'000'100, 100}, {999'900, 100}, {1'000'000, 0}}));
}

// The value 100 appears with count 5 and later with count 1. The later count holds, so 50 with
// count 4 goes first; with the earlier count the order would be reversed.
TEST_F(Prediction, TheLastPairOfAValueGivesItsCount) {
  EXPECT_EQ(predictor.predict_next_sequence(1'000'000, Frequent{{100, 5}, {50, 4}, {100, 1}}),
            (Predictions{{1'000'050, 50}, {999'950, 50}, {1'000'100, 100}, {999'900, 100}}));
}

TEST_F(Prediction, ThousandRoundingKeepsTheHighDigitsAndPicksUnusedSuffixes) {
  // Ten free suffixes for six candidates, so there is no need to use one twice in the call.
  const std::set<int> free = {0, 7, 123, 321, 456, 500, 654, 789, 998, 999};
  std::vector<SequenceEntry> history;
  for (int n : history_leaving(1000, free)) history.push_back({"", {}, n});
  const Frequent frequent = {{1000, 4}, {2000, 4}, {3000, 4}};

  const auto predictions =
      predictor.predict_next_sequence(5'000'500, frequent, ">=4", 100, true, false, history);
  // The high digits are cut off and not rounded to the nearest thousand: 5,000,500 + 1000 =
  // 5,001,500 keeps 5001. The order of sums and differences is the same as without rounding.
  EXPECT_EQ(prefixes_of(predictions, 1000), (std::vector<int>{5001, 4999, 5002, 4998, 5003, 4997}));
  const auto suffixes = suffixes_of(predictions, 1000);
  // Equal sizes mean that no suffix was drawn twice within the call.
  EXPECT_EQ(std::set<int>(suffixes.begin(), suffixes.end()).size(), suffixes.size());
  for (int s : suffixes) EXPECT_TRUE(free.contains(s)) << s;
  EXPECT_NE(take_console().find("四舍五入基准：1000, 保留位数：5, 随机位数：3\n"
                                "历史已使用的后3位数字有990个\n"),
            std::string::npos);

  // Without a history any suffix may be picked, but still only once per call.
  const auto unrestricted =
      predictor.predict_next_sequence(5'000'500, frequent, ">=4", 100, true, false);
  const auto any = suffixes_of(unrestricted, 1000);
  EXPECT_EQ(std::set<int>(any.begin(), any.end()).size(), 6u);
  EXPECT_NE(take_console().find("历史已使用的后3位数字有0个\n"), std::string::npos);
}

TEST_F(Prediction, TenThousandRoundingWinsOverThousand) {
  const std::set<int> free = {1, 2024, 5555, 9000, 9999};
  const auto history = history_leaving(10'000, free);
  // With the ten thousand flag set, the thousand flag must make no difference, so both of its
  // settings have the same expectations.
  for (bool thousand : {false, true}) {
    const auto predictions = predictor.predict_next_sequence(
        7'654'321, Frequent{{10'000, 2}, {20'000, 2}}, ">=2", 100, thousand, true, history);
    // The candidates 7,664,321, 7,644,321, 7,674,321 and 7,634,321 keep their digits above the
    // last four. The history uses 10,000 - 5 = 9995 suffixes, which is the count in the report.
    EXPECT_EQ(prefixes_of(predictions, 10'000), (std::vector<int>{766, 764, 767, 763}));
    const auto suffixes = suffixes_of(predictions, 10'000);
    EXPECT_EQ(std::set<int>(suffixes.begin(), suffixes.end()).size(), 4u);
    for (int s : suffixes) EXPECT_TRUE(free.contains(s)) << s;
    EXPECT_NE(take_console().find("四舍五入基准：10000, 保留位数：4, 随机位数：4\n"
                                  "历史已使用的后4位数字有9995个\n"),
              std::string::npos);
  }
}

TEST_F(Prediction, ExhaustedFreeSuffixesReuseTheLeastUsedPicks) {
  // Two free suffixes for six candidates force reuse from the third pick on.
  const auto history = history_leaving(1000, {11, 22});
  const auto predictions = predictor.predict_next_sequence(
      5'000'500, Frequent{{1000, 1}, {2000, 1}, {3000, 1}}, "", 100, true, false, history);
  const auto suffixes = suffixes_of(predictions, 1000);
  ASSERT_EQ(suffixes.size(), 6u);
  // Each pair of picks spends both suffixes once before either is used again.
  for (std::size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ((std::set<int>{suffixes[i], suffixes[i + 1]}), (std::set<int>{11, 22})) << i;
  }

  // Value 0: the minus candidate draws the same only suffix and falls on the plus candidate.
  EXPECT_EQ(predictor.predict_next_sequence(5'000'500, Frequent{{0, 1}}, "", 100, true, false,
                                            history_leaving(1000, {42})),
            (Predictions{{5'000'042, 0}}));
}

// With no free suffix and no earlier pick to reuse there is nothing to draw from, so 5,001,500 and
// 4,999,500 keep their own last digits instead of being lost.
TEST_F(Prediction, AllSuffixesUsedLeavesCandidatesUnchanged) {
  const auto history = history_leaving(1000, {});
  EXPECT_EQ(predictor.predict_next_sequence(5'000'500, Frequent{{1000, 1}}, "", 100, true, false,
                                            history),
            (Predictions{{5'001'500, 1000}, {4'999'500, 1000}}));
  EXPECT_NE(take_console().find("历史已使用的后3位数字有1000个\n"), std::string::npos);
}

TEST_F(Prediction, SuffixPicksAtTheEdgesOfTheRange) {
  // Prefix 0 and suffix 0 would give 0: the number becomes 1.
  EXPECT_EQ(predictor.predict_next_sequence(400, Frequent{{0, 1}}, "", 100, true, false,
                                            history_leaving(1000, {0})),
            (Predictions{{1, 0}}));
  // 15,000,000 with any other suffix is out of range: the base stays.
  EXPECT_EQ(predictor.predict_next_sequence(15'000'000, Frequent{{0, 1}}, "", 100, true, false,
                                            history_leaving(1000, {7})),
            (Predictions{{15'000'000, 0}}));
}

// Drives the suffix state directly, with 7 as the single free suffix, so every outcome is known
// without regard to the seed. The steps share one state and depend on their order.
TEST_F(Prediction, SuffixStateRecordsOnlyPicksThatGiveAValidNumber) {
  SuffixWorkingState state(3, history_leaving(1000, {7}), std::mt19937_64(kSeed));
  EXPECT_EQ(state.used_count(), 999u);
  // The pick would give 15,000,007, past the highest number, so the base comes back. Suffix 7 must
  // stay free after this, or a failed attempt would take it away from later candidates.
  EXPECT_EQ(predictor._randomize_suffix(15'000'000, state), 15'000'000);
  EXPECT_FALSE(state.is_used(7));
  EXPECT_FALSE(state.in_batch(7));

  EXPECT_EQ(predictor._randomize_suffix(2'000'123, state), 2'000'007);
  EXPECT_TRUE(state.is_used(7));
  EXPECT_TRUE(state.in_batch(7));
  EXPECT_EQ(state.usage_count(7), 1);
  EXPECT_EQ(state.used_count(), 1000u);

  // No suffix is free any more, so 7 is reused from the current batch and its usage goes to 2. The
  // next call fails on the range again and must leave that count alone.
  EXPECT_EQ(predictor._randomize_suffix(3'000'999, state), 3'000'007);
  EXPECT_EQ(predictor._randomize_suffix(15'000'000, state), 15'000'000);
  EXPECT_EQ(state.usage_count(7), 2);
  EXPECT_FALSE(state.in_batch(8));

  // Nothing free and nothing picked yet: the base is returned as it is.
  SuffixWorkingState full(3, history_leaving(1000, {}), std::mt19937_64(kSeed));
  EXPECT_EQ(predictor._randomize_suffix(2'000'123, full), 2'000'123);
  // Keeping the base's own last digits is not a pick, so 123 gains no usage.
  EXPECT_EQ(full.usage_count(123), 0);

  // Entries and bare numbers alike; a stray negative number still names a suffix.
  const std::vector<SequenceEntry> entries = {{"", {}, 1'234'567}};
  EXPECT_TRUE(SuffixWorkingState(3, entries, std::mt19937_64(kSeed)).is_used(567));
  // In C++ -1 % 1000 is -1, which is no valid suffix. The expected 999 is the remainder brought
  // into the range 0 to 999.
  const std::vector<int> negative = {-1};
  EXPECT_TRUE(SuffixWorkingState(3, negative, std::mt19937_64(kSeed)).is_used(999));
}

// A caller may hand over collected suffixes in place of the numbers themselves. Both forms must
// lead to the same predictions, including the random part.
TEST_F(Prediction, UsedSuffixesPredictAsTheNumbersTheyWereMadeOf) {
  const std::set<int> free = {3, 14, 159, 265, 358, 979};
  auto numbers = history_leaving(1000, free);
  numbers.push_back(-1);  // uses 999, as above
  UsedSuffixes used(3);
  for (int number : numbers) used.add(number);
  const Frequent frequent{{1000, 3}, {2000, 2}, {7000, 1}};
  for (const std::int64_t max : {2, 100}) {
    // Both analyzers are new and have the same seed, so their random draws start from the same
    // point and a difference can come only from the form of the history.
    QXCPredictionAnalyzer from_numbers(codec, console, kSeed);
    QXCPredictionAnalyzer from_suffixes(codec, console, kSeed);
    EXPECT_EQ(
        from_suffixes.predict_next_sequence(5'000'500, frequent, "", max, true, false, used),
        from_numbers.predict_next_sequence(5'000'500, frequent, "", max, true, false, numbers))
        << max;
  }
  // The number of random digits follows the rounding: three for thousand, four when ten thousand
  // is set as well, and none without rounding.
  EXPECT_EQ(random_suffix_digits(rounding_of(true, false)), 3);
  EXPECT_EQ(random_suffix_digits(rounding_of(true, true)), 4);
  EXPECT_EQ(random_suffix_digits(rounding_of(false, false)), 0);
  // Suffixes of another length than the rounding picks are a caller's mistake.
  EXPECT_THROW(predictor.predict_next_sequence(5'000'500, frequent, "", 10, false, true, used),
               std::logic_error);
}

TEST_F(Prediction, ChoiceIsUniformOverTheFreeSuffixes) {
  const std::set<int> free = {3, 14, 159, 265, 358, 979, 323, 846, 264, 338};
  // The state is used without an analyzer, so the test measures the draw alone, free of range
  // checks and of the recording of picks.
  SuffixWorkingState state(3, history_leaving(1000, free), std::mt19937_64(kSeed));
  std::map<int, int> drawn;
  constexpr int kDraws = 100'000;
  for (int i = 0; i < kDraws; ++i) ++drawn[*state.choose()];
  // Ten different suffixes must turn up; without this check one that was never drawn would simply
  // be absent from the loop below.
  ASSERT_EQ(drawn.size(), free.size());
  for (const auto& [suffix, times] : drawn) {
    EXPECT_TRUE(free.contains(suffix)) << suffix;
    // The expected count is 10,000 with a tolerance of 500. The standard deviation is the root of
    // 100,000 * 0.1 * 0.9, about 95.
    EXPECT_NEAR(times, kDraws / 10, kDraws / 200) << suffix;  // five standard deviations
  }
}

TEST_F(Prediction, UnseededCallsPickEveryFreeSuffixAndNoUsedOne) {
  QXCPredictionAnalyzer unseeded(codec, console);
  const std::set<int> free = {5, 50, 55, 500, 505, 550, 555, 600, 606, 660};
  const auto history = history_leaving(1000, free);
  std::set<int> picked;
  // Each call draws two of the ten suffixes, so a given one is missed by all 300 calls with a
  // chance of 0.8 to the power of 300. Had the calls shared one fixed seed, they would repeat the
  // same picks and `picked` would stay small.
  for (int call = 0; call < 300; ++call) {
    const auto predictions = unseeded.predict_next_sequence(5'000'500, Frequent{{1000, 1}}, "", 100,
                                                            true, false, history);
    for (int s : suffixes_of(predictions, 1000)) picked.insert(s);
  }
  // Equality checks both directions: no free suffix is missing and no used one was picked.
  EXPECT_EQ(picked, free);
}

TEST_F(Prediction, ValidityFollowsTheConverterOrTheTicketCount) {
  const QXCPredictionAnalyzer without_codec(nullptr, console);
  // The list type is spelled out because one address points to a non-const object and the other to
  // a const one, so a plain braced list has no single type to deduce.
  for (const QXCPredictionAnalyzer* analyzer :
       std::initializer_list<const QXCPredictionAnalyzer*>{&predictor, &without_codec}) {
    EXPECT_FALSE(analyzer->_is_valid_sequence(std::nullopt));
    EXPECT_FALSE(analyzer->_is_valid_sequence(0));
    EXPECT_TRUE(analyzer->_is_valid_sequence(1));
    EXPECT_TRUE(analyzer->_is_valid_sequence(15'000'000));
    EXPECT_FALSE(analyzer->_is_valid_sequence(15'000'001));
  }
  // Predicting sequence numbers works without a converter; it is the decoding into tickets that
  // needs one.
  EXPECT_EQ(without_codec.predict_next_sequence(1000, Frequent{{5, 1}}),
            (Predictions{{1005, 5}, {995, 5}}));
}

// The comparison is exact, so the error line must be the whole output: the call stops before any
// prediction report is printed.
TEST_F(Prediction, TicketsNeedAConverter) {
  const QXCPredictionAnalyzer without_codec(nullptr, console);
  EXPECT_TRUE(without_codec.predict_next_lottery_numbers(1000, Frequent{{5, 1}}).empty());
  EXPECT_EQ(take_console(), "错误：需要提供QXCSequenceNumberConverter实例\n");
}

TEST_F(Prediction, TicketsAreDecodedAndListed) {
  const auto tickets =
      predictor.predict_next_lottery_numbers(1'234'567, Frequent{{100, 3}, {2000, 5}});
  // The expected tickets fit number = front * 15 + back + 1, with the front digits read as one
  // number: 82,437 * 15 + 11 + 1 = 1,236,567. The leading zero is a digit of its own and must
  // stay.
  EXPECT_EQ(tickets, (std::vector<PredictedTicket>{{{0, 8, 2, 4, 3, 7}, 11, 1'236'567, 2000},
                                                   {{0, 8, 2, 1, 7, 1}, 1, 1'232'567, 2000},
                                                   {{0, 8, 2, 3, 1, 1}, 1, 1'234'667, 100},
                                                   {{0, 8, 2, 2, 9, 7}, 11, 1'234'467, 100}}));
  EXPECT_EQ(take_console(),
            "\n使用2个符合条件的绝对值进行预测 (条件：>=3)\n"
            "当前序列号：1,234,567\n"
            "四舍五入基准：1, 保留位数：0, 随机位数：0\n"
            "历史已使用的后0位数字有0个\n"
            "生成4个预测序列号\n"
            "\n预测到4注号码\n"
            "\n前10个预测号码:\n"
            "1. 前区：082437 后区：11 (序列号:1,236,567, 绝对值:2000)\n"
            "2. 前区：082171 后区：1 (序列号:1,232,567, 绝对值:2000)\n"
            "3. 前区：082311 后区：1 (序列号:1,234,667, 绝对值:100)\n"
            "4. 前区：082297 后区：11 (序列号:1,234,467, 绝对值:100)\n");

  Frequent six;
  // Six values with a sum and a difference each give 12 tickets. All are returned, while the
  // printed list ends at the tenth.
  for (std::int64_t v = 1; v <= 6; ++v) six.push_back({v * 10, 1});
  EXPECT_EQ(predictor.predict_next_lottery_numbers(1'234'567, six).size(), 12u);
  const std::string listing = take_console();
  EXPECT_NE(listing.find("\n10. 前区："), std::string::npos);
  EXPECT_EQ(listing.find("\n11. "), std::string::npos);
}

TEST_F(Prediction, RangeIsAppliedAfterTheCut) {
  const Frequent frequent = {{100, 1}, {200, 1}};
  const std::pair<std::int64_t, std::int64_t> range{1'000'000, 1'000'300};
  const auto seq_nums = [](const std::vector<PredictedTicket>& tickets) {
    std::vector<int> numbers;
    for (const auto& t : tickets) numbers.push_back(t.seq_num);
    return numbers;
  };
  // The four candidates are 1,000,100, 999,900, 1,000,200 and 999,800, and the range keeps the two
  // above the base.
  EXPECT_EQ(seq_nums(predictor.predict_next_lottery_numbers(1'000'000, frequent, "", 100, false,
                                                            false, {}, range)),
            (std::vector<int>{1'000'100, 1'000'200}));
  // A maximum of 2 keeps 1,000,100 and 999,900, and the range then removes the second. Filtering
  // first would have returned two tickets.
  EXPECT_EQ(seq_nums(predictor.predict_next_lottery_numbers(1'000'000, frequent, "", 2, false,
                                                            false, {}, range)),
            (std::vector<int>{1'000'100}));
}

const std::string kRule80(80, '=');

// Swaps the export's timestamp for a fixed mark so the rest of the file can be compared exactly.
// Without a well-formed time line it returns a text that cannot match, with the content included
// for the failure message.
std::string without_time_line(const std::string& text) {
  static const std::regex time_line(
      "\n预测时间：[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n");
  std::smatch match;
  if (!std::regex_search(text, match, time_line)) return "no time line in:\n" + text;
  // The pattern takes the newlines on both sides with it, so the mark puts them back.
  return match.prefix().str() + "\n<time>\n" + match.suffix().str();
}

// Columns are 7, 11, 7, 13 and 8 characters wide, counted in characters and not in UTF-8 bytes:
// the two-character first title is followed by five spaces.
const std::string kExportHeader =
    "序号     前区         后区     序列号          绝对值     \n" + std::string(50, '-') + "\n";
// Uses kRule80 during its own initialization, so it must stay below it; within one source file
// such constants are initialized from top to bottom.
const std::string kExportClosing =
    "\n" + kRule80 + "\n温馨提示：彩票是随机事件，预测仅供参考，请理性购彩\n";

TEST_F(Prediction, ExportWritesTheTicketList) {
  test::TempDir dir;
  const std::string path = dir.file("预测.txt");
  // The second ticket covers the edges of the layout: front digits that are all zero still print
  // as 000000, and a nine-digit value is wider than its column of 8 and is not cut.
  const std::vector<PredictedTicket> tickets = {{{0, 8, 2, 4, 3, 7}, 11, 1'236'567, 2000},
                                                {{0, 0, 0, 0, 0, 0}, 0, 1, 123'456'789}};
  ASSERT_TRUE(predictor.export_predictions(tickets, path));
  EXPECT_EQ(take_console(), "预测结果已保存到：" + path + "\n");
  EXPECT_EQ(without_time_line(test::read_bytes(path)),
            kRule80 + "\n七星彩下期预测号码\n<time>\n" + kRule80 + "\n\n共预测2注号码\n\n" +
                kExportHeader +
                "1      082437     11     1236567      2000    \n"
                "2      000000     0      1            123456789\n" +
                kExportClosing);

  // Writes to the same path again, so the comparison also shows that the rows of the first export
  // are gone. An empty list still gets the header and the closing lines.
  ASSERT_TRUE(predictor.export_predictions({}, path));
  EXPECT_EQ(without_time_line(test::read_bytes(path)), kRule80 + "\n七星彩下期预测号码\n<time>\n" +
                                                           kRule80 + "\n\n共预测0注号码\n\n" +
                                                           kExportHeader + kExportClosing);
}

TEST_F(Prediction, ExportFailureIsReported) {
  test::TempDir dir;
  // The parent folder does not exist, so the file cannot be opened. The export reports this by
  // returning false and printing a line, not by throwing.
  const std::string path = dir.file("missing/预测.txt");
  EXPECT_FALSE(predictor.export_predictions({}, path));
  const std::string text = take_console();
  EXPECT_TRUE(text.starts_with("导出预测结果失败：")) << text;
  // The output must be longer than the bare prefix with its newline, so a reason has to follow;
  // its wording is left open.
  EXPECT_GT(text.size(), std::string("导出预测结果失败：\n").size());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tarvelio
