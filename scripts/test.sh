#!/usr/bin/env bash
# Installs what Fernwick needs, builds it with AddressSanitizer and UBSan, fetches
# the corpus of real modules and pictures, and runs the whole suite (unit and
# end-to-end; the end-to-end tests start their own Xvfb; the browser tests headless Chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything apt installs, first and one after another (apt allows one at a time).
scripts/install-deps.sh
scripts/web/install-web-deps.sh
scripts/windows/install-windows-deps.sh
mkdir -p build

# The Windows build needs nothing from the rest: it runs beside it, filling the time the
# rest waits on the network or on one core (its log: build/windows-test.log). As with the
# browser, only sources that cannot be fetched (status 3) skip its tests; any other
# failure fails the suite.
rm -f build/windows-test/fernwick-*-windows-x64.zip
(scripts/windows.sh magazine build/windows-test >build/windows-test.log 2>&1) &
windows_job=$!
# A step that fails ends the suite; what runs beside it ends with it, children and all.
stop_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'for job in $(jobs -p); do stop_tree "$job"; done' EXIT

# The corpus of real modules and pictures comes over the network meanwhile too.
export FERNWICK_CORPUS="${FERNWICK_CORPUS:-$HOME/.cache/fernwick-corpus}"
mkdir -p "$FERNWICK_CORPUS"
(
  for fetch in get-modules get-images; do
    if [ -x "scripts/$fetch.sh" ]; then
      # Without the package archive the corpus tests skip and say so.
      scripts/$fetch.sh "$FERNWICK_CORPUS/${fetch#get-}" >/dev/null ||
        echo "warning: $fetch failed; tests that need it will be skipped" >&2
    fi
  done
) &
corpus_job=$!

cmake --preset debug >/dev/null
cmake --build --preset debug -j"$(nproc)"

# The browser build: the sample issue with the browser tests' own pictures and module,
# packed as a site for tests/web (the libraries are built once, into ~/.cache/fernwick-web).
tests/web/make-test-issue.sh build/debug/tools/modgen/fernwick-modgen build/web-test-issue
# Only where Debian's source packages cannot be fetched (status 3) do the browser
# tests skip, and it is said; a browser build that fails otherwise fails the suite.
rm -rf build/web-test
web_status=0
FERNWICK_NATIVE_BUILD=build/debug scripts/web.sh build/web-test-issue build/web-test >/dev/null ||
  web_status=$?
if [ "$web_status" = 3 ]; then
  echo "warning: Debian's source packages for the browser build could not be fetched;" \
    "the browser tests are SKIPPED" >&2
elif [ "$web_status" != 0 ]; then
  echo "error: the browser build failed (status $web_status)" >&2
  exit 1
fi
# A shelf of two issues for the phone tests: the test issue and another whose
# first module differs, given as an archive. Packed under a private umask: the site
# must still be readable by a web server running as another user.
if [ "$web_status" = 0 ]; then
  tests/web/make-shelf-issue.sh build/debug/tools/modgen/fernwick-modgen build/web-shelf-issue
  tar -czf build/web-shelf-issue.tar.gz -C build web-shelf-issue
  rm -rf build/web-shelf
  (umask 077 && FERNWICK_NATIVE_BUILD=build/debug scripts/web.sh --title "Test issue" \
    build/web-test-issue --title "Second issue" build/web-shelf-issue.tar.gz build/web-shelf >/dev/null)
fi

# The Windows build begun above: the sample issue packed with fernwick.exe into a zip for
# tests/windows (the libraries are built once, into ~/.cache/fernwick-windows).
windows_status=0
wait "$windows_job" || windows_status=$?
if [ "$windows_status" != 0 ]; then cat build/windows-test.log >&2; fi
wait "$corpus_job"
if [ "$windows_status" = 3 ]; then
  echo "warning: Debian's source packages for the Windows build could not be fetched;" \
    "the Windows tests are SKIPPED" >&2
elif [ "$windows_status" != 0 ]; then
  echo "error: the Windows build failed (status $windows_status)" >&2
  exit 1
fi

# The package tests install the Debian package into a temporary root.
scripts/package.sh >/dev/null

# An end-to-end test that fails on a loaded machine is run once more; a real fault fails
# both times, and ctest's output shows every failed attempt.
ctest --preset debug -j"$(nproc)" --repeat until-pass:2
