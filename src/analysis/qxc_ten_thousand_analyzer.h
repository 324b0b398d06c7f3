// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the ten-thousand group analysis: QXCTenThousandAnalyzer, with the group types,
// the counting and the workbook, is declared in analysis/ten_thousand_groups.h.
#pragma once

#include "analysis/ten_thousand_groups.h"
