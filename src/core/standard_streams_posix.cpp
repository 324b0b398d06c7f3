// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux half of standard_streams: the terminal takes UTF-8 as it is.
#include "core/standard_streams.h"

namespace tarvelio {

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

}  // namespace tarvelio
