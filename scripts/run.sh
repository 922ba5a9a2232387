#!/usr/bin/env bash
# Installs what Fernwick needs, builds the viewer (build/release/fernwick/fernwick) and
# the checker (build/release/checker/fernwick-check), and starts the viewer on the
# sample issue.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target fernwick fernwick-check -j"$(nproc)"
exec build/release/fernwick/fernwick
