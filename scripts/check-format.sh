#!/usr/bin/env bash
# Fails when a source file of the program is not laid out as .clang-format says.
# clang-format's dry run exits 0 on a difference unless told --Werror.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: the files named above differ from .clang-format; run clang-format -i on them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files laid out as .clang-format says"
