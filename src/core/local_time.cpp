// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/local_time.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tarvelio {

namespace {

// QDateTime's own formats name days and months in English but write numbers as they are: ASCII.
std::string format(const QDateTime& when, const QString& pattern) {
  return when.toString(pattern).toStdString();
}

}  // namespace

std::string format_local_time(std::time_t when) {
  return format(QDateTime::fromSecsSinceEpoch(when), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::string local_time_now() {
  return format(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::string local_time_stamp(std::time_t when) {
  return format(QDateTime::fromSecsSinceEpoch(when), QStringLiteral("yyyyMMdd-HHmmss"));
}

}  // namespace tarvelio
