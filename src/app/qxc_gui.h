// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the main window: QXCLotteryAnalysisGUI, its commands and the result pane, in
// app/main_window.h.
#pragma once

#include "app/main_window.h"
