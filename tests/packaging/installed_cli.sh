#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the installed tarvelio-cli, away from the build tree, on a small history, and checks the
# command of the installed menu entry.
#   installed_cli.sh STAGE_DIR VERSION
set -eu
stage=$1 version=$2
cli=$stage/usr/bin/tarvelio-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$1"
  exit 1
}

# A path into the build tree baked into the program would outlive the build.
if readelf -d "$cli" "$stage/usr/bin/tarvelio" | grep -E 'R(UN)?PATH'; then
  fail "installed programs carry a library search path"
fi

[ "$("$cli" --version)" = "tarvelio-cli $version" ] || fail "--version: $("$cli" --version)"

cat >"$work/history.txt" <<'DRAWS'
# 七星彩历史开奖数据
2026007 2026-01-20 3 3 3 4 0 0 0
2026006 2026-01-17 3 3 3 3 3 3 4
2026005 2026-01-15 3 3 3 2 6 6 9
2026004 2026-01-13 3 3 3 1 9 9 14
2026003 2026-01-10 0 0 0 0 0 0 0
DRAWS

# Run from a folder of its own so that nothing relies on the current directory.
cd "$work"
out=$("$cli" --history history.txt sequence 2>/dev/null) || fail "sequence failed"
case $out in *共转换5期数据*) ;; *) fail "sequence printed: $out" ;; esac
out=$("$cli" --history history.txt groups 2>/dev/null) || fail "groups failed"
case $out in *"第1组 (1-10,000): 1次"*) ;; *) fail "groups printed: $out" ;; esac

# No history: the notice and its status.
status=0
out=$("$cli" --history missing.txt sequence 2>/dev/null) || status=$?
[ "$status" -eq 1 ] && [ "$out" = "请先更新数据" ] || fail "missing history: $status $out"

# The menu entry starts the window in the per-user data folder.
grep -qx 'Exec=tarvelio --user-data' "$stage"/usr/share/applications/*.desktop ||
  fail "desktop entry: $(grep '^Exec=' "$stage"/usr/share/applications/*.desktop)"

# --user-data in a scratch home: a history left in the home folder is copied into a private
# data folder once, and the history is read and written there, not in the working directory.
home=$work/home data=$work/data
mkdir "$home"
cp history.txt "$home/qxc_history_data.txt"
err=$(HOME=$home XDG_DATA_HOME=$data "$cli" --user-data sequence 2>&1 >/dev/null) ||
  fail "--user-data sequence failed: $err"
case $err in
  *"已将主目录中的旧数据文件 $home/qxc_history_data.txt 复制到 $data/tarvelio"*) ;;
  *) fail "no copy note: $err" ;;
esac
cmp -s "$home/qxc_history_data.txt" "$data/tarvelio/qxc_history_data.txt" || fail "copy differs"
[ "$(stat -c %a "$data/tarvelio")" = 700 ] || fail "data folder mode $(stat -c %a "$data/tarvelio")"
err=$(HOME=$home XDG_DATA_HOME=$data "$cli" --user-data sequence 2>&1 >/dev/null) ||
  fail "second --user-data sequence failed: $err"
case $err in *主目录*) fail "copied again: $err" ;; esac

rm -r "$data" "$home/qxc_history_data.txt"
HOME=$home XDG_DATA_HOME=$data "$cli" --user-data update --from history.txt >/dev/null 2>&1 ||
  fail "--user-data update --from failed"
[ -f "$data/tarvelio/qxc_history_data.txt" ] || fail "update did not write into the data folder"
[ ! -e qxc_history_data.txt ] || fail "update wrote into the working directory"
