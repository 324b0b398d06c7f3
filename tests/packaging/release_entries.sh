#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The changelog and the metainfo list every release by hand; their newest entry must be the
# version being installed, or the package describes another release than it holds.
#   release_entries.sh STAGE_DIR VERSION
set -eu
stage=$1 version=$2
failed=0

changelog=$(gzip -dc "$stage/usr/share/doc/tarvelio/changelog.gz" | head -n 1)
case $changelog in
  "tarvelio ($version) "*) ;;
  *) echo "changelog starts with '$changelog', not version $version"; failed=1 ;;
esac

release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$stage"/usr/share/metainfo/*.metainfo.xml | head -n 1)
if [ "$release" != "$version" ]; then
  echo "newest release in the metainfo is '$release', not $version"
  failed=1
fi
exit $failed
