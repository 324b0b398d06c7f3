// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the prize-check dialog: QXCPrizeCheckDialog, in prize/prize_check_dialog.h.
#pragma once

#include "prize/prize_check_dialog.h"
