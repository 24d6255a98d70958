#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a user of the package
# gets: every file in its place and nothing else, a valid desktop entry, icons
# of the sizes their folders name, a man page naming every key, the shipped
# settings file, the licence in Debian's machine-readable copyright file with a
# changelog of this version, and a vardolin-kit that finds its template after
# the whole prefix has been moved.
#   install_layout_test.sh BUILD_DIR SOURCE_DIR gui|nogui
set -euo pipefail
build=$1 source=$2 gui=$3
. "$source/tests/install/keys.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null

expected=(
  usr/bin/vardolin-kit
  usr/share/bash-completion/completions/vardolin-kit
  usr/share/doc/vardolin/changelog.gz
  usr/share/doc/vardolin/copyright
  usr/share/man/man1/vardolin-kit.1.gz
  "usr/share/vardolin/Login.dle"
  "usr/share/vardolin/No Kit.dle"
  usr/share/vardolin/Setting.ini
  usr/share/vardolin/config.txt
)
sizes=(16 24 32 48 64 128 256)
if [ "$gui" = gui ]; then
  expected+=(usr/bin/vardolin usr/share/applications/vardolin.desktop usr/share/man/man1/vardolin.1.gz)
  for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/vardolin.png")
  done
fi
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$scratch" && find usr -type f | sort) ||
  fail "installed files differ from the expected layout (< expected, > installed)"

for program in vardolin vardolin-kit; do
  [ -e "$scratch/usr/bin/$program" ] || continue
  [ -x "$scratch/usr/bin/$program" ] || fail "$program is not executable"
done
for file in "$source"/Temp/*; do
  cmp -s "$file" "$scratch/usr/share/vardolin/$(basename "$file")" || fail "$(basename "$file") differs from Temp/"
done
grep -q "dir.input = '  '" "$scratch/usr/share/vardolin/Setting.ini" || fail "shipped Setting.ini lacks the no-root line"

if [ "$gui" = gui ]; then
  desktop-file-validate "$scratch/usr/share/applications/vardolin.desktop" || fail "desktop entry is not valid"
  for size in "${sizes[@]}"; do
    png="$scratch/usr/share/icons/hicolor/${size}x${size}/apps/vardolin.png"
    # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
    header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    [ $((16#${header:32:8})) -eq "$size" ] && [ $((16#${header:40:8})) -eq "$size" ] ||
      fail "$png is not ${size}x${size}"
  done
fi

# Debian's machine-readable copyright format, the project's MIT licence word for word.
copyright="$scratch/usr/share/doc/vardolin/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -qx 'Copyright: 2026 Ostrevik' "$copyright" || fail "the copyright file does not name 2026 Ostrevik"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not give the MIT (Expat) licence"
# The text: the indented lines that follow the stand-alone "License: Expat".
licence_text=$(awk 'previous == "License: Expat" && /^ / { on = 1 } on { print } { previous = $0 }' "$copyright" |
  sed 's/^ //; s/^\.$//')
[ "$licence_text" = "$(tail -n +5 "$source/LICENSE")" ] || fail "the copyright file's licence text differs from LICENSE"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
gzip -dc "$scratch/usr/share/doc/vardolin/changelog.gz" | head -n1 | grep -q "^vardolin ($version) " ||
  fail "the changelog's first entry is not version $version"

man_text=$(gzip -dc "$scratch/usr/share/man/man1/vardolin-kit.1.gz")
[[ $man_text != *@* ]] || fail "the man page holds an unfilled placeholder"
for key in $(table_keys "$source"); do
  grep -qxF ".B $key" <<<"$man_text" || fail "the man page does not describe $key"
done
for command in show set check fix get; do
  grep -q "^\.B vardolin-kit $command" <<<"$man_text" || fail "the man page's synopsis lacks $command"
done

# A moved prefix: the tool finds the template in ../share/vardolin beside itself.
mv "$scratch/usr" "$scratch/moved"
kit="$scratch/GDB/Club/Home"
mkdir -p "$kit"
printf 'collar = 3\r\n' >"$kit/config.txt"
"$scratch/moved/bin/vardolin-kit" --help >/dev/null || fail "vardolin-kit --help failed"
# The save's history goes into the scratch folder, not the home of whoever runs the test.
VARDOLIN_HISTORY_DIR="$scratch/history" "$scratch/moved/bin/vardolin-kit" set "$kit" collar=12 >/dev/null ||
  fail "vardolin-kit set failed in a moved prefix"
[ -n "$(ls "$scratch/history/runs" 2>/dev/null)" ] || fail "vardolin-kit set kept no history of its save"
grep -q $'^collar = 12\r$' "$kit/config.txt" || fail "vardolin-kit set did not write collar = 12"
cmp -s "$source/Temp/config.txt" "$scratch/moved/share/vardolin/config.txt" || fail "the template was changed"
echo "install layout: ${#expected[@]} files as expected"
