#!/usr/bin/env bash
# A power cut in the middle of a batched `vardolin-kit set --under`: after the
# first batch's new files were flushed and renamed over their config.txt, but
# before the flush that makes the renames durable. The GDB lives on ext4 on a
# loop device behind device-mapper; at the moment of the cut the device is
# switched to dm-flakey dropping every write, the tool is killed and the file
# system is unmounted (its unflushed writes are lost, as in a power cut), then
# mounted again through the plain device. Every config.txt must then be the
# file it had before or the one the run writes, whole.
#
# Dropping the page cache would not do: the kernel writes dirty pages back
# before it drops them, so nothing unflushed is ever lost that way.
#
#   sudo tools/power-cut/batched-save-power-cut.sh BUILD_BIN_DIR [KITS]
#
# Needs root, losetup, dmsetup, mkfs.ext4, strace, and a kernel with
# device-mapper and dm-flakey (modprobe dm-flakey). Exit status 0: every kit
# whole; 1: a kit is damaged; 2: the test could not be set up.
set -euo pipefail

BIN=${1:?usage: $0 BUILD_BIN_DIR [KITS]}
KITS=${2:-300}
TOOL=$BIN/vardolin-kit
GEN=$BIN/gen-gdb
NAME=vardolin-power-cut-$$
WORK=$(mktemp -d /tmp/vardolin-power-cut.XXXXXX)
MNT=$WORK/mnt
LOOP=
TOOL_PID=

setup_failed() { echo "cannot set up the test: $*" >&2; exit 2; }
cleanup() {
  set +e
  [ -n "$TOOL_PID" ] && kill -9 "$TOOL_PID" 2>/dev/null
  mountpoint -q "$MNT" && umount "$MNT"
  dmsetup remove "$NAME" 2>/dev/null
  [ -n "$LOOP" ] && losetup -d "$LOOP"
  rm -rf "$WORK"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || setup_failed "run as root"
for cmd in losetup dmsetup mkfs.ext4 strace; do command -v "$cmd" >/dev/null || setup_failed "$cmd is missing"; done
[ -x "$TOOL" ] && [ -x "$GEN" ] || setup_failed "no vardolin-kit and gen-gdb in $BIN"
modprobe dm-flakey 2>/dev/null || true
dmsetup targets 2>/dev/null | grep -q '^flakey' || setup_failed "the kernel has no dm-flakey (modprobe dm-flakey)"

# The file system, behind a device-mapper device that passes everything through for now.
truncate -s 512M "$WORK/disk.img"
LOOP=$(losetup --find --show "$WORK/disk.img")
SECTORS=$(blockdev --getsz "$LOOP")
dmsetup create "$NAME" --table "0 $SECTORS linear $LOOP 0"
mkfs.ext4 -q "/dev/mapper/$NAME"
mkdir -p "$MNT"
mount "/dev/mapper/$NAME" "$MNT"

# The GDB, and what set writes into each kit, from a run on a copy elsewhere.
"$GEN" "$WORK/GDB" "$KITS" --fault-rate 0 --seed 11 >/dev/null
cp -a "$WORK/GDB" "$WORK/expected-GDB"
"$TOOL" set --under "$WORK/expected-GDB" collar=7 >/dev/null
cp -a "$WORK/GDB" "$MNT/GDB"
sync -f "$MNT"

# The tool stops itself at its second syncfs, the flush that would make the
# first batch's renames durable: strace skips that call and sends SIGSTOP.
strace -f -o /dev/null -e trace=syncfs -e inject=syncfs:retval=0:signal=SIGSTOP:when=2 \
  "$TOOL" set --under "$MNT/GDB" collar=7 > "$WORK/out.txt" 2> "$WORK/err.txt" &
STRACE_PID=$!
for _ in $(seq 600); do
  TOOL_PID=$(pgrep -P "$STRACE_PID" -x vardolin-kit || true)
  [ -n "$TOOL_PID" ] && [ "$(ps -o stat= -p "$TOOL_PID" | cut -c1)" = T ] && break
  sleep 0.1
done
[ -n "$TOOL_PID" ] && [ "$(ps -o stat= -p "$TOOL_PID" | cut -c1)" = T ] || setup_failed "the tool never reached its final flush"
RENAMED=$(grep -c '^saved ' "$WORK/out.txt" || true)

# The cut: from now on every write is dropped, then the tool and the mount go.
dmsetup suspend --noflush "$NAME"
dmsetup load "$NAME" --table "0 $SECTORS flakey $LOOP 0 0 1 1 drop_writes"
dmsetup resume "$NAME"
kill -9 "$TOOL_PID" "$STRACE_PID" 2>/dev/null || true
wait "$STRACE_PID" 2>/dev/null || true
TOOL_PID=
umount "$MNT"

# Power back: the plain device, the journal replayed at mount.
dmsetup suspend "$NAME"
dmsetup load "$NAME" --table "0 $SECTORS linear $LOOP 0"
dmsetup resume "$NAME"
mount "/dev/mapper/$NAME" "$MNT"

old=0 new=0 damaged=0
while IFS= read -r -d '' file; do
  rel=${file#"$MNT/GDB/"}
  if cmp -s "$file" "$WORK/GDB/$rel"; then old=$((old + 1))
  elif cmp -s "$file" "$WORK/expected-GDB/$rel"; then new=$((new + 1))
  else damaged=$((damaged + 1)); echo "damaged: $rel ($(stat -c %s "$file") bytes)"; fi
done < <(find "$MNT/GDB" -name config.txt -print0)
echo "power cut after $RENAMED kits were renamed and before the flush of the renames:" \
     "$old config.txt old, $new new, $damaged damaged"
[ "$damaged" = 0 ]
