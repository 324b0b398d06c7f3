// The two-way mapping between a 7-star ticket (six ordered front digits 0-9 and a back number
// 0-14) and its sequence number 1-15,000,000: F x 15 + back + 1, F being the six digits read
// as one decimal number.
#pragma once

#include <array>

namespace tarvelio {

struct DecodedTicket {
  std::array<int, 6> front_numbers{};
  int back_number = 0;

  friend bool operator==(const DecodedTicket&, const DecodedTicket&) = default;
};

}  // namespace tarvelio
