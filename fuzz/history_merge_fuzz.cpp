// SPDX-License-Identifier: GPL-3.0-or-later
// Merging two histories: the bytes before the first NUL are the new draws, the rest the held ones,
// each read as a download reads its body. The merge must hold every draw of both (a held draw
// only where the new ones lack its issue), each issue once, newest first, and name the issues
// where a held draw differs from the new one.
#include "fuzz_check.h"
#include "history/draw_download.h"
#include "history/history_merge.h"
#include "history/issue_number.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

// The first draw of each issue in `draws`, by issue.
std::map<std::string, tarvelio::DrawRecord> first_of_each(
    const std::vector<tarvelio::DrawRecord>& draws) {
  std::map<std::string, tarvelio::DrawRecord> first;
  for (const auto& draw : draws) first.emplace(tarvelio::issue_identity(draw.issue), draw);
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(bytes.find('\0'), bytes.size());
  auto incoming = tarvelio::read_download_draws(bytes.substr(0, split));
  auto held = tarvelio::read_download_draws(bytes.substr(std::min(split + 1, bytes.size())));

  auto expected = first_of_each(incoming);
  const std::size_t from_source = expected.size();
  std::set<std::string> corrected;  // identities of new draws that some held draw contradicts
  for (const auto& draw : held) {
    const auto found = expected.find(tarvelio::issue_identity(draw.issue));
    if (found != expected.end() && !tarvelio::same_draw(found->second, draw)) {
      corrected.insert(found->first);
    }
  }
  for (auto& [identity, draw] : first_of_each(held)) expected.emplace(identity, draw);

  const auto merged = tarvelio::merge_draws(std::move(incoming), std::move(held));
  FUZZ_CHECK(merged.draws.size() == expected.size());
  FUZZ_CHECK(merged.incoming == from_source);
  FUZZ_CHECK(merged.incoming + merged.kept == merged.draws.size());
  const tarvelio::DrawRecord* previous = nullptr;
  std::vector<std::string> changed;  // as the merged list orders them
  for (const auto& draw : merged.draws) {
    const auto found = expected.find(tarvelio::issue_identity(draw.issue));
    FUZZ_CHECK(found != expected.end() && found->second == draw);
    if (corrected.contains(found->first)) changed.push_back(draw.issue);
    expected.erase(found);
    if (previous && previous->date == draw.date) {
      const auto order = tarvelio::compare_issues(previous->issue, draw.issue);
      FUZZ_CHECK(!order || *order >= 0);
    } else if (previous) {
      FUZZ_CHECK(previous->date > draw.date);
    }
    previous = &draw;
  }
  FUZZ_CHECK(merged.changed == changed);
  return 0;
}
