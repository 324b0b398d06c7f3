// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/trend_chart.h"

#include "core/number_text.h"
#include "core/rule_era.h"
#include "core/ticket.h"
#include "gui/palette_colours.h"

#include <QAbstractButton>
#include <QBrush>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvelio {

namespace {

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

QColor TrendColours::mark(const QColor& tint, double chance) const {
  // Full at a chance of 1 in 10,000, as rare as the grid can tell apart.
  const double rarity = std::clamp(
      std::log10(kUnusualChance / std::max(chance, 1e-300)) / std::log10(kUnusualChance / 1e-4),
      0.0, 1.0);
  return tinted_background(tint, 0.3 + 0.4 * rarity, palette);
}

QString trend_group_title(int group) { return text_of(trend_group_name(group)); }

QString trend_footer_row_title(int row) { return text_of(trend_footer_row_name(row)); }

// --- the grid ---

void TrendGridModel::set_data(TrendChartData data, std::shared_ptr<const TrendWindow> window) {
  beginResetModel();
  data_ = std::move(data);
  window_ = std::move(window);
  endResetModel();
}

void TrendGridModel::set_window(std::shared_ptr<const TrendWindow> window) {
  beginResetModel();
  window_ = std::move(window);
  endResetModel();
}

void TrendGridModel::set_data(TrendChartData data, TrendPeriod period) {
  std::shared_ptr<const TrendWindow> window(data.table, &data.table->window(period));
  set_data(std::move(data), std::move(window));
}

void TrendGridModel::set_period(TrendPeriod period) {
  set_window(std::shared_ptr<const TrendWindow>(data_.table, &data_.table->window(period)));
}

void TrendGridModel::set_look(const TrendColours& colours, const QFont& font) {
  colours_ = colours;
  bold_ = font;
  bold_.setBold(true);
  if (rowCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

const DrawRecord& TrendGridModel::draw(std::int64_t row) const {
  return (*data_.draws)[static_cast<std::size_t>(data_.table->row_count() - 1 - row)];
}

int TrendGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !window_ || !data_.table ? 0 : static_cast<int>(window_->draws);
}

int TrendGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTrendChartColumns;
}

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
    if (column == kTrendColumns) {
      const SumBand& band = table.sum_band;
      return issue + QStringLiteral("前区和值%1；独立均匀开奖的期望%2，约%3落在%4–%5之间")
                         .arg(value, text_of(fixed_text(band.mean, 2)), chance(band.inside_chance),
                              text_of(fixed_text(band.low, 2)), text_of(fixed_text(band.high, 2)));
    }
    const std::vector<ShapeShare>& shares = column == kTrendColumns + 1   ? window_->odd_even
                                            : column == kTrendColumns + 2 ? window_->big_small
                                                                          : window_->remainders;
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
  const std::int64_t row = window_->first_row + index.row();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return text_of(trend_cell_text(*data_.table, row, column, TrendTextForm::window));
    case Qt::BackgroundRole:
      return QBrush(background(row, column));
    case Qt::ForegroundRole:
      if (column >= kTrendColumns || data_.table->drawn(row, column)) return QBrush(colours_.text);
      return QBrush(data_.table->possible(row, column)
                        ? colours_.muted_on_band[static_cast<std::size_t>(trend_group(column))]
                        : colours_.muted_on_impossible);
    case Qt::FontRole:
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

QVariant TrendGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= kTrendChartColumns) return {};
    if (role == kTrendGroupRole) return trend_group_title(trend_group(section));
    if (role == Qt::DisplayRole) return text_of(trend_column_label(section));
    if (role == Qt::ToolTipRole) return number_name(section);
    return {};
  }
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
  fill_backgrounds();
  endResetModel();
}

void TrendFooterModel::set_look(const TrendColours& colours) {
  colours_ = colours;
  fill_backgrounds();
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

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

const TrendValue* TrendFooterModel::figure(int row, int column) const {
  if (!window_ || column >= kTrendColumns) return nullptr;
  return &window_->columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row / 2)];
}

QString TrendFooterModel::text(int row, int column) const {
  if (!window_) return QString();
  return text_of(trend_footer_text(*window_, row, column, TrendTextForm::window));
}

QColor TrendFooterModel::background(int row, int column) const {
  const QColor band = colours_.band[static_cast<std::size_t>(trend_group(column))];
  const TrendValue* f = figure(row, column);
  if (!f || row % 2 == 1 || !(f->chance < kUnusualChance)) return band;
  switch (static_cast<TrendFigure>(row / 2)) {
    case TrendFigure::count:
      return colours_.mark(f->value > f->expected ? colours_.more : colours_.fewer, f->chance);
    case TrendFigure::longest_gap:
    case TrendFigure::current_gap:
      return colours_.mark(colours_.long_gap, f->chance);
    case TrendFigure::longest_run:
      return colours_.mark(colours_.long_run, f->chance);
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
      return QBrush(row % 2 == 0
                        ? colours_.text
                        : colours_.muted_on_band[static_cast<std::size_t>(trend_group(column))]);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ToolTipRole: {
      const TrendValue* f = figure(row, column);
      if (!f) return {};
      const auto which = static_cast<TrendFigure>(row / 2);
      QString tip = number_name(column) + QStringLiteral("的") + text_of(trend_figure_name(which)) +
                    QStringLiteral("：") + text(row - row % 2, column) +
                    QStringLiteral("，独立均匀开奖的期望") + figure_text(f->expected, false);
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
  const QVariant background = index.data(Qt::BackgroundRole);
  if (background.isValid()) painter->fillRect(option.rect, background.value<QBrush>());
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  const QVariant colour = index.data(Qt::ForegroundRole);
  const QVariant font = index.data(Qt::FontRole);
  painter->save();
  painter->setPen(colour.isValid() ? colour.value<QBrush>().color()
                                   : option.palette.color(QPalette::Text));
  painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
  painter->drawText(option.rect, Qt::AlignCenter, text);
  painter->restore();
}

// --- the header ---

TrendHeaderView::TrendHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

QSize TrendHeaderView::sizeHint() const {
  QSize hint = QHeaderView::sizeHint();
  hint.setHeight(2 * fontMetrics().height() + 8);
  return hint;
}

void TrendHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  if (!rect.isValid() || !model()) return;
  // The group's name is drawn across all its sections; each section paints the part over it.
  const int group = trend_group(logical_index);
  int first = logical_index;
  while (first > 0 && trend_group(first - 1) == group) --first;
  int last = logical_index;
  while (last + 1 < count() && trend_group(last + 1) == group) ++last;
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
  painter->drawLine(rect.right(), logical_index == last ? rect.top() : middle, rect.right(),
                    rect.bottom());
  painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  painter->restore();
}

// --- the chart ---

namespace {

// Paints "期号" on the corner over the issue column, which the table paints blank.
class IssueCorner : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* corner = static_cast<QWidget*>(watched);
    QStyleOptionHeader option;
    option.initFrom(corner);
    // The corner button is disabled, its label is not.
    option.state |= QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Active);
    option.rect = corner->rect();
    option.text = QStringLiteral("期号");
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    QPainter painter(corner);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    return true;
  }
};

QTableView* table_view(const char* name, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromUtf8(name));
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setWordWrap(false);
  view->setCornerButtonEnabled(false);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
  }
  view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  view->setItemDelegate(new TrendCellDelegate(view));
  return view;
}

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent), colours_(TrendColours::of(palette())) {
  grid_model_ = new TrendGridModel(this);
  footer_model_ = new TrendFooterModel(this);
  grid_ = table_view("trend_view", this);
  grid_->setHorizontalHeader(new TrendHeaderView(grid_));
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setMinimumSectionSize(1);
  grid_->setModel(grid_model_);
  if (auto* corner = grid_->findChild<QAbstractButton*>()) {
    corner->setObjectName(QStringLiteral("issue_corner"));
    corner->installEventFilter(new IssueCorner(corner));
  }
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  footer_ = table_view("trend_footer", this);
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
  connect(footer_->horizontalScrollBar(), &QScrollBar::valueChanged, grid_->horizontalScrollBar(),
          &QScrollBar::setValue);

  // On a low screen the user gives the draws more room by dragging the footer down.
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("trend_splitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(grid_);
  splitter_->addWidget(footer_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter_);
  recolour();
  fit();
}

void TrendChart::set_data(TrendChartData data, std::shared_ptr<const TrendWindow> window) {
  grid_model_->set_data(std::move(data), window);
  footer_model_->set_window(std::move(window));
  fit();
  grid_->scrollToBottom();
}

void TrendChart::set_window(std::shared_ptr<const TrendWindow> window) {
  grid_model_->set_window(window);
  footer_model_->set_window(std::move(window));
  fit();
  grid_->scrollToBottom();
}

void TrendChart::set_data(TrendChartData data, TrendPeriod period) {
  std::shared_ptr<const TrendWindow> window(data.table, &data.table->window(period));
  set_data(std::move(data), std::move(window));
}

void TrendChart::set_period(TrendPeriod period) {
  const std::shared_ptr<const TrendTable>& table = grid_model_->data().table;
  set_window(std::shared_ptr<const TrendWindow>(table, &table->window(period)));
}

void TrendChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) recolour();
  if (event->type() == QEvent::FontChange) {
    recolour();
    fit();
  }
}

void TrendChart::recolour() {
  colours_ = TrendColours::of(palette());
  grid_model_->set_look(colours_, grid_->font());
  footer_model_->set_look(colours_);
}

void TrendChart::fit() {
  const QFontMetrics plain(grid_->font());
  QFont bold_font = grid_->font();
  bold_font.setBold(true);
  const QFontMetrics bold(bold_font);
  const int row_height = plain.height() + 4;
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
        width = std::max(width, plain.horizontalAdvance(QString::number(std::llround(longest))));
      }
      for (int row = 0; row < kTrendFooterRows; ++row) {
        width = std::max(width, plain.horizontalAdvance(footer_model_->text(row, column)));
      }
    } else {
      width = std::max(width, plain.horizontalAdvance(QStringLiteral("2:2:2")));
    }
    width += 8;
    grid_->horizontalHeader()->resizeSection(column, width);
    footer_->horizontalHeader()->resizeSection(column, width);
  }
  // The two issue columns as wide as each other, so that the columns line up.
  grid_->verticalHeader()->setMinimumWidth(0);
  footer_->verticalHeader()->setMinimumWidth(0);
  const int header_width = std::max(grid_->verticalHeader()->sizeHint().width(),
                                    footer_->verticalHeader()->sizeHint().width());
  grid_->verticalHeader()->setFixedWidth(header_width);
  footer_->verticalHeader()->setFixedWidth(header_width);
  const int bar_and_frame =
      footer_->horizontalScrollBar()->sizeHint().height() + 2 * footer_->frameWidth();
  footer_->setMaximumHeight(kTrendFooterRows * row_height + bar_and_frame);
  footer_->setMinimumHeight(2 * row_height + bar_and_frame);
  // All of the footer's rows while the draws keep room; the splitter keeps what the user set.
  if (!footer_sized_) {
    footer_sized_ = true;
    splitter_->setSizes(
        {std::max(1, splitter_->height() - footer_->maximumHeight()), footer_->maximumHeight()});
  }
}

}  // namespace tarvelio
