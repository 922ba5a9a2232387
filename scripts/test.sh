#!/usr/bin/env bash
# Installs what Fernwick needs, builds it with AddressSanitizer and UBSan, fetches
# the corpus of real modules and pictures, and runs the whole suite (unit and
# end-to-end; the end-to-end tests start their own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$(nproc)"

export FERNWICK_CORPUS="${FERNWICK_CORPUS:-$HOME/.cache/fernwick-corpus}"
mkdir -p "$FERNWICK_CORPUS"
for fetch in get-modules get-images; do
  if [ -x "scripts/$fetch.sh" ]; then
    # Without the package archive the corpus tests skip and say so.
    scripts/$fetch.sh "$FERNWICK_CORPUS/${fetch#get-}" ||
      echo "warning: $fetch failed; tests that need it will be skipped" >&2
  fi
done

# The package tests install the Debian package into a temporary root.
scripts/package.sh >/dev/null

ctest --preset debug -j"$(nproc)"
