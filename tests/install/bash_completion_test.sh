#!/usr/bin/env bash
# Drives the vardolin-kit completion as bash would on a Tab after each line, and
# compares what it offers with what each command takes.
#   bash_completion_test.sh COMPLETION_FILE SOURCE_DIR
set -uo pipefail
completion=$1 source=$2
. "$source/tests/install/keys.sh"

if [ ! -r /usr/share/bash-completion/bash_completion ]; then
  echo "FAIL: the bash-completion package is not installed" >&2
  exit 1
fi
. /usr/share/bash-completion/bash_completion
. "$completion"
# Outside a real Tab press bash refuses compopt; what it would set is no offer.
compopt() { :; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/GDB" "$scratch/Kits"
: >"$scratch/notes.txt"
cd "$scratch"

# Splits LINE as readline does with the default word breaks (blanks and "="
# separate words; "=" is a word of its own) and prints the offers, sorted, on one line.
offers() {
  local line=$1 word
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [ -n "${word%%=*}" ] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [ -n "$word" ] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vardolin_kit vardolin-kit "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

failures=0
expect() {
  local line=$1 want=$2 got
  got=$(offers "$line")
  if [ "$got" != "$want" ]; then
    printf 'FAIL: "%s"\n  want: %s\n  got:  %s\n' "$line" "$want" "$got" >&2
    failures=$((failures + 1))
  fi
}

all_keys=$(table_keys "$source" | sed 's/$/=/' | sort | paste -sd' ')
[ "$(wc -w <<<"$all_keys")" -eq 33 ] || { echo "FAIL: expected the table's 33 keys" >&2; exit 1; }

expect "vardolin-kit "                               "--help --version check fix get history restore set show version"
expect "vardolin-kit --v"                            "--version"
expect "vardolin-kit version "                       ""
expect "vardolin-kit s"                              "set show"
# Folders where a folder goes; files after --template.
expect "vardolin-kit show "                          "GDB Kits"
expect "vardolin-kit show --"                        "--json"
expect "vardolin-kit check G"                        "GDB"
expect "vardolin-kit check GDB --"                   "--json"
expect "vardolin-kit fix GDB --"                     "--any-root --dry-run --fill-missing --no-history --template"
expect "vardolin-kit fix GDB --template "            "GDB Kits notes.txt"
expect "vardolin-kit fix GDB "                       ""
expect "vardolin-kit set "                           "GDB Kits"
expect "vardolin-kit set --"                         "--as-shown --dry-run --from --no-history --template --under"
expect "vardolin-kit set --template "                "GDB Kits notes.txt"
expect "vardolin-kit set --under "                   "GDB Kits"
expect "vardolin-kit set --under GDB --"             "--any-root --as-shown --dry-run --no-history --template"
expect "vardolin-kit set --under Kits --any-root "  "$all_keys"
expect "vardolin-kit set Kits --"                    "--as-shown --dry-run --no-history --template"
# Every key of the table, once a kit folder or --under is given.
expect "vardolin-kit set Kits "                      "$all_keys"
expect "vardolin-kit set --under GDB --dry-run "     "$all_keys"
expect "vardolin-kit set --template notes.txt Kits " "$all_keys"
expect "vardolin-kit set Kits shirt.col"             "shirt.color1= shirt.color2= shirt.color3="
expect "vardolin-kit set Kits collar=3 tightn"       "tightness="
# A list key's whole numbers; a colour is typed, not offered.
expect "vardolin-kit set Kits tight="                "0 1"
expect "vardolin-kit set Kits name.size="            "0 1 2 3"
expect "vardolin-kit set Kits collar=7"              "7 70 71 72 73 74 75"
expect "vardolin-kit set Kits shirt.color1="         ""
expect "vardolin-kit set Kits nokey="                ""
expect "vardolin-kit --help "                        ""
# get: a kit folder, then one key.
expect "vardolin-kit g"                              "get"
expect "vardolin-kit get "                           "GDB Kits"
expect "vardolin-kit get Kits shirt.col"             "shirt.color1 shirt.color2 shirt.color3"
expect "vardolin-kit get Kits collar "               ""
# set --from: the source and the targets are kit folders; --only takes keys after commas.
expect "vardolin-kit set --from "                    "GDB Kits"
expect "vardolin-kit set --from Kits "               "GDB Kits"
expect "vardolin-kit set --from Kits GDB "           "GDB Kits"
expect "vardolin-kit set --from Kits --"             "--as-shown --dry-run --no-history --only --template"
expect "vardolin-kit set --from Kits --only shirt.col" "shirt.color1 shirt.color2 shirt.color3"
expect "vardolin-kit set --from Kits --only collar,tightn" "collar,tightness"
expect "vardolin-kit set --only collar --from Kits " "GDB Kits"
# history: a kit folder, or --runs and a GDB, or --clear alone; restore: a kit
# folder, or --run, its typed ID and a GDB.
expect "vardolin-kit h"                              "history"
expect "vardolin-kit history "                       "GDB Kits"
expect "vardolin-kit history --"                     "--clear --json --runs"
expect "vardolin-kit history --runs "                "GDB Kits"
expect "vardolin-kit history Kits "                  ""
expect "vardolin-kit history --clear "               ""
expect "vardolin-kit r"                              "restore"
expect "vardolin-kit restore "                       "GDB Kits"
expect "vardolin-kit restore --"                     "--dry-run --no-history --run --version"
expect "vardolin-kit restore Kits --version "        ""
expect "vardolin-kit restore --run "                 ""
expect "vardolin-kit restore --run 20240131T235959Z-0a3f9c21 " "GDB Kits"
expect "vardolin-kit restore --run 20240131T235959Z-0a3f9c21 GDB " ""

if [ "$failures" -ne 0 ]; then
  echo "$failures completion case(s) failed" >&2
  exit 1
fi
echo "bash completion: all cases as expected"
