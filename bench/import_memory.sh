#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Time and peak memory (the maximum resident set that /usr/bin/time -v reports) of
# `tarvelio-cli update --from FILE` on each file that import_memory_bench makes, for every program
# named, one after the other in one run; each import writes into an empty folder.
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
"$bench" "$work/files"
echo
printf '%-26s %10s  %-44s %9s %12s %9s\n' file bytes program seconds "max RSS KB" "x file"
for file in "$work"/files/*; do
  bytes=$(stat -c %s "$file")
  for cli in "$@"; do
    rm -rf "$work/history"
    mkdir "$work/history"
    (cd "$work/history" && /usr/bin/time -v "$cli" update --from "$file" > /dev/null 2> "$work/time.txt") || true
    seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    printf '%-26s %10s  %-44s %9s %12s %9.2f\n' "$(basename "$file")" "$bytes" "$cli" "$seconds" \
      "$rss" "$(echo "$rss $bytes" | awk '{ print $1 * 1024 / $2 }')"
  done
done
