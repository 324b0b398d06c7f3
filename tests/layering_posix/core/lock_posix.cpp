// SPDX-License-Identifier: GPL-3.0-or-later
// Never built: a platform unit's Linux half, where the layering check accepts system headers.
#include <fcntl.h>
#include <sys/file.h>
