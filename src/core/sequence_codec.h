// SPDX-License-Identifier: GPL-3.0-or-later
// The two-way mapping between a 7-star ticket (six ordered front digits 0-9 and a back number
// 0-14) and its sequence number 1-15,000,000: F x 15 + back + 1, F being the six digits read
// as one decimal number.
#pragma once

#include "core/ticket.h"

namespace tarvelio {

// What a sequence number decodes to.
using DecodedTicket = Ticket;

}  // namespace tarvelio
