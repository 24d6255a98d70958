#!/usr/bin/env bash
# Runs CI (.ci/run) the way a fresh CI machine does: in a minimal Debian 12 root
# made by debootstrap, on a clean clone of one commit, with an empty environment
# (no LANG, no locale), as root, without standard input. Prints the time taken.
#
#   tools/fresh-root/run-ci.sh [COMMIT]      # default: HEAD of this checkout
#   tools/fresh-root/run-ci.sh --again [COMMIT]  # once more in the root of the last run
#   tools/fresh-root/run-ci.sh --prepare     # only make the pristine root
#
# The pristine root is made once (a few minutes, about 300 MB) and kept in
# $FRESH_ROOT_DIR/pristine (default /var/cache/vardolin/fresh-root, outside
# every checkout). Each run copies it to $FRESH_ROOT_DIR/run, so nothing that
# one run installs or caches is seen by the next: that is the from-scratch figure.
# --again keeps that run root as the last run left it (packages installed, the
# Qt for Windows cache built) and clones the commit afresh (the same one unless
# another is named): that is the figure of a CI machine that already has the cache.
#
# For a shorter look at one thing (a timing for the CI budget is taken without them):
# FRESH_ROOT_ENV="NAME=VALUE ..." adds variables to the empty environment, e.g.
# "VARDOLIN_FUZZ_SECONDS=5"; FRESH_ROOT_COMMAND runs another command in the clone
# instead of "bash .ci/run", e.g. "./scripts/install-deps.sh && bash scripts/stages/30-windows.sh".
#
# Inside the root the layout is CI's: the clone in /ci/vardolin and a read-only
# copy of /work/shared beside it in /ci/shared. The log goes to
# $FRESH_ROOT_DIR/run.log. Needs root (debootstrap, chroot, mounts). Other
# work on the machine slows the run down: say so when quoting its times.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
base=${FRESH_ROOT_DIR:-/var/cache/vardolin/fresh-root}
pristine=$base/pristine
root=$base/run
shared=${FRESH_ROOT_SHARED:-/work/shared}

mode=run
commit=HEAD
case "${1:-}" in
  --again) mode=again; commit=${2:-} ;;
  --prepare) mode=prepare ;;
  -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
  "") ;;
  *) commit=$1 ;;
esac

if [ "$(id -u)" != 0 ]; then
  echo "run-ci.sh: needs root" >&2
  exit 1
fi

if [ ! -f "$pristine/.complete" ]; then
  command -v debootstrap >/dev/null || {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null; }
  # The machine's own mirror, as apt uses it.
  mirror=$( { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true
              awk '$1 == "deb" && $0 ~ /debian/ && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; exit } }' \
                /etc/apt/sources.list 2>/dev/null || true; } | head -n 1)
  mirror=${mirror:-http://deb.debian.org/debian}
  rm -rf "$pristine"
  mkdir -p "$base"
  echo "run-ci.sh: making a minimal Debian 12 root in $pristine from $mirror"
  debootstrap --variant=minbase bookworm "$pristine" "$mirror" > "$base/debootstrap.log" 2>&1 || {
    tail -n 30 "$base/debootstrap.log" >&2; exit 1; }
  touch "$pristine/.complete"
fi
[ "$mode" = prepare ] && exit 0

unmount_all() {
  for m in dev/shm dev/pts dev sys proc; do
    mountpoint -q "$root/$m" && umount -l "$root/$m" || true
  done
}
trap unmount_all EXIT

if [ "$mode" = run ]; then
  sha=$(git -C "$here" rev-parse "$commit")
  unmount_all
  rm -rf "$root"
  echo "run-ci.sh: copying the pristine root"
  cp -a "$pristine" "$root"
  mkdir -p "$root/ci"
  git clone -q --no-local "$here" "$root/ci/vardolin"
  git -C "$root/ci/vardolin" checkout -q "$sha"
  cp -a "$shared" "$root/ci/shared"
  chmod -R a-w "$root/ci/shared"
  echo "$sha" > "$base/run.commit"
else
  [ -d "$root/ci/vardolin" ] || { echo "run-ci.sh: no earlier run to repeat" >&2; exit 1; }
  if [ -n "$commit" ]; then
    sha=$(git -C "$here" rev-parse "$commit")
    echo "$sha" > "$base/run.commit"
  else
    sha=$(cat "$base/run.commit")
  fi
  # A new clone of the same commit: only what lives outside the checkout is kept.
  rm -rf "$root/ci/vardolin"
  git clone -q --no-local "$here" "$root/ci/vardolin"
  git -C "$root/ci/vardolin" checkout -q "$sha"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
mount -t tmpfs shm "$root/dev/shm"

echo "run-ci.sh: ${FRESH_ROOT_COMMAND:-bash .ci/run} on $sha ($mode${FRESH_ROOT_ENV:+, with $FRESH_ROOT_ENV}) in $root; log in $base/run.log"
started=$(date +%s)
status=0
read -r -a extra_env <<<"${FRESH_ROOT_ENV:-}"
chroot "$root" env -i HOME=/root CI=true "${extra_env[@]}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c "cd /ci/vardolin && ${FRESH_ROOT_COMMAND:-bash .ci/run}" </dev/null > "$base/run.log" 2>&1 || status=$?
elapsed=$(( $(date +%s) - started ))
tail -n 15 "$base/run.log"
printf 'run-ci.sh: %s on %s: exit %d after %d min %02d s\n' "$mode" "${sha:0:10}" "$status" \
  $((elapsed / 60)) $((elapsed % 60))
exit "$status"
