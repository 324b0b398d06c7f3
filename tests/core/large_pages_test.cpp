// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/large_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace tarvelio {
namespace {

// Never zero, so that a page handed back by mistake shows wherever it lands.
char pattern(std::size_t at) { return static_cast<char>(1 + at % 251); }

// What lies outside the stretch handed back is live data (the draws still in a list that is
// being emptied from its back): not one byte of it may change, whatever the stretch's alignment
// and the system's page size.
TEST(LargePages, HandingPagesBackKeepsEveryByteOutsideTheStretch) {
  constexpr std::size_t kBuffer = std::size_t{3} << 20;
  std::vector<char> buffer(kBuffer);
  struct Stretch {
    std::size_t offset;
    std::size_t bytes;
  };
  for (const Stretch stretch :
       {Stretch{0, 0}, Stretch{1, 1}, Stretch{1, 4095}, Stretch{0, 4096}, Stretch{4095, 4098},
        Stretch{5000, 3 * 65536 + 7}, Stretch{123, kBuffer - 123 - 456}, Stretch{0, kBuffer}}) {
    for (std::size_t at = 0; at < kBuffer; ++at) buffer[at] = pattern(at);
    release_pages(buffer.data() + stretch.offset, stretch.bytes);
    std::size_t changed = 0;
    for (std::size_t at = 0; at < kBuffer; ++at) {
      const bool inside = at >= stretch.offset && at < stretch.offset + stretch.bytes;
      if (!inside && buffer[at] != pattern(at)) ++changed;
    }
    EXPECT_EQ(changed, 0u) << "offset " << stretch.offset << ", " << stretch.bytes << " bytes";
  }
  release_pages(nullptr, kBuffer);  // nothing to hand back
}

}  // namespace
}  // namespace tarvelio
