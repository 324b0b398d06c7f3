// SPDX-License-Identifier: GPL-3.0-or-later
// A message box as the prize-check logic asks for it: the dialog shows it, the command line
// prints it. Kept free of any toolkit so that the logic and its tests run without a display.
#pragma once

#include <string>

namespace tarvelio {

enum class MessageKind { info, warning, error };

struct DialogMessage {
  MessageKind kind = MessageKind::info;
  std::string title;
  std::string text;

  friend bool operator==(const DialogMessage&, const DialogMessage&) = default;
};

}  // namespace tarvelio
