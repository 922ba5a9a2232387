#!/usr/bin/env bash
# Builds the artwork generator and draws app/assets again. The output depends
# only on the generator's source and the DejaVu fonts (fonts-dejavu-core and
# fonts-dejavu-extra), so running it on an unchanged tree changes no file.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SKINGEN_BUILD_DIR:-$root/build/skingen}"

# The generator is built on its own, so a half-finished program elsewhere in the
# tree cannot stop the artwork from being drawn.
mkdir -p "$build/project"
cat > "$build/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(SkinGen LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
add_compile_options(-Wall -Wextra)
find_package(PkgConfig REQUIRED)
add_subdirectory("$root/tools/skingen" skingen)
CMAKE

cmake -S "$build/project" -B "$build/out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/out" --target skingen -j"$(nproc)"
"$build/out/skingen/skingen" "$root/app/assets"
