// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the prediction engine: QXCPredictionAnalyzer, with the predicted tickets and
// the suffix picks, is declared in analysis/prediction.h.
#pragma once

#include "analysis/prediction.h"
