// SPDX-License-Identifier: GPL-3.0-or-later
// Colours the program sets itself, chosen against the palette in use so that text stays readable
// in a light and in a dark theme: the contrast ratio of two colours (as WCAG defines it), a
// colour moved in lightness until it stands out enough, and tinted backgrounds for marks.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace tarvelio {

// Text against its background keeps at least this contrast ratio (WCAG AA for normal text).
inline constexpr double kMinimumContrast = 4.5;

// WCAG's relative luminance, 0 (black) to 1 (white).
double relative_luminance(const QColor& colour);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 for equal colours, 21 for black on white.
double contrast_ratio(const QColor& first, const QColor& second);

// `wanted` itself when it stands out from `background` by `ratio`; otherwise the same hue made
// darker (on a light background) or lighter (on a dark one) until it does. Falls back to black or
// white, one of which always reaches 4.5.
QColor readable_on(const QColor& wanted, const QColor& background, double ratio = kMinimumContrast);

// Text in the hue of `wanted`, readable on the palette's window colour (labels) or base colour
// (cells, text areas).
QColor readable_on_window(const QColor& wanted, const QPalette& palette);
QColor readable_on_base(const QColor& wanted, const QPalette& palette);

// A cell background that shows `tint` with `strength` (0 none, 1 full) over the palette's base
// colour, pulled back toward the base until the palette's text colour reads on it.
QColor tinted_background(const QColor& tint, double strength, const QPalette& palette);

// Whether the palette is dark: its window colour is darker than its text.
bool is_dark(const QPalette& palette);

// A dark palette for the Fusion style, as dark desktop themes set it; for tests and screenshots.
QPalette dark_fusion_palette();

// Shows `widget`'s text in the hue of `wanted`, readable on the window colour behind it, and
// chooses it again whenever the palette changes, so that a theme switched while the program runs
// keeps it readable. The widget keeps its own colour for its text role only.
void keep_text_readable(QWidget* widget, const QColor& wanted);

}  // namespace tarvelio
