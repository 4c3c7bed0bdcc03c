#!/usr/bin/env bash
# rangebench_installed.sh BUILD_DIR LIBDIR
# Installs the rangebench component alone and then the whole build into
# temporary prefixes. The stand-in camera library must land in rangebench's
# own folder, LIBDIR/rangebench, and nothing named libQuorvaleSDK.so* directly
# in LIBDIR, where it would take the place of an installed camera library.
# The installed rangebench must load the stand-in from its folder and run on
# the simulated camera.
set -u
build="$1" libdir="$2"
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source-path=SCRIPTDIR
source "$here/install_checks.sh"

printf '%s\n' bin/rangebench "$libdir/rangebench/libQuorvaleSDK.so" >"$work/rangebench_files"

cmake --install "$build" --component rangebench --prefix "$work/component" >"$work/log" 2>&1 ||
  fail "cmake --install --component rangebench"
installed_files "$work/component" >"$work/installed"
diff "$work/rangebench_files" "$work/installed" >"$work/log" ||
  fail "the rangebench component holds other files than rangebench's (< missing, > extra)"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || fail "cmake --install"
stray=$(find "$prefix/$libdir" -maxdepth 1 -name 'libQuorvaleSDK.so*')
[ -z "$stray" ] || fail "the camera library's name directly in $libdir: $stray"
{ headtally_files "$libdir"; cat "$work/rangebench_files"; } | LC_ALL=C sort >"$work/expected"
installed_files "$prefix" >"$work/installed"
diff "$work/expected" "$work/installed" >"$work/log" ||
  fail "a plain install holds other files than both components (< missing, > extra)"

exe="$prefix/bin/rangebench"
# shellcheck disable=SC2016
[ "$(runpath "$exe")" = '$ORIGIN/../'"$libdir"/rangebench ] ||
  fail "the installed rangebench's run path is '$(runpath "$exe")'"
ldd "$exe" >"$work/log" 2>&1 && ! grep -q "not found" "$work/log" ||
  fail "the installed rangebench misses libraries"
[ "$(loaded_camera_library "$exe")" = "$prefix/bin/../$libdir/rangebench/libQuorvaleSDK.so" ] ||
  [ "$(loaded_camera_library "$exe")" = "$prefix/$libdir/rangebench/libQuorvaleSDK.so" ] ||
  fail "the installed rangebench loads its camera library from '$(loaded_camera_library "$exe")'"

check_lists_simulated_camera "$exe"

echo "installed: rangebench with the stand-in in $libdir/rangebench, nothing of it in $libdir; it listed the simulated camera"
