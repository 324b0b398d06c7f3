// tarvelio-cli: the analyses of the window without a display, same engines and report texts.
// Reports go to standard output; engine progress and errors go to standard error.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "用法：tarvelio-cli [--history 文件] [--source 网址] 命令 [选项]\n"
    "\n"
    "全局选项：\n"
    "  --history 文件   历史数据文件（默认 qxc_history_data.txt）\n"
    "  --source 网址    开奖数据源地址（也可用环境变量 TARVELIO_SOURCE_URL 设置）\n"
    "  --help           显示本帮助\n"
    "  --version        显示版本\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (args[i] == "--version") {
      std::cout << "tarvelio-cli " << TARVELIO_VERSION << '\n';
      return 0;
    }
    if (args[i] == "--history" || args[i] == "--source") {
      if (++i == args.size()) {
        std::cerr << "选项 " << args[i - 1] << " 缺少参数\n";
        return 2;
      }
      continue;
    }
    std::cerr << "未知的命令或选项：" << args[i] << "\n\n" << kUsage;
    return 2;
  }
  std::cerr << "缺少命令\n\n" << kUsage;
  return 2;
}
