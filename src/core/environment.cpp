// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/environment.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace tarvelio {

std::optional<std::string> process_environment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  // An unset variable comes back as a null QString, which also counts as empty, so one test covers
  // both.
  if (value.isEmpty()) return std::nullopt;
  return value.toStdString();
}

}  // namespace tarvelio
