// SPDX-License-Identifier: GPL-3.0-or-later
// A small writer of JSON text for the command line's --json output: objects, arrays, strings
// (UTF-8 passed through, quotes and control characters escaped) and numbers (doubles in their
// shortest form that reads back exactly; not-a-number and infinities as null).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelio {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);  // inside an object, before each value

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(double number);
  JsonWriter& value(bool flag);

  // The text written so far, with a final line feed.
  std::string finish();

 private:
  void before_value();
  void write_string(std::string_view text);

  std::string out_;
  std::vector<bool> has_items_;  // per open object or array
  bool after_key_ = false;
};

}  // namespace tarvelio
