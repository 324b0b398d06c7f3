// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/draw_numbering.h"

#include "core/large_pages.h"

namespace tarvelio {

std::vector<SequenceEntry> sequence_entries(std::span<const DrawRecord> draws,
                                            const QXCSequenceNumberConverter& converter) {
  std::vector<SequenceEntry> entries;
  reserve_mapped(entries, draws.size());
  for_each_numbered_draw(draws, converter, [&](const DrawRecord& draw, int number) {
    // Made in place, so that the issue is copied once.
    SequenceEntry& entry = entries.emplace_back();
    entry.issue = draw.issue;
    entry.date = draw.date;
    entry.sequence_number = number;
  });
  return entries;
}

}  // namespace tarvelio
