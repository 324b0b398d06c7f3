// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/atomic_file_temporaries.h"

#include <QtCore/QRandomGenerator>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace tarvelio::temporaries {

namespace {

constexpr std::string_view kMarker = ".tmp-";
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// new_name and is_named share this length and the alphabet; changing either leaves earlier
// leftovers unrecognised.
constexpr std::size_t kTailLength = 6;

}  // namespace

std::string prefix_for(std::string_view target_name) {
  std::uint64_t hash = 14695981039346656037ULL;  // 64-bit FNV-1a
  // Unsigned, so that bytes from 0x80 up hash the same whether plain char is signed or not.
  for (const unsigned char c : target_name) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  // Sixteen hex digits and the closing NUL; zero padding keeps every prefix at 22 characters.
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016" PRIx64, hash);
  return '.' + std::string(hex.data()) + std::string(kMarker);
}

std::string new_name(std::string_view prefix) {
  // The system's randomness; where it has none any spread will do, and creating the file
  // exclusively settles collisions.
  QRandomGenerator& random = *QRandomGenerator::system();
  std::string name(prefix);
  for (std::size_t i = 0; i < kTailLength; ++i) {
    // bounded excludes its limit, so the index stays within 0 to 61.
    name += kAlphabet[random.bounded(static_cast<quint32>(kAlphabet.size()))];
  }
  return name;
}

bool is_named(std::string_view entry, std::string_view prefix) {
  // The size test comes first, which keeps substr within the entry.
  return entry.size() == prefix.size() + kTailLength && entry.starts_with(prefix) &&
         entry.substr(prefix.size()).find_first_not_of(kAlphabet) == std::string_view::npos;
}

}  // namespace tarvelio::temporaries
