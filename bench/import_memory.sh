#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Time and peak memory (the maximum resident set that /usr/bin/time -v reports) of
# `tarvelio-cli update --from FILE` on each file that import_memory_bench makes, for every program
# named, one after the other in one run. Each file is imported four ways, each in a folder of its
# own: into an empty folder (empty); into a folder holding a history of the size users have that
# agrees with the file's draws (held); into the folder the first way left, the file's own draws
# imported again (again); and with --replace into a folder holding that history (replace).
# Run: bench/import_memory.sh CLI [CLI ...]
#      (IMPORT_BENCH names the generator; default build/dev/bench/import_memory_bench)
set -eu
bench=${IMPORT_BENCH:-build/dev/bench/import_memory_bench}
if [ $# -lt 1 ]; then
  echo "usage: $0 CLI [CLI ...]" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
echo "Reading alone, in the generator's process:"
"$bench" "$work/files" "$work/held.txt" | tee "$work/reading.txt"
echo
printf '%-26s %10s %10s  %-8s %-40s %8s %11s %7s %10s\n' file bytes unpacked way program seconds \
  "max RSS KB" "x file" "x unpacked"
for file in "$work"/files/*; do
  bytes=$(stat -c %s "$file")
  # A workbook's rows and shared strings unpacked, as the generator counted them.
  unpacked=$(awk -v name="$(basename "$file")" '$1 == name { print $3 }' "$work/reading.txt")
  for way in empty held again replace; do
    for program in "$@"; do
      cli=$(readlink -f "$program")
      # One folder per program, so that "again" finds what its own "empty" wrote.
      folder="$work/history-$(echo "$cli" | md5sum | cut -c1-8)"
      flags=
      case $way in
        empty) rm -rf "$folder" && mkdir "$folder" ;;
        held) rm -rf "$folder" && mkdir "$folder" && cp "$work/held.txt" "$folder/qxc_history_data.txt" ;;
        again) ;;
        replace)
          rm -rf "$folder" && mkdir "$folder" && cp "$work/held.txt" "$folder/qxc_history_data.txt"
          flags=--replace
          ;;
      esac
      # shellcheck disable=SC2086 # $flags is empty or one word
      (cd "$folder" && /usr/bin/time -v "$cli" update --from "$file" $flags > /dev/null 2> "$work/time.txt") || true
      seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
      rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
      printf '%-26s %10s %10s  %-8s %-40s %8s %11s %7.2f %10.2f\n' "$(basename "$file")" "$bytes" \
        "$unpacked" "$way" "$program" "$seconds" "$rss" "$(echo "$rss $bytes" | awk '{ print $1 * 1024 / $2 }')" \
        "$(echo "$rss $unpacked" | awk '{ print $1 * 1024 / $2 }')"
    done
  done
done
