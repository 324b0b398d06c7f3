// SPDX-License-Identifier: GPL-3.0-or-later
// Never built: the `layering_refuses_posix` test runs the layering check on this folder, which must
// refuse these Windows headers outside a platform unit's Windows half.
#pragma once

#include <Windows.h>
#include <io.h>
