// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a list into a sorted order in place, so that a long list of draws is never held twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelio {

// Moves the items of a list into the order that `keys` give: the item that belongs at place k now
// stands at place_of(keys[k]). Each cycle of that permutation is walked once; `hold(i)` takes the
// item a cycle starts from, `move(to, from)` moves one item, `put_held(to)` puts the held one
// down. Every place_of(key) ends up pointing at its own place.
template <typename Key, typename PlaceOf, typename Hold, typename Move, typename PutHeld>
void move_along_cycles(std::vector<Key>& keys, PlaceOf place_of, Hold hold, Move move,
                       PutHeld put_held) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (place_of(keys[i]) == i) continue;
    hold(i);
    std::size_t place = i;
    for (;;) {
      const std::size_t from = place_of(keys[place]);
      place_of(keys[place]) = static_cast<std::uint32_t>(place);
      if (from == i) {
        put_held(place);
        break;
      }
      move(place, from);
      place = from;
    }
  }
}

}  // namespace tarvelio
