#!/bin/sh
# Runs the permission cases of the content tests as an unprivileged user. As root, a locked
# folder does not block, so those cases skip in the ordinary run; this run covers them when
# the suite itself runs as root (as in many CI containers). Exit 77 tells ctest it skipped.
binary="$1"
shift
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the ordinary run already covers the permission cases"
  exit 77
fi
if ! command -v runuser >/dev/null 2>&1; then
  echo "runuser is missing"
  exit 77
fi
if ! runuser -u nobody -- test -x "$binary"; then
  echo "user nobody cannot run $binary (a private build folder?)"
  exit 77
fi
cd /tmp || exit 1
exec runuser -u nobody -- env TMPDIR=/tmp "$binary" "$@"
