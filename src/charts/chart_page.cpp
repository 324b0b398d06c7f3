// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/chart_page.h"

#include "core/text_utils.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace tarvelio {

using namespace chart_parts;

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
  auto* save_row = new QHBoxLayout;
  save_row->addStretch(1);
  save_row->addWidget(save);
  page_layout->addLayout(save_row);
}

namespace chart_parts {

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

QString grouped(std::int64_t value) { return text_of(text::group_thousands(value)); }

QString percent(double share) { return fixed(share * 100, 1) + QLatin1Char('%'); }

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
  auto* chart = new QChart;
  // The window's palette: when it changes, the window hears first and its children after.
  chart->setTheme(is_dark(view->window()->palette()) ? QChart::ChartThemeDark
                                                     : QChart::ChartThemeLight);
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  view->setChart(chart);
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
  table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                        table->verticalHeader()->length() + 2 * table->frameWidth());
}

}  // namespace chart_parts
}  // namespace tarvelio
