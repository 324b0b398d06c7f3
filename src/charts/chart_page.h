// SPDX-License-Identifier: GPL-3.0-or-later
// A page of the charts window and what every page is made of. A page reads what it needs on the
// UI thread, computes its figures on the window's worker from one reading of the draws and the
// main window's fields, and then shows them; the window only lays the pages out, runs their
// computations and shows each page's figures in turn.
#pragma once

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

 protected:
  // The text at the top of the picture, and the picture's layout under it.
  QLabel* summary() const { return summary_; }
  QVBoxLayout* picture_layout() const { return picture_layout_; }

 private:
  QWidget* picture_ = nullptr;
  QLabel* summary_ = nullptr;
  QVBoxLayout* picture_layout_ = nullptr;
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

QString text_of(const std::string& utf8);
QString fixed(double value, int decimals = 2);
QString grouped(std::int64_t value);
QString percent(double share);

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

}  // namespace chart_parts
}  // namespace tarvelio
