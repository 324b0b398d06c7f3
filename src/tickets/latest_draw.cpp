// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/latest_draw.h"

#include "core/text_utils.h"
#include "core/ticket.h"

#include <array>
#include <span>

namespace tarvelio {

namespace {

// Reads a fetched body from its last line upwards and turns the first usable line into the draw's
// issue and number text.
constexpr std::size_t kDrawFields = 9;

}  // namespace

std::optional<LatestDraw> read_latest_draw(std::string_view body) {
  const std::string decoded = text::sanitize_utf8(body);
  std::string_view rest = text::trim(decoded);
  while (!rest.empty()) {
    const std::size_t cut = rest.rfind('\n');
    const std::string_view line =
        text::trim(cut == std::string_view::npos ? rest : rest.substr(cut + 1));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    if (line.empty() || line.front() == '#') continue;
    std::array<std::string_view, kDrawFields> fields;
    // A line with too few fields, such as a last one cut short, is passed over and the line above
    // it is tried.
    if (text::split_white_space(line, fields) < kDrawFields) continue;

    // The fields are views into the local `decoded`, so both texts must be owned strings before it
    // goes.
    return LatestDraw{std::string(fields[0]),
                      ticket_text(std::span(fields).subspan(2, kFrontDigitCount), fields[8])};
  }
  return std::nullopt;
}

}  // namespace tarvelio
