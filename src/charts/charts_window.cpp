// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/charts_window.h"

#include "analysis/draw_numbering.h"
#include "charts/chart_page.h"
#include "charts/chart_pages.h"
#include "charts/chart_source.h"
#include "charts/trend_page.h"
#include "core/qxc_core_algorithm.h"
#include "core/stop_check.h"
#include "gui/palette_colours.h"
#include "gui/widget_layout.h"
#include "gui/worker.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

using namespace chart_parts;

namespace {

// Computes the pages' figures in the background and draws them one page at a time. compute()
// collects the pages' jobs and, without a source to reuse, the main window's inputs; the worker
// then builds the source and runs the jobs, and the completion stores the figures and queues the
// pages for drawing. The last good source is kept, so one page can be recomputed on the same draws
// as the others. busy() spans both the worker and the drawing queue and keeps a second computation
// out. A palette change goes straight to the drawing queue with the stored figures.
const QString kBusyText = QStringLiteral("正在计算统计图表...");

// Worker: numbers the draws once for every page; touches nothing of Qt.
std::shared_ptr<const ChartSource> chart_source(const ChartInputs& inputs) {
  auto source = std::make_shared<ChartSource>();
  // A null list becomes an empty one, so that source->draws can be dereferenced everywhere.
  source->draws = inputs.draws ? inputs.draws : std::make_shared<const std::vector<DrawRecord>>();
  source->parameters = inputs.parameters;
  source->period = parse_period(inputs.parameters.period_text);
  source->rounding = inputs.parameters.rounding;
  std::ostream quiet(nullptr);  // draws that cannot be numbered are left out silently
  source->entries = sequence_entries(*source->draws, QXCSequenceNumberConverter(quiet));
  return source;
}

}  // namespace

ChartsWindow::ChartsWindow(QWidget* parent, std::function<ChartInputs()> read_inputs,
                           ChartsSettings settings)
    : QWidget(parent, Qt::Window),
      read_inputs_(std::move(read_inputs)),
      dialogs_(settings.dialogs ? settings.dialogs : std::make_shared<QtDialogs>()),
      before_compute_(settings.before_compute),
      memory_(settings.memory),
      worker_(std::make_unique<Worker>(this)) {
  // Closing destroys the window, so a plain pointer to it must not be used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("charts_window"));
  setWindowTitle(QStringLiteral("统计图表"));
  // Stands in for the screen's size when there is no primary screen, so that place_window still
  // gets a usable area.
  QSize screen = memory_ && memory_->size ? *memory_->size : kChartsWindowSize;
  QRect available(QPoint(0, 0), screen);
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = primary->size();
    available = primary->availableGeometry();
  }
  // At first larger on a larger screen, for more of the 走势图.
  const QSize size = memory_ && memory_->size ? *memory_->size : TrendPage::window_size(available);
  place_window(this, screen, available, size);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status_lbl"));
  keep_text_readable(status_, QColor(Qt::gray));
  refresh_btn_ = named_button(QStringLiteral("🔄 刷新"), QStringLiteral("refresh_btn"), this);
  auto* top = new QHBoxLayout;
  top->addWidget(status_, 1);
  top->addWidget(refresh_btn_);
  layout->addLayout(top);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("charts_tabs"));
  layout->addWidget(tabs_, 1);

  for (const ChartPageKind& kind : chart_pages()) {
    ChartPage* page = kind.make(tabs_, settings);
    page->setObjectName(QString::fromUtf8(kind.object_name));
    // The page's position in pages_ identifies it from here on: the same index is used for
    // figures_, new_figures_ and chart_pages().
    const std::size_t index = pages_.size();
    pages_.push_back(page);
    connect(page, &ChartPage::save_requested, this, [this, page] { save_picture(page); });
    connect(page, &ChartPage::recompute_requested, this, [this, index] {
      // Until a computation has succeeded there is no source to reuse, and the request does
      // nothing.
      if (source_) compute({index}, source_);
    });
    tabs_->addTab(page, QString::fromUtf8(kind.name));
    tabs_->setTabToolTip(tabs_->count() - 1, page_tip(kind));
    // Only possible once the page has been added as a tab.
    if (memory_ && memory_->page == page->objectName()) tabs_->setCurrentWidget(page);
  }
  // Kept parallel to pages_ and sized before refresh(), whose completion writes into both by
  // index.
  figures_.resize(pages_.size());
  new_figures_.assign(pages_.size(), false);

  connect(refresh_btn_, &QPushButton::clicked, this, &ChartsWindow::refresh);
  show();
  refresh();
}

// The worker, on its way out, asks a running computation to stop and drops its result.
ChartsWindow::~ChartsWindow() = default;

// The worker may be finished while pages still wait to be drawn; that counts as busy too.
bool ChartsWindow::busy() const { return worker_->busy() || !pending_pages_.empty(); }

ChartPage* ChartsWindow::page(const char* object_name) const {
  for (ChartPage* page : pages_) {
    if (page->objectName() == QLatin1String(object_name)) return page;
  }
  return nullptr;
}

void ChartsWindow::refresh() {
  std::vector<std::size_t> all(pages_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  // A null source makes compute() read the inputs afresh.
  compute(std::move(all), nullptr);
}

void ChartsWindow::compute(std::vector<std::size_t> indices,
                           std::shared_ptr<const ChartSource> source) {
  if (busy()) return;
  refresh_btn_->setEnabled(false);
  status_->setText(kBusyText);
  std::vector<PageJob> jobs;
  // Jobs are made here on the UI thread because job() reads the page's controls; the worker then
  // needs no widget.
  for (const std::size_t index : indices) jobs.push_back(pages_[index]->job());
  std::optional<ChartInputs> inputs;
  // Read only when there is no source, which is also the only case in which the worker
  // dereferences them.
  if (!source) inputs = read_inputs_();
  auto job = [inputs = std::move(inputs), source = std::move(source), jobs = std::move(jobs),
              indices, hold = before_compute_,
              window = this](std::stop_token stop) mutable -> Worker::Completion {
    if (hold) hold();
    std::vector<PageFigures> figures;
    QString failure;
    try {
      StopCheck check(stop);
      if (!source) source = chart_source(*inputs);
      for (const PageJob& page_job : jobs) {
        // A stop request is noticed between pages as well as inside a page's own job.
        check.now();
        figures.push_back(page_job(*source, stop));
      }
    } catch (const Stopped&) {
      throw;  // nothing to show: the window is going
    } catch (const std::exception& e) {
      failure = QStringLiteral("计算失败：") + text_of(e.what());
    } catch (...) {  // nothing may escape a worker
      failure = QStringLiteral("计算失败：未知错误");
    }
    // The members are changed only in this completion, which touches widgets and so belongs on the
    // UI thread. If any job failed, nothing of the batch is stored and the earlier source and
    // charts stay.
    return [window, source, indices, figures = std::move(figures), failure] {
      if (failure.isEmpty()) {
        window->source_ = source;
        for (std::size_t i = 0; i < indices.size(); ++i) {
          window->figures_[indices[i]] = figures[i];
          window->new_figures_[indices[i]] = true;
        }
        window->show_status();
        window->show_pages(indices);
      } else {
        window->status_->setText(failure);
      }
      // With four pages the first is drawn at once and three stay queued, so the button remains
      // off here and show_next_page sets it again after the last.
      window->refresh_btn_->setEnabled(!window->busy());
    };
  };
  // No completion will come if the worker did not start, so the button is restored here.
  if (const auto started = worker_->start(std::move(job)); !started) {
    refresh_btn_->setEnabled(true);
    status_->setText(QStringLiteral("计算失败：") + text_of(started.error()));
  }
}

void ChartsWindow::show_status() {
  const ChartSource& source = *source_;
  if (source.draws->empty()) {
    status_->setText(QStringLiteral("暂无数据，请先联网更新数据"));
    return;
  }
  // The period in plain decimal, as the prediction's report writes "分析期数：{period}期".
  const QString period = source.period && *source.period > 0
                             ? QString::number(*source.period) + QStringLiteral("期")
                             : QStringLiteral("全部");
  status_->setText(QStringLiteral("共%1期 | 分析期数：%2 | %3")
                       .arg(grouped(static_cast<std::int64_t>(source.draws->size())), period,
                            rounding_text(source.rounding)));
}

void ChartsWindow::show_pages(std::vector<std::size_t> indices) {
  // currentIndex() is -1 when there is no current tab; it is then taken as 0.
  const auto front = std::find(indices.begin(), indices.end(),
                               static_cast<std::size_t>(std::max(tabs_->currentIndex(), 0)));
  // Moves the page in front to the head and keeps the order of the rest: with tab 2 in front, 0 1
  // 2 3 becomes 2 0 1 3.
  if (front != indices.end()) std::rotate(indices.begin(), front, front + 1);
  // Overwriting a queue still being drawn loses no page: changeEvent lists each page that has
  // figures, and queued pages had theirs stored beforehand.
  pending_pages_ = std::move(indices);
  show_next_page();
}

void ChartsWindow::show_next_page() {
  // Normal when a palette change replaced the queue: the earlier timer still fires and may find
  // the work done.
  if (pending_pages_.empty()) return;
  const std::size_t index = pending_pages_.front();
  pending_pages_.erase(pending_pages_.begin());
  if (figures_[index]) {
    pages_[index]->show_figures(figures_[index], new_figures_[index]);
    // Cleared only once the page has drawn them, so a palette change arriving before the first
    // drawing still presents the figures as new.
    new_figures_[index] = false;
  }
  if (!pending_pages_.empty()) {
    // Going through the event loop between pages lets the window paint and answer input. With the
    // window as context, the call is dropped if it is destroyed first.
    QTimer::singleShot(0, this, &ChartsWindow::show_next_page);
  } else {
    refresh_btn_->setEnabled(!busy());
  }
}

TrendPeriod ChartsWindow::trend_period() const {
  // The cast depends on the "trend_page" row of chart_pages() making a TrendPage; renaming or
  // removing that row breaks this and set_trend_period.
  return static_cast<const TrendPage*>(page("trend_page"))->trend_period();
}

void ChartsWindow::set_trend_period(TrendPeriod period) {
  static_cast<TrendPage*>(page("trend_page"))->set_trend_period(period);
}

void ChartsWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // After the window has been painted in the new palette, in an event of its own: the first
  // paint after a change of palette is slow enough without the charts being rebuilt in it.
  if (event->type() == QEvent::PaletteChange && !palette_pending_) {
    // Further palette events before the timer fires are covered by the one redraw already queued.
    palette_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      palette_pending_ = false;
      std::vector<std::size_t> shown;
      for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (figures_[i]) shown.push_back(i);
      }
      if (!shown.empty()) show_pages(std::move(shown));
    });
  }
}

void ChartsWindow::closeEvent(QCloseEvent* event) {
  if (memory_) {
    // Stored by name, which the constructor compares with each page, so the choice does not depend
    // on tab order.
    memory_->page = tabs_->currentWidget()->objectName();
    memory_->size = size();
  }
  QWidget::closeEvent(event);
}

void ChartsWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Goes through closeEvent, so the page and size are remembered this way too.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChartsWindow::save_picture(const ChartPage* page) {
  const auto index =
      static_cast<std::size_t>(std::find(pages_.begin(), pages_.end(), page) - pages_.begin());
  if (index >= pages_.size()) return;
  SaveFileRequest request;
  request.title = QStringLiteral("保存图片");
  request.directory = QCoreApplication::applicationDirPath();
  request.file_name =
      QStringLiteral("七星彩%1.png").arg(QString::fromUtf8(chart_pages()[index].name));
  request.default_suffix = QStringLiteral("png");
  request.filters = {QStringLiteral("PNG 图片 (*.png)"), QStringLiteral("所有文件 (*.*)")};
  const std::optional<QString> path = dialogs_->save_file_name(this, request);
  // No path means that no file was chosen, and nothing is saved.
  if (!path) return;

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is made in memory first, so a failed encoding is reported before save_and_report is
  // given the path.
  if (!page->picture()->grab().save(&buffer, "PNG")) {
    dialogs_->error(this, QStringLiteral("错误"), QStringLiteral("保存失败：无法生成图片"));
    return;
  }
  save_and_report(*dialogs_, this, *path, bytes, QStringLiteral("图片已保存到:\n"));
}

}  // namespace tarvelio
