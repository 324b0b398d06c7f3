// SPDX-License-Identifier: GPL-3.0-or-later
// Under ThreadSanitizer only: QProcess starts a program with a vfork-like clone (the child shares
// the parent's memory until it execs), and ThreadSanitizer's own clone treats that child as a
// forked process, resetting in the shared memory what it knows of the parent's threads. Every
// later race report of the test program is then wrong, and starting a thread kills it. This
// clone, found before the sanitizer's, calls the C library's directly, so that the sanitizer
// never sees the short-lived child.
#if defined(__SANITIZE_THREAD__)
#define TARVELIO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVELIO_THREAD_SANITIZER 1
#endif
#endif

#if defined(__linux__) && defined(TARVELIO_THREAD_SANITIZER)
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) {
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const Clone c_library_clone = [] {
    void* c_library = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    return reinterpret_cast<Clone>(::dlsym(c_library, "clone"));
  }();
  va_list rest;
  va_start(rest, argument);
  pid_t* parent_tid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  pid_t* child_tid = va_arg(rest, pid_t*);
  va_end(rest);
  return c_library_clone(function, stack, flags, argument, parent_tid, tls, child_tid);
}
#endif
