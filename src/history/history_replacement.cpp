#include "history/history_replacement.h"

#include "core/text_utils.h"
#include "history/qxc_data_fetcher.h"

#include <ostream>

namespace tarvelio {

namespace {

// A whole number's sign and its digits without leading zeros, so that numbers of any length
// compare exactly.
struct WholeNumber {
  bool negative = false;
  std::string digits;  // empty for zero
};

std::optional<WholeNumber> read_whole_number(std::string_view s) {
  WholeNumber number;
  std::size_t pos = 0;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    number.negative = s.front() == '-';
    pos = 1;
  }
  if (pos == s.size()) return std::nullopt;
  while (pos < s.size()) {
    const auto digit = text::digit_value(text::next_code_point(s, pos));
    if (!digit) return std::nullopt;
    if (number.digits.empty() && *digit == 0) continue;
    number.digits.push_back(static_cast<char>('0' + *digit));
  }
  if (number.digits.empty()) number.negative = false;  // -0 is 0
  return number;
}

int compare(const WholeNumber& a, const WholeNumber& b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude = 0;
  if (a.digits.size() != b.digits.size()) {
    magnitude = a.digits.size() < b.digits.size() ? -1 : 1;
  } else {
    magnitude = a.digits.compare(b.digits);
  }
  return a.negative ? -magnitude : magnitude;
}

// The record with the largest issue number, ignoring issues that are not whole numbers.
const DrawRecord* newest(const std::vector<DrawRecord>& draws) {
  const DrawRecord* best = nullptr;
  std::optional<WholeNumber> best_number;
  for (const DrawRecord& draw : draws) {
    auto number = read_whole_number(draw.issue);
    if (!number) continue;
    if (!best_number || compare(*number, *best_number) > 0) {
      best = &draw;
      best_number = std::move(number);
    }
  }
  return best;
}

}  // namespace

std::optional<int> compare_issues(std::string_view a, std::string_view b) {
  const auto first = read_whole_number(a);
  const auto second = read_whole_number(b);
  if (!first || !second) return std::nullopt;
  return compare(*first, *second);
}

std::optional<std::string> refuse_replacement(const std::vector<DrawRecord>& downloaded,
                                              const std::vector<DrawRecord>& local) {
  constexpr std::string_view kKept = "，可能不完整，未覆盖本地数据";
  const DrawRecord* local_newest = newest(local);
  const DrawRecord* downloaded_newest = newest(downloaded);
  const auto order = local_newest && downloaded_newest
                         ? compare_issues(downloaded_newest->issue, local_newest->issue)
                         : std::nullopt;
  if (order && *order < 0) {
    return "下载的数据最新一期为" + text::excerpt(downloaded_newest->issue) +
           "期，早于本地历史的最新一期" + text::excerpt(local_newest->issue) + "期" +
           std::string(kKept);
  }
  if (downloaded.size() * 2 < local.size()) {
    return "下载的数据只有" + std::to_string(downloaded.size()) + "期，不到本地历史" +
           std::to_string(local.size()) + "期的一半" + std::string(kKept);
  }
  return std::nullopt;
}

std::vector<DrawRecord> read_history_quietly(const std::string& path) {
  std::ostream silent(nullptr);
  return QXCDataFetcher(std::string(), silent).load_from_file(path);
}

}  // namespace tarvelio
