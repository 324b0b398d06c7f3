// SPDX-License-Identifier: GPL-3.0-or-later
// A shared library opened at run time by the name the dynamic linker would have used, for the
// large libraries that only one feature needs (libcurl, libxlsxwriter): a program then starts
// without loading them, and a system without them can still start and say what is missing.
#pragma once

#include <string>

namespace tarvelio {

enum class Binding {
  now,  // every function of the library is bound when it is opened
  lazy  // each function when it is first called, as linking against the library does
};

class SharedLibrary {
 public:
  // Never closed: a worker may still be inside the library while the process ends.
  SharedLibrary(const char* soname, Binding binding);

  // Sets `function` to the library's function `name`, or to null when the library was not
  // opened or lacks it; the first such failure is kept as the error.
  template <typename Function>
  void resolve(const char* name, Function& function) {
    function = reinterpret_cast<Function>(find(name));
  }

  // Opened, with every function resolved so far.
  bool complete() const { return error_.empty(); }
  // Why not: the loader's reason or the first missing function.
  const std::string& error() const { return error_; }

 private:
  void* find(const char* name);

  const char* soname_;
  void* handle_ = nullptr;
  std::string error_;
};

// The functions a program calls from one such library (a struct of function pointers), looked
// up once when the library is opened.
template <typename Functions>
class LoadedLibrary {
 public:
  // `resolve_all(SharedLibrary&, Functions&)` resolves each function.
  template <typename ResolveAll>
  LoadedLibrary(const char* soname, Binding binding, ResolveAll resolve_all) {
    SharedLibrary library(soname, binding);
    resolve_all(library, functions_);
    error_ = library.error();
  }

  // Null when the library could not be opened or lacks a function; error() then says why.
  const Functions* functions() const { return error_.empty() ? &functions_ : nullptr; }
  const std::string& error() const { return error_; }

 private:
  Functions functions_{};
  std::string error_;
};

}  // namespace tarvelio
