// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the difference counts: QXCAbsoluteValueAnalyzer, with the types and the
// counting, is declared in analysis/differences.h and implemented beside it.
#pragma once

#include "analysis/differences.h"
