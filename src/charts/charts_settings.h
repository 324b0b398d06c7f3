// SPDX-License-Identifier: GPL-3.0-or-later
// What the charts window is opened with besides its parent and its inputs; the defaults are
// those of a normal run.
#pragma once

#include "gui/dialogs.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarvelio {

inline constexpr std::int64_t kChartBacktestSteps = 100;

// What the window keeps of itself from one opening to the next within a run: there is no
// configuration file, so the main window holds it.
struct ChartsMemory {
  QString page;               // the object name of the page in front when it was closed
  std::optional<QSize> size;  // its size then
};

struct ChartsSettings {
  std::shared_ptr<Dialogs> dialogs{};  // null: the real message boxes and file dialogs
  std::int64_t backtest_steps = kChartBacktestSteps;  // what the backtest page starts with
  // Runs first on each computation's worker; tests hold the worker there.
  std::function<void()> before_compute{};
  std::shared_ptr<ChartsMemory> memory{};  // null: the window opens as at first every time
};

}  // namespace tarvelio
