// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the main window and its help window reads on what lies behind it, in the light
// Fusion palette and in a dark one, also when the theme changes while the window is open.
#include "gui/palette_colours.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

QPalette light_fusion_palette() {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return fusion->standardPalette();
}

// The colour painted behind a widget that does not fill its own background.
QColor background_behind(const QWidget* widget) {
  while (!widget->isWindow() && !widget->autoFillBackground()) widget = widget->parentWidget();
  return widget->palette().color(widget->backgroundRole());
}

QColor text_of(const QWidget* widget) { return widget->palette().color(widget->foregroundRole()); }

std::string name_of(const QWidget* widget) {
  if (const auto* area = qobject_cast<const QPlainTextEdit*>(widget->parentWidget())) {
    widget = area;  // its viewport, which shows the text
  }
  const QString name = widget->objectName();
  if (!name.isEmpty()) return name.toStdString();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text().toStdString();
  return widget->metaObject()->className();
}

class WindowColours : public test::WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    QApplication::setPalette(theme_before_);
  }

  // Switches the whole application to `palette`, as a desktop theme does.
  static void use_theme(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
  }

  // Every label and text area of the main window and its help windows, each with what is
  // behind it.
  void expect_all_readable(const char* theme) {
    SCOPED_TRACE(theme);
    std::vector<const QWidget*> texts;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (label->isVisibleTo(window.get())) texts.push_back(label);
    }
    ASSERT_GE(texts.size(), 4u);  // the info line, the status, the credit and the slogan at least
    const auto areas = window->findChildren<QPlainTextEdit*>();
    ASSERT_GE(areas.size(), 2) << "the result pane and a help window's text";
    for (const QPlainTextEdit* area : areas) texts.push_back(area->viewport());
    for (const QWidget* text : texts) {
      const QColor colour = text_of(text);
      const QColor background = background_behind(text);
      EXPECT_GE(contrast_ratio(colour, background), kMinimumContrast)
          << name_of(text) << ": " << colour.name().toStdString() << " on "
          << background.name().toStdString();
    }
  }

  QColor colour_of(const char* label) { return text_of(child<QLabel>(label)); }

  const QPalette theme_before_ = QApplication::palette();
};

TEST_F(WindowColours, TextsReadInTheLightAndTheDarkPaletteAndFollowAThemeChange) {
  use_theme(light_fusion_palette());
  open();
  window->_show_help();
  expect_all_readable("light");
  // Blue reads on the light window as it is; gray is only darkened.
  EXPECT_EQ(colour_of("ad_lbl"), QColor(Qt::blue));
  const QColor light_gray = colour_of("info_lbl");
  EXPECT_TRUE(light_gray.red() == light_gray.green() && light_gray.green() == light_gray.blue())
      << light_gray.name().toStdString();
  EXPECT_LT(light_gray.red(), 128);
  EXPECT_EQ(colour_of("credit_lbl"), light_gray);

  // The theme changes while the window is open.
  use_theme(dark_fusion_palette());
  expect_all_readable("dark, switched to");
  const QColor dark_blue = colour_of("ad_lbl");
  EXPECT_GT(dark_blue.blue(), dark_blue.red())
      << "no longer blue: " << dark_blue.name().toStdString();
  EXPECT_GT(colour_of("info_lbl").red(), 128);

  use_theme(light_fusion_palette());
  EXPECT_EQ(colour_of("ad_lbl"), QColor(Qt::blue));
  EXPECT_EQ(colour_of("info_lbl"), light_gray);

  // A window opened in the dark theme.
  use_theme(dark_fusion_palette());
  window.reset();
  open();
  window->_show_help();
  expect_all_readable("dark from the start");
  EXPECT_EQ(colour_of("ad_lbl"), dark_blue);
}

}  // namespace
}  // namespace tarvelio
