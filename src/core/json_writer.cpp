// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tarvelio {

// Runs before each key, value and opening bracket to place the comma. In {"a":1,"b":2} the key "a"
// finds false and sets it to true, the value 1 only clears after_key_, and the key "b" finds true
// and writes the comma.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_items_.empty()) {
    if (has_items_.back()) out_ += ',';
    has_items_.back() = true;
  }
}

void JsonWriter::write_string(std::string_view text) {
  out_ += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr std::string_view kHex = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[static_cast<unsigned char>(c) >> 4];
          out_ += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  // Pushed only after before_value, which has to mark the enclosing level and not this new one.
  has_items_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  // Needs an open level, since pop_back on an empty vector is undefined; whether it was begun as
  // an object isn't checked.
  has_items_.pop_back();
  out_ += '}';
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  has_items_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  has_items_.pop_back();
  out_ += ']';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  write_string(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  before_value();
  write_string(text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  before_value();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  before_value();
  if (!std::isfinite(number)) {
    out_ += "null";
    return *this;
  }
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  // If the conversion fails, the range is empty and nothing is appended.
  out_.append(buffer.data(), ec == std::errc() ? end : buffer.data());
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
  return *this;
}

std::string JsonWriter::finish() {
  std::string text = std::move(out_);
  text += '\n';
  // A moved-from string has unspecified content, so it's cleared before the writer starts on
  // another text.
  out_.clear();
  has_items_.clear();
  after_key_ = false;
  return text;
}

}  // namespace tarvelio
