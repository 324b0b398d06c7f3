#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Linux build's tarvelio-cli and the Windows build's tarvelio-cli.exe (under Wine) on the
# real draws, one command line after another, and fails on any difference in standard output,
# standard error, exit status or the files they write.
#
#   same_on_every_system.sh LINUX_CLI WINDOWS_CLI DRAWS CMAKE EMULATOR...
#
# Each program gets a folder of its own with a Chinese name, holding a copy of the draws as the
# history, and runs in it, so that the commands that write cannot meet. In a command line below,
# @/NAME is a file in that folder named as a user of that system names it: /…/七星彩 数据/NAME on
# Linux, Z:\…\七星彩 数据\NAME on Windows (drive Z: is the host's root under Wine).
set -euo pipefail

if [[ $# -lt 5 ]]; then
  echo "usage: same_on_every_system.sh LINUX_CLI WINDOWS_CLI DRAWS CMAKE EMULATOR..." >&2
  exit 2
fi
linux_cli=$1
windows_cli=$2
draws=$3
cmake=$4
shift 4
windows_program=("$@" "$windows_cli")
for program in "$linux_cli" "$windows_cli"; do
  if [[ ! -f $program ]]; then
    echo "same_on_every_system.sh: $program is not built" >&2
    exit 2
  fi
done

# Unique to this run: the suites run in parallel, and one build folder may be tested twice at once.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/命令行对照.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
declare -A folder named
for system in linux windows; do
  folder[$system]="$scratch/$system/七星彩 数据"
done
named[linux]=${folder[linux]}/
named[windows]=$(printf 'Z:%s\\' "${folder[windows]}" | tr / '\\')

# The history, tickets for the prize check (a plain line, a compound one, one of the old rules'
# seven digits and one that is no ticket) and a file to import.
for system in linux windows; do
  mkdir -p "${folder[$system]}"
  cp "$draws" "${folder[$system]}/历史.txt"
  cp "$draws" "${folder[$system]}/导入.txt"
  printf '762913+11\n1|2|3|4|5|6+7,8\n0123456\n不是号码\n' >"${folder[$system]}/投注.txt"
done

failures=0
runs=0
command=

fail() {
  printf 'differs: %s\n%s\n\n' "$command" "$1"
  failures=$((failures + 1))
}

# The first differing lines of one file on the two systems.
show_difference() {
  diff -u --label "Linux: $3" --label "Windows: $3" "$1" "$2" | head -n 24 || true
}

# The one thing a printed path must differ in: each system names the data folder in its own way
# (the Windows one with a drive and backslashes, the separator before the file's name included).
# Both namings become <folder>/ before the streams are compared.
literal() {
  printf '%s' "$1" | sed 's/[]\\/.*^$[]/\\&/g'
}
unname_folders=(-e "s/$(literal "${named[linux]}")/<folder>\\//g"
  -e "s/$(literal "${named[windows]}")/<folder>\\//g")

# same [<INPUT] ARGUMENT...: runs the command line on both systems, in the data folder, and
# compares what they print and their exit status. INPUT, a file in the data folder, is the
# standard input; without it standard input is empty.
same() {
  local input=
  if [[ $1 == '<'* ]]; then
    input=${1#<}
    shift
  fi
  command="tarvelio-cli $*${input:+ < $input}"
  runs=$((runs + 1))
  local run=$scratch/run$runs system argument status
  local -a arguments program
  for system in linux windows; do
    arguments=()
    for argument in "$@"; do
      [[ $argument == @/* ]] && argument=${named[$system]}${argument#@/}
      arguments+=("$argument")
    done
    program=("$linux_cli")
    [[ $system == windows ]] && program=("${windows_program[@]}")
    status=0
    (cd "${folder[$system]}" && exec "${program[@]}" "${arguments[@]}" \
      <"${input:-/dev/null}" >"$run.out.raw" 2>"$run.err.raw") || status=$?
    echo "$status" >"$run.status.$system"
    sed "${unname_folders[@]}" "$run.out.raw" >"$run.out.$system"
    sed "${unname_folders[@]}" "$run.err.raw" >"$run.err.$system"
  done
  if ! cmp -s "$run.status.linux" "$run.status.windows"; then
    fail "  exit status: Linux $(<"$run.status.linux"), Windows $(<"$run.status.windows")"
  fi
  local stream
  for stream in out err; do
    if ! cmp -s "$run.$stream.linux" "$run.$stream.windows"; then
      fail "$(show_difference "$run.$stream.linux" "$run.$stream.windows" "std$stream")"
    fi
  done
}

# Whether both systems wrote NAME in their data folder; says so when one did not.
both_wrote() {
  local linux=${folder[linux]}/$1 windows=${folder[windows]}/$1
  if [[ -f $linux && -f $windows ]]; then
    return 0
  elif [[ -f $linux || -f $windows ]]; then
    fail "  $1 was written on $([[ -f $linux ]] && echo Linux || echo Windows) only"
  else
    fail "  $1 was not written"
  fi
  return 1
}

# A report and a workbook say when they were made ("分析时间：2027-01-03 09:15:27"), and the two
# runs may be a second apart: that moment is the one thing their files may differ in.
unname_moment=(-E -e 's/分析时间：[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}/分析时间：<moment>/g')

# The export NAME that the last command wrote in the data folder: the same bytes on both systems
# but for the moment it was made.
same_export() {
  both_wrote "$1" || return 0
  local system
  for system in linux windows; do
    sed "${unname_moment[@]}" "${folder[$system]}/$1" >"$scratch/export.$system"
  done
  if ! cmp -s "$scratch/export.linux" "$scratch/export.windows"; then
    fail "$(show_difference "$scratch/export.linux" "$scratch/export.windows" "$1")"
  fi
}

# A file written as the system's text, such as the history: each system ends its lines its own
# way, so the Windows file must be the Linux one with CR LF for every LF, and nothing else.
same_text_file() {
  both_wrote "$1" || return 0
  local linux=${folder[linux]}/$1 windows=${folder[windows]}/$1
  if grep -q $'\r' "$linux"; then
    fail "  $1: the Linux file has CR in it"
  fi
  sed 's/$/\r/' "$linux" >"$scratch/expected"
  if ! cmp -s "$scratch/expected" "$windows"; then
    tr -d '\r' <"$windows" >"$scratch/without-cr"
    if cmp -s "$linux" "$scratch/without-cr"; then
      fail "  $1: the Windows file does not end every line with CR LF"
    else
      fail "$(show_difference "$linux" "$scratch/without-cr" "$1 (CR removed)")"
    fi
  fi
}

# A workbook: its parts, unpacked, are the same on both systems but for the moment each was
# made, in the sheet and in the package's own creation and change times. Each part is laid out
# one element a line, so that a difference shows as the element it is in.
same_workbook() {
  both_wrote "$1" || return 0
  local system
  for system in linux windows; do
    mkdir "$scratch/book.$system"
    (cd "$scratch/book.$system" && "$cmake" -E tar xf "${folder[$system]}/$1")
    find "$scratch/book.$system" -type f -exec sed -i "${unname_moment[@]}" \
      -e 's/(<dcterms:(created|modified)[^>]*>)[^<]*/\1<moment>/g' -e 's/></>\n</g' {} +
  done
  local difference
  if ! difference=$(cd "$scratch" && diff -r -u book.linux book.windows); then
    fail "  $1: $(head -n 24 <<<"$difference")"
  fi
  rm -rf "$scratch/book.linux" "$scratch/book.windows"
}

history=(--history @/历史.txt)

# The commands of the study and their JSON.
same "${history[@]}" sequence
same "${history[@]}" abs
same "${history[@]}" predict --round none
same "${history[@]}" groups
same "${history[@]}" stats --json
same "${history[@]}" odds
same "${history[@]}" backtest --round none --json
same "${history[@]}" history
same "${history[@]}" history --csv --date-from 2020-10-01 --date-to 2020-10-31

# The prize check: against a number, a draw of the history (of today's rules and of the old
# ones), every draw, a draw the history does not have, with the tickets on standard input, and
# without saying what to check against.
same "${history[@]}" check --draw 762913+11 @/投注.txt
same "${history[@]}" check --issue 21151 @/投注.txt
same "${history[@]}" check --issue 20099 @/投注.txt
same "${history[@]}" check --all-draws @/投注.txt
same "${history[@]}" check --issue 99999 @/投注.txt
same '<投注.txt' "${history[@]}" check --issue 21151
same "${history[@]}" check @/投注.txt
same clean @/投注.txt

# A history that is not there, named in full and relative to the working folder.
same --history @/无此文件.txt sequence
same --history 无此文件.txt stats --json

# Exports into the Chinese folder.
same "${history[@]}" export abs @/差值.txt --round none
same_export 差值.txt
same "${history[@]}" export groups @/队伍.xlsx
same_workbook 队伍.xlsx

# A history written by the import, and the import again into it: read back with its own line
# ends, it has every draw already.
same --history @/新历史.txt update --from @/导入.txt
same_text_file 新历史.txt
same --history @/新历史.txt update --from @/导入.txt
same_text_file 新历史.txt

if [[ $failures -gt 0 ]]; then
  echo "$failures differences in $runs command lines"
  exit 1
fi
echo "$runs command lines: the same on Linux and Windows"
