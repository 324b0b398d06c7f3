#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a virtual X screen of the given size with a real window manager (openbox),
# which frames windows only after they are mapped, as desktop window managers do.
#   under_window_manager.sh WIDTHxHEIGHT command [arguments...]
# Ends with 77 (a skipped test) when Xvfb, openbox or xprop is missing.
set -euo pipefail

size=$1
shift
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps installs xvfb, openbox, x11-utils)"
    exit 77
  fi
done

scratch=$(mktemp -d)
xvfb=""
wm=""
# A server that does not end on TERM within two seconds is killed: one left running would hold
# the test runner waiting.
finish_servers() {
  local pids=()
  [[ -n "$wm" ]] && pids+=("$wm")
  [[ -n "$xvfb" ]] && pids+=("$xvfb")
  if ((${#pids[@]})); then
    kill "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 20); do
      alive=0
      for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
      ((alive)) || break
      sleep 0.1
    done
    kill -KILL "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
  fi
  xvfb=""
  wm=""
}
finish() {
  finish_servers
  rm -rf "$scratch"
}
trap finish EXIT

# Starts Xvfb on display $1 and openbox on it; fails when either does not come up. Xvfb writes
# the display's number once it accepts connections.
start_screen() {
  : >"$scratch/display"
  Xvfb ":$1" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" >/dev/null \
    2>"$scratch/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s "$scratch/display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [[ -s "$scratch/display" ]] || return 1
  export DISPLAY=":$1"
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  wm=$!
  # The window manager is ready once it announces itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# A display number of its own, drawn at random and drawn again when that screen does not come up
# (taken, or answered by a server this machine shares with others), so that tests running side
# by side never share a screen.
started=0
for _ in $(seq 5); do
  if start_screen $((RANDOM % 800 + 100)); then
    started=1
    break
  fi
  finish_servers
done
if ((!started)); then
  echo "Xvfb or openbox did not start:" >&2
  cat "$scratch/xvfb.log" "$scratch/openbox.log" >&2 2>/dev/null || true
  exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
