// Front door of the prize-check dialog: QXCPrizeCheckDialog, in prize/prize_check_dialog.h.
#pragma once

#include "prize/prize_check_dialog.h"
