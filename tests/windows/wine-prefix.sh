#!/usr/bin/env bash
# Makes a Wine prefix that looks to the programs like a plain Windows machine:
#   wine-prefix.sh PREFIX
# - Arial, Windows' default sans-serif font, is taken from Liberation Sans, which
#   has the same metrics: captions then measure as they do on Windows (without
#   it Wine falls back to a serif font of other widths).
# - Unix dot files are not hidden: Windows hides by attribute only.
# VARDOLIN_WINE_NO_ARIAL=1 leaves Arial out, as in a Wine prefix as it comes.
# Safe to run at once from several tests: the first makes the prefix, the
# others wait for it. The stamp file marks a complete prefix.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
mkdir -p "$prefix"
exec 8>"$prefix.lock"
flock 8
[ -f "$prefix/.vardolin-prefix" ] && exit 0

export WINEPREFIX=$prefix LC_ALL=C.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree,mshtml=}
# The first start creates the prefix (half a minute or more on a busy machine).
timeout 900 wine cmd /c exit </dev/null >/dev/null 2>&1
reg() { timeout 300 wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
reg 'HKCU\Software\Wine' /v ShowDotFiles /d Y
if [ "${VARDOLIN_WINE_NO_ARIAL:-0}" != 1 ]; then
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans"
fi
touch "$prefix/.vardolin-prefix"
