// SPDX-License-Identifier: GPL-3.0-or-later
// The 走势图 of the charts window as results sites show it: a grid of the window's draws (the
// issue numbers down the left, the numbers of each position across under their position's name)
// and under it the figures of each column beside their expected values, both views over models
// that read the engine's table (analysis/trend_table.h) in data(), never one widget per cell.
// Every colour is chosen against the palette in use (gui/palette_colours.h) and chosen again when
// the palette changes.
#pragma once

#include "analysis/trend_table.h"
#include "history/draw_record.h"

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

class QSplitter;
class QTableView;

namespace tarvelio {

// After the 75 number columns: the draw's sum and its three ratios.
inline constexpr int kTrendShapeColumns = 4;
inline constexpr int kTrendChartColumns = kTrendColumns + kTrendShapeColumns;
// Under the grid: each figure, and its expected value in the row below.
inline constexpr int kTrendFooterRows = 2 * kTrendFigureCount;
// The header data role that names a column's group: "第1位" … "第6位", "后区", "形态".
inline constexpr int kTrendGroupRole = Qt::UserRole + 1;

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

// Which group a column of the chart belongs to (0-5 front positions, 6 the back, 7 the shapes),
// and the group's name.
int trend_group(int column);
QString trend_group_title(int group);
// The footer's row names: "出现次数", "期望", "最大遗漏", …
QString trend_footer_row_title(int row);

class TrendGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void set_data(TrendChartData data, TrendPeriod period);
  void set_period(TrendPeriod period);
  void set_look(const TrendColours& colours, const QFont& font);
  // The window shown; null before the first data.
  const TrendWindow* window() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QString text(std::int64_t row, int column) const;
  QColor background(std::int64_t row, int column) const;
  QString tip(std::int64_t row, int column) const;

  TrendChartData data_;
  TrendPeriod period_ = TrendPeriod::all;
  TrendColours colours_ = TrendColours::of(QPalette());
  QFont bold_;
};

class TrendFooterModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void set_data(TrendChartData data, TrendPeriod period);
  void set_period(TrendPeriod period);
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

  TrendChartData data_;
  TrendPeriod period_ = TrendPeriod::all;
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

// The grid over the footer. The grid's issue column and header stay in place as it scrolls; the
// footer scrolls sideways with it and stays under it.
class TrendChart : public QWidget {
  Q_OBJECT

 public:
  explicit TrendChart(QWidget* parent = nullptr);

  // Shows the table over `period`, newest draw in view.
  void set_data(TrendChartData data, TrendPeriod period);
  void set_period(TrendPeriod period);

  QTableView* grid() const { return grid_; }
  QTableView* footer() const { return footer_; }
  const TrendColours& colours() const { return colours_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recolour();
  void fit();

  TrendColours colours_;
  TrendGridModel* grid_model_ = nullptr;
  TrendFooterModel* footer_model_ = nullptr;
  QTableView* grid_ = nullptr;
  QTableView* footer_ = nullptr;
  QSplitter* splitter_ = nullptr;  // the grid above, the footer below
  bool footer_sized_ = false;
};

}  // namespace tarvelio
