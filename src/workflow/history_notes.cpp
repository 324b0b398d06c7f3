// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/history_notes.h"

#include "core/json_writer.h"
#include "core/number_text.h"

#include <QtCore/QDate>

#include <algorithm>

namespace tarvelio {

namespace {

// Words what there is to say about a draw history: how old its newest draw is and which issues are
// missing, the latter also as JSON. history_notes calls both text functions and keeps what is not
// empty, an empty string meaning nothing to say. qdate_of converts to Qt's date so that day counts
// run correctly across months and leap years.
QDate qdate_of(const Date& date) { return QDate(date.year, date.month, date.day); }

}  // namespace

std::string staleness_text(const std::vector<DrawRecord>& draws, const Date& today) {
  if (draws.empty()) return {};
  // The newest by date, whatever order a hand-written history is in.
  const Date newest =
      std::max_element(draws.begin(), draws.end(), [](const auto& a, const auto& b) {
        return a.date < b.date;
      })->date;
  // Negative when the newest draw lies after `today`, so a draw dated tomorrow counts as fresh.
  // Exactly 7 days stays silent, 8 days gives the note.
  const qint64 days = qdate_of(newest).daysTo(qdate_of(today));
  if (days <= kStaleAfterDays) return {};
  return "最新一期开奖为" + count_text(days) + "天前（" + newest.to_string() +
         "），可联网更新或导入";
}

std::string issue_gaps_text(const std::vector<YearGaps>& gaps) {
  if (gaps.empty()) return {};
  std::string text = "期号不连续：";
  for (std::size_t y = 0; y < gaps.size(); ++y) {
    const YearGaps& year = gaps[y];
    if (y > 0) text += "；";
    std::vector<std::string> numbers;
    numbers.reserve(year.missing.size());
    for (const int number : year.missing) numbers.push_back(std::to_string(number));
    text += std::to_string(year.year) + "年缺第" + capped_list(numbers) + "期";
  }
  return text;
}

std::string capped_list(const std::vector<std::string>& items) {
  const std::size_t listed = std::min(items.size(), kListedGaps);
  std::string text;
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) text += "、";
    text += items[i];
  }
  // The number is the total, not the remainder: 12 items give the first ten and then "等12".
  if (listed < items.size()) text += "等" + count_text(static_cast<std::int64_t>(items.size()));
  return text;
}

std::string issue_gaps_json(const std::vector<YearGaps>& gaps) {
  JsonWriter json;
  json.begin_object().key("gaps").begin_array();
  for (const YearGaps& year : gaps) {
    json.begin_object().key("year").value(year.year).key("missing").begin_array();
    for (const int number : year.missing) json.value(number);
    json.end_array().end_object();
  }
  json.end_array().end_object();
  return json.finish();
}

std::vector<std::string> history_notes(const std::vector<DrawRecord>& draws, const Date& today) {
  std::vector<std::string> notes;
  // Elements of a braced list are const, so the loop takes copies, which can then be moved. The
  // order here is the order of the notes.
  for (std::string note : {staleness_text(draws, today), issue_gaps_text(issue_gaps(draws))}) {
    if (!note.empty()) notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace tarvelio
