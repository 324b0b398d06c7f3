// One numbered draw: what sequencing makes of a draw record and what the analyses read.
#pragma once

#include "core/date.h"

#include <string>

namespace tarvelio {

struct SequenceEntry {
  std::string issue;
  Date date;
  int sequence_number = 0;

  friend bool operator==(const SequenceEntry&, const SequenceEntry&) = default;
};

}  // namespace tarvelio
