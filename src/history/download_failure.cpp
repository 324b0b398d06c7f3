// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/download_failure.h"

namespace tarvelio {

namespace {

// Builds the Chinese sentences that tell the user why a download or a save failed, each from the
// values passed in, with no state kept between calls. request_address() cuts a URL down to the
// host and authority that the network messages quote, while duration_text() and server() supply
// wording that several messages share. after_attempts() and empty_download_text() take a finished
// reason and add to it, so they are applied last.
constexpr std::size_t kKibibyte = std::size_t{1} << 10;
constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// "300 秒", or "250 毫秒" for limits below whole seconds.
std::string duration_text(std::chrono::milliseconds length) {
  // Seconds only when nothing would be lost: 300000 gives "300 秒", but 1500 stays "1500 毫秒".
  if (length.count() % 1000 == 0) return std::to_string(length.count() / 1000) + " 秒";
  return std::to_string(length.count()) + " 毫秒";
}

std::string server(const RequestAddress& address) { return "服务器 " + address.authority; }

}  // namespace

RequestAddress request_address(std::string_view url) {
  std::string_view rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
  }
  // The authority ends at the first of these characters; with none of them the search gives npos
  // and substr() keeps all of the rest.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Cutting at the last '@' drops a user part that holds one itself: "u:p@q@host:80" leaves
  // "host:80".
  if (const auto user = authority.rfind('@'); user != std::string_view::npos) {
    authority.remove_prefix(user + 1);
  }
  if (authority.empty()) return {std::string(url), std::string(url)};
  std::string_view host = authority;
  if (host.front() == '[') {  // an IPv6 address: its colons are no port
    // The + 1 keeps the closing bracket: "[::1]:8080" gives the host "[::1]", while the authority
    // keeps the port.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return {std::string(host), std::string(authority)};
}

std::string network_failure_text(NetworkFault fault, const RequestAddress& address) {
  // There is no default label, so a compiler can warn when a new enumerator has no case.
  // out_of_memory breaks out to the return below, which also covers a value outside the
  // enumerators.
  switch (fault) {
    case NetworkFault::host_not_found:
      return "无法解析服务器地址 " + address.host;
    // Looking up a name involves no port, so the host is quoted alone.
    case NetworkFault::proxy_not_found:
      return "无法解析代理服务器的地址";
    case NetworkFault::connection_refused:
      return server(address) + " 拒绝连接";
    case NetworkFault::network_unreachable:
      return "无法连接" + server(address) + "：网络不通";
    case NetworkFault::cannot_connect:
      return "无法连接" + server(address);
    case NetworkFault::proxy_failed:
      return "无法通过代理服务器连接" + server(address);
    case NetworkFault::timed_out:
      return "连接" + server(address) + " 超时";
    case NetworkFault::certificate_rejected:
      return server(address) + " 的证书未通过验证";
    case NetworkFault::tls_failed:
      return "与" + server(address) + " 建立加密连接失败";
    case NetworkFault::certificate_settings:
      return "无法读取用于加密连接的证书设置";
    case NetworkFault::nothing_received:
      return server(address) + " 没有返回任何数据";
    case NetworkFault::connection_broken:
      return "与" + server(address) + " 的连接中断，数据未传完";
    case NetworkFault::unrecognised_answer:
      return server(address) + " 的应答无法识别";
    case NetworkFault::too_many_redirects:
      return "重定向次数过多，已停止";
    case NetworkFault::invalid_address:
      // For a URL without a host part, request_address() put the whole text into authority, so the
      // user sees the address as given.
      return "数据源地址无效：" + address.authority;
    case NetworkFault::out_of_memory:
      break;
  }
  return "内存不足";
}

std::string connect_timeout_text(const RequestAddress& address, std::chrono::milliseconds limit) {
  return "连接" + server(address) + " 超时：" + duration_text(limit) + "内未连上";
}

std::string idle_timeout_text(std::chrono::milliseconds limit) {
  return "等待数据超时：" + duration_text(limit) + "内未收到数据";
}

std::string deadline_text(std::chrono::milliseconds limit) {
  return "下载超时：" + duration_text(limit) + "内未完成";
}

std::string too_slow_text(std::chrono::milliseconds window, std::uint64_t bytes_per_second) {
  return "传输过慢：" + duration_text(window) + "内平均每秒不足 " +
         std::to_string(bytes_per_second) + " 字节";
}

std::string too_large_text(std::size_t cap) {
  // Megabytes only for an exact multiple, so that the limit shown is not rounded: 8388608 gives "8
  // MB", 1500000 stays in bytes. The first test keeps 0, a multiple too, from becoming "0 MB".
  const std::string size = cap >= kMebibyte && cap % kMebibyte == 0
                               ? std::to_string(cap / kMebibyte) + " MB "
                               : std::to_string(cap) + " 字节";
  return "数据超过 " + size + "上限，已停止下载";
}

std::string head_too_large_text(const RequestAddress& address, std::size_t cap) {
  // The same choice one unit lower: 65536 gives "64 KB".
  const std::string size = cap >= kKibibyte && cap % kKibibyte == 0
                               ? std::to_string(cap / kKibibyte) + " KB "
                               : std::to_string(cap) + " 字节";
  return server(address) + " 返回的应答头超过 " + size + "上限，已停止下载";
}

std::string unsupported_address_text(std::string_view scheme, std::string_view url) {
  return "只支持 http 和 https 地址，不支持 " + std::string(scheme) + " 地址：" + std::string(url);
}

std::string overall_deadline_text(std::chrono::milliseconds limit) {
  return "下载超时：包括重试在内，" + duration_text(limit) + "内未完成";
}

std::string http_status_text(long status) {
  if (status == 429) return "请求过于频繁，服务器返回 HTTP 状态码 429";
  return "服务器返回 HTTP 状态码 " + std::to_string(status);
}

std::string no_draws_text() { return "下载的内容中没有开奖记录"; }

std::string after_attempts(const std::string& reason, int attempts) {
  if (attempts <= 1) return reason;
  return reason + "（已尝试" + std::to_string(attempts) + "次）";
}

std::string empty_download_text(const std::string& reason) { return "数据为空：" + reason; }

std::string save_failure_text(const std::string& error) { return "保存数据失败：" + error; }

}  // namespace tarvelio
