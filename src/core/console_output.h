// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and error as a command-line program's reports need them: UTF-8 bytes, the same
// on every system, shown as Chinese in a console. On Linux there is nothing to do. On Windows the
// console's output code page is UTF-8 while the program runs, and both streams are binary: a
// file or pipe gets the bytes the Linux build writes, LF line ends included, and a console ends
// a line at LF as well. Like a lock, it holds the setting only while it exists.
#pragma once

namespace tarvelio {

class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();  // the console's code page as it was
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

 private:
  unsigned previous_code_page_ = 0;  // none to restore
};

}  // namespace tarvelio
