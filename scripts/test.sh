#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing_packages
configure_and_build "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ensure_display
export QT_QPA_PLATFORM=xcb
cd "$REPO_ROOT/build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
