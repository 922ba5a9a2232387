#!/usr/bin/env bash
# The contents of the Debian package that scripts/package.sh builds: the files it must
# hold, its dependencies, its desktop entry, metainfo and manual pages, lintian, and the
# installed checker on the installed sample issue. Exit 77 (skipped) without a package.
set -euo pipefail
dir="$1"
shopt -s nullglob
debs=("$dir"/fernwick_*.deb)
if [ "${#debs[@]}" -eq 0 ]; then
  echo "no package in $dir: build it with scripts/package.sh"
  exit 77
fi
deb="${debs[0]}"
root="$(mktemp -d "${TMPDIR:-/tmp}/fernwick-package-XXXXXX")"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

for file in usr/bin/fernwick usr/bin/fernwick-check \
  usr/share/fernwick/sample/tidewell.png usr/share/fernwick/sample/MAG/MUSIC \
  usr/share/fernwick/sample/MAG/ASCII usr/share/fernwick/sample/MAG/HIRES \
  usr/share/applications/org.fernwick.Fernwick.desktop \
  usr/share/metainfo/org.fernwick.Fernwick.metainfo.xml \
  usr/share/icons/hicolor/32x32/apps/fernwick.png \
  usr/share/man/man1/fernwick.1.gz usr/share/man/man1/fernwick-check.1.gz \
  usr/share/doc/fernwick/copyright usr/share/doc/fernwick/changelog.gz; do
  [ -e "$root/$file" ] || fail "missing /$file"
done
[ -x "$root/usr/bin/fernwick" ] || fail "/usr/bin/fernwick is not executable"

depends="$(dpkg-deb -f "$deb" Depends)"
for package in fonts-wine libopenmpt0 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libjpeg62-turbo libarchive13; do
  grep -q "\(^\|, \)$package\( \|,\|$\)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

suggests="$(dpkg-deb -f "$deb" Suggests)"
for package in fonts-noto-cjk fonts-noto-color-emoji; do
  grep -q "\(^\|, \)$package\( \|,\|$\)" <<<"$suggests" || fail "Suggests lacks $package: $suggests"
done

# The copyright file in the machine-readable format, the project's code and the sample
# issue under Expat, with the licence's text.
copyright="$root/usr/share/doc/fernwick/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
for files in '*' 'magazine/*'; do
  awk -v files="$files" '$0 == "Files: " files { found = 1 } found && /^License:/ { print; exit }' \
    "$copyright" | grep -qx 'License: Expat' || fail "copyright: $files is not under Expat"
done
grep -q '^License: Expat$' "$copyright" && grep -q 'Permission is hereby granted, free of charge' "$copyright" ||
  fail "copyright: the Expat licence's text is missing"

desktop="$root/usr/share/applications/org.fernwick.Fernwick.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=fernwick /usr/share/fernwick/sample' "$desktop" || fail "the desktop entry opens no sample issue"
grep -qx 'Icon=fernwick' "$desktop" || fail "the desktop entry names another icon"
# Archives open from the command line only: Fernwick must not become the opener of every zip.
! grep -q '^MimeType=' "$desktop" || fail "the desktop entry registers file types"
grep -qx 'StartupWMClass=org.fernwick.Fernwick' "$desktop" || fail "the desktop entry names no window class"
metainfo="$root/usr/share/metainfo/org.fernwick.Fernwick.metainfo.xml"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no project licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "the metainfo names no metadata licence"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.fernwick.Fernwick.metainfo.xml" ||
  fail "appstreamcli validate"
# The PNG header's width and height, big-endian, at bytes 16 to 23.
size="$(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/32x32/apps/fernwick.png" | tr -s ' ')"
[ "$size" = " 0 0 0 32 0 0 0 32" ] || fail "the icon is not 32x32:$size"
for page in fernwick fernwick-check; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

lintian --fail-on error,warning "$deb" ||
  fail "lintian reports errors or warnings"

# The installed checker on the installed sample: its one text file opens nothing.
set +e
report="$(XDG_CACHE_HOME="$root/cache" "$root/usr/bin/fernwick-check" "$root/usr/share/fernwick/sample")"
status=$?
set -e
[ "$status" -eq 1 ] || fail "fernwick-check on the sample: status $status"
grep -q '^Playlist: 9 modules$' <<<"$report" || fail "fernwick-check: $report"
grep -q '^Problems: 1$' <<<"$report" || fail "fernwick-check: $report"

[ "$failed" -eq 0 ] && echo "package $deb: all checks passed"
exit "$failed"
