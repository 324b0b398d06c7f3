// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output sent into a string for as long as a test needs it, then put back. Only for
// tests in which no other thread writes there meanwhile.
#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace tarvelio::test {

class CapturedStdout {
 public:
  CapturedStdout() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;
  ~CapturedStdout() { std::cout.rdbuf(previous_); }

  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

}  // namespace tarvelio::test
