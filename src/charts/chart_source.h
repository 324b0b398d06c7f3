// SPDX-License-Identifier: GPL-3.0-or-later
// What the charts window's pages compute their figures from.
#pragma once

#include "core/rounding.h"
#include "core/sequence_entry.h"
#include "history/draw_record.h"
#include "workflow/workflow_tasks.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvelio {

// What the pages' figures are computed from, on the worker: the draws and the main window's
// fields read on the UI thread at one moment, and the draws numbered once for every page.
struct ChartSource {
  DrawList draws;  // newest first; never null
  AnalysisParameters parameters;
  std::optional<std::int64_t> period;  // the main window's 分析期数; none: all draws
  Rounding rounding = Rounding::none;
  std::vector<SequenceEntry> entries;  // the draws that could be numbered
};

}  // namespace tarvelio
