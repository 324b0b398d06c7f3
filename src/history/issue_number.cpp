// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/issue_number.h"

#include "core/text_utils.h"

#include <algorithm>

namespace tarvelio {

namespace {

// Significant digits that always fit into 64 bits.
constexpr std::size_t kLeadingDigits = 19;

// The significant digits of a whole-number issue, one after the other.
class SignificantDigits {
 public:
  // Stepping over one leading sign here leaves next() with digits alone to decode.
  explicit SignificantDigits(std::string_view issue)
      : issue_(issue), pos_(issue.starts_with('+') || issue.starts_with('-') ? 1 : 0) {}

  // Leading zeros are passed over until the first non-zero digit; later zeros count. There is no
  // end check and the digit is dereferenced unchecked, so the issue must be one read_issue_key
  // accepted, and next() may be called at most `digits` times.
  int next() {
    for (;;) {
      const int digit = *text::digit_value(text::next_code_point(issue_, pos_));
      if (started_ || digit != 0) {
        started_ = true;
        return digit;
      }
    }
  }

 private:
  std::string_view issue_;
  std::size_t pos_;
  bool started_ = false;
};

// Negative, zero or positive as the magnitude of a is smaller than, equal to or larger than b's;
// only numbers longer than kLeadingDigits need their issues read again.
int compare_magnitude(const IssueKey& a, std::string_view a_issue, const IssueKey& b,
                      std::string_view b_issue) {
  // With leading zeros left out, the longer number is the larger: 100 (3 digits) beats 99 (2
  // digits).
  if (a.digits != b.digits) return a.digits < b.digits ? -1 : 1;
  // The counts are equal here, so both `leading` values cover the same decimal places and compare
  // as plain integers.
  if (a.leading != b.leading) return a.leading < b.leading ? -1 : 1;
  if (a.digits <= kLeadingDigits) return 0;
  SignificantDigits a_digits(a_issue), b_digits(b_issue);
  // Both readers start again at the first significant digit, and the shared count ends the loop
  // before either text runs out.
  for (std::size_t i = 0; i < a.digits; ++i) {
    const int difference = a_digits.next() - b_digits.next();
    if (difference != 0) return difference;
  }
  return 0;
}

}  // namespace

std::optional<IssueKey> read_issue_key(std::string_view issue) {
  IssueKey key;
  std::size_t pos = 0;
  if (!issue.empty() && (issue.front() == '+' || issue.front() == '-')) {
    key.negative = issue.front() == '-';
    pos = 1;
  }
  // An empty text or a lone sign holds no digit and is not a number.
  if (pos == issue.size()) return std::nullopt;
  while (pos < issue.size()) {
    const auto digit = text::digit_value(text::next_code_point(issue, pos));
    if (!digit) return std::nullopt;
    // Leading zeros add nothing to the count, so "007" and "7" give equal keys and "000" ends with
    // digits == 0.
    if (key.digits == 0 && *digit == 0) continue;
    // From the 20th digit on only the count grows; compare_magnitude goes back to the text for the
    // rest.
    if (key.digits < kLeadingDigits) key.leading = key.leading * 10 + static_cast<unsigned>(*digit);
    ++key.digits;
  }
  if (key.digits == 0) key.negative = false;  // -0 is 0
  return key;
}

int compare_issue_keys(const IssueKey& a, std::string_view a_issue, const IssueKey& b,
                       std::string_view b_issue) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  const int magnitude = compare_magnitude(a, a_issue, b, b_issue);
  // Among negatives the larger magnitude is the smaller number: for -5 and -3 the magnitude gives
  // 1, the result -1.
  return a.negative ? -magnitude : magnitude;
}

std::optional<int> compare_issues(std::string_view a, std::string_view b) {
  const auto a_key = read_issue_key(a);
  const auto b_key = read_issue_key(b);
  if (!a_key || !b_key) return std::nullopt;
  return compare_issue_keys(*a_key, a, *b_key, b);
}

std::string issue_identity(std::string_view issue) {
  const auto key = read_issue_key(issue);
  if (!key) return std::string(issue);
  std::string digits;
  std::size_t pos = issue.starts_with('+') || issue.starts_with('-') ? 1 : 0;
  while (pos < issue.size()) {
    const int digit = *text::digit_value(text::next_code_point(issue, pos));
    if (digits.empty() && digit == 0) continue;
    digits.push_back(static_cast<char>('0' + digit));
  }
  // "2026096" loses its "20" and becomes "26096". A sign of minus or another length leaves the
  // digits whole.
  if (!key->negative && digits.size() == 7 && digits.starts_with("20")) {
    digits.erase(0, 2);
    // "2005012" is "05012" at this point and must become "5012", which is also what "05012" gives.
    // When just zeros remain the search returns npos, and min turns that into erasing the whole
    // string.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  }
  if (digits.empty()) return "0";
  return key->negative ? "-" + digits : digits;
}

bool is_plausible_issue(std::string_view issue) {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < issue.size()) {
    // Counting goes by code point, not by byte, so a digit that takes several bytes in UTF-8 still
    // counts once.
    if (!text::digit_value(text::next_code_point(issue, pos))) return false;
    ++count;
  }
  return count >= 5 && count <= 7;
}

}  // namespace tarvelio
