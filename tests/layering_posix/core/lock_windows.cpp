// SPDX-License-Identifier: GPL-3.0-or-later
// Never built: a platform unit's Windows half, where the layering check accepts Windows headers
// and the C runtime's headers that both systems have, but no other POSIX header.
#include <fcntl.h>
#include <io.h>
#include <unistd.h>
#include <windows.h>
