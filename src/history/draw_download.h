// SPDX-License-Identifier: GPL-3.0-or-later
// A downloaded history body turned into draws: the request headers of a download, the draw lines
// of a body and their order, newest first.
#pragma once

#include "core/result.h"
#include "history/draw_record.h"
#include "history/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

// Sent with every download, in this order, in place of the client's own headers.
std::vector<HttpHeader> download_headers();

// The draw lines of `game` in a downloaded body, in text order. Only LF ends a line: a lone CR
// stays inside its line, the CR of CR LF is trimmed away. Bad UTF-8 becomes U+FFFD; malformed draw
// lines are skipped.
std::vector<DrawRecord> read_download_draws(std::string_view body, const Game& game = kQxcGame);

// Orders the records largest issue number first, records with equal numbers in text order; a
// failure, the records untouched, when an issue is not a whole number (the first such in text
// order).
Result<void> order_newest_first(std::vector<DrawRecord>& records);

// The draws of a downloaded body (bad UTF-8 becomes U+FFFD, only LF ends a line, malformed draw
// lines are skipped), largest issue number first, equal numbers in text order; a failure when a
// draw's issue is not a whole number.
Result<std::vector<DrawRecord>> parse_download_body(std::string_view body,
                                                    const Game& game = kQxcGame);

}  // namespace tarvelio
