// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/qxc_core_algorithm.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tarvelio {
namespace {

// Checks the mapping between a ticket, six front digits and a back number from 0 to 14, and its
// sequence number from 1 to 15,000,000. Encoding reports a bad ticket as nullopt plus one line on
// the console stream, and so does decoding for a number out of range. The front-only conversion
// back to digits throws instead. Tests that expect success also require the console to stay empty.
class Codec : public ::testing::Test {
 protected:
  // Must stay above codec: members are built in the order they are declared, and codec is
  // constructed from this stream.
  std::ostringstream console;
  QXCSequenceNumberConverter codec{console};
};

// The front digits form a six-digit decimal value F, first digit highest. Then sequence is F * 15
// + back + 1 and front_sequence is F + 1; for 1 2 3 4 5 6 with back 7 that is 123456 * 15 + 7 + 1
// = 1851848.
struct Worked {
  std::vector<int> front;
  int back;
  int sequence;
  int front_sequence;
};

TEST_F(Codec, WorkedValuesBothWays) {
  const std::vector<Worked> rows = {
      {{0, 0, 0, 0, 0, 0}, 0, 1, 1},
      {{0, 0, 0, 0, 0, 0}, 14, 15, 1},
      {{0, 0, 0, 0, 0, 1}, 0, 16, 2},
      {{1, 2, 3, 4, 5, 6}, 7, 1'851'848, 123'457},
      {{9, 9, 9, 9, 9, 9}, 14, 15'000'000, 1'000'000},
      {{0, 0, 1, 0, 0, 0}, 3, 15'004, 1'001},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(codec.encode_to_sequence(row.front, row.back), row.sequence);
    const auto decoded = codec.decode_from_sequence(row.sequence);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::vector<int>(decoded->front_numbers.begin(), decoded->front_numbers.end()),
              row.front);
    EXPECT_EQ(decoded->back_number, row.back);
    EXPECT_EQ(codec.get_front_sequence_only(row.front), row.front_sequence);
    EXPECT_TRUE(codec.verify_conversion(row.front, row.back));
  }
  // Order counts: 654321 * 15 + 7 + 1 is 9814823, so the same digits reversed are another ticket.
  EXPECT_NE(codec.encode_to_sequence(std::vector<int>{6, 5, 4, 3, 2, 1}, 7), 1'851'848);
  EXPECT_EQ(console.str(), "");
}

TEST_F(Codec, EveryEncodingFailureMessage) {
  struct Case {
    std::vector<int> front;
    int back;
    const char* line;
  };
  // Only the first fault is reported: the count of digits, then the front digits from left to
  // right, then the back number. Seven digits with back 99 therefore give just the count message,
  // and positions in the messages start at 1.
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, 5}, 3, "编码失败：前区位数应为 6 位\n"},
      {{1, 2, 3, 4, 5, 6, 7}, 99, "编码失败：前区位数应为 6 位\n"},
      {{}, 0, "编码失败：前区位数应为 6 位\n"},
      {{1, 2, 10, 4, 5, -1}, 3, "编码失败：前区第3位 10 超出范围 [0, 9]\n"},
      {{-1, 0, 0, 0, 0, 0}, 20, "编码失败：前区第1位 -1 超出范围 [0, 9]\n"},
      {{0, 0, 0, 0, 0, 0}, 15, "编码失败：后区 15 超出范围 [0, 14]\n"},
      {{0, 0, 0, 0, 0, 0}, -1, "编码失败：后区 -1 超出范围 [0, 14]\n"},
  };
  for (const auto& c : cases) {
    // Empties the stream so that the comparison below sees this case's line alone.
    console.str("");
    EXPECT_EQ(codec.encode_to_sequence(c.front, c.back), std::nullopt);
    EXPECT_EQ(console.str(), c.line);
  }
}

// Values read from a history line may be far outside int; none may wrap into range.
TEST_F(Codec, WideValuesAreCheckedWhole) {
  // Adding 5 to it would wrap to 5, a valid back number, so a check made after narrowing to int
  // would pass.
  const std::int64_t beyond_int = 4'294'967'296;  // 2^32: wraps to 0 as an int
  const struct {
    std::array<std::int64_t, 6> front;
    std::int64_t back;
    const char* line;
  } cases[] = {
      {{9'999'999'999, 0, 0, 0, 0, 0}, 0, "编码失败：前区第1位 9999999999 超出范围 [0, 9]\n"},
      {{0, beyond_int, 0, 0, 0, 0}, 0, "编码失败：前区第2位 4294967296 超出范围 [0, 9]\n"},
      {{0, 0, 0, 0, 0, 0}, beyond_int + 5, "编码失败：后区 4294967301 超出范围 [0, 14]\n"},
  };
  for (const auto& c : cases) {
    console.str("");
    EXPECT_EQ(codec.encode_to_sequence(c.front, c.back), std::nullopt);
    EXPECT_EQ(console.str(), c.line);
  }
  const std::array<std::int64_t, 6> ticket{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(codec.encode_to_sequence(ticket, std::int64_t{7}), 1'851'848);
}

TEST_F(Codec, DecodingOutOfRange) {
  // Both neighbours of the range are covered, and 4,000,000,000 does not fit a 32-bit int.
  for (std::int64_t s : {0LL, -5LL, 15'000'001LL, 4'000'000'000LL}) {
    console.str("");
    EXPECT_EQ(codec.decode_from_sequence(s), std::nullopt);
    EXPECT_EQ(console.str(), "解码失败：序列号应在 [1, 15,000,000] 范围内\n");
  }
}

TEST_F(Codec, FrontSequenceBothWays) {
  EXPECT_EQ(codec.from_front_sequence_to_front_numbers(1), (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(codec.from_front_sequence_to_front_numbers(1'000'000),
            (std::array<int, 6>{9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(codec.from_front_sequence_to_front_numbers(1'001),
            (std::array<int, 6>{0, 0, 1, 0, 0, 0}));
  for (std::int64_t bad : {0LL, 1'000'001LL, -1LL}) {
    try {
      codec.from_front_sequence_to_front_numbers(bad);
      // Reached only when the call returns without throwing.
      ADD_FAILURE() << "no error for " << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "前区序列号应在 [1, 1,000,000] 范围内");
    }
  }
  // This helper checks neither count nor range: no digits give 0 + 1, and a 10 in the last place
  // simply adds up, 1 * 10 + 10 + 1 = 21.
  EXPECT_EQ(codec.get_front_sequence_only(std::vector<int>{}), 1);
  EXPECT_EQ(codec.get_front_sequence_only(std::vector<int>{0, 0, 0, 0, 1, 10}), 21);
  EXPECT_EQ(console.str(), "");
}

TEST_F(Codec, VerifyFailsWithTheEncodingLine) {
  EXPECT_FALSE(codec.verify_conversion(std::vector<int>{1, 2, 3, 4, 5, 6}, 15));
  EXPECT_EQ(console.str(), "编码失败：后区 15 超出范围 [0, 14]\n");
}

TEST_F(Codec, RoundTripsEverySequenceNumber) {
  // The whole space is small enough to check exhaustively in well under a second.
  for (int s = 1; s <= codec.total_combinations; s += 1) {
    const auto decoded = codec.decode_from_sequence(s);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(codec.encode_to_sequence(decoded->front_numbers, decoded->back_number), s);
  }
  EXPECT_EQ(console.str(), "");
}

}  // namespace
}  // namespace tarvelio
