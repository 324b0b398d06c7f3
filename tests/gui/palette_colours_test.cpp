// SPDX-License-Identifier: GPL-3.0-or-later
// The contrast rule every colour of the program's own is held to, in a light and a dark palette.
#include "gui/palette_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace tarvelio {
namespace {

TEST(PaletteColours, ContrastRatioFollowsTheDefinition) {
  EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(contrast_ratio(Qt::blue, Qt::white), 8.59, 0.01);
}

TEST(PaletteColours, ReadableColoursKeepTheRatioInBothPalettes) {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  ASSERT_TRUE(fusion);
  const QPalette light = fusion->standardPalette();
  const QPalette dark = dark_fusion_palette();
  EXPECT_FALSE(is_dark(light));
  EXPECT_TRUE(is_dark(dark));
  for (const QPalette& palette : {light, dark}) {
    for (const QColor wanted : {QColor(Qt::blue), QColor(Qt::gray), QColor(0x1a, 0x73, 0xe8),
                                QColor(255, 214, 153), QColor(Qt::yellow), QColor(Qt::black)}) {
      EXPECT_GE(
          contrast_ratio(readable_on_window(wanted, palette), palette.color(QPalette::Window)),
          kMinimumContrast)
          << wanted.name().toStdString();
      EXPECT_GE(contrast_ratio(readable_on_base(wanted, palette), palette.color(QPalette::Base)),
                kMinimumContrast);
      const QColor cell = tinted_background(wanted, 1.0, palette);
      EXPECT_GE(contrast_ratio(palette.color(QPalette::Text), cell), kMinimumContrast);
    }
  }
  // A colour that already reads is left as it is.
  EXPECT_EQ(readable_on(Qt::blue, Qt::white), QColor(Qt::blue));
}

}  // namespace
}  // namespace tarvelio
