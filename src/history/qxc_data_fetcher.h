// The draw history: the local history file (save and load) and, with the download, the
// draw source. Progress and error lines go to the console stream given at construction.
#pragma once

#include "history/draw_record.h"

#include <iostream>
#include <string>
#include <vector>

namespace tarvelio {

inline constexpr const char* kHistoryFileName = "qxc_history_data.txt";

class QXCDataFetcher {
 public:
  explicit QXCDataFetcher(std::ostream& console = std::cout);

  // Writes the two header lines and one line per record, in list order. The file is
  // replaced atomically: a failed save leaves the previous file as it was.
  bool save_to_file(const std::vector<DrawRecord>& data,
                    const std::string& filename = kHistoryFileName) const;

  // The records in file order; empty when the file is missing, unreadable, not UTF-8, or
  // holds a malformed draw line anywhere.
  std::vector<DrawRecord> load_from_file(const std::string& filename = kHistoryFileName) const;

  const std::string lottery_type = "qxc";

 private:
  std::ostream* console_;
};

}  // namespace tarvelio
