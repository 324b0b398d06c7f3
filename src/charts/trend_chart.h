// SPDX-License-Identifier: GPL-3.0-or-later
// The 走势图 of the charts window as results sites show it: a grid of a window's draws (each
// draw's issue and date down the left, the numbers of each position across under their
// position's name) and under it the figures of each column beside their expected values, both
// views over models that read the engine's table (analysis/trend_table.h) in data(), never one
// widget per cell; every cell tips its expectation. Every colour is chosen against the palette in
// use (gui/palette_colours.h) and chosen again when the palette changes. The whole chart, however
// long, can be painted into a PNG band by band.
#pragma once

#include "analysis/trend_table.h"
#include "history/draw_record.h"
#include "workflow/trend_report.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <memory>
#include <stop_token>
#include <string>

class QSplitter;
class QTableView;

namespace tarvelio {

// How many draws the grid keeps in view where the window has room for them.
inline constexpr int kTrendRowsShown = 20;

// The header data role that names a column's group: "第1位" … "第6位", "后区", "形态".
inline constexpr int kTrendGroupRole = Qt::UserRole + 1;
// The vertical header data role that gives a row's date, shown beside its issue.
inline constexpr int kTrendDateRole = Qt::UserRole + 2;

// The table and the draws its rows are (newest first, so the table's last row is draws[0]).
struct TrendChartData {
  std::shared_ptr<const TrendTable> table;
  DrawList draws;
};

// The trend chart's colours in one palette. Text keeps kMinimumContrast on every background here:
// backgrounds are tinted so that the palette's text reads on them, grey text is made readable on
// each background it is drawn on.
struct TrendColours {
  QPalette palette;
  QColor text;
  std::array<QColor, 8> band;  // each column group's background: six positions, back, shapes
  QColor front_drawn;
  QColor back_drawn;
  QColor impossible;  // a back number 10-14 in an earlier-rule draw
  // What a mark tints with: more or fewer than expected, a long gap, a long run.
  QColor more;
  QColor fewer;
  QColor long_gap;
  QColor long_run;
  // Secondary text (遗漏, expected values) in grey, readable on each band and on `impossible`.
  std::array<QColor, 8> muted_on_band;
  QColor muted_on_impossible;

  static TrendColours of(const QPalette& palette);
  // The background of a figure whose chance is below kUnusualChance: the rarer, the stronger.
  QColor mark(const QColor& tint, double chance) const;
};

// "第21151期（2021-12-31）前区和值23；独立均匀开奖的期望27.00，约…落在…之间": the tip of a
// row's 和值, in the grid and on the 和值 chart.
QString trend_sum_tip(const TrendTable& table, const DrawRecord& draw, std::int64_t row);

// A group's name and a footer row's name as the window shows them.
QString trend_group_title(int group);
QString trend_footer_row_title(int row);

class TrendGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // The rows of `window`, a window of `data`'s table.
  void set_data(TrendChartData data, std::shared_ptr<const TrendWindow> window);
  void set_window(std::shared_ptr<const TrendWindow> window);
  void set_look(const TrendColours& colours, const QFont& font);
  // The window shown; null before the first data.
  const TrendWindow* window() const { return window_.get(); }
  const std::shared_ptr<const TrendWindow>& shared_window() const { return window_; }
  const TrendChartData& data() const { return data_; }
  // The draw of a row of the table.
  const DrawRecord& draw(std::int64_t row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QColor background(std::int64_t row, int column) const;
  QString tip(std::int64_t row, int column) const;

  TrendChartData data_;
  std::shared_ptr<const TrendWindow> window_;
  TrendColours colours_ = TrendColours::of(QPalette());
  QFont bold_;
};

class TrendFooterModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void set_window(std::shared_ptr<const TrendWindow> window);
  void set_look(const TrendColours& colours);
  // What a cell shows, also for sizing the columns.
  QString text(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const TrendValue* figure(int row, int column) const;
  QColor background(int row, int column) const;
  // The backgrounds, worked out once for the window and the palette: a mark's tint is chosen
  // against the palette, which is too slow for every paint.
  void fill_backgrounds();

  std::shared_ptr<const TrendWindow> window_;
  TrendColours colours_ = TrendColours::of(QPalette());
  std::array<QColor, kTrendFooterRows * kTrendChartColumns> backgrounds_;
};

// Paints a cell of the trend chart: its background and its text, centred, in its colour and
// font, with none of the style's extras (the views select nothing), so that a large screen full
// of cells paints quickly.
class TrendCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// A header of two lines: each group's name across its columns over the columns' own labels.
class TrendHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  explicit TrendHeaderView(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
};

// The grid's row header: each draw's issue and, beside it, its date, as two columns that stay in
// place as the grid scrolls sideways.
class TrendRowHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit TrendRowHeader(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Where the date's column begins.
  int issue_width() const;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
};

// What a picture of the whole chart is painted from, copied on the UI thread so that it can be
// painted on any other.
struct TrendPictureInput {
  TrendChartData data;
  std::shared_ptr<const TrendWindow> window;
  TrendColours colours;
  QFont font;
  QString title;
  std::array<int, kTrendChartColumns> column_widths{};
  int row_height = 0;
  int issue_width = 0;
  int date_width = 0;
};

// Where things lie in the picture.
struct TrendPictureLayout {
  int width = 0;
  int height = 0;
  int header_top = 0;  // the two lines of column names
  int header_height = 0;
  int rows_top = 0;  // the window's first row
  int row_height = 0;
  int footer_top = 0;  // the footer's first row
  std::array<int, kTrendChartColumns> column_left{};
};

TrendPictureLayout trend_picture_layout(const TrendPictureInput& input);

// The whole chart as a PNG file: the title, the column names, every row of the window and the
// footer, painted and deflated a band of rows at a time so that memory stays small. Reads only
// `input`; throws Stopped once `stop` is requested.
std::string trend_picture_png(const TrendPictureInput& input, std::stop_token stop = {});

// The grid over the footer. The grid's issue and date columns and its header stay in place as it
// scrolls; the footer scrolls sideways with it and stays under it. The splitter between them
// keeps at least kTrendRowsShown draws in view where the window has room for them, and gives the
// footer the rest; its handle can be dragged, and the footer can be hidden.
class TrendChart : public QWidget {
  Q_OBJECT

 public:
  explicit TrendChart(QWidget* parent = nullptr);

  // Shows `window` of the table, newest draw in view.
  void set_data(TrendChartData data, std::shared_ptr<const TrendWindow> window);
  // Another window of the same table.
  void set_window(std::shared_ptr<const TrendWindow> window);
  const TrendWindow* window() const { return grid_model_->window(); }
  void set_footer_shown(bool shown);
  bool footer_shown() const;
  // What a picture of the whole chart under `title` is painted from.
  TrendPictureInput picture_input(const QString& title) const;

  QTableView* grid() const { return grid_; }
  QTableView* footer() const { return footer_; }
  const TrendColours& colours() const { return colours_; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void recolour();
  void fit();
  // The splitter's share for the grid: kTrendRowsShown rows where there is room, the rest to the
  // footer up to all its rows.
  void share_height();

  TrendColours colours_;
  TrendGridModel* grid_model_ = nullptr;
  TrendFooterModel* footer_model_ = nullptr;
  QTableView* grid_ = nullptr;
  QTableView* footer_ = nullptr;
  QSplitter* splitter_ = nullptr;  // the grid above, the footer below
  bool user_split_ = false;        // the user has dragged the handle: the split is theirs
  bool at_newest_ = true;          // the grid shows its newest row
  std::array<int, kTrendChartColumns> column_widths_{};
};

}  // namespace tarvelio
