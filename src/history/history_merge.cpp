// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_merge.h"

#include "core/large_pages.h"
#include "core/text_utils.h"
#include "history/cycle_order.h"
#include "history/issue_number.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace tarvelio {

namespace {

// Joins a source's draws with those already held and words the outcome. merge_draws indexes the
// source's draws by issue identity first, then matches each local draw against them, appending it
// or dropping it; only after that is the joint list sorted. Sorting works on small keys that point
// back into the list. merge_summary reads just the count and the issues left in the result.
constexpr std::size_t kListedIssues = 5;

// ---- Issue numbers, read once per draw.

// Numbers of up to this many significant digits are held as their value.
constexpr std::size_t kExactDigits = 18;

struct IssueNumber {
  enum Kind : std::uint8_t { none, exact, longer } kind = none;  // none: not a whole number
  bool negative = false;
  std::uint64_t value = 0;  // exact: the number's magnitude
};

// The number of an issue as read_issue_key reads it; most issues are a few ASCII digits, read
// without decoding.
IssueNumber read_number(std::string_view issue) {
  if (!issue.empty() && issue.size() <= kExactDigits) {
    std::uint64_t value = 0;
    bool plain = true;
    for (const char c : issue) {
      plain = plain && c >= '0' && c <= '9';
      value = value * 10 + static_cast<unsigned char>(c - '0');
    }
    if (plain) return {IssueNumber::exact, false, value};
  }
  const auto key = read_issue_key(issue);
  if (!key) return {};
  if (key->digits > kExactDigits) return {IssueNumber::longer, key->negative, 0};
  return {IssueNumber::exact, key->negative, key->leading};
}

// ---- The newest-first order, on a small key per draw.

// Where an issue falls in the order as one number, larger newer: an exact number is its value
// (shifted so that every one is positive); longer ones share a rank with the others of their
// sign, and issues that are not whole numbers share the lowest. Within a shared rank the issues
// themselves decide.
constexpr std::uint64_t kExactBound = 1'000'000'000'000'000'000;  // 10^kExactDigits
constexpr std::uint64_t kNumbers = std::uint64_t{1} << 62;
constexpr std::uint64_t kLongNegative = kNumbers - kExactBound;
constexpr std::uint64_t kLongPositive = kNumbers + kExactBound;
constexpr std::uint64_t kNotANumber = 0;

std::uint64_t wide_rank(const IssueNumber& number) {
  switch (number.kind) {
    case IssueNumber::none:
      return kNotANumber;
    case IssueNumber::longer:
      return number.negative ? kLongNegative : kLongPositive;
    case IssueNumber::exact:
      break;
  }
  return number.negative ? kNumbers - number.value : kNumbers + number.value;
}

// Where every issue of a list is a number below this, none negative, its rank is that number in
// 32 bits.
constexpr std::uint64_t kNarrowBound = 1'000'000'000;

// The key of a draw: 12 bytes with a narrow rank, else 16.
template <typename Rank>
struct OrderKey {
  Rank rank = 0;
  std::uint32_t day = 0;    // YYYYMMDD + 1; 0 for a date beyond that form, compared as a Date
  std::uint32_t place = 0;  // where the draw stands
};
using WideKey = OrderKey<std::uint64_t>;
using NarrowKey = OrderKey<std::uint32_t>;

std::uint32_t day_key(const Date& d) {
  const bool plain =
      d.year >= 0 && d.year <= 9999 && d.month >= 0 && d.month <= 99 && d.day >= 0 && d.day <= 99;
  return plain ? static_cast<std::uint32_t>(d.year * 10000 + d.month * 100 + d.day + 1) : 0;
}

WideKey wide_key(const DrawRecord& draw, std::size_t place) {
  return {wide_rank(read_number(draw.issue)), day_key(draw.date),
          static_cast<std::uint32_t>(place)};
}

// Positive when draw `x` (key `a`) comes before `y` (key `b`) in a newest-first list, negative
// when after, 0 when their places decide: later dates first, on one date the larger issue number
// first, issues that are not whole numbers after those, in reverse text order.
template <typename Rank>
int compare(const OrderKey<Rank>& a, const DrawRecord& x, const OrderKey<Rank>& b,
            const DrawRecord& y) {
  if (a.day != 0 && b.day != 0) {
    if (a.day != b.day) return a.day > b.day ? 1 : -1;
  } else if (x.date != y.date) {
    return x.date > y.date ? 1 : -1;
  }
  if (a.rank != b.rank) return a.rank > b.rank ? 1 : -1;
  if constexpr (std::is_same_v<Rank, std::uint64_t>) {
    if (a.rank == kNotANumber) return x.issue == y.issue ? 0 : x.issue > y.issue ? 1 : -1;
    if (a.rank == kLongNegative || a.rank == kLongPositive) {
      return *compare_issues(x.issue, y.issue);
    }
  }
  return 0;
}

// Whether each draw comes before the next or alongside it (or, `reverse`, strictly after it).
bool in_order(const std::vector<DrawRecord>& draws, bool reverse) {
  if (draws.empty()) return true;
  WideKey before = wide_key(draws[0], 0);
  for (std::size_t i = 1; i < draws.size(); ++i) {
    const WideKey next = wide_key(draws[i], i);
    const int order = compare(before, draws[i - 1], next, draws[i]);
    if (reverse ? order >= 0 : order < 0) return false;
    before = next;
  }
  return true;
}

// The narrow keys of the draws, or none when an issue has no narrow rank.
std::vector<NarrowKey> narrow_keys(const std::vector<DrawRecord>& draws) {
  std::vector<NarrowKey> keys;
  keys.reserve(draws.size());
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const IssueNumber number = read_number(draws[i].issue);
    if (number.kind != IssueNumber::exact || number.negative || number.value >= kNarrowBound) {
      return {};
    }
    keys.push_back({static_cast<std::uint32_t>(number.value), day_key(draws[i].date),
                    static_cast<std::uint32_t>(i)});
  }
  return keys;
}

// Sorts the draws' keys and moves the draws, and their companions, along the cycles of the
// permutation.
template <typename Rank, typename Companion>
void sort_in_place(std::vector<DrawRecord>& draws, std::vector<Companion>& companions,
                   std::vector<OrderKey<Rank>> keys) {
  std::sort(keys.begin(), keys.end(), [&](const OrderKey<Rank>& a, const OrderKey<Rank>& b) {
    const int order = compare(a, draws[a.place], b, draws[b.place]);
    return order != 0 ? order > 0 : a.place < b.place;
  });
  DrawRecord held;
  Companion held_companion{};
  move_along_cycles(
      keys, [](OrderKey<Rank>& key) -> std::uint32_t& { return key.place; },
      [&](std::size_t i) {
        held = std::move(draws[i]);
        if (!companions.empty()) held_companion = companions[i];
      },
      [&](std::size_t to, std::size_t from) {
        draws[to] = std::move(draws[from]);
        if (!companions.empty()) companions[to] = companions[from];
      },
      [&](std::size_t to) {
        draws[to] = std::move(held);
        if (!companions.empty()) companions[to] = held_companion;
      });
}

// Orders `draws` newest first, equal ones kept in their order, and `companions` (one per draw, or
// none) along with them, without a second copy of the draws: a list in order stays, one in the
// reverse order is reversed, any other is sorted by its keys. A list holds fewer than 2^32 draws.
template <typename Companion>
void put_newest_first(std::vector<DrawRecord>& draws, std::vector<Companion>& companions) {
  if (in_order(draws, false)) return;
  if (in_order(draws, true)) {
    std::reverse(draws.begin(), draws.end());
    std::reverse(companions.begin(), companions.end());
    return;
  }
  if (std::vector<NarrowKey> keys = narrow_keys(draws); !keys.empty()) {
    return sort_in_place(draws, companions, std::move(keys));
  }
  std::vector<WideKey> keys;
  keys.reserve(draws.size());
  for (std::size_t i = 0; i < draws.size(); ++i) keys.push_back(wide_key(draws[i], i));
  sort_in_place(draws, companions, std::move(keys));
}

// ---- Issues by identity (see issue_identity), in little memory.

}  // namespace

// The first place taken by each identity. An identity that is an exact number is held as its code
// (the number twice, plus one if negative) in an open table of places, at most half full; others,
// which need their texts compared, in a map.
class DrawMerge::IdentityPlaces {
 public:
  explicit IdentityPlaces(std::size_t expected) {
    codes_.reserve(expected);
    make_room(expected);
  }

  // The place of the first issue given with the identity of `issue`; `place` (the next after
  // every place given before) when this is the first.
  std::uint32_t first_place(std::string_view issue, std::uint32_t place) {
    const IssueNumber number = read_number(issue);
    if (number.kind != IssueNumber::exact) {
      return by_text_.try_emplace(issue_identity(issue), place).first->second;
    }
    std::uint64_t value = number.value;
    // YYYYNNN of years 2000-2099 names the draw YYNNN.
    if (!number.negative && value >= 2'000'000 && value < 2'100'000) value %= 100'000;
    const std::uint64_t code = value * 2 + (number.negative ? 1 : 0);
    std::uint32_t& slot = slot_of(code);
    if (slot != 0) return slot - 1;
    slot = place + 1;
    codes_.resize(place + 1, kNoCode);
    codes_[place] = code;
    if (++numbers_ * 2 > slots_.size()) make_room(numbers_ * 2);
    return place;
  }

 private:
  static constexpr std::uint64_t kNoCode = ~std::uint64_t{0};  // a place held in the map

  // The slot holding `code`, or the empty one where it would go.
  std::uint32_t& slot_of(std::uint64_t code) {
    for (std::size_t slot = (code * 0x9E3779B97F4A7C15) >> shift_;;
         slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == 0 || codes_[slots_[slot] - 1] == code) return slots_[slot];
    }
  }

  // Room for `count` numbers, the table at most half full.
  void make_room(std::size_t count) {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, 2 * count)), 0);
    shift_ = 64 - std::countr_zero(slots_.size());
    for (std::size_t place = 0; place < codes_.size(); ++place) {
      if (codes_[place] != kNoCode) slot_of(codes_[place]) = static_cast<std::uint32_t>(place + 1);
    }
  }

  std::vector<std::uint32_t> slots_;  // place + 1; 0 for none
  std::vector<std::uint64_t> codes_;  // by place
  std::size_t numbers_ = 0;           // places held in the table
  int shift_ = 0;
  std::unordered_map<std::string, std::uint32_t> by_text_;
};

namespace {

// Hands the whole pages past the end of `draws` back to the system: the draws that stood there
// were moved away and destroyed, so nothing lives there, and a page handed back is mapped again,
// zeroed, only if it is written. A list emptied from its back so holds no more memory than draws.
void release_room(std::vector<DrawRecord>& draws) {
  release_pages(draws.data() + draws.size(),
                (draws.capacity() - draws.size()) * sizeof(DrawRecord));
}

// Draws moved from the back of a list before its room is handed back.
constexpr std::size_t kReleaseEvery = 1 << 16;

// The one list of two ordered ones (`first` before `second` where they tie), built from their
// oldest ends so that each gives its memory back as the list grows.
std::vector<DrawRecord> merge_ordered(std::vector<DrawRecord> first,
                                      std::vector<DrawRecord> second) {
  std::vector<DrawRecord> merged;
  merged.reserve(first.size() + second.size());
  const auto take = [&](std::vector<DrawRecord>& from) {
    merged.push_back(std::move(from.back()));
    from.pop_back();
    if (from.size() % kReleaseEvery == 0) release_room(from);
  };
  WideKey first_key, second_key;
  const auto key_of = [](const std::vector<DrawRecord>& list) {
    return list.empty() ? WideKey{} : wide_key(list.back(), 0);
  };
  first_key = key_of(first);
  second_key = key_of(second);
  while (!first.empty() && !second.empty()) {
    if (compare(first_key, first.back(), second_key, second.back()) < 0) {
      take(first);
      first_key = key_of(first);
    } else {
      take(second);
      second_key = key_of(second);
    }
  }
  while (!first.empty()) take(first);
  while (!second.empty()) take(second);
  std::reverse(merged.begin(), merged.end());
  return merged;
}

// What a source draw meets among the local draws.
enum Meeting : std::uint8_t { kHeld = 1, kChanged = 2 };

}  // namespace

bool same_draw(const DrawRecord& a, const DrawRecord& b) {
  return a.date == b.date && a.front_numbers == b.front_numbers && a.back_number == b.back_number;
}

void order_by_date_then_issue(std::vector<DrawRecord>& draws) {
  std::vector<char> none;
  put_newest_first(draws, none);
}

DrawMerge::DrawMerge(std::vector<DrawRecord> incoming, std::size_t local_draws)
    : places_(std::make_unique<IdentityPlaces>(incoming.size())), incoming_(std::move(incoming)) {
  // The first draw of each issue, moved to the front.
  std::size_t in = 0;
  for (std::size_t i = 0; i < incoming_.size(); ++i) {
    if (places_->first_place(incoming_[i].issue, static_cast<std::uint32_t>(in)) != in) continue;
    if (i != in) incoming_[in] = std::move(incoming_[i]);
    ++in;
  }
  incoming_.resize(in);
  release_room(incoming_);
  meetings_.resize(in);
  local_.reserve(local_draws);
}

DrawMerge::DrawMerge(DrawMerge&&) noexcept = default;
DrawMerge::~DrawMerge() = default;

bool DrawMerge::admit(const DrawRecord& draw, std::size_t kept) {
  ++local_count_;
  const std::size_t next = incoming_.size() + kept;
  const std::size_t place = places_->first_place(draw.issue, static_cast<std::uint32_t>(next));
  if (place < incoming_.size()) {
    meetings_[place] |= kHeld;
    if (!same_draw(incoming_[place], draw)) meetings_[place] |= kChanged;
  }
  return place == next;
}

void DrawMerge::add_local(DrawRecord&& draw) {
  if (admit(draw, local_.size())) local_.push_back(std::move(draw));
}

MergedDraws DrawMerge::finish() && {
  places_.reset();
  MergedDraws merged;
  merged.incoming = incoming_.size();
  merged.local = local_count_;
  merged.kept = local_.size();
  merged.added = static_cast<std::size_t>(std::count_if(
      meetings_.begin(), meetings_.end(), [](std::uint8_t m) { return (m & kHeld) == 0; }));
  put_newest_first(incoming_, meetings_);
  // Named newest first, as the list shows them.
  for (std::size_t i = 0; i < incoming_.size(); ++i) {
    if (meetings_[i] & kChanged) merged.changed.push_back(incoming_[i].issue);
  }
  meetings_ = {};
  std::vector<char> none;
  put_newest_first(local_, none);
  merged.draws = local_.empty() ? std::move(incoming_)
                                : merge_ordered(std::move(incoming_), std::move(local_));
  return merged;
}

MergedDraws merge_draws(std::vector<DrawRecord> incoming, std::vector<DrawRecord> local) {
  DrawMerge merge(std::move(incoming));
  // The local draws kept are moved to the front of their own list, which then is the merge's.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < local.size(); ++i) {
    if (!merge.admit(local[i], kept)) continue;
    if (i != kept) local[kept] = std::move(local[i]);
    ++kept;
  }
  local.resize(kept);
  release_room(local);
  merge.local_ = std::move(local);
  return std::move(merge).finish();
}

std::string merge_summary(const MergedDraws& merged) {
  std::string line = "已与本地历史合并：新增" + std::to_string(merged.added) +
                     "期，保留本地独有的" + std::to_string(merged.kept) + "期，更正" +
                     std::to_string(merged.changed.size()) + "期";
  if (!merged.changed.empty()) {
    line += "（";
    for (std::size_t i = 0; i < merged.changed.size() && i < kListedIssues; ++i) {
      if (i > 0) line += "、";
      line += "第" + text::excerpt(merged.changed[i]) + "期";
    }
    if (merged.changed.size() > kListedIssues) line += "等";
    line += "）";
  }
  return line;
}

}  // namespace tarvelio
