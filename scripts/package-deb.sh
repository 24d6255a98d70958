#!/usr/bin/env bash
# Builds the Debian package: dist/vardolin_<version>_amd64.deb.
# A Release build without tests in its own folder (build-deb/), installed under
# /usr by CPack; the package's Depends come from the libraries the programs link
# (dpkg-shlibdeps) plus Qt's platform plug-ins. Check it in a fresh Debian 12
# root with scripts/check-deb.sh.
# Warnings are not errors here: the warning-free build is the one CI makes, and
# GCC 12 warns falsely (-Wrestrict) inside std::string at -O3.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-deb -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DVARDOLIN_BUILD_TESTS=OFF \
  -DVARDOLIN_WERROR=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build-deb -j"${JOBS:-2}"

rm -f build-deb/vardolin_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
mkdir -p dist
for deb in build-deb/vardolin_*.deb; do
  mv -f "$deb" dist/
  echo "dist/$(basename "$deb")"
done
