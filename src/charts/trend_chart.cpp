// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/trend_chart.h"

#include "charts/png_strips.h"
#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/stop_check.h"
#include "core/ticket.h"
#include "gui/palette_colours.h"

#include <QAbstractButton>
#include <QBrush>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tarvelio {

namespace {

// Shows lottery draws as a scrolling grid over a footer of statistics, and paints the same chart
// into a PNG. The grid model turns a window of table rows into cell text, colours and tips, while
// the footer model does the same for the window's figures. TrendChart hands new data to both
// models first, then measures the columns, then shares the height between the two views, since
// each step reads the one before. Colours derived from the widget's palette are pushed to both
// models together. For the picture, a snapshot of data, colours and widths is taken from the
// widget, and fresh models are painted from it band by band.
const QColor kRed(0xd9, 0x30, 0x25);
const QColor kBlue(0x1a, 0x73, 0xe8);
const QColor kOrange(0xf2, 0x99, 0x00);
const QColor kPurple(0x8e, 0x24, 0xaa);
const QColor kGrey(128, 128, 128);

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

QString number_name(int column) { return text_of(trend_column_name(column)); }

QString figure_text(double value, bool whole) {
  return text_of(trend_figure_text(value, whole, TrendTextForm::window));
}

QString chance(double probability) { return text_of(chance_text(probability)); }

}  // namespace

// Groups take the plain base and a light grey tint in turn, so neighbouring groups can be told
// apart: groups 0 and 2 are plain, group 1 is tinted. Each muted text colour is worked out against
// the very background it is drawn on, so changing a background means deriving its text colour
// again.
TrendColours TrendColours::of(const QPalette& palette) {
  TrendColours c;
  c.palette = palette;
  c.text = palette.color(QPalette::Text);
  for (std::size_t g = 0; g < c.band.size(); ++g) {
    c.band[g] =
        g % 2 == 0 ? palette.color(QPalette::Base) : tinted_background(kGrey, 0.12, palette);
    c.muted_on_band[g] = readable_on(kGrey, c.band[g]);
  }
  c.front_drawn = tinted_background(kRed, 0.6, palette);
  c.back_drawn = tinted_background(kBlue, 0.6, palette);
  c.impossible = tinted_background(kGrey, 0.4, palette);
  c.more = kRed;
  c.fewer = kBlue;
  c.long_gap = kOrange;
  c.long_run = kPurple;
  c.muted_on_impossible = readable_on(kGrey, c.impossible);
  return c;
}

// The strength of the tint grows with the logarithm of the rarity. A chance equal to
// kUnusualChance gives log10(1) = 0 and a strength of 0.3; 1e-4 gives 1 and 0.7. The floor of
// 1e-300 keeps a chance of zero from dividing by zero, and the clamp holds anything rarer than
// 1e-4 at 0.7.
QColor TrendColours::mark(const QColor& tint, double chance) const {
  // Full at a chance of 1 in 10,000, as rare as the grid can tell apart.
  const double rarity = std::clamp(
      std::log10(kUnusualChance / std::max(chance, 1e-300)) / std::log10(kUnusualChance / 1e-4),
      0.0, 1.0);
  return tinted_background(tint, 0.3 + 0.4 * rarity, palette);
}

// `draw` and `row` must name the same draw: the issue and date come from the record, the sum from
// the table. Without a shape there is no sum, so the tip ends after saying why.
QString trend_sum_tip(const TrendTable& table, const DrawRecord& draw, std::int64_t row) {
  const QString issue =
      QStringLiteral("第%1期（%2）").arg(text_of(draw.issue), text_of(draw.date.to_string()));
  const std::optional<DrawShape> shape = table.shape(row);
  if (!shape) return issue + QStringLiteral("前区有不在0-9的号码，没有和值");
  const SumBand& band = table.sum_band;
  // The sum fills %1 first, then one call with several arguments fills the rest in a single pass,
  // so a percent sign inside an inserted text is not mistaken for a placeholder.
  return issue + QStringLiteral("前区和值%1；独立均匀开奖的期望%2，约%3落在%4–%5之间")
                     .arg(shape->sum)
                     .arg(text_of(fixed_text(band.mean, 2)),
                          text_of(share_text(band.inside_chance)), text_of(fixed_text(band.low, 2)),
                          text_of(fixed_text(band.high, 2)));
}

QString trend_group_title(int group) { return text_of(trend_group_name(group)); }

QString trend_footer_row_title(int row) { return text_of(trend_footer_row_name(row)); }

// --- the grid ---

void TrendGridModel::set_data(TrendChartData data, std::shared_ptr<const TrendWindow> window) {
  // Table and window change inside one reset, so that a view never pairs the rows of one with the
  // contents of the other.
  beginResetModel();
  data_ = std::move(data);
  window_ = std::move(window);
  endResetModel();
}

// The table stays as it is, so the new window's row numbers must be rows of the table already
// held.
void TrendGridModel::set_window(std::shared_ptr<const TrendWindow> window) {
  beginResetModel();
  window_ = std::move(window);
  endResetModel();
}

// Only the look changes, so the cells are announced as changed rather than reset, which leaves the
// views' scroll positions alone. Colours and bold type reach every cell, hence the whole range.
void TrendGridModel::set_look(const TrendColours& colours, const QFont& font) {
  colours_ = colours;
  bold_ = font;
  bold_.setBold(true);
  // With no rows, the last index would be at row -1, which is no index at all.
  if (rowCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Takes a row of the table, not of the view. The draws are stored in the opposite order to the
// table's rows: with 500 rows, row 499 is draws[0] and row 0 is draws[499]. The row must lie
// within the table.
const DrawRecord& TrendGridModel::draw(std::int64_t row) const {
  return (*data_.draws)[static_cast<std::size_t>(data_.table->row_count() - 1 - row)];
}

// Zero until both a window and a table are set, which keeps views from asking for cells that
// nothing backs. A valid parent has no children, as in any flat table.
int TrendGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !window_ || !data_.table ? 0 : static_cast<int>(window_->draws);
}

int TrendGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTrendChartColumns;
}

// The order of the tests matters: a drawn number takes its front or back colour, then an
// impossible one its grey, and what is left falls to the group's band. The shape columns, from
// kTrendColumns on, go straight to the band because the table's number queries do not apply to
// them.
QColor TrendGridModel::background(std::int64_t row, int column) const {
  const TrendTable& table = *data_.table;
  if (column < kTrendColumns) {
    if (table.drawn(row, column)) {
      return trend_column(column).position < kFrontDigitCount ? colours_.front_drawn
                                                              : colours_.back_drawn;
    }
    if (!table.possible(row, column)) return colours_.impossible;
  }
  return colours_.band[static_cast<std::size_t>(trend_group(column))];
}

// `row` is a row of the table. The shape columns come first and return, so the code after them may
// treat the column as a number; the expectation and gap are then asked for only when the number
// was possible in that draw.
QString TrendGridModel::tip(std::int64_t row, int column) const {
  const TrendTable& table = *data_.table;
  const DrawRecord& d = draw(row);
  const QString issue =
      QStringLiteral("第%1期（%2）").arg(text_of(d.issue), text_of(d.date.to_string()));
  if (column >= kTrendColumns) {
    const std::optional<DrawShape> shape = table.shape(row);
    const QString value = text_of(trend_cell_text(table, row, column, TrendTextForm::window));
    if (!shape)
      return issue + QStringLiteral("前区有不在0-9的号码，没有") +
             text_of(trend_column_label(column));
    if (column == kTrendColumns) return trend_sum_tip(table, d, row);
    // The columns after the sum hold the odd-even, big-small and remainder ratios, in that order;
    // this choice depends on that order.
    const std::vector<ShapeShare>& shares = column == kTrendColumns + 1   ? window_->odd_even
                                            : column == kTrendColumns + 2 ? window_->big_small
                                                                          : window_->remainders;
    // The share is found by comparing its ratio with the text shown in the cell, so both must be
    // written alike. A ratio missing from the list leaves the probability at 0.
    double expected = 0;
    for (const ShapeShare& share : shares) {
      if (text_of(share.ratio) == value) expected = share.expected_share;
    }
    return issue + QStringLiteral("前区%1%2；独立均匀开奖时出现这一比例的概率%3")
                       .arg(text_of(trend_column_label(column)), value, chance(expected));
  }
  if (!table.possible(row, column)) {
    return issue + QStringLiteral("为%1，后区没有%2")
                       .arg(QString::fromUtf8(rule_era_name(RuleEra::seven_digits).data()))
                       .arg(trend_column(column).number);
  }
  // Past this point the number was possible, so it was either drawn, and the tip gives its chance
  // per draw, or it has a gap to set against the expected one.
  const CellExpectation e = table.expectation(row, column);
  if (table.drawn(row, column)) {
    return issue + number_name(column) +
           QStringLiteral("开出；独立均匀开奖时每期开出的概率%1").arg(chance(e.draw_chance));
  }
  return issue + number_name(column) +
         QStringLiteral("已遗漏%1期；独立均匀开奖的期望遗漏%2期，遗漏至少这么久的概率%3")
             .arg(text_of(count_text(table.gap(row, column))), figure_text(e.mean_gap, false),
                  chance(e.gap_chance));
}

QVariant TrendGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !window_ || !data_.table) return {};
  // The view counts from the top of the window, the table from its own first row: with first_row
  // 400, view row 5 is table row 405. Everything below works in table rows.
  const std::int64_t row = window_->first_row + index.row();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return text_of(trend_cell_text(*data_.table, row, column, TrendTextForm::window));
    case Qt::BackgroundRole:
      return QBrush(background(row, column));
    case Qt::ForegroundRole:
      // Drawn numbers and shapes are in the full text colour; the gaps are muted so that the draws
      // stand out. The muted shade follows the same possible-or-not test as the background it lies
      // on.
      if (column >= kTrendColumns || data_.table->drawn(row, column)) return QBrush(colours_.text);
      return QBrush(data_.table->possible(row, column)
                        ? colours_.muted_on_band[static_cast<std::size_t>(trend_group(column))]
                        : colours_.muted_on_impossible);
    case Qt::FontRole:
      // A font is given for drawn numbers alone. The picture's CellPainter reads the mere presence
      // of a font as the sign for bold, so returning a plain font here would turn those cells bold
      // there.
      if (column < kTrendColumns && data_.table->drawn(row, column)) return bold_;
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ToolTipRole:
      return tip(row, column);
    default:
      return {};
  }
}

// Column headings depend on the column alone and are there without any data, which lets the widths
// be measured before the first window arrives. Row headings need a draw.
QVariant TrendGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= kTrendChartColumns) return {};
    if (role == kTrendGroupRole) return trend_group_title(trend_group(section));
    if (role == Qt::DisplayRole) return text_of(trend_column_label(section));
    if (role == Qt::ToolTipRole) return number_name(section);
    return {};
  }
  // rowCount() is zero without a table too, so this one test also covers the lookup in draw().
  if (!window_ || section < 0 || section >= rowCount()) return {};
  const DrawRecord& d = draw(window_->first_row + section);
  if (role == Qt::DisplayRole) return text_of(d.issue);
  if (role == kTrendDateRole) return text_of(d.date.to_string());
  if (role == Qt::ToolTipRole) {
    return QStringLiteral("第%1期（%2）：%3")
        .arg(text_of(d.issue), text_of(d.date.to_string()),
             text_of(ticket_text(d.front_numbers, d.back_number)));
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

// --- the footer ---

void TrendFooterModel::set_window(std::shared_ptr<const TrendWindow> window) {
  beginResetModel();
  window_ = std::move(window);
  // Must follow the new window, because the backgrounds are chosen from its figures, and come
  // before the reset ends, when views start to read them.
  fill_backgrounds();
  endResetModel();
}

// The stored backgrounds are refilled before the change is announced, or a view repainting at once
// would still get the old colours. The footer's rows are fixed in number, so the range is not
// empty as it can be in the grid.
void TrendFooterModel::set_look(const TrendColours& colours) {
  colours_ = colours;
  fill_backgrounds();
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Works out the backgrounds ahead of painting and stores them row after row, so cell (2, 3) is at
// 2 * kTrendChartColumns + 3. data() reads this store and nothing else for backgrounds: whatever
// changes the window or the colours has to refill it.
void TrendFooterModel::fill_backgrounds() {
  for (int row = 0; row < kTrendFooterRows; ++row) {
    for (int column = 0; column < kTrendChartColumns; ++column) {
      backgrounds_[static_cast<std::size_t>(row * kTrendChartColumns + column)] =
          background(row, column);
    }
  }
}

int TrendFooterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTrendFooterRows;
}

int TrendFooterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTrendChartColumns;
}

// Each figure takes two rows, the observed value and below it the expected one, so halving the row
// gives the figure: rows 4 and 5 are both figure 2. Null without a window and for the shape
// columns, which have no such figures; callers must test for it.
const TrendValue* TrendFooterModel::figure(int row, int column) const {
  if (!window_ || column >= kTrendColumns) return nullptr;
  return &window_->columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row / 2)];
}

QString TrendFooterModel::text(int row, int column) const {
  if (!window_) return QString();
  return text_of(trend_footer_text(*window_, row, column, TrendTextForm::window));
}

// Marks a figure only in its observed row and only when its chance is below kUnusualChance.
// Written as a negated comparison, the test also leaves a chance that is not a number on the plain
// band.
QColor TrendFooterModel::background(int row, int column) const {
  const QColor band = colours_.band[static_cast<std::size_t>(trend_group(column))];
  const TrendValue* f = figure(row, column);
  if (!f || row % 2 == 1 || !(f->chance < kUnusualChance)) return band;
  switch (static_cast<TrendFigure>(row / 2)) {
    case TrendFigure::count:
      // A count can be unusual in either direction, so its colour tells which side of the expected
      // value it is on; gaps and runs are marked in one colour each.
      return colours_.mark(f->value > f->expected ? colours_.more : colours_.fewer, f->chance);
    case TrendFigure::longest_gap:
    case TrendFigure::current_gap:
      return colours_.mark(colours_.long_gap, f->chance);
    case TrendFigure::longest_run:
      return colours_.mark(colours_.long_run, f->chance);
    // The mean gap is never marked, whatever its chance.
    case TrendFigure::mean_gap:
      break;
  }
  return band;
}

QVariant TrendFooterModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return text(row, column);
    case Qt::BackgroundRole:
      return QBrush(backgrounds_[static_cast<std::size_t>(row * kTrendChartColumns + column)]);
    case Qt::ForegroundRole:  // the expected values, on their column's band
      // Even rows hold observed values in the full text colour, odd rows the expected ones in the
      // muted shade.
      return QBrush(row % 2 == 0
                        ? colours_.text
                        : colours_.muted_on_band[static_cast<std::size_t>(trend_group(column))]);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ToolTipRole: {
      const TrendValue* f = figure(row, column);
      if (!f) return {};
      const auto which = static_cast<TrendFigure>(row / 2);
      // Both rows of a figure give the same tip. Taking the remainder off leads back to the
      // observed row: from row 5 the text is read at row 4, from row 4 at row 4 itself.
      QString tip = number_name(column) + QStringLiteral("的") + text_of(trend_figure_name(which)) +
                    QStringLiteral("：") + text(row - row % 2, column) +
                    QStringLiteral("，独立均匀开奖的期望") + figure_text(f->expected, false);
      // A count is judged by how far it strays either way, gaps and runs by being at least so
      // long, hence the two wordings. The mean gap's tip stops at its expected value.
      if (which == TrendFigure::count) {
        tip += QStringLiteral("；偏离至少这么多的概率") + chance(f->chance);
      } else if (which != TrendFigure::mean_gap) {
        tip += QStringLiteral("；至少这么长的概率") + chance(f->chance);
      }
      return tip;
    }
    default:
      return {};
  }
}

QVariant TrendFooterModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 &&
      section < kTrendFooterRows) {
    return trend_footer_row_title(section);
  }
  return {};
}

// --- the cells ---

void TrendCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // The roles are read straight from the model and painted without the style, so a cell shows its
  // background and text and nothing more, such as a hover or focus frame.
  const QVariant background = index.data(Qt::BackgroundRole);
  if (background.isValid()) painter->fillRect(option.rect, background.value<QBrush>());
  const QString text = index.data(Qt::DisplayRole).toString();
  // Returning here is balanced: the painter has not been saved yet.
  if (text.isEmpty()) return;
  const QVariant colour = index.data(Qt::ForegroundRole);
  const QVariant font = index.data(Qt::FontRole);
  // The view goes on to other cells with the same painter, so the pen and font set here have to be
  // undone.
  painter->save();
  painter->setPen(colour.isValid() ? colour.value<QBrush>().color()
                                   : option.palette.color(QPalette::Text));
  painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
  painter->drawText(option.rect, Qt::AlignCenter, text);
  painter->restore();
}

// --- the header ---

TrendHeaderView::TrendHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

// Room for two lines of text, the group's name over the column's, and 8 pixels to spare: a line
// height of 16 gives 40.
QSize TrendHeaderView::sizeHint() const {
  QSize hint = QHeaderView::sizeHint();
  hint.setHeight(2 * fontMetrics().height() + 8);
  return hint;
}

void TrendHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  if (!rect.isValid() || !model()) return;
  // The group's name is drawn across all its sections; each section paints the part over it.
  const int group = trend_group(logical_index);
  // Widens from this section to both ends of its group by stepping through neighbouring logical
  // indexes, which relies on the sections being shown in their logical order.
  int first = logical_index;
  while (first > 0 && trend_group(first - 1) == group) --first;
  int last = logical_index;
  while (last + 1 < count() && trend_group(last + 1) == group) ++last;
  // These positions may lie far outside `rect`, or be negative when the header is scrolled. That
  // is intended: the name is centred over the whole group, and the clip below cuts out this
  // section's share, so the pieces join into one text.
  const int left = sectionViewportPosition(first);
  const int right = sectionViewportPosition(last) + sectionSize(last);
  const int middle = rect.top() + rect.height() / 2;

  painter->save();
  painter->setClipRect(rect);
  const QPalette& colours = palette();
  painter->fillRect(rect, colours.button());
  painter->setPen(colours.color(QPalette::ButtonText));
  painter->drawText(QRect(left, rect.top(), right - left, middle - rect.top()), Qt::AlignCenter,
                    model()->headerData(logical_index, orientation(), kTrendGroupRole).toString());
  painter->drawText(QRect(rect.left(), middle, rect.width(), rect.bottom() - middle),
                    Qt::AlignCenter,
                    model()->headerData(logical_index, orientation(), Qt::DisplayRole).toString());
  painter->setPen(colours.color(QPalette::Mid));
  painter->drawLine(rect.left(), middle, rect.right(), middle);
  // The line on the right runs the full height only at the end of a group. Inside a group it
  // starts at the middle, so that it does not cut through the group's name.
  painter->drawLine(rect.right(), logical_index == last ? rect.top() : middle, rect.right(),
                    rect.bottom());
  painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  painter->restore();
}

// --- the row header ---

namespace {

// The widths of the issue and date columns in `font`: the longest issue of `issues`, the
// corner's names, a date.
int issue_column_width(const QFontMetrics& metrics, int issue_digits) {
  // Measured on a row of zeros, never fewer than 5, and never narrower than the heading; 12 pixels
  // are added as padding. The row header and the picture both use it, which keeps their columns
  // alike.
  return std::max(metrics.horizontalAdvance(QString(std::max(issue_digits, 5), QLatin1Char('0'))),
                  metrics.horizontalAdvance(QStringLiteral("期号"))) +
         12;
}

int date_column_width(const QFontMetrics& metrics) {
  return std::max(metrics.horizontalAdvance(QStringLiteral("0000-00-00")),
                  metrics.horizontalAdvance(QStringLiteral("开奖日期"))) +
         12;
}

// The most digits an issue of the window has.
int issue_digits(const TrendGridModel* model) {
  // Without a window or table a width of 7 digits is assumed, so that the header has a sensible
  // size before any data.
  const TrendWindow* window = model->window();
  if (!window || !model->data().table) return 7;
  std::size_t longest = 0;
  // Goes over every draw of the window, end_row excluded. These are table rows, as draw() expects.
  for (std::int64_t row = window->first_row; row < window->end_row; ++row) {
    longest = std::max(longest, model->draw(row).issue.size());
  }
  return static_cast<int>(longest);
}

}  // namespace

TrendRowHeader::TrendRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

// Worked out afresh on each call, so the header's split line and the corner's follow the window
// and font without being told of a change. With no model, or one of another kind, 7 digits are
// assumed.
int TrendRowHeader::issue_width() const {
  const auto* trend = dynamic_cast<const TrendGridModel*>(model());
  return issue_column_width(fontMetrics(), trend ? issue_digits(trend) : 7);
}

// TrendChart::fit() reads this width to make the two views' row headers equally wide, so it must
// cover both parts that paintSection draws.
QSize TrendRowHeader::sizeHint() const {
  QSize hint = QHeaderView::sizeHint();
  hint.setWidth(issue_width() + date_column_width(fontMetrics()));
  return hint;
}

void TrendRowHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  if (!rect.isValid() || !model()) return;
  // The issue stands left of this line and the date right of it; IssueCorner splits at the same
  // width, so its headings stay above their columns.
  const int split = rect.left() + issue_width();
  painter->save();
  const QPalette& colours = palette();
  painter->fillRect(rect, colours.button());
  painter->setPen(colours.color(QPalette::ButtonText));
  painter->drawText(QRect(rect.left(), rect.top(), split - rect.left(), rect.height()),
                    Qt::AlignCenter,
                    model()->headerData(logical_index, Qt::Vertical, Qt::DisplayRole).toString());
  painter->drawText(QRect(split, rect.top(), rect.right() - split, rect.height()), Qt::AlignCenter,
                    model()->headerData(logical_index, Qt::Vertical, kTrendDateRole).toString());
  painter->setPen(colours.color(QPalette::Mid));
  painter->drawLine(split, rect.top(), split, rect.bottom());
  painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  painter->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  painter->restore();
}

// --- the chart ---

namespace {

// Paints "期号" and "开奖日期" on the corner over the row header, which the table paints blank.
class IssueCorner : public QObject {
 public:
  // The filter belongs to the corner it watches, its parent. The row header is only borrowed, to
  // ask for its width, and has to live as long as the corner does; both are children of the same
  // table.
  IssueCorner(QObject* parent, const TrendRowHeader* rows) : QObject(parent), rows_(rows) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Other events pass on to the button untouched.
    if (event->type() != QEvent::Paint) return false;
    auto* corner = static_cast<QWidget*>(watched);
    QStyleOptionHeader option;
    // Copies the corner's state, its being disabled included, which is why the enabled flag and
    // the active colours are put back afterwards.
    option.initFrom(corner);
    // The corner button is disabled, its labels are not.
    option.state |= QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Active);
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    QPainter painter(corner);
    // When the corner is narrower than the issue column the split stops at its edge, and the
    // date's part becomes empty rather than negative in width.
    const int split = std::min(rows_->issue_width(), corner->width());
    const QRect parts[] = {QRect(0, 0, split, corner->height()),
                           QRect(split, 0, corner->width() - split, corner->height())};
    const QString names[] = {QStringLiteral("期号"), QStringLiteral("开奖日期")};
    for (int i = 0; i < 2; ++i) {
      option.rect = parts[i];
      option.text = names[i];
      corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    }
    // Tells Qt that the event is dealt with; otherwise the button would paint its blank face over
    // the headings.
    return true;
  }

 private:
  const TrendRowHeader* rows_;
};

// The splitter's handle: a grip wide enough to find and take, which says what it does.
class TrendSplitterHandle : public QSplitterHandle {
 public:
  TrendSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
      : QSplitterHandle(orientation, parent) {
    setAccessibleName(QStringLiteral("走势图与统计行的分隔条"));
    setToolTip(QStringLiteral("上下拖动，调整走势图与表下统计行的高度；拖到底可隐藏统计行"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.button());
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(0, height() - 1, width(), height() - 1);
    // Three dots in the middle, the grip.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.color(QPalette::ButtonText));
    const int middle = height() / 2;
    for (int i = -1; i <= 1; ++i) {
      // The dots stand 10 pixels apart around the centre: in a handle 400 wide they are at 190,
      // 200 and 210.
      painter.drawEllipse(QPoint(width() / 2 + i * 10, middle), 2, 2);
    }
  }
};

class TrendSplitter : public QSplitter {
 public:
  using QSplitter::QSplitter;

 protected:
  // QSplitter calls this itself for each widget added, so deriving from it is the way to put in
  // another handle. The splitter is the handle's parent and deletes it.
  QSplitterHandle* createHandle() override { return new TrendSplitterHandle(orientation(), this); }
};

// Sets what the grid and the footer have in common: read-only, nothing selectable, scrolling
// sideways by pixels so that the two can be kept in step exactly.
QTableView* table_view(const char* name, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromUtf8(name));
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setWordWrap(false);
  view->setCornerButtonEnabled(false);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // A view does not take ownership of its delegate, so the view is made its parent to have it
  // deleted.
  view->setItemDelegate(new TrendCellDelegate(view));
  return view;
}

// Fixed sections cannot be dragged by the user, yet resizeSection() in fit() still works on them.
// The minimum of 1 keeps the style's own minimum from widening narrow columns. It sets up the
// headers a view has at that moment, so it must run after they have been replaced.
void fix_sections(QTableView* view) {
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
  }
  view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

// The one source of the row height for both the screen and the picture.
int row_height_of(const QFont& font) { return QFontMetrics(font).height() + 4; }

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent), colours_(TrendColours::of(palette())) {
  grid_model_ = new TrendGridModel(this);
  footer_model_ = new TrendFooterModel(this);
  grid_ = table_view("trend_view", this);
  grid_->setHorizontalHeader(new TrendHeaderView(grid_));
  auto* rows = new TrendRowHeader(grid_);
  // Both headers are replaced before fix_sections() and setModel(), which act on whatever headers
  // are in place.
  grid_->setVerticalHeader(rows);
  fix_sections(grid_);
  grid_->setModel(grid_model_);
  // The corner button is a child that the table makes for itself, without an accessor, so it is
  // looked up by type.
  if (auto* corner = grid_->findChild<QAbstractButton*>()) {
    corner->setObjectName(QStringLiteral("issue_corner"));
    corner->installEventFilter(new IssueCorner(corner, rows));
  }
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown here and in the footer, so that both viewports lose the same width to it. If one
  // bar could vanish, the columns would end differently and the sideways scroll ranges would no
  // longer agree.
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  footer_ = table_view("trend_footer", this);
  fix_sections(footer_);
  footer_->setModel(footer_model_);
  footer_->horizontalHeader()->hide();
  // Its own vertical bar lines its columns up with the grid's and scrolls its rows when the
  // user makes it lower than all of them.
  footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  footer_->setFocusPolicy(Qt::NoFocus);
  // Both scroll sideways together; the footer's bar, under everything, moves both.
  connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(),
          &QScrollBar::setValue);
  // The two bars set each other without going round in circles, because a scroll bar given the
  // value it already has emits nothing.
  connect(footer_->horizontalScrollBar(), &QScrollBar::valueChanged, grid_->horizontalScrollBar(),
          &QScrollBar::setValue);
  // The newest draw stays in view as the grid's height settles, until the user scrolls away.
  QScrollBar* down = grid_->verticalScrollBar();
  // When only the maximum grows, the value has not changed yet and the flag still tells whether
  // the user was at the end. From 100 of 100 to 100 of 140, the flag is true and the bar is moved
  // to 140.
  connect(down, &QScrollBar::rangeChanged, this, [this, down](int, int most) {
    if (at_newest_) down->setValue(most);
  });
  // Any move of the bar decides the flag anew: scrolling away clears it, and scrolling back to the
  // end sets it again.
  connect(down, &QScrollBar::valueChanged, this,
          [this, down](int value) { at_newest_ = value == down->maximum(); });

  // The user gives the draws more room by dragging the footer down, or hides it.
  splitter_ = new TrendSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("trend_splitter"));
  splitter_->setHandleWidth(10);
  splitter_->addWidget(grid_);
  splitter_->addWidget(footer_);
  // Handle 1 is the one between the two widgets, so it exists only after both were added; handle 0
  // lies before the first widget and is kept hidden.
  splitter_->handle(1)->setObjectName(QStringLiteral("trend_splitter_handle"));
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, true);
  // When the splitter changes size, the draws take up the difference and the footer keeps its
  // height.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  // The signal comes from dragging the handle and not from setSizes(), so share_height() does not
  // set the flag itself. Once it is set, resizing and refitting leave the user's division alone.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { user_split_ = true; });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter_);
  recolour();
  // Needs both models in place, as column widths can only be given to sections that exist.
  fit();
}

// Both models get the same window before fit(), which measures the texts of both. The window is
// copied to the grid and only then moved to the footer; the other way round the grid would get
// nothing.
void TrendChart::set_data(TrendChartData data, std::shared_ptr<const TrendWindow> window) {
  grid_model_->set_data(std::move(data), window);
  footer_model_->set_window(std::move(window));
  fit();
  // The reset and the new sizes can move the scroll bar and so clear the flag. It is set
  // afterwards, so that later changes of the range keep following the newest draw, which is the
  // bottom row.
  at_newest_ = true;
  grid_->scrollToBottom();
}

void TrendChart::set_window(std::shared_ptr<const TrendWindow> window) {
  grid_model_->set_window(window);
  footer_model_->set_window(std::move(window));
  fit();
  at_newest_ = true;
  grid_->scrollToBottom();
}

void TrendChart::set_footer_shown(bool shown) {
  footer_->setVisible(shown);
  // Shares the height anew even if the user had dragged the handle before.
  if (shown) share_height();
}

// Asks whether the footer itself was hidden. isVisible() would also be false while the window
// around it is not yet shown.
bool TrendChart::footer_shown() const { return !footer_->isHidden(); }

void TrendChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) recolour();
  if (event->type() == QEvent::FontChange) {
    // A new font goes through here as well, because the grid model keeps its own bold copy of it;
    // fit() then measures with the new sizes.
    recolour();
    fit();
  }
}

void TrendChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!user_split_) share_height();
}

void TrendChart::recolour() {
  colours_ = TrendColours::of(palette());
  grid_model_->set_look(colours_, grid_->font());
  footer_model_->set_look(colours_);
}

// The grid is given enough for kTrendRowsShown rows and the footer gets what is left, up to its
// full height. Of 790 pixels with 600 wanted by the grid, the footer gets 190; with 900 wanted it
// gets 0 and is collapsed. What exceeds the footer's maximum goes back to the grid.
void TrendChart::share_height() {
  const int total = splitter_->height() - splitter_->handleWidth();
  // Before the first layout there is no height to share, and a hidden footer takes none.
  if (total <= 0 || footer_->isHidden()) return;
  const int row_height = grid_->verticalHeader()->defaultSectionSize();
  const int grid_wanted = grid_->horizontalHeader()->sizeHint().height() +
                          kTrendRowsShown * row_height + 2 * grid_->frameWidth();
  const int footer = std::clamp(total - grid_wanted, 0, footer_->maximumHeight());
  splitter_->setSizes({total - footer, footer});
}

// Measures everything that depends on the font or the window: row height, column widths, the row
// headers and the footer's limits. It has to run again after either changes, and once both models
// hold the new window. The height is shared last, because that reads the row height and the
// footer's maximum set here.
void TrendChart::fit() {
  const QFontMetrics plain(grid_->font());
  QFont bold_font = grid_->font();
  bold_font.setBold(true);
  const QFontMetrics bold(bold_font);
  const int row_height = row_height_of(grid_->font());
  for (QTableView* view : {grid_, footer_}) {
    view->verticalHeader()->setMinimumSectionSize(row_height);
    view->verticalHeader()->setDefaultSectionSize(row_height);
  }
  // Each column as wide as the widest thing it shows: its label, its longest gap (the largest
  // number of its grid), a drawn number in bold, the footer's figures; the shapes' widest ratio.
  const TrendWindow* window = grid_model_->window();
  for (int column = 0; column < kTrendChartColumns; ++column) {
    int width = plain.horizontalAdvance(
        grid_model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    if (column < kTrendColumns) {
      width = std::max(width, bold.horizontalAdvance(QString::number(trend_column(column).number)));
      if (window) {
        const double longest = window
                                   ->columns[static_cast<std::size_t>(column)]
                                            [static_cast<std::size_t>(TrendFigure::longest_gap)]
                                   .value;
        // Figures are held as doubles, so the gap is rounded to a whole number and written with
        // count_text() before it is measured.
        width = std::max(width, plain.horizontalAdvance(QString::fromStdString(
                                    count_text(static_cast<std::int64_t>(std::llround(longest))))));
      }
      for (int row = 0; row < kTrendFooterRows; ++row) {
        // Without a window the footer's texts are empty and add no width, which leaves the label
        // and the number to decide.
        width = std::max(width, plain.horizontalAdvance(footer_model_->text(row, column)));
      }
    } else {
      width = std::max(width, plain.horizontalAdvance(QStringLiteral("2:2:2")));
    }
    width += 8;
    // Kept for picture_input(), so that the picture has the columns of the screen.
    column_widths_[static_cast<std::size_t>(column)] = width;
    grid_->horizontalHeader()->resizeSection(column, width);
    footer_->horizontalHeader()->resizeSection(column, width);
  }
  // The two row headers as wide as each other, so that the columns line up.
  grid_->verticalHeader()->setMinimumWidth(0);
  footer_->verticalHeader()->setMinimumWidth(0);
  const int header_width = std::max(grid_->verticalHeader()->sizeHint().width(),
                                    footer_->verticalHeader()->sizeHint().width());
  grid_->verticalHeader()->setFixedWidth(header_width);
  footer_->verticalHeader()->setFixedWidth(header_width);
  const int bar_and_frame =
      footer_->horizontalScrollBar()->sizeHint().height() + 2 * footer_->frameWidth();
  // The upper limit is all the rows with the scroll bar and frame, so no empty space opens below
  // them; the lower one leaves a single row visible. With rows of 20 and 18 for bar and frame, the
  // minimum is 38. Dragging past it collapses the footer.
  footer_->setMaximumHeight(kTrendFooterRows * row_height + bar_and_frame);
  footer_->setMinimumHeight(row_height + bar_and_frame);
  if (!user_split_) share_height();
}

// Gathers all that the picture needs while still at the widget, so that trend_picture_png()
// touches no widget and can run on another thread. The widths are those of the last fit(), and the
// row height comes from the same font.
TrendPictureInput TrendChart::picture_input(const QString& title) const {
  TrendPictureInput input;
  input.data = grid_model_->data();
  input.window = grid_model_->shared_window();
  input.colours = colours_;
  input.font = grid_->font();
  input.title = title;
  input.column_widths = column_widths_;
  input.row_height = row_height_of(grid_->font());
  const QFontMetrics metrics(grid_->font());
  input.issue_width = issue_column_width(metrics, issue_digits(grid_model_));
  input.date_width = date_column_width(metrics);
  return input;
}

// --- the picture ---

namespace {

constexpr int kPictureMargin = 8;
// Rows painted into one band before it is deflated: a band of a full-width chart takes a few
// megabytes.
constexpr int kPictureBandRows = 64;

// Paints cells as the delegate does: each its background, then its text centred in its colour
// and font. The texts are laid out once each (there are few of them: numbers and ratios) and the
// font is set only when it changes, which makes a picture of thousands of rows quick to paint.
class CellPainter {
 public:
  CellPainter(QPainter& painter, const QFont& font, const QColor& text)
      : painter_(painter), font_(font), bold_(font), text_(text) {
    bold_.setBold(true);
    // Matches bold_set_ starting as false: the flag always has to say which font the painter
    // holds.
    painter_.setFont(font_);
  }

  void paint(const QRect& rect, const QAbstractItemModel& model, const QModelIndex& index) {
    const QVariant background = model.data(index, Qt::BackgroundRole);
    if (background.isValid()) painter_.fillRect(rect, background.value<QBrush>());
    const QString text = model.data(index, Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant colour = model.data(index, Qt::ForegroundRole);
    const bool bold = model.data(index, Qt::FontRole).isValid();
    // Anything else that changed the painter's font during this object's life would make the flag
    // wrong, and cells would come out in the wrong weight.
    if (bold != bold_set_) {
      painter_.setFont(bold ? bold_ : font_);
      bold_set_ = bold;
    }
    painter_.setPen(colour.isValid() ? colour.value<QBrush>().color() : text_);
    // Bold and plain layouts are kept apart because the same number has another size in each.
    auto& laid_out = bold ? bold_texts_ : texts_;
    auto found = laid_out.find(text);
    if (found == laid_out.end()) {
      QStaticText made(text);
      // Spares Qt the search for markup in each text.
      made.setTextFormat(Qt::PlainText);
      // Lays the text out in the font it will be drawn with, so that the size read below is the
      // true one.
      made.prepare(QTransform(), bold ? bold_ : font_);
      found = laid_out.insert(text, made);
    }
    const QSizeF size = found->size();
    // drawStaticText() takes the top left corner, not a baseline, so centring is half of the space
    // left over: a text 14 wide in a cell of 30 starts 8 in.
    painter_.drawStaticText(QPointF(rect.left() + (rect.width() - size.width()) / 2,
                                    rect.top() + (rect.height() - size.height()) / 2),
                            *found);
  }

 private:
  QPainter& painter_;
  QFont font_;
  QFont bold_;
  QColor text_;
  bool bold_set_ = false;
  QHash<QString, QStaticText> texts_;
  QHash<QString, QStaticText> bold_texts_;
};

}  // namespace

// Places every part in picture coordinates, each from the one before. With a font height of 16,
// rows of 20 and 3 draws, the header begins at 8 + 16 + 8 = 32 and is 40 high, the rows begin at
// 72, and the footer at 72 + 60 + 4 = 136.
TrendPictureLayout trend_picture_layout(const TrendPictureInput& input) {
  TrendPictureLayout layout;
  const QFontMetrics metrics(input.font);
  int x = kPictureMargin + input.issue_width + input.date_width;
  for (int column = 0; column < kTrendChartColumns; ++column) {
    layout.column_left[static_cast<std::size_t>(column)] = x;
    x += input.column_widths[static_cast<std::size_t>(column)];
  }
  layout.width = x + kPictureMargin;
  layout.header_top = kPictureMargin + metrics.height() + 8;
  layout.header_height = 2 * metrics.height() + 8;
  layout.rows_top = layout.header_top + layout.header_height;
  layout.row_height = input.row_height;
  // Without a window there are no rows, and the footer follows the header directly after the gap
  // of 4.
  const int rows = input.window ? static_cast<int>(input.window->draws) : 0;
  layout.footer_top = layout.rows_top + rows * input.row_height + 4;
  layout.height = layout.footer_top + kTrendFooterRows * input.row_height + kPictureMargin;
  return layout;
}

std::string trend_picture_png(const TrendPictureInput& input, std::stop_token stop) {
  StopCheck check(stop);
  const TrendPictureLayout layout = trend_picture_layout(input);
  const QPalette& palette = input.colours.palette;
  // Models of its own, on this thread, over the same table and window.
  TrendGridModel grid;
  grid.set_data(input.data, input.window);
  grid.set_look(input.colours, input.font);
  TrendFooterModel footer;
  footer.set_window(input.window);
  footer.set_look(input.colours);
  const QColor text = palette.color(QPalette::Text);
  const QColor line = palette.color(QPalette::Mid);
  const int left = kPictureMargin;
  const int date_left = left + input.issue_width;
  const int cells_left = date_left + input.date_width;
  const int right = layout.width - kPictureMargin;

  PngStrips png(layout.width, layout.height);
  // One image serves all the bands, so memory does not grow with the number of draws.
  QImage band(layout.width, kPictureBandRows * input.row_height, QImage::Format_RGB32);
  int band_top = 0;  // of the picture, where the band at hand begins
  // Paints the picture's part from band_top to `until` with `paint`, which draws in picture
  // coordinates, band by band.
  const auto paint_until = [&](int until, const std::function<void(QPainter&, int, int)>& paint) {
    // Each call carries on where the last one stopped and ends exactly at `until`, so calls with
    // rising limits cover the picture without gaps or overlaps. A limit that does not fill a band
    // makes a shorter one: after a header ending at 72, the first band of draws starts at 72 and
    // holds 64 whole rows.
    while (band_top < until) {
      check.now();
      const int rows = std::min(band.height(), until - band_top);
      // The image still holds the previous band. Filling it wipes that out and also gives the
      // margins and gaps their background.
      band.fill(palette.color(QPalette::Base));
      {
        // The inner block ends the painter before the band's pixels are read by add().
        QPainter painter(&band);
        // Shifts picture coordinates so that band_top falls on the image's first line. The clip
        // that follows is therefore given in picture coordinates as well.
        painter.translate(0, -band_top);
        painter.setClipRect(0, band_top, layout.width, rows);
        paint(painter, band_top, band_top + rows);
      }
      png.add(band, rows);
      band_top += rows;
    }
  };
  const QFontMetrics metrics(input.font);

  // The title and the two lines of column names, as the header shows them.
  paint_until(layout.rows_top, [&](QPainter& p, int, int) {
    p.setFont(input.font);
    p.setPen(text);
    p.drawText(QRect(left, kPictureMargin, right - left, metrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, input.title);
    const int top = layout.header_top;
    const int middle = top + layout.header_height / 2;
    const int bottom = top + layout.header_height;
    p.fillRect(QRect(left, top, right - left, layout.header_height), palette.button());
    p.setPen(palette.color(QPalette::ButtonText));
    p.drawText(QRect(left, top, input.issue_width, layout.header_height), Qt::AlignCenter,
               QStringLiteral("期号"));
    p.drawText(QRect(date_left, top, input.date_width, layout.header_height), Qt::AlignCenter,
               QStringLiteral("开奖日期"));
    // The inner loop moves `column` to the start of the next group, so the outer loop goes group
    // by group and has no step of its own.
    for (int column = 0; column < kTrendChartColumns;) {
      const int group = trend_group(column);
      const int first = column;
      while (column < kTrendChartColumns && trend_group(column) == group) ++column;
      const int x0 = layout.column_left[static_cast<std::size_t>(first)];
      // The last group has no following column to end at, so it ends at the right margin.
      const int x1 = column < kTrendChartColumns
                         ? layout.column_left[static_cast<std::size_t>(column)]
                         : right;
      p.setPen(palette.color(QPalette::ButtonText));
      p.drawText(QRect(x0, top, x1 - x0, middle - top), Qt::AlignCenter, trend_group_title(group));
      for (int c = first; c < column; ++c) {
        const int x = layout.column_left[static_cast<std::size_t>(c)];
        p.drawText(
            QRect(x, middle, input.column_widths[static_cast<std::size_t>(c)], bottom - middle),
            Qt::AlignCenter, grid.headerData(c, Qt::Horizontal).toString());
      }
      p.setPen(line);
      p.drawLine(x0, top, x0, bottom);
      p.drawLine(x0, middle, x1, middle);
    }
    p.setPen(line);
    p.drawLine(left, bottom - 1, right, bottom - 1);
    p.drawLine(date_left, top, date_left, bottom);
    p.drawLine(cells_left, top, cells_left, bottom);
  });

  // The rows, then the footer, each row with its header cells, the lines between the cells.
  const auto paint_rows = [&](QPainter& p, int from, int to, int top,
                              const QAbstractItemModel& model, int rows, bool footer_rows) {
    // Made for each band, since each band has its own painter; the laid-out texts are reused
    // within that band.
    CellPainter cells(p, input.font, text);
    // The first row is rounded down and the last up, so a row cut by a band's edge is painted in
    // both bands and the clip keeps the proper part of each. With top 72, rows of 20 and a band
    // from 1352 to 2632, this gives 1280 / 20 = 64 and 2579 / 20 = 128, so rows 64 to 127.
    const int first = std::max(0, (from - top) / input.row_height);
    const int last = std::min(rows, (to - top + input.row_height - 1) / input.row_height);
    for (int r = first; r < last; ++r) {
      check();
      const int y = top + r * input.row_height;
      p.fillRect(QRect(left, y, cells_left - left, input.row_height), palette.button());
      p.setPen(palette.color(QPalette::ButtonText));
      if (footer_rows) {
        // A footer row's name takes the space of issue and date together, which is also why no
        // line is drawn between them below.
        p.drawText(QRect(left, y, cells_left - left, input.row_height), Qt::AlignCenter,
                   model.headerData(r, Qt::Vertical).toString());
      } else {
        p.drawText(QRect(left, y, input.issue_width, input.row_height), Qt::AlignCenter,
                   model.headerData(r, Qt::Vertical).toString());
        p.drawText(QRect(date_left, y, input.date_width, input.row_height), Qt::AlignCenter,
                   model.headerData(r, Qt::Vertical, kTrendDateRole).toString());
      }
      for (int column = 0; column < kTrendChartColumns; ++column) {
        const QRect cell(layout.column_left[static_cast<std::size_t>(column)], y,
                         input.column_widths[static_cast<std::size_t>(column)], input.row_height);
        cells.paint(cell, model, model.index(r, column));
      }
      p.setPen(line);
      // Drawn after the cells, whose backgrounds would otherwise cover it.
      p.drawLine(left, y + input.row_height - 1, right, y + input.row_height - 1);
    }
    // The lines between the columns, over the rows of this band.
    const int y0 = std::max(from, top);
    const int y1 = std::min(to, top + rows * input.row_height);
    if (y1 <= y0) return;
    p.setPen(line);
    p.drawLine(left, y0, left, y1);
    if (!footer_rows) p.drawLine(date_left, y0, date_left, y1);
    for (const int x : layout.column_left) p.drawLine(x, y0, x, y1);
    p.drawLine(right - 1, y0, right - 1, y1);
  };
  const int rows = grid.rowCount();
  // Goes on to the footer's top, so the gap below the last draw is filled as part of these bands.
  paint_until(layout.footer_top, [&](QPainter& p, int from, int to) {
    paint_rows(p, from, to, layout.rows_top, grid, rows, false);
  });
  // Reaches the picture's full height, bottom margin included, so that every line announced to
  // `png` has been added when finish() is called.
  paint_until(layout.height, [&](QPainter& p, int from, int to) {
    paint_rows(p, from, to, layout.footer_top, footer, kTrendFooterRows, true);
  });
  return png.finish();
}

}  // namespace tarvelio
