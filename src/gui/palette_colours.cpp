// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/palette_colours.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tarvelio {

namespace {

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// In 8-bit channels, as a style sheet or a cell will hold it, so that the contrast checked is
// the contrast shown.
QColor mixed(const QColor& from, const QColor& to, double share) {
  const auto mix = [share](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * share));
  };
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// Recolours its widget's text on every palette change; lives and dies with the widget.
class ReadableText : public QObject {
 public:
  ReadableText(QWidget* widget, const QColor& wanted) : QObject(widget), wanted_(wanted) {
    widget->installEventFilter(this);
    apply(widget);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::PaletteChange) apply(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void apply(QWidget* widget) const {
    const QPalette& current = widget->palette();
    const QColor text = readable_on(wanted_, current.color(widget->backgroundRole()));
    // Setting the same colour again would only send another palette change.
    if (current.color(widget->foregroundRole()) == text) return;
    // Only the text role is the widget's own; the rest keeps following the theme.
    QPalette own;
    own.setColor(widget->foregroundRole(), text);
    widget->setPalette(own);
  }

  QColor wanted_;
};

}  // namespace

double relative_luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast_ratio(const QColor& first, const QColor& second) {
  const double a = relative_luminance(first);
  const double b = relative_luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readable_on(const QColor& wanted, const QColor& background, double ratio) {
  if (contrast_ratio(wanted, background) >= ratio) return wanted.toRgb();
  // Toward black on a light background, toward white on a dark one: the mix that first reaches
  // the ratio keeps as much of the hue as it can.
  const QColor end = relative_luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
  for (int step = 1; step <= 20; ++step) {
    const QColor candidate = mixed(wanted, end, step / 20.0);
    if (contrast_ratio(candidate, background) >= ratio) return candidate;
  }
  return end;
}

QColor readable_on_window(const QColor& wanted, const QPalette& palette) {
  return readable_on(wanted, palette.color(QPalette::Window));
}

QColor readable_on_base(const QColor& wanted, const QPalette& palette) {
  return readable_on(wanted, palette.color(QPalette::Base));
}

QColor tinted_background(const QColor& tint, double strength, const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  double share = std::clamp(strength, 0.0, 1.0);
  QColor background = mixed(base, tint, share);
  while (share > 0 && contrast_ratio(text, background) < kMinimumContrast) {
    share = std::max(0.0, share - 0.05);
    background = mixed(base, tint, share);
  }
  return background;
}

bool is_dark(const QPalette& palette) {
  return relative_luminance(palette.color(QPalette::Window)) <
         relative_luminance(palette.color(QPalette::WindowText));
}

QPalette dark_fusion_palette() {
  QPalette dark;
  const QColor window(53, 53, 53);
  const QColor base(35, 35, 35);
  const QColor text(230, 230, 230);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::red);
  dark.setColor(QPalette::Link, QColor(110, 170, 255));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
  return dark;
}

void keep_text_readable(QWidget* widget, const QColor& wanted) { new ReadableText(widget, wanted); }

}  // namespace tarvelio
