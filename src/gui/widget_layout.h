// SPDX-License-Identifier: GPL-3.0-or-later
// Layout helpers shared by the main window and the prize-check dialog: children with their own
// gaps before and after them, captioned frames, sizes given in characters and lines, and the
// centred placement of a top-level window.
#pragma once

#include <QMargins>
#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <initializer_list>
#include <optional>
#include <utility>

class QBoxLayout;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tarvelio {

// The top-left corner that centres a window on a screen: offsets rounded down, negative on a
// screen smaller than the window.
QPoint centred_origin(QSize screen, QSize window);

// Where a top-level window of `window` size goes on a screen of `screen` size whose free area
// (without panels and docks) is `available`: the position of its frame's top-left corner and
// the size of its inside, as move() and resize() take them. Where the free area holds the window
// and its `frame`, the window keeps its size, centred on the whole screen unless that would put
// part of it outside the free area (under a panel). On a smaller area the window is shrunk until
// it fits there with its frame and is centred there, so that neither its title bar and menus nor
// its bottom bar land off-screen.
QRect window_placement(QSize screen, QRect available, QSize window, QMargins frame = {});

// The screen a window is placed on and its free area: `given` as a screen entirely free (for
// tests), otherwise the primary screen; `fallback` entirely free when there is no screen at all.
struct ScreenArea {
  QSize size;
  QRect available;
};
ScreenArea screen_area(std::optional<QSize> given, QSize fallback);

// Moves and sizes `window` by window_placement(), and places it again, frame included, as soon
// as the window system has framed it (after it is first shown).
void place_window(QWidget* window, QSize screen, QRect available, QSize size);

// Lays out children one after another: each child has its own gap before and after it, and the
// gaps of neighbours add up.
class Packer {
 public:
  explicit Packer(QBoxLayout* layout);

  void add(QWidget* widget, int before, int after, int stretch = 0, Qt::Alignment align = {});
  void add(QLayout* layout, int before, int after, int stretch = 0);
  // Closes the line: the last child's gap, then free room when `stretch_after`, so that the
  // children line up from the start.
  void finish(bool stretch_after);

 private:
  void space(int before);

  QBoxLayout* layout_;
  int pending_ = 0;
};

struct Spaced {
  QWidget* widget;
  int pad;  // room on either side
};

// A row of widgets lined up from the left.
QHBoxLayout* row_of(std::initializer_list<Spaced> items);

// A frame with a caption and an inner margin of 10, whose children are stacked top to bottom.
std::pair<QGroupBox*, QVBoxLayout*> captioned_frame(const char* caption, QWidget* parent);

// An entry exactly as wide as `chars` digits, frame and inner margins included.
void set_width_in_chars(QLineEdit* entry, int chars);

// A button with its object name (which tests find it by) that Enter in an entry never presses:
// none of the windows has a default button.
QPushButton* named_button(const QString& caption, const QString& name, QWidget* parent);

// A button at least as wide as `chars` digits besides its margins; a longer caption widens it.
void set_min_width_in_chars(QPushButton* button, int chars);

// A plain-text area that asks for a given number of lines of height at first.
class TextArea : public QPlainTextEdit {
 public:
  TextArea(int lines, QWidget* parent);

  QSize sizeHint() const override;

 private:
  int lines_;
};

// The whole text of a text area as the user sees it: blocks end with "\n", and every other
// character (a no-break space too) is kept as it stands.
QString plain_text_of(const QPlainTextEdit* area);

}  // namespace tarvelio
