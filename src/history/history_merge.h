// SPDX-License-Identifier: GPL-3.0-or-later
// How new draws (a download or an import) and the draws the history already holds become one
// list: nothing the history holds is lost because a source is short, partial or numbered
// differently.
#pragma once

#include "history/draw_record.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvelio {

// Orders draws newest first: later dates first, on one date the larger issue number first, issues
// that are not whole numbers after those, in reverse text order. Equal draws keep their order.
// By date first, so that draws numbered YYNNN and YYYYNNN fall into place together. In place:
// beside the draws it takes 12 or 16 bytes a draw, none for a list already in that order or in
// the reverse one.
void order_by_date_then_issue(std::vector<DrawRecord>& draws);

// Whether two draws have the same date and numbers, their issues aside.
bool same_draw(const DrawRecord& a, const DrawRecord& b);

struct MergedDraws {
  std::vector<DrawRecord> draws;     // ordered by order_by_date_then_issue
  std::size_t incoming = 0;          // draws of the source, after dropping repeats of an issue
  std::size_t added = 0;             // draws of the source whose issue the local draws lack
  std::size_t local = 0;             // local draws, as held
  std::size_t kept = 0;              // local draws whose issue the source lacks, all kept
  std::vector<std::string> changed;  // issues (as the source writes them) whose local draw had
                                     // other numbers or another date; the source's draw won
};

// The source's draws plus every local draw whose issue (see issue_identity) the source lacks.
// Where both hold an issue the source's draw wins. An issue held twice in one list keeps its
// first draw there. The result is made of the two lists' own draws, without a second copy of
// them: beside the draws the merge takes at most 25 bytes for each of them.
MergedDraws merge_draws(std::vector<DrawRecord> incoming, std::vector<DrawRecord> local);

// merge_draws with the local draws handed in one at a time, as a history file is read, so that
// those whose issue the source holds are never kept.
class DrawMerge {
 public:
  // `local_draws`: how many local draws will come, so that room for them is made at once.
  explicit DrawMerge(std::vector<DrawRecord> incoming, std::size_t local_draws = 0);
  DrawMerge(DrawMerge&&) noexcept;
  DrawMerge& operator=(DrawMerge&&) = delete;
  ~DrawMerge();

  // The next local draw.
  void add_local(DrawRecord&& draw);
  MergedDraws finish() &&;

 private:
  class IdentityPlaces;
  friend MergedDraws merge_draws(std::vector<DrawRecord>, std::vector<DrawRecord>);

  // Takes in the next local draw, `kept` of those before it kept: whether it is kept too (the
  // first of an issue the source lacks).
  bool admit(const DrawRecord& draw, std::size_t kept);

  std::unique_ptr<IdentityPlaces> places_;  // the source's draws and the local ones kept
  std::vector<DrawRecord> incoming_;        // each issue once, in the source's order
  std::vector<DrawRecord> local_;           // kept, in their order
  std::vector<std::uint8_t> meetings_;      // by source draw: held locally, and changed
  std::size_t local_count_ = 0;
};

// "已与本地历史合并：新增1期，保留本地独有的3期，更正2期（第26095期、第26096期）": the line that
// follows the update's success line when there were local draws.
std::string merge_summary(const MergedDraws& merged);

}  // namespace tarvelio
