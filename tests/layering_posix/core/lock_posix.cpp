// SPDX-License-Identifier: GPL-3.0-or-later
// Never built: a platform unit's Linux half, where the layering check accepts POSIX headers but
// no Windows header.
#include <fcntl.h>
#include <sys/file.h>
#include <windows.h>
