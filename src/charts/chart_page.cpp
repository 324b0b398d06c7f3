// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/chart_page.h"

#include "core/number_text.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvelio {

using namespace chart_parts;

// Gives a page its frame and supplies the parts its charts are drawn with. The summary and
// whatever a page adds through picture_layout() sit inside one picture widget, while the button
// row stays outside it, so grabbing the picture leaves the buttons out. In chart_parts, a redraw
// starts with fresh_chart, which replaces the view's chart; series and axes are then added to the
// new one. Tooltips belong to the view instead of the chart, so they survive that replacement and
// look up the current chart at each event.
ChartPage::ChartPage(QWidget* parent) : QWidget(parent) {
  auto* page_layout = new QVBoxLayout(this);
  page_layout->setContentsMargins(5, 5, 5, 5);
  // What the picture shows: everything on the page above the save button.
  picture_ = new QWidget(this);
  picture_->setObjectName(QStringLiteral("picture"));
  picture_->setAutoFillBackground(true);
  picture_layout_ = new QVBoxLayout(picture_);
  picture_layout_->setContentsMargins(0, 0, 0, 0);
  summary_ = summary_label(picture_);
  summary_->setObjectName(QStringLiteral("summary"));
  picture_layout_->addWidget(summary_);
  page_layout->addWidget(picture_, 1);
  QPushButton* save = named_button(QStringLiteral("💾 保存图片"), QStringLiteral("save_btn"), this);
  connect(save, &QPushButton::clicked, this, &ChartPage::save_requested);
  button_row_ = new QHBoxLayout;
  button_row_->addStretch(1);
  button_row_->addWidget(save);
  page_layout->addLayout(button_row_);
}

namespace chart_parts {

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

QString fixed(double value, int decimals) { return text_of(fixed_text(value, decimals)); }

QString grouped(std::int64_t count) { return text_of(count_text(count)); }

QString yuan(double amount) { return text_of(yuan_text(amount)); }

QString chance(double probability) { return text_of(chance_text(probability)); }

QString share(double part) { return text_of(share_text(part)); }

// Takes a fraction, not a percentage: 0.123 is scaled to 12.3 first and comes out as "12.3%".
QString percent(double share) { return fixed(share * 100, 1) + QLatin1Char('%'); }

QString rounding_text(Rounding rounding) {
  switch (rounding) {
    case Rounding::ten_thousand:
      return QStringLiteral("四舍五入到万位");
    case Rounding::thousand:
      return QStringLiteral("四舍五入到千位");
    case Rounding::none:
      // The switch has no default, so a compiler can warn about a new enumerator, and a value
      // outside the enum still gets the text below.
      break;
  }
  return QStringLiteral("不四舍五入");
}

QLabel* summary_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QChartView* chart_view(const char* name, QWidget* parent) {
  auto* view = new QChartView(new QChart, parent);
  view->setObjectName(QString::fromUtf8(name));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(300);
  return view;
}

// The view gives the old chart back when it takes the new one.
QChart* fresh_chart(QChartView* view, const QString& title) {
  QChart* old = view->chart();
  // The theme is set while the chart is empty, because setting one overwrites colours already
  // given to series in the chart.
  auto* chart = new QChart;
  // The window's palette: when it changes, the window hears first and its children after.
  chart->setTheme(is_dark(view->window()->palette()) ? QChart::ChartThemeDark
                                                     : QChart::ChartThemeLight);
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  view->setChart(chart);
  // Must follow setChart, which ends the view's ownership of the old chart. Its series and axes
  // die with it, so no pointer to them may be kept across a redraw.
  delete old;
  return chart;
}

QValueAxis* value_axis(const QString& title, double low, double high, const QString& format) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(low, high);
  axis->setLabelFormat(format);
  return axis;
}

QLineSeries* line(const QString& name, const QColor& color, Qt::PenStyle style, qreal width) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(color);
  pen.setWidthF(width);
  pen.setStyle(style);
  series->setPen(pen);
  return series;
}

QTableWidget* table(const char* name, QWidget* parent) {
  auto* made = new QTableWidget(parent);
  made->setObjectName(QString::fromUtf8(name));
  made->setEditTriggers(QAbstractItemView::NoEditTriggers);
  made->setSelectionMode(QAbstractItemView::NoSelection);
  made->setFocusPolicy(Qt::NoFocus);
  return made;
}

QTableWidgetItem* cell(const QString& text, const QColor& background) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  if (background.isValid()) item->setBackground(background);
  return item;
}

void fit_columns(QTableWidget* table) {
  table->resizeColumnsToContents();
  table->resizeRowsToContents();
}

void fit_height(QTableWidget* table) {
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A header of 24, seven rows of 30 and a frame of 1 give 24 + 210 + 2 = 236. The height is fixed
  // from the rows as they are now, so fill the table and call fit_columns first.
  table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                        table->verticalHeader()->length() + 2 * table->frameWidth());
}

namespace {

// Answers the tooltip events of a chart view's viewport.
class ChartTips : public QObject {
 public:
  // The view is the parent, so this object dies with it, and set_chart_tips can find it among the
  // view's children.
  ChartTips(QChartView* view, std::function<QString(std::int64_t)> tip)
      : QObject(view), view_(view), tip_(std::move(tip)) {
    setObjectName(QStringLiteral("chart_tips"));
    // The toolkit asks for a tooltip only where the pointer has moved and rested.
    view->viewport()->setMouseTracking(true);
    // The viewport receives the pointer's events, not the view itself, and help->pos() is
    // therefore in the viewport coordinates that mapToScene expects.
    view->viewport()->installEventFilter(this);
  }
  void set(std::function<QString(std::int64_t)> tip) { tip_ = std::move(tip); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = tip_at(help->pos());
    if (text.isEmpty()) {
      // Removes a tip still showing from an earlier position.
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, view_->viewport());
    }
    // The event ends here even without a text, so the view does not go on to handle the tooltip
    // itself.
    return true;
  }

 private:
  QString tip_at(QPoint pos) const {
    QChart* chart = view_->chart();
    if (!tip_ || !chart || chart->series().isEmpty()) return {};
    // Viewport position to scene, then to the chart's own coordinates, in which plotArea is given.
    const QPointF at = chart->mapFromScene(view_->mapToScene(pos));
    if (!chart->plotArea().contains(at)) return {};
    // The value is read on the axes of the first series, so the other series of a chart with tips
    // need the same x axis.
    const double x = chart->mapToValue(at, chart->series().front()).x();
    if (!std::isfinite(x)) return {};
    // Rounds to the nearest whole value: 2.4 asks for 2 and 2.6 for 3. On a bar chart of five
    // categories the axis runs from -0.5 to 4.5, whose ends round to -1 and 5, so the callback has
    // to check its range.
    return tip_(std::llround(x));
  }

  QChartView* view_;
  std::function<QString(std::int64_t)> tip_;
};

}  // namespace

void set_chart_tips(QChartView* view, std::function<QString(std::int64_t x)> tip) {
  for (QObject* child : view->children()) {
    // ChartTips has no Q_OBJECT macro, so qobject_cast cannot be used for it. Reusing the one
    // found keeps a single filter on the viewport however often the chart is redrawn.
    if (auto* tips = dynamic_cast<ChartTips*>(child)) {
      tips->set(std::move(tip));
      return;
    }
  }
  new ChartTips(view, std::move(tip));
}

void observed_beside_expected(QChartView* view, const ObservedBarTexts& texts,
                              const std::vector<ObservedBar>& bars) {
  QChart* chart = fresh_chart(view, texts.title);
  auto* observed = new QBarSet(texts.observed);
  auto* expected = new QBarSet(texts.expected);
  observed->setColor(kObservedColor);
  expected->setColor(kExpectedColor);
  QStringList categories;
  // Starts at 1 so that the value axis keeps a height when there are no bars or each count is
  // zero.
  double top = 1;
  for (const ObservedBar& bar : bars) {
    observed->append(static_cast<double>(bar.observed));
    expected->append(bar.expected);
    categories << bar.category;
    top = std::max({top, static_cast<double>(bar.observed), bar.expected});
  }
  auto* series = new QBarSeries;
  series->append(observed);
  series->append(expected);
  // The series and each axis must be in the chart before attachAxis can join them.
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  x->setTitleText(texts.category_axis);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  QValueAxis* y = value_axis(texts.value_axis, 0, top * 1.1, QStringLiteral("%.0f"));
  // Widens the range to round tick values; a top of 40 arrives here as 0 to 44, a tenth of
  // headroom above the tallest bar.
  y->applyNiceNumbers();
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  // Captured by value, since the callback stays with the view long after the caller's texts and
  // bars are gone.
  set_chart_tips(view, [texts, bars](std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(bars.size())) return QString();
    const ObservedBar& bar = bars[static_cast<std::size_t>(index)];
    // One arg call with all six texts fills the places in a single pass, so a "%1" inside a
    // category name would not be replaced in turn.
    return QStringLiteral("%1：%2\n%3：%4\n%5：%6")
        .arg(texts.category_axis, bar.category, texts.observed, grouped(bar.observed),
             texts.expected, fixed(bar.expected, texts.expected_decimals));
  });
}

}  // namespace chart_parts
}  // namespace tarvelio
