// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/x_display.h"

#include <dlfcn.h>

namespace tarvelio {

// A connection attempt to an X display through libxcb, loaded at run time so that the check
// adds no link dependency (Qt's xcb platform loads the same library).
bool x_display_reachable(const std::string& display) {
  if (display.empty()) return false;
  void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool reachable = false;
  if (connect && has_error && disconnect) {
    void* connection = connect(display.c_str(), nullptr);
    // xcb_connect never returns null: a failed connection is an error object to free too.
    if (connection) {
      reachable = has_error(connection) == 0;
      disconnect(connection);
    }
  }
  dlclose(xcb);
  return reachable;
}

}  // namespace tarvelio
