// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/trend_report.h"

#include "analysis/draw_listing.h"
#include "core/json_writer.h"
#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/text_utils.h"
#include "core/ticket.h"
#include "workflow/study_reports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvelio {

namespace {

// Turns a computed trend table and one window of it into wording for the screen, a plain text
// report, a JSON object and a CSV file. Small helpers map a column, footer row or figure to its
// name and its text, and the report and the CSV draw their cells and footer from them, so both
// follow the same rules. Table rows run oldest first while the draws run newest first, so each
// lookup from a row to its draw mirrors the index. No state is kept between calls; the draws,
// table and window passed together must describe the same data.
const std::string kRule60(60, '=');

// The order is shared with the switch in trend_cell_text and the ratio keys in trend_json: moving
// a label here without moving those puts a heading over the wrong values.
constexpr std::array<const char*, kTrendShapeColumns> kShapeLabels = {"和值", "奇偶", "大小",
                                                                      "012路"};
// Indexed by the numeric value of TrendFigure, so the order has to follow that enum, as does
// kFigureKeys in trend_json.
constexpr std::array<const char*, kTrendFigureCount> kFigureNames = {
    "出现次数", "最大遗漏", "平均遗漏", "当前遗漏", "最大连出"};

// Only the CSV form skips count_text, so 1234 is written as 1234 there and as 1,234 in the window
// and the report.
std::string number_text(std::int64_t value, TrendTextForm form) {
  return form == TrendTextForm::csv ? std::to_string(value) : count_text(value);
}

const TrendValue* footer_figure(const TrendWindow& window, int row, int column) {
  // Shape columns lie at kTrendColumns and beyond and have no figures, so they end here as null,
  // which trend_footer_text turns into an empty cell.
  if (column < 0 || column >= kTrendColumns || row < 0 || row >= kTrendFooterRows) return nullptr;
  // Two footer rows share one figure: rows 4 and 5 both give index 2, the even row showing its
  // value and the odd one its expectation.
  return &window.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row / 2)];
}

// "2021-01-01至2021-03-31", "2021-01-01至最新": a period's dates, an open end named.
std::string dates_text(const TrendPeriod& period) {
  // The parentheses are needed because + binds tighter than ?:, and without them the joining text
  // would become part of one branch.
  return (period.from ? period.from->to_string() : std::string("最早")) + "至" +
         (period.to ? period.to->to_string() : std::string("最新"));
}

}  // namespace

int trend_group(int column) {
  // Shape columns are tested first because trend_column is only asked about number columns; they
  // all share the one group after the last position.
  return column < kTrendColumns ? trend_column(column).position : kTrendPositions;
}

std::string trend_group_name(int group) {
  // Groups count from 0 and names from 1, so group 0 is "第1位". The group equal to kFrontDigitCount
  // is the back area, and whatever lies above it is named as the shapes.
  if (group < kFrontDigitCount) return "第" + std::to_string(group + 1) + "位";
  return group == kFrontDigitCount ? "后区" : "形态";
}

std::string trend_column_label(int column) {
  if (column < kTrendColumns) return std::to_string(trend_column(column).number);
  return kShapeLabels[static_cast<std::size_t>(column - kTrendColumns)];
}

std::string trend_column_name(int column) {
  if (column < kTrendColumns) {
    const TrendColumn c = trend_column(column);
    return trend_group_name(c.position) + "号码" + std::to_string(c.number);
  }
  // The prefix names the front area because the shapes are worked out from the front digits alone;
  // the back number takes no part in them.
  return std::string("前区") + kShapeLabels[static_cast<std::size_t>(column - kTrendColumns)];
}

std::string trend_figure_name(TrendFigure figure) {
  return kFigureNames[static_cast<std::size_t>(figure)];
}

std::string trend_footer_row_name(int row) {
  return row % 2 == 0 ? trend_figure_name(static_cast<TrendFigure>(row / 2)) : "期望";
}

std::string trend_cell_text(const TrendTable& table, std::int64_t row, int column,
                            TrendTextForm form) {
  if (column < kTrendColumns) {
    // The drawn test comes before the gap so that a hit shows its number. A drawn 3 gives "3" in
    // the window form and "[3]" in the other two.
    if (table.drawn(row, column)) {
      const std::string number = std::to_string(trend_column(column).number);
      return form == TrendTextForm::window ? number : "[" + number + "]";
    }
    // Must precede the gap: a number the row's rules cannot draw stays blank instead of showing a
    // waiting count that would mean nothing.
    if (!table.possible(row, column)) return {};
    return number_text(table.gap(row, column), form);
  }
  const std::optional<DrawShape> shape = table.shape(row);
  // Without a shape all four shape columns show the dash, so no ratio is built from missing
  // counts.
  if (!shape) return "—";
  switch (column - kTrendColumns) {
    case 0:
      return std::to_string(shape->sum);
    case 1:
      // Only the odd count is stored, and the even count is the rest of the front digits: with six
      // digits and odd = 2 the pair is 2 and 4. The third slot is unused filler, and big and small
      // work alike.
      return ratio_text({shape->odd, kFrontDigitCount - shape->odd, 0}, false);
    case 2:
      return ratio_text({shape->big, kFrontDigitCount - shape->big, 0}, false);
    default:
      return ratio_text(shape->remainders, true);
  }
}

std::string trend_figure_text(double value, bool whole, TrendTextForm form) {
  // The size test looks at the unrounded value. 123.4 becomes the integer 123, while 12.3 keeps
  // its decimal unless the caller says the figure is whole.
  if (whole || std::abs(value) >= 100)
    return number_text(static_cast<std::int64_t>(std::llround(value)), form);
  return fixed_text(value, 1);
}

std::string trend_footer_text(const TrendWindow& window, int row, int column, TrendTextForm form) {
  const TrendValue* f = footer_figure(window, row, column);
  if (!f) return {};
  // Expectations are passed as not whole even under a whole figure, since an average of counts can
  // have a fraction: a count of 4 may stand above an expected 3.8.
  if (row % 2 == 1) return trend_figure_text(f->expected, false, form);
  // The mean gap is the one observed figure that is not a whole number, so it alone keeps a
  // decimal in the value rows.
  const bool mean = static_cast<TrendFigure>(row / 2) == TrendFigure::mean_gap;
  return trend_figure_text(f->value, !mean, form);
}

std::string trend_window_reach(std::span<const DrawRecord> draws, const TrendTable& table,
                               const TrendWindow& window) {
  const auto draw_at = [&](std::int64_t row) -> const DrawRecord& {
    // Mirrors the row into the newest-first list: with 100 rows, row 0 reads index 99, the oldest
    // draw, and row 99 reads index 0, the newest.
    return draws[static_cast<std::size_t>(table.row_count() - 1 - row)];
  };
  const DrawRecord& oldest = draw_at(window.first_row);
  // end_row is exclusive, hence the minus one. The window must hold at least one draw, or this
  // would point before its first row; trend_report returns early for that case.
  const DrawRecord& newest = draw_at(window.end_row - 1);
  return "第" + oldest.issue + "期至第" + newest.issue + "期（" + oldest.date.to_string() + "至" +
         newest.date.to_string() + "）";
}

std::string trend_window_name(const TrendWindow& window) {
  switch (window.period.kind) {
    case TrendPeriod::Kind::last:
      // The count is that of the draws in the window, not the number asked for in the period.
      return "最近" + count_text(window.draws) + "期";
    case TrendPeriod::Kind::dates:
      return dates_text(window.period) + "的" + count_text(window.draws) + "期";
    case TrendPeriod::Kind::all:
      break;
  }
  return "全部" + count_text(window.draws) + "期";
}

std::string trend_marks_line(const TrendWindow& window) {
  std::string line;
  // The mean gap is left out because it carries no chance value to mark by; the "marks" object in
  // trend_json walks the same four figures.
  for (const TrendFigure figure : {TrendFigure::count, TrendFigure::longest_gap,
                                   TrendFigure::current_gap, TrendFigure::longest_run}) {
    const TrendMarks& marks = window.marks[static_cast<std::size_t>(figure)];
    if (!line.empty()) line += "；";
    line += trend_figure_name(figure) + "：" + count_text(marks.cells) +
            "个格子中，纯随机也会有约" + fixed_text(marks.expected, 2) + "个低于5%，本表" +
            count_text(marks.marked) + "个";
  }
  return line;
}

std::string trend_empty_window_text(const TrendWindow& window) {
  if (window.period.kind == TrendPeriod::Kind::dates) {
    return dates_text(window.period) + "没有开奖";
  }
  return "没有开奖数据";
}

std::string trend_report(std::span<const DrawRecord> draws, const TrendTable& table,
                         const TrendWindow& window) {
  using text::pad_right;
  std::string r =
      "\n" + kRule60 + "\n七星彩走势图（" + trend_window_name(window) + "）\n" + kRule60 + "\n";
  // An empty window has no first or last draw, so this return has to come before
  // trend_window_reach and the width loops.
  if (window.draws == 0) return r + trend_empty_window_text(window) + "\n";
  r += trend_window_reach(draws, table, window) + "，上旧下新\n";
  if (window.stats.earlier_rule_draws > 0) {
    r +=
        earlier_rules_line(window.stats.earlier_rule_draws) + "；旧规则下后区不会开出的10-14空着\n";
  }
  r += "方括号里是开出的号码，其余格子是该号码到这一期的遗漏期数，一直往前数到已载入的最早一期；"
       "表下每列的出现次数、最大遗漏、平均遗漏、当前遗漏与最大连出，各自下一行是独立均匀开奖的"
       "期望\n\n";

  // Every column as wide as the widest thing it shows, and one blank.
  const auto draw_at = [&](std::int64_t row) -> const DrawRecord& {
    return draws[static_cast<std::size_t>(table.row_count() - 1 - row)];
  };
  std::size_t issue_width = text::code_point_count("期号");
  // Only rows inside the window are measured, so a long issue elsewhere in the history does not
  // widen the table.
  for (std::int64_t row = window.first_row; row < window.end_row; ++row) {
    issue_width = std::max(issue_width, text::code_point_count(draw_at(row).issue));
  }
  issue_width += 2;
  const std::size_t date_width = 12;
  // Widths have to be known before the first line is written, so each cell's text is built twice:
  // once here to measure it, once below to print it. Both passes must use the report form, as the
  // brackets count too: "[14]" takes four places, and five with the blank.
  std::array<std::size_t, kTrendChartColumns> widths{};
  for (int column = 0; column < kTrendChartColumns; ++column) {
    std::size_t width = text::code_point_count(trend_column_label(column));
    for (std::int64_t row = window.first_row; row < window.end_row; ++row) {
      width = std::max(width, text::code_point_count(
                                  trend_cell_text(table, row, column, TrendTextForm::report)));
    }
    for (int row = 0; row < kTrendFooterRows; ++row) {
      width = std::max(width, text::code_point_count(
                                  trend_footer_text(window, row, column, TrendTextForm::report)));
    }
    widths[static_cast<std::size_t>(column)] = width + 1;
  }

  std::string groups = pad_right("", issue_width + date_width);
  std::size_t total = issue_width + date_width;
  // The outer loop has no step of its own. The inner one moves column past the whole group, and
  // always by at least one, since the starting column matches its own group.
  for (int column = 0; column < kTrendChartColumns;) {
    const int group = trend_group(column);
    std::size_t span = 0;
    for (; column < kTrendChartColumns && trend_group(column) == group; ++column) {
      // A group heading is padded to the summed widths of its columns, so the next heading starts
      // exactly over its own first column.
      span += widths[static_cast<std::size_t>(column)];
    }
    groups += pad_right(trend_group_name(group), span);
    total += span;
  }
  std::string labels = pad_right("期号", issue_width) + pad_right("开奖日期", date_width);
  for (int column = 0; column < kTrendChartColumns; ++column) {
    labels += pad_right(trend_column_label(column), widths[static_cast<std::size_t>(column)]);
  }
  const std::string rule(total, '-');
  r += groups + "\n" + labels + "\n" + rule + "\n";
  for (std::int64_t row = window.first_row; row < window.end_row; ++row) {
    const DrawRecord& draw = draw_at(row);
    r += pad_right(draw.issue, issue_width) + pad_right(draw.date.to_string(), date_width);
    for (int column = 0; column < kTrendChartColumns; ++column) {
      r += pad_right(trend_cell_text(table, row, column, TrendTextForm::report),
                     widths[static_cast<std::size_t>(column)]);
    }
    r += "\n";
  }
  r += rule + "\n";
  for (int row = 0; row < kTrendFooterRows; ++row) {
    // The footer has no issue or date, so its title takes the width of both and the figures stay
    // under their columns.
    r += pad_right(trend_footer_row_name(row), issue_width + date_width);
    for (int column = 0; column < kTrendChartColumns; ++column) {
      r += pad_right(trend_footer_text(window, row, column, TrendTextForm::report),
                     widths[static_cast<std::size_t>(column)]);
    }
    r += "\n";
  }
  r += "\n标色规则：只标出独立开奖时至少这么极端的概率低于5%的格子，不预示下一期。" +
       trend_marks_line(window) + "\n";
  r += "\n" + kRule60 + "\n";
  r += "说明：期望值按每期独立、均匀开奖计算；遗漏长短不改变下一期的中奖概率\n";
  return r;
}

std::string trend_json(std::span<const DrawRecord> draws, const TrendTable& table,
                       const TrendWindow& window) {
  JsonWriter json;
  json.begin_object().key("period").begin_object().key("kind");
  // Which keys follow "kind" depends on its value: "last" adds the number of draws asked for,
  // "dates" adds both ends with an empty string for an open one, and "all" adds nothing. The draws
  // really found are written after this object.
  switch (window.period.kind) {
    case TrendPeriod::Kind::last:
      json.value("last").key("draws").value(window.period.draws);
      break;
    case TrendPeriod::Kind::dates:
      json.value("dates")
          .key("from")
          .value(window.period.from ? window.period.from->to_string() : std::string())
          .key("to")
          .value(window.period.to ? window.period.to->to_string() : std::string());
      break;
    case TrendPeriod::Kind::all:
      json.value("all");
      break;
  }
  json.end_object()
      .key("draws")
      .value(window.draws)
      .key("earlier_rule_draws")
      .value(window.stats.earlier_rule_draws);

  // Per position, as the statistics' JSON lists them: six front positions of ten digits, the
  // back's fifteen numbers.
  const auto by_position = [&](const auto& write) {
    // Writes its two keys into whatever object is open, so the caller must begin one first and end
    // it afterwards. The callback must write exactly one value per call, because each call fills
    // one array element.
    json.key("front").begin_array();
    for (int p = 0; p < kFrontDigitCount; ++p) {
      json.begin_array();
      for (int d = 0; d < 10; ++d) write(trend_column_index(p, d), "digit", d);
      json.end_array();
    }
    json.end_array().key("back").begin_array();
    for (int n = 0; n < kBackNumberCount; ++n) {
      // The back area is addressed as the position after the last front one, which is why
      // kFrontDigitCount stands in as its position.
      write(trend_column_index(kFrontDigitCount, n), "number", n);
    }
    json.end_array();
  };

  json.key("rows").begin_array();
  for (std::int64_t row = window.first_row; row < window.end_row; ++row) {
    const DrawRecord& draw = draws[static_cast<std::size_t>(table.row_count() - 1 - row)];
    json.begin_object()
        .key("issue")
        .value(draw.issue)
        .key("date")
        .value(draw.date.to_string())
        .key("numbers")
        .value(ticket_text(draw.front_numbers, draw.back_number));
    // Each number's 遗漏 in this draw: 0 where drawn, null where its rules cannot draw it.
    json.key("gaps").begin_object();
    const auto gap = [&](int column, const char*, int) {
      if (table.possible(row, column)) {
        json.value(table.gap(row, column));
      } else {
        // The array element has to be written even for an impossible number; skipping it would
        // shift later numbers away from their index.
        json.value(std::numeric_limits<double>::quiet_NaN());
      }
    };
    by_position(gap);
    json.end_object();
    // A row without a shape has none of the four shape keys, so a reader must expect them to be
    // absent rather than null.
    if (const std::optional<DrawShape> shape = table.shape(row)) {
      json.key("sum").value(shape->sum);
      // Starts at 1 because the sum was just written as a JSON number; the ratios are text, and c
      // - 1 picks the key belonging to column c.
      for (int c = 1; c < kTrendShapeColumns; ++c) {
        static constexpr std::array<const char*, 3> kKeys = {"odd_even", "big_small", "remainders"};
        json.key(kKeys[static_cast<std::size_t>(c - 1)])
            .value(trend_cell_text(table, row, kTrendColumns + c, TrendTextForm::csv));
      }
    }
    json.end_object();
  }
  json.end_array();

  // The footer: each figure beside its expectation and the chance of one as far out.
  static constexpr std::array<const char*, kTrendFigureCount> kFigureKeys = {
      "count", "longest_gap", "mean_gap", "current_gap", "longest_run"};
  json.key("footer").begin_object();
  by_position([&](int column, const char* name, int number) {
    json.begin_object().key(name).value(number);
    for (int f = 0; f < kTrendFigureCount; ++f) {
      const TrendValue& v =
          window.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(f)];
      json.key(kFigureKeys[static_cast<std::size_t>(f)]).begin_object();
      // The mean gap keeps its fraction and gets no "chance" key. The other figures are held as
      // doubles but are whole, so they are rounded and written as integers.
      if (static_cast<TrendFigure>(f) == TrendFigure::mean_gap) {
        json.key("value").value(v.value);
      } else {
        json.key("value")
            .value(static_cast<std::int64_t>(std::llround(v.value)))
            .key("chance")
            .value(v.chance);
      }
      json.key("expected").value(v.expected).end_object();
    }
    json.end_object();
  });
  json.end_object().key("marks").begin_object();
  for (const TrendFigure figure : {TrendFigure::count, TrendFigure::longest_gap,
                                   TrendFigure::current_gap, TrendFigure::longest_run}) {
    const TrendMarks& marks = window.marks[static_cast<std::size_t>(figure)];
    json.key(kFigureKeys[static_cast<std::size_t>(figure)])
        .begin_object()
        .key("cells")
        .value(marks.cells)
        .key("marked")
        .value(marks.marked)
        .key("expected")
        .value(marks.expected)
        .end_object();
  }
  json.end_object().end_object();
  return json.finish();
}

std::string trend_csv(std::span<const DrawRecord> draws, const TrendTable& table,
                      const TrendWindow& window) {
  // With a byte order mark and CRLF, as the draw list's CSV, for the same spreadsheets.
  std::string out = "\xEF\xBB\xBF";
  out += "期号,开奖日期,开奖号码";
  for (int column = 0; column < kTrendChartColumns; ++column) {
    out += ',';
    // Uses the full column name, since the short label alone would repeat: "3" stands under every
    // front position and the back.
    append_csv_field(out, trend_column_name(column));
  }
  out += "\r\n";
  for (std::int64_t row = window.first_row; row < window.end_row; ++row) {
    const DrawRecord& draw = draws[static_cast<std::size_t>(table.row_count() - 1 - row)];
    append_csv_field(out, draw.issue);
    out += ',';
    append_csv_field(out, draw.date.to_string());
    out += ',';
    append_csv_field(out, ticket_text(draw.front_numbers, draw.back_number));
    for (int column = 0; column < kTrendChartColumns; ++column) {
      out += ',';
      append_csv_field(out, trend_cell_text(table, row, column, TrendTextForm::csv));
    }
    out += "\r\n";
  }
  for (int row = 0; row < kTrendFooterRows; ++row) {
    append_csv_field(out, trend_footer_row_name(row));
    // Leaves the date and the numbers empty. The loop below puts a comma before each value, so the
    // first figure lands in the fourth field, under the first number column.
    out += ",,";
    for (int column = 0; column < kTrendChartColumns; ++column) {
      out += ',';
      append_csv_field(out, trend_footer_text(window, row, column, TrendTextForm::csv));
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace tarvelio
