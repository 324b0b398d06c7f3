// SPDX-License-Identifier: GPL-3.0-or-later
// The 走势图 in words, the same in the window and on the command line: the names of its columns
// and footer rows, what each cell shows, the name of a window, the line that says how many marks
// chance alone gives, and the whole table with its footer as a text report, as one JSON object
// and as a CSV file (UTF-8 with a byte order mark) that the program's import reads back as the
// draws it lists.
#pragma once

#include "analysis/trend_table.h"
#include "history/draw_record.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarvelio {

// After the 75 number columns: the draw's sum and its three ratios.
inline constexpr int kTrendShapeColumns = 4;
inline constexpr int kTrendChartColumns = kTrendColumns + kTrendShapeColumns;
// Under the grid: each figure, and its expected value in the row below.
inline constexpr int kTrendFooterRows = 2 * kTrendFigureCount;

// Which group a column of the chart belongs to (0-5 front positions, 6 the back, 7 the shapes).
int trend_group(int column);
// "第1位" … "第6位", "后区", "形态".
std::string trend_group_name(int group);
// "0" … "14" under a position, "和值", "奇偶", "大小", "012路" under 形态.
std::string trend_column_label(int column);
// "第1位号码3", "后区号码12"; for a shape column "前区和值" and the like.
std::string trend_column_name(int column);
// "出现次数", "最大遗漏", "平均遗漏", "当前遗漏", "最大连出".
std::string trend_figure_name(TrendFigure figure);
// The footer's rows: each figure's name, then "期望".
std::string trend_footer_row_name(int row);

// Where a cell's text goes. In the window colour marks a drawn number; in a report and in the CSV
// it stands in brackets ("[3]"), so that it never reads as a 遗漏. The CSV writes numbers plain,
// the others with "," from 1,000 up.
enum class TrendTextForm { window, report, csv };

// A cell of the grid: the drawn number, the cell's 遗漏, or nothing where the row's rules cannot
// draw the number; under 形态 the row's sum and ratios ("—" where a front value is out of range).
std::string trend_cell_text(const TrendTable& table, std::int64_t row, int column,
                            TrendTextForm form);
// A figure: a whole one as it is; the mean gap and expected values with one decimal, none from
// 100 on.
std::string trend_figure_text(double value, bool whole, TrendTextForm form);
// A cell of the footer; empty under 形态.
std::string trend_footer_text(const TrendWindow& window, int row, int column, TrendTextForm form);

// "最近30期", "全部3,380期", "2021-01-01至2021-03-31的52期": the window as texts name it.
std::string trend_window_name(const TrendWindow& window);
// "第21147期至第21151期（2021-12-21至2021-12-31）": where a window with draws lies; `draws` are
// those the table was made of.
std::string trend_window_reach(std::span<const DrawRecord> draws, const TrendTable& table,
                               const TrendWindow& window);
// "出现次数：75个格子中，纯随机也会有约3.75个低于5%，本表4个；最大遗漏：…"
std::string trend_marks_line(const TrendWindow& window);
// What a window without draws says: "2021-01-01至2021-01-02没有开奖".
std::string trend_empty_window_text(const TrendWindow& window);

// `draws` are those the table was made of, newest first.
std::string trend_report(std::span<const DrawRecord> draws, const TrendTable& table,
                         const TrendWindow& window);
std::string trend_json(std::span<const DrawRecord> draws, const TrendTable& table,
                       const TrendWindow& window);
// A header row (期号, 开奖日期, 开奖号码, the columns' names), one line per row of the window,
// oldest first, then the footer's rows under their titles; lines end in CRLF.
std::string trend_csv(std::span<const DrawRecord> draws, const TrendTable& table,
                      const TrendWindow& window);

}  // namespace tarvelio
