// SPDX-License-Identifier: GPL-3.0-or-later
// The standard streams as a command-line program needs them: the same bytes on every system, and
// Chinese shown as such in a console. On Linux there is nothing to do. On Windows the console's
// output code page is UTF-8 while the program runs, and all three streams are binary: a file or
// pipe gets the bytes the Linux build writes, LF line ends included (a console ends a line at LF
// as well), and standard input is read as it is, without CR LF made LF or Ctrl-Z taken for its
// end. Like a lock, it holds the setting only while it exists.
#pragma once

namespace tarvelio {

class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();  // the console's code page as it was
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

 private:
  [[maybe_unused]] unsigned previous_code_page_ = 0;  // none to restore (Windows only)
};

}  // namespace tarvelio
