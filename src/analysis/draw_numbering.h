// SPDX-License-Identifier: GPL-3.0-or-later
// Which draws of a history get a sequence number, and which: those the converter accepts, in the
// draws' order; the others are left out, the converter's console saying why. Sequencing, the
// backtest and the charts all number a history this way.
#pragma once

#include "core/qxc_core_algorithm.h"
#include "core/sequence_entry.h"
#include "history/draw_record.h"

#include <span>
#include <vector>

namespace tarvelio {

// Calls visit(draw, sequence_number) for each draw that can be numbered, in order.
template <typename Visit>
void for_each_numbered_draw(std::span<const DrawRecord> draws,
                            const QXCSequenceNumberConverter& converter, Visit&& visit) {
  for (const DrawRecord& draw : draws) {
    if (const auto number = converter.encode_to_sequence(draw.front_numbers, draw.back_number)) {
      visit(draw, *number);
    }
  }
}

// The entries of the draws that can be numbered, in order.
std::vector<SequenceEntry> sequence_entries(std::span<const DrawRecord> draws,
                                            const QXCSequenceNumberConverter& converter);

}  // namespace tarvelio
