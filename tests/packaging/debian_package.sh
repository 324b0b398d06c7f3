#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package that the build made (build_package.sh) as dpkg will see it: the file
# list, the control fields and the menu entry's command.
#   debian_package.sh PACKAGE_DIR VERSION EXPECTED_FILES
set -eu
scratch=$1 version=$2 expected=$3

deb=$(find "$scratch" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { echo "no .deb in $scratch: the build makes it"; cat "$scratch/cpack.log" 2>/dev/null; exit 1; }

# The control file is read once; each check picks its field from it.
control=$(dpkg-deb -f "$deb")
failed=0
check() { # field, what it must be or contain (a shell pattern)
  value=$(printf '%s\n' "$control" | sed -n "s/^$1: //p")
  case $value in
    $2) ;;
    *) echo "$1: '$value' does not match '$2'"; failed=1 ;;
  esac
}
check Package tarvelio
check Version "$version"
check Architecture "$(dpkg --print-architecture)"
# Named by hand: loaded at run time, so dpkg-shlibdeps cannot see them.
check Depends '*qt6-qpa-plugins*'
check Depends '*qt6-translations-l10n*'
check Depends '*ca-certificates*'
# Found by dpkg-shlibdeps from the linked libraries, with the versions their symbols need.
check Depends '*libqt6widgets6*'
check Depends '*libqt6core6 (>= *'
check Depends '*libc6 (>=*'
# The download's TLS plugin is in QtNetwork's package, which pulls in OpenSSL.
check Depends '*libqt6network6 (>= *'
check Depends '*libxlsxwriter* (>= *'
# Imported workbooks are unpacked and their parts parsed with these.
check Depends '*libminizip*'
check Depends '*libexpat1 (>= *'
# Unicode classes come from QtCore's tables: ICU is Qt's own dependency, never named by ours.
case $(printf '%s\n' "$control" | sed -n 's/^Depends: //p') in
  *libicu*) echo "Depends names ICU directly"; failed=1 ;;
esac
# The download is QtNetwork's sockets and TLS: no libcurl.
case $(printf '%s\n' "$control" | sed -n 's/^Depends: //p') in
  *libcurl*) echo "Depends names libcurl"; failed=1 ;;
esac
check Recommends 'fonts-noto-cjk, fonts-noto-color-emoji'
check Section misc
check Maintainer '?*<*@*>'
check Description '?*'

# The menu entry starts the window in the per-user data folder.
exec_line=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - --wildcards './usr/share/applications/*.desktop' |
  sed -n 's/^Exec=//p')
if [ "$exec_line" != "tarvelio --user-data" ]; then
  echo "desktop entry starts '$exec_line', not 'tarvelio --user-data'"
  failed=1
fi

# Regular files only (directories are listed too); paths as dpkg-deb prints them, "./usr/...".
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 3) }' | LC_ALL=C sort)
if [ "$files" != "$(cat "$expected")" ]; then
  echo "package files differ from $expected:"
  printf '%s\n' "$files" | diff "$expected" - || true
  failed=1
fi
exit $failed
