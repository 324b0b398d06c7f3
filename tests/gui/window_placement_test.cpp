// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window goes: its own size and centred place where the screen has room,
// fitted into the screen's free area where it has not.
#include "gui/widget_layout.h"
#include "qt_printers.h"
#include "window_fixture.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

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
  // A fitted window leaves room for its frame; a roomy one keeps its size.
  const QMargins frame(4, 30, 4, 4);
  EXPECT_EQ(window_placement({1024, 768}, {0, 32, 1024, 736}, kMainWindowSize, frame),
            QRect(0, 32, 1016, 702));
  EXPECT_EQ(window_placement({1920, 1080}, {0, 0, 1920, 1080}, kMainWindowSize, frame),
            QRect(360, 140, 1200, 800));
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

// Run on screens of several sizes (see CMakeLists.txt): the window on the real primary screen.
TEST_F(MainWindowPlacement, OnThePrimaryScreenWithTheMenusReachable) {
  open();
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();
  SCOPED_TRACE("screen " + described(screen->geometry()) + ", free " + described(available));
  if (available.width() >= 1200 && available.height() >= 800) {
    EXPECT_EQ(window->pos(), centred_origin(screen->size(), kMainWindowSize));
    EXPECT_EQ(window->size(), kMainWindowSize);
  } else {
    EXPECT_TRUE(available.contains(window->frameGeometry())) << described(window->frameGeometry());
    const QRect menus(window->menuBar()->mapToGlobal(QPoint(0, 0)), window->menuBar()->size());
    EXPECT_TRUE(available.contains(menus)) << described(menus);
  }
}

}  // namespace
}  // namespace tarvelio
