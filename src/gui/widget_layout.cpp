// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widget_layout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>

namespace tarvelio {

namespace {

// Rounds toward minus infinity, so that an odd negative difference still moves left.
int floor_half(int value) { return value >= 0 ? value / 2 : (value - 1) / 2; }

int digits_width(const QWidget* widget, int chars) {
  return chars * widget->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

}  // namespace

QPoint centred_origin(QSize screen, QSize window) {
  // For a screen of 1366x768 and a window of 1401x700 the differences are -35 and 68, which gives
  // (-18, 34); plain integer division would give -17 for the first.
  return {floor_half(screen.width() - window.width()),
          floor_half(screen.height() - window.height())};
}

QRect window_placement(QSize screen, QRect available, QSize window, QMargins frame) {
  const QSize frame_size(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QSize outer = window + frame_size;
  if (available.width() >= outer.width() && available.height() >= outer.height()) {
    // Centred on the whole screen, but pushed off a panel that it would reach into.
    const QPoint centred = centred_origin(screen, window);
    const QPoint origin(std::clamp(centred.x(), available.left(),
                                   available.left() + available.width() - outer.width()),
                        std::clamp(centred.y(), available.top(),
                                   available.top() + available.height() - outer.height()));
    return {origin, window};
  }
  const QSize fitted = window.boundedTo(available.size() - frame_size);
  return {available.topLeft() + centred_origin(available.size(), fitted + frame_size), fitted};
}

ScreenArea screen_area(std::optional<QSize> given, QSize fallback) {
  if (given) return {*given, QRect(QPoint(0, 0), *given)};
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    return {primary->size(), primary->availableGeometry()};
  }
  return {fallback, QRect(QPoint(0, 0), fallback)};
}

void place_window(QWidget* window, QSize screen, QRect available, QSize size) {
  const QRect placed = window_placement(screen, available, size);
  window->resize(placed.size());
  window->move(placed.topLeft());

  // The frame is known only once the window system has framed the window: at once on some,
  // only after the window is mapped under an X window manager, never without a frame. Until
  // then the window is placed as if it had none; as soon as it is known the window is placed
  // once more, frame included, so that no part of it (a status bar at the bottom) is off-screen.
  class RefitWithFrame : public QObject {
   public:
    RefitWithFrame(QWidget* window, QSize screen, QRect available, QSize size)
        : QObject(window), screen_(screen), available_(available), size_(size) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* window = static_cast<QWidget*>(watched);
      const QWindow* handle = window->windowHandle();
      if (!handle || !window->isVisible()) return false;
      const QMargins frame = handle->frameMargins();
      // A window system that frames the window has done so before it is first painted.
      if (frame.isNull() && event->type() != QEvent::Paint) return false;
      window->removeEventFilter(this);
      deleteLater();
      if (!frame.isNull()) {
        const QRect placed = window_placement(screen_, available_, size_, frame);
        window->resize(placed.size());
        window->move(placed.topLeft());
      }
      return false;
    }

   private:
    QSize screen_;
    QRect available_;
    QSize size_;
  };
  window->installEventFilter(new RefitWithFrame(window, screen, available, size));
}

// The layout's own spacing would be added to every gap, so it is set to zero and the gaps come
// from space() alone.
Packer::Packer(QBoxLayout* layout) : layout_(layout) { layout_->setSpacing(0); }

void Packer::add(QWidget* widget, int before, int after, int stretch, Qt::Alignment align) {
  space(before);
  layout_->addWidget(widget, stretch, align);
  // The gap after a child is only remembered here; the next add() or finish() inserts it, so
  // finish() has to come last or the final gap is lost.
  pending_ = after;
}

void Packer::add(QLayout* layout, int before, int after, int stretch) {
  space(before);
  layout_->addLayout(layout, stretch);
  pending_ = after;
}

void Packer::finish(bool stretch_after) {
  space(0);
  if (stretch_after) layout_->addStretch(1);
}

void Packer::space(int before) {
  // Merges the previous child's gap with the next one's: 3 pending and 5 before become a single
  // spacer of 8.
  if (pending_ + before > 0) layout_->addSpacing(pending_ + before);
  pending_ = 0;
}

QHBoxLayout* row_of(std::initializer_list<Spaced> items) {
  // The row has no parent yet, so the caller has to put it into a layout or widget that takes
  // ownership. Pads of 3 and 5 give the gaps 3, 8 and 5, then the stretch.
  auto* row = new QHBoxLayout;
  Packer packer(row);
  for (const auto& [widget, pad] : items) packer.add(widget, pad, pad);
  packer.finish(true);
  return row;
}

std::pair<QGroupBox*, QVBoxLayout*> captioned_frame(const char* caption, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(10, 10, 10, 10);
  return {box, layout};
}

void set_width_in_chars(QLineEdit* entry, int chars) {
  // The line edit's own hint is 17 "x" wide plus its margins; keep the margins.
  const int margins =
      entry->sizeHint().width() - 17 * entry->fontMetrics().horizontalAdvance(QLatin1Char('x'));
  // With a hint of 150 and an "x" 7 wide, the margins are 150 - 119 = 31; ten digits of 8 then
  // make 111. The width is fixed from the current font, so set the font before calling this.
  entry->setFixedWidth(margins + digits_width(entry, chars));
}

QPushButton* named_button(const QString& caption, const QString& name, QWidget* parent) {
  auto* made = new QPushButton(caption, parent);
  made->setObjectName(name);
  made->setAutoDefault(false);
  return made;
}

void set_min_width_in_chars(QPushButton* button, int chars) {
  // The style's own margins around a caption of that width; no caption, so that the style does
  // not round a narrow button up.
  QStyleOptionButton option;
  option.initFrom(button);
  // Some styles reserve extra room around a button that can become the default, so the option has
  // to say so for the computed width to match.
  if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  const QSize content(digits_width(button, chars), button->fontMetrics().height());
  button->setMinimumWidth(
      button->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, button).width());
}

TextArea::TextArea(int lines, QWidget* parent) : QPlainTextEdit(parent), lines_(lines) {}

QSize TextArea::sizeHint() const {
  const QSize base = QPlainTextEdit::sizeHint();
  // The frame and the document margin each count twice, at top and bottom: 5 lines of 18 with a
  // frame of 1 and a margin of 4 give 90 + 2 + 8 = 100.
  const int margins = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin());
  return {base.width(), fontMetrics().lineSpacing() * lines_ + margins};
}

QString plain_text_of(const QPlainTextEdit* area) {
  // toPlainText() would also turn no-break spaces into blanks.
  QString text = area->document()->toRawText();
  // The raw text separates blocks with U+2029, which is the one character replaced here.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace tarvelio
