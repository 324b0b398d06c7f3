// SPDX-License-Identifier: GPL-3.0-or-later
// One numbered draw: what sequencing makes of a draw record and what the analyses read.
#pragma once

#include "core/date.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvelio {

struct SequenceEntry {
  std::string issue;
  Date date;
  int sequence_number = 0;

  friend bool operator==(const SequenceEntry&, const SequenceEntry&) = default;
};

// Shared read-only between threads and replaced, never changed in place.
using SequenceList = std::shared_ptr<const std::vector<SequenceEntry>>;

}  // namespace tarvelio
