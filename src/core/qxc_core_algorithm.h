// SPDX-License-Identifier: GPL-3.0-or-later
// Front door of the sequence number codec: QXCSequenceNumberConverter, which reports failures on
// its console, is declared in core/sequence_codec.h and implemented beside it.
#pragma once

#include "core/sequence_codec.h"
