// SPDX-License-Identifier: GPL-3.0-or-later
// Never built: the `layering_refuses_posix` test runs the layering check on this folder, which must
// refuse these system headers outside a platform unit's Linux half.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
