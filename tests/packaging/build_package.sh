#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree into a scratch folder, for the package test.
#   build_package.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1 scratch=$2

rm -rf "$scratch"
mkdir -p "$scratch"
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
