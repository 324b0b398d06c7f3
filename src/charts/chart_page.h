// SPDX-License-Identifier: GPL-3.0-or-later
// A page of the charts window and what the pages are drawn with. A page reads what it needs on
// the UI thread, computes its figures on the window's worker from one reading of the draws and
// the main window's fields (charts/chart_source.h), and shows them; the window only lays the
// pages out, runs their computations and shows each page's figures in turn.
#pragma once

#include "core/rounding.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QHBoxLayout;
class QLabel;
class QLineSeries;
class QTableWidget;
class QTableWidgetItem;
class QValueAxis;
class QVBoxLayout;

namespace tarvelio {

struct ChartSource;  // charts/chart_source.h

// A page's figures as the window carries them from the worker back to the page; only the page
// knows their type.
using PageFigures = std::shared_ptr<const void>;
// Computes a page's figures on the worker; throws Stopped once `stop` is requested.
using PageJob = std::function<PageFigures(const ChartSource& source, std::stop_token stop)>;

class ChartPage : public QWidget {
  Q_OBJECT

 public:
  explicit ChartPage(QWidget* parent);

  // On the UI thread, when the window starts computing: the page's computation, holding copies of
  // whatever it reads from the page's own controls.
  virtual PageJob job() const = 0;
  // Shows figures its job computed. With `new_figures` false they were shown before and are only
  // drawn again, in the palette now in use.
  virtual void show_figures(const PageFigures& figures, bool new_figures) = 0;

  // What 保存图片 saves: everything on the page above its button.
  QWidget* picture() const { return picture_; }

 signals:
  void save_requested();
  // The page's own controls changed what it computes: its job is to run again on the figures'
  // source, the others keep theirs.
  void recompute_requested();

 protected:
  // The text at the top of the picture, and the picture's layout under it.
  QLabel* summary() const { return summary_; }
  QVBoxLayout* picture_layout() const { return picture_layout_; }
  // The row under the picture; 保存图片 is its last widget.
  QHBoxLayout* button_row() const { return button_row_; }

 private:
  QWidget* picture_ = nullptr;
  QLabel* summary_ = nullptr;
  QVBoxLayout* picture_layout_ = nullptr;
  QHBoxLayout* button_row_ = nullptr;
};

// A page whose job computes `Figures`.
template <typename Figures>
class ChartPageOf : public ChartPage {
 public:
  using ChartPage::ChartPage;

  PageJob job() const final {
    return [compute = compute()](const ChartSource& source, std::stop_token stop) -> PageFigures {
      return std::make_shared<const Figures>(compute(source, std::move(stop)));
    };
  }
  void show_figures(const PageFigures& figures, bool new_figures) final {
    show(std::static_pointer_cast<const Figures>(figures), new_figures);
  }

 protected:
  virtual std::function<Figures(const ChartSource&, std::stop_token)> compute() const = 0;
  virtual void show(const std::shared_ptr<const Figures>& figures, bool new_figures) = 0;
};

// What the pages are drawn with.
namespace chart_parts {

// The colours of the charts' series.
inline const QColor kObservedColor(0x1a, 0x73, 0xe8);
inline const QColor kExpectedColor(0xf2, 0x99, 0x00);
inline const QColor kCostColor(0xd9, 0x30, 0x25);
inline const QColor kPrizeColor(0x18, 0x80, 0x38);

// Numbers as every text for people writes them (core/number_text.h).
QString text_of(const std::string& utf8);
QString fixed(double value, int decimals = 2);  // "0.50"
QString grouped(std::int64_t count);            // "3,380"
QString yuan(double amount);                    // "1,895元", "2,142.54元"
QString chance(double probability);             // "1.458%", as the command line writes it
QString share(double part);                     // "12.34%"
QString percent(double share);                  // with one decimal: "12.3%"

// "四舍五入到万位", "四舍五入到千位", "不四舍五入".
QString rounding_text(Rounding rounding);

// A wrapped, selectable text.
QLabel* summary_label(QWidget* parent);
QChartView* chart_view(const char* name, QWidget* parent);
// Puts a fresh chart into the view and deletes the one it held. Its theme follows the palette:
// dark text on white, or light text on dark.
QChart* fresh_chart(QChartView* view, const QString& title);
QValueAxis* value_axis(const QString& title, double low, double high, const QString& format);
QLineSeries* line(const QString& name, const QColor& color, Qt::PenStyle style = Qt::SolidLine,
                  qreal width = 2);
// A table of figures that is only read: no editing, no selection, no focus.
QTableWidget* table(const char* name, QWidget* parent);
QTableWidgetItem* cell(const QString& text, const QColor& background = QColor());
void fit_columns(QTableWidget* table);
// As tall as its rows, so that nothing is cut off and no room is left empty below.
void fit_height(QTableWidget* table);

// The tooltip of a chart: wherever the pointer rests over the plot, `tip` is asked for the
// nearest whole value of the x axis (for a bar chart, the category's index) and what it returns
// is shown; an empty text shows none. Setting it again replaces the one before.
void set_chart_tips(QChartView* view, std::function<QString(std::int64_t x)> tip);

// One category of an observed-beside-expected bar chart.
struct ObservedBar {
  QString category;
  std::int64_t observed = 0;
  double expected = 0;
};
struct ObservedBarTexts {
  QString title;
  QString category_axis;  // what the categories are
  QString value_axis;     // empty: none, for short labels beside which a title would be cut
  QString observed;       // the two sets' names in the legend and the tooltip
  QString expected;
  int expected_decimals = 2;  // of the expected counts in the tooltip
};
// Draws each category's observed count beside its expected count in a fresh chart of the view,
// with the palette's theme; the tooltip of a category names it and both counts.
void observed_beside_expected(QChartView* view, const ObservedBarTexts& texts,
                              const std::vector<ObservedBar>& bars);

}  // namespace chart_parts
}  // namespace tarvelio
