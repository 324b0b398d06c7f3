// The texts that the workflow commands write into the result pane. Each report begins with a
// line end and ends each of its lines with one, so that it stands between empty lines once the
// pane adds its own final line end.
#pragma once

#include "core/sequence_entry.h"
#include "history/draw_record.h"

#include <string>
#include <vector>

namespace tarvelio {

// `entries` are the numbered draws, newest first; `draws` the draw each entry came from.
std::string sequencing_report(const std::vector<SequenceEntry>& entries,
                              const std::vector<const DrawRecord*>& draws);

}  // namespace tarvelio
