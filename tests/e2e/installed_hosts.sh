#!/usr/bin/env bash
# installed_hosts.sh BUILD_DIR LIBDIR HOST_SOURCE CXX [FLAGS]
# Installs the headtally component alone into a temporary prefix, checks that
# exactly headtally's files land there, then builds HOST_SOURCE against it
# twice, through its CMake package and through pkg-config, with no OpenCV and
# no definitions, and runs both hosts. FLAGS (the sanitizer build's) go to
# every compile and link.
set -u
build="$1" libdir="$2" host_source="$3" cxx="$4" flags="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source-path=SCRIPTDIR
source "$here/install_checks.sh"
prefix="$work/prefix"

cmake --install "$build" --component headtally --prefix "$prefix" >"$work/log" 2>&1 ||
  fail "cmake --install --component headtally"

lib="$prefix/$libdir"
headtally_files "$libdir" >"$work/expected"
installed_files "$prefix" >"$work/installed"
diff "$work/expected" "$work/installed" >"$work/log" ||
  fail "the headtally component holds other files than headtally's (< missing, > extra)"
# libheadtally.so -> libheadtally.so.1 (the SONAME) -> the versioned file.
soname=$(readelf -d "$lib/libheadtally.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libheadtally.so.1" ] || fail "SONAME is '$soname'"
[ -L "$lib/libheadtally.so" ] && [ -L "$lib/libheadtally.so.1" ] || fail "SONAME links missing"
real=$(readlink -f "$lib/libheadtally.so")
[ -f "$real" ] && [ ! -L "$real" ] && [ "$(dirname "$real")" = "$(readlink -f "$lib")" ] ||
  fail "libheadtally.so does not lead to a file in $lib"

# check_host EXE: runs, and reaches headtally in the prefix, not OpenCV.
check_host() {
  "$1" >"$work/log" 2>&1 || fail "$1 failed"
  grep -qx "headtally linked: ok" "$work/log" || fail "$1 printed no result"
  ldd "$1" >"$work/log" 2>&1
  grep -q "libheadtally.so.1 => $(readlink -f "$lib")/" "$work/log" ||
    grep -q "libheadtally.so.1 => $lib/" "$work/log" || fail "$1 does not load the installed library"
  ! grep -q opencv "$work/log" || fail "$1 loads OpenCV"
}

# Through find_package(headtally).
cmake -S "$here/outside_host" -B "$work/cmake_host" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror $flags" \
  -DHOST_SOURCE="$host_source" >"$work/log" 2>&1 || fail "configuring the CMake host"
cmake --build "$work/cmake_host" >"$work/log" 2>&1 || fail "building the CMake host"
check_host "$work/cmake_host/outside_host"

# Through pkg-config.
export PKG_CONFIG_PATH="$lib/pkgconfig"
pc_flags=$(pkg-config --cflags --libs headtally) || fail "pkg-config knows no headtally"
pc_libdir=$(pkg-config --variable=libdir headtally)
# shellcheck disable=SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror $flags "$host_source" $pc_flags -Wl,-rpath,"$pc_libdir" \
  -o "$work/pc_host" >"$work/log" 2>&1 || fail "building the pkg-config host"
check_host "$work/pc_host"

echo "installed headtally alone: libheadtally.so with its SONAME links, interface.h, CMake package, headtally.pc; hosts built with CMake and pkg-config ran"
