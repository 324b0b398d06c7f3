// SPDX-License-Identifier: GPL-3.0-or-later
// Never built: the `layering_refuses_gui` test runs the layering check on this folder, which must
// accept the QtCore include and refuse each of the others.
#pragma once

#include <QString>
#include <QtCore/QDate>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>
