#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh DESTDIR under /usr, as the package lays it out, and checks that
# exactly the expected files arrive.
#   install_tree.sh BUILD_DIR STAGE_DIR EXPECTED_FILES
set -eu
build=$1 stage=$2 expected=$3

rm -rf "$stage"
DESTDIR=$stage "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null

actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(cat "$expected")" ]; then
  echo "installed files differ from $expected:"
  printf '%s\n' "$actual" | diff "$expected" - || true
  exit 1
fi
