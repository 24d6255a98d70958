#!/usr/bin/env bash
# Checks the Debian package with lintian (any error fails), then installs it into
# a fresh minimal Debian 12 root and checks that both programs start there:
#   - apt-get installs it with its Depends alone (no recommended packages);
#   - vardolin-kit --help, show and set on a copy of the sample GDB, with the
#     template taken from /usr/share/vardolin, whose files stay as shipped;
#   - vardolin starts (offscreen) as an ordinary user and keeps running;
#   - under Xvfb, "Open GDB" (Ctrl+O, the path typed into the folder dialog)
#     writes the user's ~/.config/vardolin/Setting.ini.
#
#   ./scripts/check-deb.sh [dist/vardolin_VERSION_amd64.deb]
#
# Needs root (debootstrap, chroot, mounts) and a Debian mirror (DEBIAN_MIRROR).
# The minimal root is made once with debootstrap and cached in
# /var/cache/vardolin/bookworm-min (VARDOLIN_BOOKWORM_ROOT); every check runs in
# a throw-away copy of it, so each starts from a fresh system.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls -t dist/vardolin_*_amd64.deb 2>/dev/null | head -n1)}
[ -f "$deb" ] || { echo "check-deb: no package; run ./scripts/package-deb.sh first" >&2; exit 1; }

echo "== lintian $(basename "$deb")"
if ! command -v lintian >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian
fi
# Warnings and notes are shown; an error (a missing copyright file, say) fails the check.
lintian --fail-on error "$deb" || { echo "check-deb: FAIL: lintian reports errors" >&2; exit 1; }
echo "lintian: no errors"

cache=${VARDOLIN_BOOKWORM_ROOT:-/var/cache/vardolin/bookworm-min}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
if [ ! -e "$cache/.vardolin-complete" ]; then
  echo "== debootstrap --variant=minbase bookworm $cache"
  rm -rf "$cache.partial"
  mkdir -p "$(dirname "$cache")"
  debootstrap --variant=minbase bookworm "$cache.partial" "$mirror"
  touch "$cache.partial/.vardolin-complete"
  rm -rf "$cache"
  mv "$cache.partial" "$cache"
fi

root=$(mktemp -d /var/tmp/vardolin-deb-check.XXXXXX)
cleanup() {
  for mounted in "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$mounted" && umount -l "$mounted"
  done
  rm -rf "$root"
}
trap cleanup EXIT
cp -a "$cache/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

# Commands in the root, with a clean environment; as_user runs them as "modder".
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
as_user() {
  chroot --userspec=modder:modder "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/modder LANG=C.UTF-8 "$@"
}
fail() { echo "check-deb: FAIL: $*" >&2; exit 1; }

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
export DEBIAN_FRONTEND=noninteractive
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
in_root dpkg -s vardolin | grep -E '^(Version|Depends):'

in_root useradd --create-home --shell /bin/bash modder
cp -R samples/GDB "$root/home/modder/GDB"
in_root chown -R modder:modder /home/modder/GDB
kit="/home/modder/GDB/Northbridge FC/Home"

echo "== vardolin-kit"
as_user vardolin-kit --help >/dev/null || fail "vardolin-kit --help"
lines=$(as_user vardolin-kit show "$kit" | grep -c ' = ') || true
[ "$lines" -eq 33 ] || fail "vardolin-kit show printed $lines settings, not 33"
as_user vardolin-kit set "$kit" collar=12 || fail "vardolin-kit set"
grep -q $'^collar = 12\r$' "$root$kit/config.txt" || fail "vardolin-kit set did not write collar = 12"
echo "show: 33 settings; set: collar = 12 written from /usr/share/vardolin/config.txt"

echo "== vardolin (offscreen)"
status=0
as_user timeout 10 env QT_QPA_PLATFORM=offscreen vardolin >"$root/tmp/vardolin.log" 2>&1 || status=$?
# 124: still running when the timeout ended it, i.e. it started and waited for the user.
[ "$status" -eq 124 ] || { cat "$root/tmp/vardolin.log" >&2; fail "vardolin ended with status $status"; }
echo "vardolin started and kept running"

echo "== Open GDB under Xvfb"
in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >/dev/null
cat >"$root/tmp/open-gdb.sh" <<'SCRIPT'
set -u
vardolin >/tmp/vardolin-x11.log 2>&1 &
editor=$!
window=$(timeout 30 xdotool search --sync --name '^Vardolin by Ostrevik$' | head -n1)
[ -n "$window" ] || { echo "no editor window" >&2; kill $editor; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1
xdotool key ctrl+o
sleep 2
xdotool type --delay 20 "$HOME/GDB"
sleep 1
# Return accepts the folder; a first one may only take the path completer's offer.
for _ in $(seq 5); do
  xdotool key Return
  sleep 2
  [ -f "$HOME/.config/vardolin/Setting.ini" ] && break
done
kill $editor
wait $editor 2>/dev/null
[ -f "$HOME/.config/vardolin/Setting.ini" ]
SCRIPT
as_user xvfb-run -a -s "-screen 0 1280x1024x24" bash /tmp/open-gdb.sh ||
  { cat "$root/tmp/vardolin-x11.log" >&2; fail "choosing the GDB did not write ~/.config/vardolin/Setting.ini"; }
settings=$(cat "$root/home/modder/.config/vardolin/Setting.ini")
[[ $settings == *"dir.input = '/home/modder/GDB/'"* ]] || fail "unexpected Setting.ini: $settings"
echo "~/.config/vardolin/Setting.ini: $(tr -d '\r' <<<"$settings" | grep dir.input)"

changed=$(in_root dpkg --verify vardolin) || true
[ -z "$changed" ] || fail "installed files changed: $changed"
echo "== the package's files are as shipped"
echo "check-deb: $(basename "$deb") installs and both programs start in a fresh Debian 12"
