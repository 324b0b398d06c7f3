// SPDX-License-Identifier: GPL-3.0-or-later
// The game as one value: each positional game the program studies (七星彩, 排列5, 排列3, 福彩3D)
// with everything that tells it apart — its positions, tickets, numbering, eras, prizes, source
// and history files, grouping and rounding steps. Nothing else names a game's constants.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelio {

enum class GameId { qxc, pl5, pl3, fc3d };

// How a draw's numbers become its sequence number.
enum class Numbering {
  qxc_codec,        // the 七星彩 codec: the six front digits as a number F, F x 15 + back + 1
  decimal_plus_one  // the digits read as one decimal number, plus 1
};

enum class PlayType {
  straight,     // 直选 (福彩3D: 单选): every digit at its position
  group_three,  // 组选3: two equal digits and one other, in any order
  group_six     // 组选6: three different digits, in any order
};

// One play of a fixed-prize game and what a 2-元 ticket of it wins.
struct PlayPrize {
  PlayType type;
  std::int64_t yuan;
};

struct Game {
  GameId id;
  std::string_view code;           // "qxc", as the command line's --game takes it
  std::string_view name;           // "七星彩"
  std::string_view straight_name;  // what the game calls its 直选 play
  // The numbers of a draw in position order (七星彩: six front digits and the back number) and
  // how many of them are digits 0-9 matched by position.
  int numbers;
  int digits;
  bool back_number;  // the last number is a back number with rules of its own (七星彩)
  bool eras;         // the rules changed over the years (core/rule_era.h)
  std::int64_t ticket_count;
  Numbering numbering;
  // Fixed prizes by play; empty for 七星彩, whose tiers are core/prize_tier.h.
  std::span<const PlayPrize> plays;
  std::string_view source_file;          // the file the draw source serves for the game
  std::string_view source_url_variable;  // the environment variable that replaces its address
  std::string_view history_file;         // the local history file's default name
  std::string_view history_header;       // its two header lines, each ending in "\n"
  std::int64_t group_size;               // sequence numbers per group
  std::string_view group_name;           // "万位队伍": groups named by their step
  // The two rounding steps, finer first: their names and units.
  std::array<std::string_view, 2> step_names;
  std::array<std::int64_t, 2> step_units;
  // Their names on the command line's --round ("thousand", "ten-thousand").
  std::array<std::string_view, 2> step_codes;
};

inline constexpr std::array<PlayPrize, 1> kFiveDigitPlays = {{{PlayType::straight, 100'000}}};
inline constexpr std::array<PlayPrize, 3> kThreeDigitPlays = {
    {{PlayType::straight, 1'040}, {PlayType::group_three, 346}, {PlayType::group_six, 173}}};

inline constexpr Game kQxcGame{
    .id = GameId::qxc,
    .code = "qxc",
    .name = "七星彩",
    .straight_name = "直选",
    .numbers = 7,
    .digits = 6,
    .back_number = true,
    .eras = true,
    .ticket_count = 15'000'000,
    .numbering = Numbering::qxc_codec,
    .plays = {},
    .source_file = "7xc_asc.txt",
    .source_url_variable = "TARVELIO_SOURCE_URL",
    .history_file = "qxc_history_data.txt",
    .history_header =
        "# 七星彩历史开奖数据\n"
        "# 格式：期号 日期 前1 前2 前3 前4 前5 前6 后区\n",
    .group_size = 10'000,
    .group_name = "万位队伍",
    .step_names = {"千位", "万位"},
    .step_units = {1'000, 10'000},
    .step_codes = {"thousand", "ten-thousand"},
};

inline constexpr Game kPl5Game{
    .id = GameId::pl5,
    .code = "pl5",
    .name = "排列5",
    .straight_name = "直选",
    .numbers = 5,
    .digits = 5,
    .back_number = false,
    .eras = false,
    .ticket_count = 100'000,
    .numbering = Numbering::decimal_plus_one,
    .plays = kFiveDigitPlays,
    .source_file = "pl5_asc.txt",
    .source_url_variable = "TARVELIO_PL5_SOURCE_URL",
    .history_file = "pl5_history_data.txt",
    .history_header =
        "# 排列5历史开奖数据\n"
        "# 格式：期号 日期 第1位 第2位 第3位 第4位 第5位\n",
    .group_size = 1'000,
    .group_name = "千位队伍",
    .step_names = {"百位", "千位"},
    .step_units = {100, 1'000},
    .step_codes = {"hundred", "thousand"},
};

inline constexpr Game kPl3Game{
    .id = GameId::pl3,
    .code = "pl3",
    .name = "排列3",
    .straight_name = "直选",
    .numbers = 3,
    .digits = 3,
    .back_number = false,
    .eras = false,
    .ticket_count = 1'000,
    .numbering = Numbering::decimal_plus_one,
    .plays = kThreeDigitPlays,
    .source_file = "pl3_asc.txt",
    .source_url_variable = "TARVELIO_PL3_SOURCE_URL",
    .history_file = "pl3_history_data.txt",
    .history_header =
        "# 排列3历史开奖数据\n"
        "# 格式：期号 日期 第1位 第2位 第3位\n",
    .group_size = 10,
    .group_name = "十位队伍",
    .step_names = {"十位", "百位"},
    .step_units = {10, 100},
    .step_codes = {"ten", "hundred"},
};

inline constexpr Game kFc3dGame{
    .id = GameId::fc3d,
    .code = "fc3d",
    .name = "福彩3D",
    .straight_name = "单选",
    .numbers = 3,
    .digits = 3,
    .back_number = false,
    .eras = false,
    .ticket_count = 1'000,
    .numbering = Numbering::decimal_plus_one,
    .plays = kThreeDigitPlays,
    .source_file = "3d_asc.txt",
    .source_url_variable = "TARVELIO_FC3D_SOURCE_URL",
    .history_file = "fc3d_history_data.txt",
    .history_header =
        "# 福彩3D历史开奖数据\n"
        "# 格式：期号 日期 第1位 第2位 第3位\n",
    .group_size = 10,
    .group_name = "十位队伍",
    .step_names = {"十位", "百位"},
    .step_units = {10, 100},
    .step_codes = {"ten", "hundred"},
};

// Every game, 七星彩 first, as menus and help list them.
inline constexpr std::array<const Game*, 4> kGames = {&kQxcGame, &kPl5Game, &kPl3Game, &kFc3dGame};

// The game of an id.
const Game& game(GameId id);

// The game an id ("pl5", any case) or a Chinese name ("排列5") names; null for any other text.
const Game* find_game(std::string_view id_or_name);

// "qxc|pl5|pl3|fc3d": the ids, for a usage line.
std::string game_codes();

// What a play is called in the game: "直选" (福彩3D: "单选"), "组选3", "组选6".
std::string_view play_name(const Game& game, PlayType type);

// Two games drawn as one: `front`'s digits are the first digits of `whole`'s draw (排列3 of 排列5).
struct SharedDraw {
  const Game* front;
  const Game* whole;
};

// The pair a game belongs to, either as its front or as its whole; nothing for the others.
std::optional<SharedDraw> shared_draw(const Game& game);

// How many groups the game's sequence numbers fill: 1,500 for 七星彩, 100 for the others.
constexpr int group_count(const Game& game) {
  return static_cast<int>((game.ticket_count + game.group_size - 1) / game.group_size);
}

// Of the game's equally likely draws, how many one ticket of the play wins on: 1 for 直选, and
// for 组选 its digits' orders, 3 for 组选3 and 6 for 组选6.
constexpr std::int64_t winning_draws(PlayType type) {
  switch (type) {
    case PlayType::group_three:
      return 3;
    case PlayType::group_six:
      return 6;
    case PlayType::straight:
      break;
  }
  return 1;
}

// The sequence number of a digit game's draw: its digits read as one decimal number, plus 1.
// Not for 七星彩, whose codec (core/sequence_codec.h) numbers its draws.
template <typename Digits>
constexpr std::int64_t decimal_sequence_number(const Digits& digits) {
  std::int64_t number = 0;
  for (const auto& digit : digits) number = number * 10 + static_cast<std::int64_t>(digit);
  return number + 1;
}

}  // namespace tarvelio
