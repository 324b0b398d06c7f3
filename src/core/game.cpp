// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/game.h"

#include <algorithm>

namespace tarvelio {

// Looks games up by walking the constant table kGames in order, and derives small facts from the
// entry found. The games handed out are those static constants, so callers never free them. An id
// missing from the table falls back to kQxcGame here, whereas find_game reports a failed search
// with null.
const Game& game(GameId id) {
  for (const Game* each : kGames) {
    if (each->id == id) return *each;
  }
  return kQxcGame;
}

const Game* find_game(std::string_view id_or_name) {
  // Folds ASCII capitals in the input only, so the table's codes must stay lowercase: "PL5"
  // matches "pl5".
  const auto same_code = [&](std::string_view code) {
    return std::equal(code.begin(), code.end(), id_or_name.begin(), id_or_name.end(),
                      [](char a, char b) {
                        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
                      });
  };
  for (const Game* each : kGames) {
    if (same_code(each->code) || each->name == id_or_name) return each;
  }
  return nullptr;
}

std::optional<SharedDraw> shared_draw(const Game& game) {
  if (game.id == GameId::pl3 || game.id == GameId::pl5) return SharedDraw{&kPl3Game, &kPl5Game};
  return std::nullopt;
}

std::string game_codes() {
  std::string codes;
  for (const Game* each : kGames) {
    if (!codes.empty()) codes += '|';
    codes += each->code;
  }
  return codes;
}

std::string_view play_name(const Game& game, PlayType type) {
  switch (type) {
    case PlayType::straight:
      return game.straight_name;
    case PlayType::group_three:
      return "组选3";
    case PlayType::group_six:
      return "组选6";
  }
  return {};
}

}  // namespace tarvelio
