// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window goes: its own size and centred place where the screen has room,
// fitted into the screen's free area, frame included, where it has not.
#include "gui/widget_layout.h"
#include "qt_printers.h"
#include "window_fixture.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelio {
namespace {

std::string described(const QRect& r) {
  std::ostringstream text;
  PrintTo(r, &text);
  return text.str();
}

TEST(WindowPlacement, KeepsItsSizeAndPlaceWithRoomAndFitsTheFreeAreaWithout) {
  struct Case {
    QSize screen;
    QRect available;
    QRect placed;
  };
  const std::vector<Case> cases{
      {{1920, 1080}, {0, 0, 1920, 1080}, {360, 140, 1200, 800}},
      {{1920, 1080}, {0, 27, 1920, 1053}, {360, 140, 1200, 800}},  // a top panel: unchanged
      {{1200, 800}, {0, 0, 1200, 800}, {0, 0, 1200, 800}},
      {{1366, 768}, {0, 0, 1366, 768}, {83, 0, 1200, 768}},
      {{1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {{1024, 768}, {0, 32, 1024, 736}, {0, 32, 1024, 736}},       // top panel
      {{1366, 768}, {64, 0, 1302, 768}, {115, 0, 1200, 768}},      // dock on the left
      {{1280, 800}, {0, 24, 1280, 776}, {40, 24, 1200, 776}},      // room but for the panel
      {{1920, 1080}, {1920, 0, 1024, 768}, {1920, 0, 1024, 768}},  // a second screen's area
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_placement(c.screen, c.available, kMainWindowSize), c.placed)
        << "free " << described(c.available);
  }
  // With its frame: a fitted window leaves room for it, a roomy one keeps its size, and one that
  // has room only without its frame is fitted too.
  const QMargins frame(1, 20, 1, 5);  // openbox's
  const std::vector<Case> framed{
      {{1024, 768}, {0, 32, 1024, 736}, {0, 32, 1022, 711}},
      {{1366, 768}, {0, 0, 1366, 768}, {82, 0, 1200, 743}},
      {{1920, 1080}, {0, 0, 1920, 1080}, {360, 140, 1200, 800}},
      {{1200, 800}, {0, 0, 1200, 800}, {0, 0, 1198, 775}},
      {{1280, 825}, {0, 0, 1280, 825}, {40, 0, 1200, 800}},
      {{1280, 860}, {0, 0, 1280, 835}, {40, 10, 1200, 800}},   // pushed up off a bottom panel
      {{1280, 860}, {0, 35, 1280, 825}, {40, 35, 1200, 800}},  // and down off a top one
  };
  for (const Case& c : framed) {
    EXPECT_EQ(window_placement(c.screen, c.available, kMainWindowSize, frame), c.placed)
        << "framed, free " << described(c.available);
  }
}

class MainWindowPlacement : public test::WindowTest {};

TEST_F(MainWindowPlacement, OnTheGivenScreen) {
  open(WindowOptions{.screen_size = QSize(1920, 1080)});
  EXPECT_EQ(window->pos(), QPoint(360, 140));
  EXPECT_EQ(window->size(), QSize(1200, 800));
  window.reset();

  open(WindowOptions{.screen_size = QSize(1024, 768)});
  EXPECT_EQ(window->frameGeometry(), QRect(0, 0, 1024, 768));
}

QRect on_screen(const QWidget* widget) {
  return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// Run on screens of several sizes, offscreen and under a window manager (see CMakeLists.txt):
// the window on the real primary screen, its menus and its bottom lines in the free area.
TEST_F(MainWindowPlacement, OnThePrimaryScreenWithTheMenusReachable) {
  open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();
  SCOPED_TRACE("screen " + described(screen->geometry()) + ", free " + described(available));
  std::vector<const QWidget*> parts{window.get(), window->menuBar()};
  for (const char* name : {"status", "credit_lbl", "ad_lbl"}) parts.push_back(child<QWidget>(name));
  const auto inside = [&] {
    if (!available.contains(window->frameGeometry())) return false;
    return std::all_of(parts.begin(), parts.end(),
                       [&](const QWidget* part) { return available.contains(on_screen(part)); });
  };
  // A window manager frames the window after it is mapped, and the window moves then.
  EXPECT_TRUE(QTest::qWaitFor(inside, 5000))
      << "window " << described(window->frameGeometry()) << ", bottom line "
      << described(on_screen(child<QWidget>("ad_lbl")));
  const QMargins frame = window->windowHandle()->frameMargins();
  const QSize framed = kMainWindowSize.grownBy(frame);
  if (available.width() >= framed.width() && available.height() >= framed.height()) {
    EXPECT_EQ(window->pos(), centred_origin(screen->size(), kMainWindowSize));
    EXPECT_EQ(window->size(), kMainWindowSize);
  } else {
    // As large as the free area allows.
    EXPECT_EQ(window->frameGeometry().size(),
              kMainWindowSize.grownBy(frame).boundedTo(available.size()));
  }
}

}  // namespace
}  // namespace tarvelio
