#!/usr/bin/env bash
# camera_library_root.sh SOURCE_DIR STAND_IN CXX
# Lays out a copy of the stand-in camera library STAND_IN as an installed
# camera library would be, include/quorvale_sdk.h and lib/libQuorvaleSDK.so,
# in a vendor folder inside a copy of SOURCE_DIR, as a library unpacked into
# the project is, and configures the copy against it with QuorvaleSDK_ROOT.
# rangebench must be compiled with that folder's header and linked to its
# library, run, and install without the stand-in, its run path naming the
# vendor folder, while the tests stay on the stand-in. The same build folder
# configured again with another QuorvaleSDK_ROOT must take that library. The
# header under include/quorvale/ and the cache variables QuorvaleSDK_INCLUDE_DIR
# and QuorvaleSDK_LIBRARY are configured too, and a folder without the
# library must stop the configuration.
set -u
source_dir="$1" stand_in="$2" cxx="$3"
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source-path=SCRIPTDIR
source "$here/install_checks.sh"

# configure BUILD_DIR ARGS...: the whole project as a user would configure it.
configure() {
  local dir="$1"
  shift
  cmake -S "$source_dir" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
    -DRANGEBENCH_BENCH=OFF -DRANGEBENCH_WERROR=ON "$@" >"$work/log" 2>&1
}

# links TARGET_LINK_TXT: the camera libraries on a target's link line.
links() {
  grep -o '[^ ]*libQuorvaleSDK\.so' "$1" | sed 's|^\(\.\./\)*||'
}

# lay_out_vendor FOLDER: the stand-in laid out as an installed camera library.
lay_out_vendor() {
  mkdir -p "$1/include" "$1/lib"
  cp "$source_dir/quorvale/quorvale_sdk.h" "$1/include/"
  cp "$stand_in" "$1/lib/libQuorvaleSDK.so"
}

# The project's files without what builds and runs leave in it.
tree="$work/source"
mkdir -p "$tree"
for entry in "$source_dir"/*; do
  case "${entry##*/}" in build* | demo | raw | depth | ir) continue ;; esac
  cp -R "$entry" "$tree/"
done
source_dir="$tree"

vendor="$tree/vendor/QuorvaleSDK"
lay_out_vendor "$vendor"

build="$work/build"
configure "$build" -DQuorvaleSDK_ROOT="$vendor" || fail "configuring with QuorvaleSDK_ROOT"
grep -qxF -- "-- rangebench camera library: $vendor/lib/libQuorvaleSDK.so (header $vendor/include/quorvale_sdk.h)" \
  "$work/log" || fail "the configuration does not say which camera library rangebench uses"
[ "$(links "$build/frontend/CMakeFiles/rangebench.dir/link.txt")" = "$vendor/lib/libQuorvaleSDK.so" ] ||
  fail "rangebench's link line has '$(links "$build/frontend/CMakeFiles/rangebench.dir/link.txt")'"
for target in tests/frontend/CMakeFiles/frontend_tests frontend/CMakeFiles/rangebench_stand_in; do
  [ "$(links "$build/$target.dir/link.txt")" = camera_sim/libQuorvaleSDK.so ] ||
    fail "$target links '$(links "$build/$target.dir/link.txt")', not the stand-in"
done

# Every test that runs the program runs the copy on the stand-in, whose scene
# the tests know.
(cd "$build" && ctest -N -V) >"$work/log" 2>&1 || fail "listing the tests"
grep -E "Test command: .*$build/rangebench(\"| |\$)" "$work/log" >"$work/runs" &&
  fail "a test runs the rangebench built for the camera library: $(cat "$work/runs")"

cmake --build "$build" --target rangebench -j2 >"$work/log" 2>&1 || fail "building rangebench"
[ ! -e "$build/camera_sim/libQuorvaleSDK.so" ] || fail "rangebench's build made the stand-in"
# The compiler's dependency lists name every header a source read.
deps=("$build"/frontend/CMakeFiles/frontend_camera.dir/*.o.d "$build"/frontend/CMakeFiles/rangebench.dir/*.o.d)
grep -l "$vendor/include/quorvale_sdk.h" "${deps[@]}" >"$work/log" || fail "no source read the folder's header"
! grep -l "$source_dir/quorvale/quorvale_sdk.h" "${deps[@]}" >"$work/log" ||
  fail "rangebench was compiled with the repository's copy of the header"
exe="$build/rangebench"
readelf -d "$exe" | grep -q '(NEEDED).*\[libQuorvaleSDK\.so\]' || fail "rangebench needs no libQuorvaleSDK.so"
[ "$(loaded_camera_library "$exe")" = "$vendor/lib/libQuorvaleSDK.so" ] ||
  fail "rangebench loads its camera library from '$(loaded_camera_library "$exe")'"
check_lists_simulated_camera "$exe"

cmake --install "$build" --component rangebench --prefix "$work/prefix" >"$work/log" 2>&1 ||
  fail "cmake --install --component rangebench"
echo bin/rangebench >"$work/expected"
installed_files "$work/prefix" >"$work/installed"
diff "$work/expected" "$work/installed" >"$work/log" ||
  fail "the rangebench component holds other files than the program (< missing, > extra)"
[ "$(runpath "$work/prefix/bin/rangebench")" = "$vendor/lib" ] ||
  fail "the installed rangebench's run path is '$(runpath "$work/prefix/bin/rangebench")'"
[ "$(loaded_camera_library "$work/prefix/bin/rangebench")" = "$vendor/lib/libQuorvaleSDK.so" ] ||
  fail "the installed rangebench loads '$(loaded_camera_library "$work/prefix/bin/rangebench")'"

# The same build folder pointed at another camera library, outside the tree:
# what the first configuration found must not stay.
other="$work/other"
lay_out_vendor "$other"
configure "$build" -DQuorvaleSDK_ROOT="$other" || fail "configuring again with another QuorvaleSDK_ROOT"
grep -qxF -- "-- rangebench camera library: $other/lib/libQuorvaleSDK.so (header $other/include/quorvale_sdk.h)" \
  "$work/log" || fail "configured again, rangebench kept its camera library: $(grep 'camera library' "$work/log")"
cmake --build "$build" --target rangebench -j2 >"$work/log" 2>&1 || fail "building rangebench again"
grep -l "$other/include/quorvale_sdk.h" "${deps[@]}" >"$work/log" || fail "no source read the other folder's header"
[ "$(loaded_camera_library "$exe")" = "$other/lib/libQuorvaleSDK.so" ] ||
  fail "rebuilt, rangebench loads its camera library from '$(loaded_camera_library "$exe")'"
cmake --install "$build" --component rangebench --prefix "$work/other_prefix" >"$work/log" 2>&1 ||
  fail "cmake --install --component rangebench, configured again"
[ "$(loaded_camera_library "$work/other_prefix/bin/rangebench")" = "$other/lib/libQuorvaleSDK.so" ] ||
  fail "installed again, rangebench loads '$(loaded_camera_library "$work/other_prefix/bin/rangebench")'"

# The header under include/quorvale/, named through the cache variables.
nested="$work/nested"
mkdir -p "$nested/include/quorvale" "$nested/lib"
cp "$source_dir/quorvale/quorvale_sdk.h" "$nested/include/quorvale/"
cp "$stand_in" "$nested/lib/libQuorvaleSDK.so"
configure "$work/build_variables" -DQuorvaleSDK_INCLUDE_DIR="$nested/include" \
  -DQuorvaleSDK_LIBRARY="$nested/lib/libQuorvaleSDK.so" || fail "configuring with the cache variables"
grep -qxF -- "-- rangebench camera library: $nested/lib/libQuorvaleSDK.so (header $nested/include/quorvale/quorvale_sdk.h)" \
  "$work/log" || fail "the cache variables did not choose the camera library"
link_txt="$work/build_variables/frontend/CMakeFiles/rangebench.dir/link.txt"
[ "$(links "$link_txt")" = "$nested/lib/libQuorvaleSDK.so" ] || fail "rangebench's link line has '$(links "$link_txt")'"
# Named directly, they win over a QuorvaleSDK_ROOT given later.
configure "$work/build_variables" -DQuorvaleSDK_ROOT="$vendor" || fail "configuring the cache variables' build with a root"
grep -qxF -- "-- rangebench camera library: $nested/lib/libQuorvaleSDK.so (header $nested/include/quorvale/quorvale_sdk.h)" \
  "$work/log" || fail "a QuorvaleSDK_ROOT replaced the camera library named directly"

# A folder without the camera library: an error, not the stand-in.
mkdir -p "$work/empty/include" "$work/empty/lib"
configure "$work/build_empty" -DQuorvaleSDK_ROOT="$work/empty" &&
  fail "a QuorvaleSDK_ROOT without the camera library configured"
grep -q "Could NOT find QuorvaleSDK" "$work/log" && grep -q "Set QuorvaleSDK_ROOT to a folder" "$work/log" ||
  fail "a QuorvaleSDK_ROOT without the camera library gave no clear error"

echo "rangebench built against $vendor inside the tree: its header, its library, ran, installed alone with its run path; tests on the stand-in; configured again for $other; cache variables and a missing library checked"
