// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes of the prize-check dialog other than the comparison's own, worded once here
// so that the dialog and the command line say the same.
#pragma once

#include "tickets/dialog_message.h"
#include "tickets/latest_draw.h"
#include "tickets/ticket_recognition.h"

#include <string_view>

namespace tarvelio {

// "清理完成": how many tickets were recognised and how many lines skipped, then the lines that
// look like tickets but gave none.
DialogMessage cleaning_message(const FormatCleaning& cleaning);

// "成功": the newest draw has been put into the draw entry.
DialogMessage fetched_draw_message(const LatestDraw& draw);

// "错误": the draw source answered with another status than 200.
DialogMessage fetch_status_message(long status);

// "错误": the fetch did not complete (no connection, time-out, ...).
DialogMessage fetch_failure_message(std::string_view description);

// "警告": there is no text on the clipboard.
DialogMessage empty_clipboard_message();

// "错误": pasting failed for another reason.
DialogMessage paste_failure_message(std::string_view description);

}  // namespace tarvelio
