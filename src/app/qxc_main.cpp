// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the window program: banner, facility check, the main window, the event loop.
#include "app/qxc_gui.h"
#include "app/startup.h"
#include "app/startup_platform.h"
#include "gui/chinese_ui.h"
#include "history/history_file.h"

#include <QApplication>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
  using namespace tarvelio;
  prepare_startup();
  const std::string rule(80, '=');
  std::cout << rule << "\nTarvelio\n" << rule << "\n\n正在启动...\n" << std::flush;

  if (!check_dependencies(std::cin, std::cout)) return 1;

  // The menu entry asks for the per-user data folder: a desktop starts programs in the home
  // folder, where the history file does not belong. It becomes the working directory before the
  // window reads the history there.
  std::optional<std::string> startup_note;
  if (take_user_data_option(argc, argv)) {
    auto prepared = enter_user_data_folder(kHistoryFileName);
    if (!prepared) {
      report_startup_failure(std::cin, std::cout, "启动GUI失败：", "准备用户数据目录",
                             std::runtime_error(prepared.error()));
      return 1;
    }
    startup_note = prepared->note;
  }

  QApplication app(argc, argv);
  // Standard buttons and dialogs in Chinese under any locale; without the translations they
  // stay in English and the program works as before.
  if (!install_toolkit_translations(app)) {
    std::cerr << "未找到 Qt 中文翻译（qtbase_zh_CN.qm），标准按钮与对话框将显示英文\n";
  }
  prefer_chinese_fonts();
  std::unique_ptr<QXCLotteryAnalysisGUI> window;
  try {
    window = std::make_unique<QXCLotteryAnalysisGUI>();
  } catch (const std::exception& e) {
    report_startup_failure(std::cin, std::cout, "启动GUI失败：", "创建主窗口", e);
    return 1;
  } catch (...) {
    report_startup_failure(std::cin, std::cout, "启动GUI失败：", "创建主窗口",
                           std::runtime_error("未知错误"));
    return 1;
  }
  // Below the line that says how many draws were loaded.
  if (startup_note) window->_log(QString::fromStdString(*startup_note));
  std::cout << "系统启动成功!\n"
               "\n提示：\n"
               "1. 首次使用请先点击'联网更新数据'按钮\n"
               "2. 然后依次进行序列号化、绝对值分析、预测分析\n"
               "3. 详细使用说明请点击菜单栏的'帮助'->'使用说明'\n"
            << std::flush;
  window->show();
  const int status = app.exec();

  // The windows go first: their workers ask their jobs to stop and drop every result. Every job
  // ends within moments then, a download included; the application joins what is left of them
  // as it goes, before anything static is torn down.
  window.reset();
  return status;
}
