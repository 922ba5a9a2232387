#!/usr/bin/env bash
# Installs what Fernwick needs, builds it, and starts it on the sample issue.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target fernwick -j"$(nproc)"
exec build/release/fernwick/fernwick
