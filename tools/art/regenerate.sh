#!/usr/bin/env bash
# Redraws every committed picture and sample file from its source.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-art -G Ninja -DVARDOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-art --target vardolin_draw_pictures
build-art/bin/vardolin_draw_pictures "$PWD"
python3 tools/art/make_sample_gdb.py "$PWD/samples/GDB"
