#!/usr/bin/env bash
# Builds Qt for Windows (qtbase only, shared DLLs) with the MinGW-w64 cross
# compiler, from the Debian source of the same qtbase version as the host's Qt,
# whose tools (moc, rcc, uic) the cross build uses. Installs it into a cache
# outside the checkout and prints the installed prefix as the last line.
#
#   scripts/build-qt-windows.sh            # build when missing, print the prefix
#   scripts/build-qt-windows.sh --prefix   # only print where it would be
#
# The cache folder's name carries a hash of the options below, so a change of
# options builds a new Qt beside the old one. A folder counts as complete only
# when its stamp file is there: an interrupted build goes on where it stopped,
# anything short of a configured build folder starts again from scratch.
#
#   VARDOLIN_CACHE_DIR   cache root (default /var/cache/vardolin)
#   VARDOLIN_JOBS        parallel compile jobs (default 2)
#   VARDOLIN_QT_CCACHE=1 compile through ccache (local rebuilds only; CI starts cold)
#
# Why shared DLLs and not a static Qt: the Windows stage links vardolin.exe and
# several Qt test programs; against a static Qt each of them would carry its own
# 20-40 MB copy of Qt and a slow link, while the DLLs are built and linked once.
# The release zip holds the DLLs beside vardolin.exe, which the user unpacks as
# one folder anyway.
set -euo pipefail
cd "$(dirname "$0")/.."

cache_root=${VARDOLIN_CACHE_DIR:-/var/cache/vardolin}
jobs=${VARDOLIN_JOBS:-2}
triple=x86_64-w64-mingw32
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

log() { echo "build-qt-windows: $*" >&2; }

# The target Qt must be the host Qt's version exactly: the host's moc, rcc and
# uic generate code for it.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$qt_version" ]; then
  log "qt6-base-dev is not installed (scripts/install-deps.sh installs it)"
  exit 1
fi
upstream=${qt_version%%+*}
upstream=${upstream%%-*}

# Only what the editor, its tests and the update check use. OpenGL stays on
# (dynamic, the default): without it the 6.4 windows platform plug-in does not
# compile. Tablet events are off because Debian's source lacks wintab.h.
# DirectWrite 3 goes with Direct2D: in 6.4 its font database is compiled into
# QtGui only with Direct2D, yet the windows plug-in still asks for it, and the
# plug-in does not link. The plug-in's default, the GDI font database, remains.
qt_options=(
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_openssl=OFF
  -DINPUT_openssl=no
  -DFEATURE_schannel=ON
  -DFEATURE_brotli=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_libproxy=OFF
  -DFEATURE_glib=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_ico=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_directwrite3=OFF
  -DFEATURE_tuiotouch=OFF
  # Qt's own size optimisation (-Os): the DLLs are smaller, and with the
  # features below the build takes about 0.9 of its former time.
  # The price is some speed in Qt's own code; the heaviest the editor asks of
  # it is decoding one kit.png and painting one window per selected kit.
  -DFEATURE_optimize_size=ON
  # Widgets the editor never shows. Some stay although it never shows them,
  # because Qt 6.4's own files use them whatever the features say: tool bars
  # (QtWidgets' compat/removed_api.cpp), and the input dialog, table view,
  # tab bar and tab widget (the windowsvista style, which the editor needs).
  # Kept on purpose: the file and colour dialogs, message boxes, the tree
  # and list views, combo boxes, spin boxes, the undo stack, drag and drop,
  # the clipboard, tool tips, What's This and accessibility.
  -DFEATURE_effects=OFF
  -DFEATURE_treewidget=OFF
  -DFEATURE_listwidget=OFF
  -DFEATURE_tablewidget=OFF
  -DFEATURE_columnview=OFF
  -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_datetimeedit=OFF
  -DFEATURE_calendarwidget=OFF
  -DFEATURE_textbrowser=OFF
  -DFEATURE_splashscreen=OFF
  -DFEATURE_lcdnumber=OFF
  -DFEATURE_fontcombobox=OFF
  -DFEATURE_toolbox=OFF
  -DFEATURE_dockwidget=OFF
  -DFEATURE_mdiarea=OFF
  -DFEATURE_dial=OFF
  -DFEATURE_scroller=OFF
  -DFEATURE_graphicsview=OFF
  -DFEATURE_graphicseffect=OFF
  -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_keysequenceedit=OFF
  -DFEATURE_fontdialog=OFF
  -DFEATURE_progressdialog=OFF
  -DFEATURE_errormessage=OFF
  -DFEATURE_wizard=OFF
  -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_undoview=OFF
  -DFEATURE_undogroup=OFF
  # Gui and Core parts nothing here reads or writes. Without the CSS parser
  # there are no style sheets, which the editor does not use.
  -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_pdf=OFF
  -DFEATURE_movie=OFF
  -DFEATURE_picture=OFF
  -DFEATURE_imageformat_ppm=OFF
  -DFEATURE_imageformat_xbm=OFF
  -DFEATURE_systemtrayicon=OFF
  -DFEATURE_cssparser=OFF
  -DFEATURE_jalalicalendar=OFF
  -DFEATURE_islamiccivilcalendar=OFF
  -DFEATURE_hijricalendar=OFF
  -DFEATURE_sharedmemory=OFF
  -DFEATURE_systemsemaphore=OFF
  # The update check needs HTTP over Schannel and the system's proxies only.
  -DFEATURE_networkdiskcache=OFF
  -DFEATURE_dnslookup=OFF
  -DFEATURE_dtls=OFF
  -DFEATURE_ocsp=OFF
  -DFEATURE_localserver=OFF
  -DFEATURE_networklistmanager=OFF
  -DFEATURE_sctp=OFF
)
# Parts of qtbase that no feature turns off, yet nothing here loads or links:
# the QtOpenGL and QtOpenGLWidgets modules (the windows plug-in's OpenGL lives in
# QtGui; it names QtOpenGL's private target only for include paths it never
# uses), the minimal platform plug-in (the suites use offscreen, the zip ships
# windows) and the certificate-only TLS back-end (Schannel does TLS): 8 % of
# Qt's compile time. Each edit must apply, or the build stops.
source_trims=(
  "src/CMakeLists.txt|add_subdirectory(opengl)"
  "src/CMakeLists.txt|add_subdirectory(openglwidgets)"
  "src/plugins/platforms/windows/CMakeLists.txt|Qt::OpenGLPrivate"
  "src/plugins/platforms/CMakeLists.txt|add_subdirectory(minimal)"
  "src/plugins/tls/CMakeLists.txt|add_subdirectory(certonly)"
)
compiler_id=$("$triple-g++-posix" --version 2>/dev/null | head -n 1 || echo "no compiler")
hash=$(printf '%s\n' "$qt_version" "$compiler_id" "${qt_options[@]}" "${source_trims[@]}" |
       sha256sum | cut -c1-12)
prefix="$cache_root/qt-$upstream-mingw-$hash"
stamp="$prefix/.vardolin-complete"

if [ "${1:-}" = "--prefix" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
# Two checkouts on one machine may ask at once: the second waits for the first.
exec 9>"$cache_root/qt-$hash.lock"
flock 9

if [ -f "$stamp" ]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi

# The source comes from the same mirror as the machine's binary packages. The
# deb-src line lives in a file of its own, so nothing of the machine's sources changes.
fetch_source() {
  mkdir -p "$work/source"
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  # Each candidate is "URI signed-by", so that the deb-src entry is signed like the deb one
  # (apt refuses one source with two different keys).
  mirror_and_key=$(
    { awk -v suite="$codename" '
        BEGIN { RS = ""; FS = "\n" }
        {
          types = ""; uris = ""; suites = ""; key = ""
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^Types:/)     types  = " " substr($i, 7) " "
            if ($i ~ /^URIs:/)      uris   = substr($i, 6)
            if ($i ~ /^Suites:/)    suites = " " substr($i, 8) " "
            if ($i ~ /^Signed-By:/) key    = substr($i, 11)
          }
          if (types ~ / deb / && suites ~ (" " suite " ")) { split(uris, u, " "); split(key, k, " "); print u[1], k[1] }
        }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true
      cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk -v suite="$codename" '$1 == "deb" {
          key = ""; i = 2
          if ($i ~ /^\[/) {
            for (; ; i++) { if ($i ~ /^\[?signed-by=/) { key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key) }
                            if ($i ~ /\]$/) break }
            i++
          }
          if ($(i + 1) == suite) print $i, key }' || true
    } | head -n 1)
  read -r mirror key <<<"$mirror_and_key" || true
  if [ -z "${mirror:-}" ]; then
    log "no Debian mirror for $codename found in /etc/apt/sources.list*"
    exit 1
  fi
  src_list=/etc/apt/sources.list.d/vardolin-qt-source.sources
  wanted=$(printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$mirror" "$codename"
           if [ -n "${key:-}" ]; then printf 'Signed-By: %s\n' "$key"; fi)
  if [ "$(cat "$src_list" 2>/dev/null)" != "$wanted" ] || \
     ! apt-cache showsrc qt6-base 2>/dev/null | grep -c "^Version: $qt_version\$" >/dev/null; then
    echo "$wanted" > "$src_list"
    log "added $src_list (deb-src $mirror $codename main); updating the package lists"
    if ! apt-get update -qq; then
      rm -f "$src_list"
      log "apt-get update failed with the deb-src entry; removed it again"
      exit 1
    fi
  fi

  log "fetching the source of qt6-base $qt_version"
  # apt's download user cannot write into a root-owned folder: let it.
  chown _apt "$work/source" 2>/dev/null || true
  (cd "$work/source" && apt-get source -qq --download-only "qt6-base=$qt_version" &&
    dpkg-source --no-check -x ./*.dsc qtbase) > "$work/source.log" 2>&1 || {
    tail -n 30 "$work/source.log" >&2; exit 1; }
  trim_source
}

# Comments out each line of source_trims that is exactly the given text, the
# indentation aside; a text found nowhere stops the build.
trim_source() {
  local trim file text
  for trim in "${source_trims[@]}"; do
    file="$work/source/qtbase/${trim%%|*}"
    text=${trim#*|}
    if ! awk -v text="$text" '{ line = $0; sub(/^[[:space:]]+/, "", line)
                                if (line == text) { print "#" $0; found = 1 } else print }
                              END { exit !found }' "$file" > "$file.trimmed"; then
      rm -f "$file.trimmed"
      log "cannot leave out '$text': not found in ${trim%%|*}"
      exit 1
    fi
    mv "$file.trimmed" "$file"
  done
}

configure_build() {
  # The cross compiler, with the search for libraries kept inside MinGW's root.
  cat > "$work/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

  launcher=()
  if [ "${VARDOLIN_QT_CCACHE:-0}" = "1" ] && command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi

  log "configuring into $work/build"
  cmake -S "$work/source/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    "${launcher[@]}" "${qt_options[@]}" > "$work/configure.log" 2>&1 || {
      tail -n 60 "$work/configure.log" >&2; exit 1; }
  echo "$hash" > "$work/.configured"
}

started=$SECONDS
work="$cache_root/work-qt-$hash"
rm -rf "$prefix"
# A build that was stopped goes on where it stopped (ninja redoes what was cut
# short); anything short of a configured build folder starts from nothing.
if [ "$(cat "$work/.configured" 2>/dev/null)" = "$hash" ]; then
  log "going on with the stopped build in $work"
  fetched=$started
else
  rm -rf "$work"
  fetch_source
  fetched=$SECONDS
  configure_build
fi
configured=$SECONDS

log "building with $jobs jobs (about 30 minutes on 2 free cores)"
# Paths below the work folder count as relative for ccache, so that a build with
# other options, in another work folder, still finds what it compiled before.
CCACHE_BASEDIR="$work" cmake --build "$work/build" -j"$jobs" >> "$work/build.log" 2>&1 || {
  grep -B2 -A20 -m3 'error' "$work/build.log" | head -n 80 >&2 || true
  tail -n 40 "$work/build.log" >&2; exit 1; }
built=$SECONDS
cmake --install "$work/build" > "$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }

printf 'qt6-base %s\ncompiler %s\n%s\n' "$qt_version" "$compiler_id" "$(printf '%s\n' "${qt_options[@]}")" > "$stamp"
# What each file cost to compile, for whoever trims the options next.
cp "$work/build/.ninja_log" "$cache_root/qt-$hash.ninja_log" 2>/dev/null || true
rm -rf "$work"
log "Qt $upstream for Windows in $prefix: fetch $((fetched - started)) s, configure $((configured - fetched)) s," \
    "build $((built - configured)) s, total $((SECONDS - started)) s"
echo "$prefix"
