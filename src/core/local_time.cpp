// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/local_time.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace tarvelio {

namespace {

// The system's zone read by Qt itself (the TZ variable, else /etc/localtime) rather than through
// the C library, whose tzset a window thread calls too. An unknown TZ is UTC, as the C library
// takes it.
QDateTime local(std::time_t when) {
  QTimeZone zone = QTimeZone::systemTimeZone();
  if (!zone.isValid()) zone = QTimeZone::utc();
  return QDateTime::fromSecsSinceEpoch(when, zone);
}

// QDateTime's own formats name days and months in English but write numbers as they are: ASCII.
std::string format(std::time_t when, const QString& pattern) {
  return local(when).toString(pattern).toStdString();
}

}  // namespace

std::string format_local_time(std::time_t when) {
  return format(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::string local_time_now() { return format_local_time(std::time(nullptr)); }

std::string local_time_stamp(std::time_t when) {
  return format(when, QStringLiteral("yyyyMMdd-HHmmss"));
}

Date local_date(std::time_t when) {
  const QDate date = local(when).date();
  return Date{date.year(), date.month(), date.day()};
}

}  // namespace tarvelio
