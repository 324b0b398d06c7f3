// SPDX-License-Identifier: GPL-3.0-or-later
// An environment variable set or removed for as long as a test needs it, then put back as it was.
// The tests change the environment only through this, on Qt's calls, which every system has.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>  // qputenv, qunsetenv, qgetenv

#include <optional>
#include <string>

namespace tarvelio::test {

class ScopedVariable {
 public:
  // A null value removes the variable.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) previous_ = qgetenv(name);
    if (value) {
      qputenv(name, QByteArray(value));
    } else {
      qunsetenv(name);
    }
  }
  ScopedVariable(const char* name, const std::string& value)
      : ScopedVariable(name, value.c_str()) {}
  ~ScopedVariable() {
    if (previous_) {
      qputenv(name_, *previous_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> previous_;
};

}  // namespace tarvelio::test
