// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickets/prize_check_messages.h"

#include <string>

namespace tarvelio {

// Builds finished DialogMessage values for the outcomes of cleaning, fetching and pasting, with a
// kind, a title and a text, and keeps no state between calls. The caller supplies the outcome and
// shows the box. After a cleaning, the unread lines follow the counts, set off by a blank line,
// when there are some.
DialogMessage cleaning_message(const FormatCleaning& cleaning) {
  std::string text = "已识别 " + std::to_string(cleaning.recognized) + " 注号码\n跳过 " +
                     std::to_string(cleaning.skipped) + " 行无效数据";
  if (!cleaning.unread.empty()) {
    text += "\n\n" + unread_lines_text(cleaning.unread);
    text.pop_back();  // a message box's text has no final line feed
  }
  return {MessageKind::info, "清理完成", std::move(text)};
}

DialogMessage fetched_draw_message(const LatestDraw& draw) {
  // The issue and number are shown as the draw holds them, without reformatting.
  return {MessageKind::info, "成功",
          "已获取最新一期开奖号码\n期号：" + draw.issue + "\n号码：" + draw.formatted};
}

DialogMessage fetch_status_message(long status) {
  return {MessageKind::error, "错误", "获取失败，状态码：" + std::to_string(status)};
}

DialogMessage fetch_failure_message(std::string_view description) {
  return {MessageKind::error, "错误", "联网更新失败：" + std::string(description)};
}

DialogMessage empty_clipboard_message() { return {MessageKind::warning, "警告", "剪贴板为空"}; }

DialogMessage paste_failure_message(std::string_view description) {
  return {MessageKind::error, "错误", "粘贴失败：" + std::string(description)};
}

}  // namespace tarvelio
