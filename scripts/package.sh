#!/usr/bin/env bash
# Builds the Debian package of Fernwick into build/package/ (a release build without
# tests in build/package-build/, then CPack). Install it with
#   sudo apt install ./build/package/fernwick_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package-build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFERNWICK_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --target fernwick fernwick-check fernwick_docs -j"${JOBS:-$(nproc)}"
mkdir -p build/package
rm -f build/package/fernwick_*.deb
(cd "$build" && cpack -G DEB -B "$PWD/../package" >/dev/null)
rm -rf build/package/_CPack_Packages
ls build/package/fernwick_*.deb
