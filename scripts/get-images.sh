#!/usr/bin/env bash
# get-images.sh DIR [--no-derived]
#
# Fetches the picture corpus the imaging tests read (FERNWICK_CORPUS/images):
# pictures made by others, taken from Debian 12 packages with `apt-get download`,
# checked against the SHA-256 sums below, and laid out as
#   DIR/<type>/<package>__<name>   pictures every decoder must show
#   DIR/<type>/bad/...             files that must be refused (never crash or hang)
#   DIR/<type>/fuzzed/...          randomly damaged files: shown or refused, never a crash
#   DIR/<type>/ref/...             reference PNGs shipped beside some test pictures
#   DIR/png/pngsuite/<category>/   the whole PngSuite, its corrupted files included
#   DIR/<type>/derived/...         files made here from the above by other tools
#   DIR/<type>/im-ref/<name>.pam   the same pictures decoded by ImageMagick, for
#                                  comparing pixels with a second decoder
# Downloaded packages stay in DIR/.debs, so a second run downloads nothing.
# Idempotent; exits non-zero on any failure. About 160 MB the first time.
#
# Needs apt-get (with package lists; run as root it runs `apt-get update` itself
# when a download fails), dpkg-deb, tar, sha256sum, python3. The derived files and
# references need ImageMagick's convert; the derived EMFs need gnuplot (gnuplot-nox)
# and fig2dev; each part is skipped with a warning when its tool is missing, or
# all of them with --no-derived.
#
# The files are used under their packages' licences (see each package's copyright
# file): BSD-3-clause (Go sources, golang.org/x/image, libjxl test data), zlib
# (SDL2, SDL2_image tests, NSIS), wxWindows licence, GPL-2+/GPL-3 (gentle, gemdropx,
# transcriber, inetsim, gfm, vmg, tortoisehg, xymon, mate-backgrounds, materia-kde,
# R packages, gem-doc), LGPL-2+ (gdk-pixbuf test images), Apache-2.0 (AFL++ docs),
# Expat (libsixel; PngSuite free use), PSF (Python test suite), ARRL (TrustedQSL),
# xfig licence (clip art, only as fig2dev input). They are not part of the project.
set -euo pipefail

usage() { echo "usage: $0 DIR [--no-derived]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
DERIVED=1
if [ $# -eq 2 ]; then [ "$2" = "--no-derived" ] || usage; DERIVED=0; fi
mkdir -p "$1"
DIR=$(cd "$1" && pwd)
CACHE="$DIR/.debs"
mkdir -p "$CACHE"

warn() { echo "get-images: $*" >&2; }
have() { command -v "$1" >/dev/null 2>&1; }

# DEST  PACKAGE  PATH-IN-PACKAGE (a trailing / copies a whole folder)
read -r -d '' MANIFEST <<'EOF' || true
bmp           golang-golang-x-image-dev  /usr/share/gocode/src/golang.org/x/image/testdata/video-001.bmp
bmp           golang-golang-x-image-dev  /usr/share/gocode/src/golang.org/x/image/testdata/colormap.bmp
bmp           golang-golang-x-image-dev  /usr/share/gocode/src/golang.org/x/image/testdata/yellow_rose-small.bmp
bmp           golang-golang-x-image-dev  /usr/share/gocode/src/golang.org/x/image/testdata/yellow_rose-small-v5.bmp
bmp           libsdl2-tests              /usr/libexec/installed-tests/SDL2/icon.bmp
bmp           libsdl2-tests              /usr/libexec/installed-tests/SDL2/sample.bmp
bmp           libsdl2-tests              /usr/libexec/installed-tests/SDL2/axis.bmp
bmp           libsdl2-tests              /usr/libexec/installed-tests/SDL2/controllermap.bmp
bmp           libsdl2-tests              /usr/libexec/installed-tests/SDL2/controllermap_back.bmp
bmp           libsdl2-tests              /usr/libexec/installed-tests/SDL2/testyuv.bmp
bmp           libsdl2-image-tests        /usr/libexec/installed-tests/SDL2_image/palette.bmp
bmp           libsdl2-image-tests        /usr/libexec/installed-tests/SDL2_image/sample.bmp
bmp           libsdl2-image-tests        /usr/libexec/installed-tests/SDL2_image/svg.bmp
bmp           wx3.2-examples             /usr/share/doc/wx3.2-examples/examples/samples/image/horse.bmp
bmp           wx3.2-examples             /usr/share/doc/wx3.2-examples/examples/samples/drawing/pat36.bmp
bmp           wx3.2-examples             /usr/share/doc/wx3.2-examples/examples/samples/drawing/mask.bmp
bmp           gentle                     /usr/share/gentle/bitmaps/calc.bmp
bmp           gentle                     /usr/share/gentle/bitmaps/tick.bmp
bmp           gemdropx                   /usr/share/games/gemdropx/images/title.bmp
bmp           gemdropx                   /usr/share/games/gemdropx/images/numbers.bmp
bmp           trustedqsl                 /usr/share/TrustedQSL/help/tqslapp/signdone.bmp
bmp           afl++-doc                  /usr/share/doc/afl++-doc/afl/testcases/images/bmp/not_kitty.bmp
bmp           libsixel-examples          /usr/share/doc/libsixel-examples/examples/images/snake.bmp
bmp           libpython3.11-testsuite    /usr/lib/python3.11/test/imghdrdata/python.bmp
bmp           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/mandatory-bitmasks.bmp
bmp/ref       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/mandatory-bitmasks.bmp.ref.png
bmp/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/cve-2015-4491.bmp
bmp/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/bug776694.bmp
bmp/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/bug777315.bmp
bmp/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/invalid.1.bmp
bmp/bad       transcriber                /usr/share/tcltk/transcriber/img/play.bmp
bmp/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/bmp-line-overflow.bmp
bmp/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/bug775242.bmp
bmp/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/decodecolormap.bmp
bmp/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/valid.1.bmp
ico           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/bug785447.ico
ico           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/squares.ico
ico/ref       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/bug785447.ico.ref.png
ico/ref       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/squares.ico.ref.png
ico           afl++-doc                  /usr/share/doc/afl++-doc/afl/testcases/images/ico/not_kitty.ico
ico           inetsim                    /usr/share/inetsim/data/http/fakefiles/favicon.ico
ico           gfm                        /usr/share/gfm/icons/Asm_Program.ico
ico           vmg                        /usr/share/magnifier/icon2.ico
ico           vmg                        /usr/share/magnifier/icon3.ico
ico           libsdl2-image-tests        /usr/libexec/installed-tests/SDL2_image/sample.ico
ico           nsis-common                /usr/share/nsis/Contrib/Graphics/Icons/nsis3-install-alt.ico
ico           nsis-common                /usr/share/nsis/Contrib/Graphics/Icons/modern-install-colorful.ico
ico           nsis-common                /usr/share/nsis/Contrib/Graphics/Icons/nsis-menu.ico
ico           nsis-common                /usr/share/nsis/Contrib/Graphics/Icons/orange-uninstall.ico
ico           nsis-common                /usr/share/nsis/Contrib/Graphics/Icons/arrow-uninstall.ico
ico           tortoisehg                 /usr/share/pixmaps/tortoisehg/thg_logo.ico
ico           tortoisehg                 /usr/share/pixmaps/tortoisehg/general.ico
ico           tortoisehg                 /usr/share/pixmaps/tortoisehg/hgB.ico
ico           xymon                      /usr/share/xymon/gifs/favicon-unknown.ico
ico/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/bug778204.ico
ico/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/bug779012.ico
ico/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/invalid.1.ico
ico/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/invalid.3.ico
ico/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/bad-header.ico
ico/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/bug776040.ico
ico/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/crash.ico
ico/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/invalid.2.ico
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.q50.420.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.q50.422.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.q50.440.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.q50.411.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.q50.410.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.221212.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.progressive.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.q50.420.progressive.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.separate.dc.progression.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.cmyk.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.rgb.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-005.gray.jpeg
jpg           golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-005.gray.q50.2x2.progressive.jpeg
jpg/ref       golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.png
jpg/bad       golang-1.19-src            /usr/share/go-1.19/src/image/testdata/video-001.progressive.truncated.jpeg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_420.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_420_progr.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_asymmetric.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_luma_subsample.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_rgb.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png.im_q85_gray.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower_small.q85_420_non_interleaved.jpg
jpg           libjxl-testdata            /usr/share/libjxl-testdata/jxl/jpeg_reconstruction/1x1_exif_xmp.jpg
jpg           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.jpg
jpg           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg
jpg           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/large.jpg
jpg           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/cat.jpg
jpg/ref       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/cat.jpg.ref.png
jpg/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/issue205.jpg
jpg/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/premature-end.jpg
jpg/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/CVE-2017-2862.jpg
jpg/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/bug775697.jpg
jpg           libsixel-examples          /usr/share/doc/libsixel-examples/examples/images/snake.jpg
jpg           libsixel-examples          /usr/share/doc/libsixel-examples/examples/images/snake-progressive.jpg
jpg           libsixel-examples          /usr/share/doc/libsixel-examples/examples/images/snake-grayscale.jpg
jpg           r-cran-openxlsx            /usr/lib/R/site-library/openxlsx/extdata/einstein.jpg
jpg           gem-doc                    /usr/share/gem/examples/data/dancer.JPG
jpg           mate-backgrounds           /usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
jpg           mate-backgrounds           /usr/share/backgrounds/mate/nature/Wood.jpg
png/pngsuite  libsixel-examples          /usr/share/doc/libsixel-examples/examples/images/pngsuite/
png           libjxl-testdata            /usr/share/libjxl-testdata/jxl/flower/flower.png
png           materia-kde                /usr/share/wallpapers/Materia/contents/images/3840x2160.png
png           mate-backgrounds           /usr/share/backgrounds/mate/abstract/Gulp.png
png           mate-backgrounds           /usr/share/backgrounds/mate/desktop/Stripes.png
png           r-cran-officer             /usr/lib/R/site-library/officer/help/figures/read_docx_doc_2.png
png           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/gif-test-suite/max-height.png
png           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/gif-test-suite/max-width.png
png           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/large.png
png           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/icc-profile.png
png           gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/premature-end.png
png/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/bug793470-crasher.png
png/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/invalid.1.png
png/bad       gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/fail/invalid.4.png
png/fuzzed    gdk-pixbuf-tests           /usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/valid.1.png
_src          xfig-libs                  /usr/share/xfig/Libraries/Examples/clipart.fig
_src          xfig-libs                  /usr/share/xfig/Libraries/Examples/transit.fig
_src          tortoisehg                 /usr/share/pixmaps/thg_logo.svg
_src          wx3.2-examples             /usr/share/doc/wx3.2-examples/examples/samples/wizard/wiztest.svg
EOF

# SHA-256 of every extracted file, by its path under DIR.
read -r -d '' SUMS <<'EOF' || true
daf52b8fc36015f20c15405cdfa4fb6f0d2773f8bbeed29dbf6692b462d547c8  _src/tortoisehg__thg_logo.svg
1ce33d8dca46417a0fbeeccdb5306444b29a02df7cde7eeed1bd35bae3c68ef9  _src/wx3.2-examples__wiztest.svg
e6dc12e5ab7448ed93365eb3aa7204633453266b180543cbc0ed6c6c6fea4c8b  _src/xfig-libs__clipart.fig
b19bd101fb5848ae7d647c47f66b8d374d3c3bceb5cdefbc83f0963a13df9e63  _src/xfig-libs__transit.fig
802c0dd55f03e45db4766d181dad925634ff3b398564e65fd127e8b7d3886079  bmp/afl++-doc__not_kitty.bmp
e2d896a2e271f7a9f2e64a840416cacd8675093400de189832b90f4cbc4803e7  bmp/bad/gdk-pixbuf-tests__bug776694.bmp
c1aa90714195b382fb62122c8b5af19a43bdd7b8b970f6c8855d131b4714540b  bmp/bad/gdk-pixbuf-tests__bug777315.bmp
7e55aadec5c5a21d39a1be0d9e4fb9893dab4c5e5246defdc7508630602527aa  bmp/bad/gdk-pixbuf-tests__cve-2015-4491.bmp
70e45d172e4d55f76ff3d235e8ebcec46bd095be085d5a47357acba81dbb1036  bmp/bad/gdk-pixbuf-tests__invalid.1.bmp
e3983102551a0f555517959cf6180e4f745f7c2779d1c6dbed08a80303ecaf87  bmp/bad/transcriber__play.bmp
bb98d95605e92b4d35b12d9b851fb9e1f46938480aa0e9946e14a89634efe18f  bmp/fuzzed/gdk-pixbuf-tests__bmp-line-overflow.bmp
cf2835fbf4976f389a00f7ccd3968d762360e97c75be8d9c5760ee69bebe451a  bmp/fuzzed/gdk-pixbuf-tests__bug775242.bmp
f8393b1882aab57b08bb53a46842dc7ed28f2e79d0909ed3833a504b00f052c2  bmp/fuzzed/gdk-pixbuf-tests__decodecolormap.bmp
e8a99e9103bda53ef26890926f5425be0843aeebc65e87515898f2dda799094a  bmp/fuzzed/gdk-pixbuf-tests__valid.1.bmp
3898354bb4a9801163cf235c4ccecedac5584c8f592095cc88848808311ed38b  bmp/gdk-pixbuf-tests__mandatory-bitmasks.bmp
ebbc41d35b7c9fc7c26fd8a9d12e597b06b15569ee9ce778ada8a234bbea9941  bmp/gemdropx__numbers.bmp
cf64e1bd6be9444aba83f25c952adca81e6fe9ad4fa3b14cf0fdff16986161ab  bmp/gemdropx__title.bmp
71d377b300b1035ba0d598d4786fac80409e5f3bb01a2b6cc3c1ecfe54ddcbf5  bmp/gentle__calc.bmp
471a344c4fed12382fc9c700bd37fe36bc98acee96b7afe7dc73c3b22a40432a  bmp/gentle__tick.bmp
acce31576543df281dfde4783e863695c5f97b84afb7c9a115bcdcdc34119276  bmp/golang-golang-x-image-dev__colormap.bmp
0c6eabee0ed159ed27d489ab5bbf7d53271b5ebd7905c6c099f3f3e8e85fef26  bmp/golang-golang-x-image-dev__video-001.bmp
9d32ed6361ba9468d1219ee385b193cf35f130be961d54f1e9bc82e5ed73ef42  bmp/golang-golang-x-image-dev__yellow_rose-small-v5.bmp
43ffae86ea7511d07ec5275b8edc183661a6a6a833f098b22d1794bbf3f04f75  bmp/golang-golang-x-image-dev__yellow_rose-small.bmp
410c26b109ce9d32d35c0e4bc6dc92a7579910ce706939a056323de5801a7a87  bmp/libpython3.11-testsuite__python.bmp
5e137a47f106460fcf057dddb5e7ce173e4148554d59bf0bd8cdf8c2c8564e3c  bmp/libsdl2-image-tests__palette.bmp
e126519109deaa3a57db62eaed0c0c976c10b938c6fd7af6a095e37a9bfaa638  bmp/libsdl2-image-tests__sample.bmp
efa2a92e7c2d5e5d8a5df6d3483b2ddb42b3d32639bcae09ad8863cfe1f97955  bmp/libsdl2-image-tests__svg.bmp
eee2f1026064b7263b41317e3a5c8909f461d8616c423994b2334964336d72e8  bmp/libsdl2-tests__axis.bmp
0a09b75f7179b71c6e38258cc3cc2a3ffce250c45947df64979c59c13d876e1b  bmp/libsdl2-tests__controllermap.bmp
48ed9426d16e77c58ce0b2791d08fb3f93731787e909c7018ee1e189492c6b2c  bmp/libsdl2-tests__controllermap_back.bmp
f7b5cca4aabd94ba4cbaff14bde09ff1424403185e0613d48c77cc450064531e  bmp/libsdl2-tests__icon.bmp
ea67fd0f2b3b59b76ed7447401a0cff637ec18e2ff3556e8bae997f2f5ed6599  bmp/libsdl2-tests__sample.bmp
e403fb4bbdb7374d6c6588b8ae43054aa1f6ba0ca8fbaa984f5d988b39819641  bmp/libsdl2-tests__testyuv.bmp
21bd2c72a6f3cb1d97191824e07972e034f93d5b913ac4bb7f6ad6b59f800fc0  bmp/libsixel-examples__snake.bmp
f041207d8f65041d2ccab141d399a88d13e76805127f357f5dc926ee1f627b06  bmp/ref/gdk-pixbuf-tests__mandatory-bitmasks.bmp.ref.png
525790e895c88a9acfbece5b041f5d7b48fe206d7fc8e39dbfc936002aa63379  bmp/trustedqsl__signdone.bmp
7dec3f2220c94d052aead1523e566f32963366a0605e100383fb103bf7cdd8e8  bmp/wx3.2-examples__horse.bmp
fae58cb17dfa74da4a2b99c00587beadb127ea436e9e59da75722a8a0f500880  bmp/wx3.2-examples__mask.bmp
f9db688c901c38b39b623e63c334bf6c26d2bf41939e8ba33060974884734a0b  bmp/wx3.2-examples__pat36.bmp
5e657b9f58a8b7733078fc82559124efa9f32bd96f19ff4ecbcefaa2b1cb7427  ico/afl++-doc__not_kitty.ico
07f062ce16f67011a5dea2ef0f46009c5d6be868785a10e16fe18b87a951dab7  ico/bad/gdk-pixbuf-tests__bug778204.ico
549fc39a1f463704dcf275e1df3ae102e790b3e473a4a943ddffb3434ffba4e8  ico/bad/gdk-pixbuf-tests__bug779012.ico
882cdd71627161ae5324fb2f4eb5cde56ae7ef4955caf15ce7b10951a931209b  ico/bad/gdk-pixbuf-tests__invalid.1.ico
6cf52a11a4cc3dc7840a822b2cc1e00910db1ce289f0a33e91597c67d81c9e90  ico/bad/gdk-pixbuf-tests__invalid.3.ico
b1a5d0929a1f0b27b4c9e0df77efaf9997f4dd4ae5b1f13defb9f89397c0c2cf  ico/fuzzed/gdk-pixbuf-tests__bad-header.ico
a08819187a10325f50038940404908ba16169c5097c5fa673df0bb795c87fca6  ico/fuzzed/gdk-pixbuf-tests__bug776040.ico
1be1e99e6bbd0b9c4cd011ba0ef1eaafb323d030b0fc75e446cffa1447ff0068  ico/fuzzed/gdk-pixbuf-tests__crash.ico
494098789427520cea622fa041e905319133b480054aff8ae1f47e0252bd10f5  ico/fuzzed/gdk-pixbuf-tests__invalid.2.ico
ce7d4e5d811f3e694b76035a8013697c66abcdcb481e4453b349fab1639bf1fe  ico/gdk-pixbuf-tests__bug785447.ico
efd53713ceb1743af5e3664b882ef7f744eba09797000d42449744120cbf2372  ico/gdk-pixbuf-tests__squares.ico
cd5bf14764316299c630a444b9a75220c08264f4294a37e21d762dcfbe9e1d68  ico/gfm__Asm_Program.ico
c090fad79bc646b4c8573cb3b49228b96c5b7c93a50f0e3b2be9839ed8b2dd8b  ico/inetsim__favicon.ico
f746c352f171ace750930a230e7133195a8e1b1d47ad0d591f1f0529fbb75702  ico/libsdl2-image-tests__sample.ico
cd58c15fb0848994cb3f1bcc179e53a9db7d962778ee036b560b8fedd07792d8  ico/nsis-common__arrow-uninstall.ico
f5681d2ed2efef52faf7fbcecc9da2e07ba6f8eefde7dc89cb33abecccfc1d3f  ico/nsis-common__modern-install-colorful.ico
e007305cc3e89bb786c212f14bb37a5b5e7f80cb5755ffe9e4eb9110f97c1f8c  ico/nsis-common__nsis-menu.ico
453dc599a43ba980b310e0420fc8fcc95ea06dc653413efd5b64e087635045b7  ico/nsis-common__nsis3-install-alt.ico
48498bf6cee860bc17e00a4426a0b7a9633b264a74e89fa288668a8e69c02ade  ico/nsis-common__orange-uninstall.ico
5bd9b078f1265fde20071bfbed748cd014cafaece5b326667f309108d232cf22  ico/ref/gdk-pixbuf-tests__bug785447.ico.ref.png
e9af87abcf30fc4e2346baa9b08386ff8bba0abf1549464d60922c429f20aca6  ico/ref/gdk-pixbuf-tests__squares.ico.ref.png
ee0e3b448764518e7b0b26df8cccabd0fc97f50ae7f6fbee4898cb10edf88d8f  ico/tortoisehg__general.ico
2b2654987ac540161e1a10b874164ccb09d605c120daa064852f53b37b8962f7  ico/tortoisehg__hgB.ico
444937d44fb03aed94a0966df89c4523e1b8db341660cc010bc49b3141a7297d  ico/tortoisehg__thg_logo.ico
a0e945c9c0b4a0db0d5dde9f70a8ee3c521016982bea13752e7822e8b0e6e8f1  ico/vmg__icon2.ico
c3e4e1df3afc301cc5c0b9aa4ab40b3f488d8cc4922e7018c70238cc244e69f5  ico/vmg__icon3.ico
394a793ae273876c34d8d26748fc52b46111b05ca7a28b0af46a318ea919cdf3  ico/xymon__favicon-unknown.ico
a69432a27593a1e832b0cdba0afd906d328463a97ac24c76f99f53de3a6bf0c1  jpg/bad/gdk-pixbuf-tests__CVE-2017-2862.jpg
3089634fae8232cffbdea5115efb9d12798f90d13a1620b8723626cf02a5f244  jpg/bad/gdk-pixbuf-tests__issue205.jpg
82f5f01ee498960297d01d852c46f36999887ce36543b70c295908943d94055f  jpg/bad/gdk-pixbuf-tests__premature-end.jpg
5a5003b7e17dec1e73552fec006dcc3367b94598e53315f78536bc877151339c  jpg/bad/golang-1.19-src__video-001.progressive.truncated.jpeg
4c9ab0e92cd35983958463c89462040a1e9ea86161e3164d22690a6609aa8ebc  jpg/fuzzed/gdk-pixbuf-tests__bug775697.jpg
89e4369a00975add3f2bfa3ec344aa44ed7bcf989088911fd775fc4c28965c0f  jpg/gdk-pixbuf-tests__bug725582-testrotate.jpg
59237e7bf26de23821c6d81273affcb07746140f7ccbf2f7717266e921c08a2c  jpg/gdk-pixbuf-tests__cat.jpg
a053c7882dff74fef19c3c447a36006c9fb3715c125fe7505cfc6f50f9c4f8de  jpg/gdk-pixbuf-tests__issue70.jpg
ff3bcd7327a5752ed25359645a30f4ef8353b100a7ccd6ee877101d1685d2649  jpg/gdk-pixbuf-tests__large.jpg
080c1c3c89bf2c411566c1592e6c7fc95a15bbb84f09825d5dd454f8fe9f9db0  jpg/gem-doc__dancer.JPG
bec6b130800bbf68e6f9bd544001b5086edefbcceaa7d4361e8d357c5885b1cd  jpg/golang-1.19-src__video-001.221212.jpeg
323ac0779011f0e5581af8622898d7300d65746061292718ccb6c00685e5e0b5  jpg/golang-1.19-src__video-001.cmyk.jpeg
cf03dbf986e29acf2f1ad7a0628667dc2c48f0b16ea14127f731819c7d2037d3  jpg/golang-1.19-src__video-001.jpeg
25bf79171c63cb86856a922450750dcba3a9b93c5f512a3a9a2219af5726c6c2  jpg/golang-1.19-src__video-001.progressive.jpeg
1fb2b10f3bdfc6156b651b4fc24e44a9e434a7a6d49cb5962b92af59f6d4e412  jpg/golang-1.19-src__video-001.q50.410.jpeg
44681d7d4796fbd9692c2c9b09e393f2b27be1eed57d94a77cd68811ca2a51d9  jpg/golang-1.19-src__video-001.q50.411.jpeg
e4ef3702b2b18db49b25702e3f04ad4dbaa71d2a2cb1f21f3a75a195f6007c80  jpg/golang-1.19-src__video-001.q50.420.jpeg
d9b218232d5ec6f2c3f4dfcd058eaf87ba7f8e37cb6899c82f5253ed12a13053  jpg/golang-1.19-src__video-001.q50.420.progressive.jpeg
e3a4dc7dd27f82a8fbe233110c565245932cdc5fcc194dfaf27270ca4fe3432c  jpg/golang-1.19-src__video-001.q50.422.jpeg
8b1918438e7184e46aba0baa35ba52ffe247b2a7be2178d29a0c02b8ad1c755f  jpg/golang-1.19-src__video-001.q50.440.jpeg
6cf420c1da0cbcb9b81fd318bed089c1e4262a4092c0261aed4fdcb8b5c1dd83  jpg/golang-1.19-src__video-001.rgb.jpeg
50e22e687391d058601322be8c1a9e46d09a23e1f8b408961d35f045fd18f1d8  jpg/golang-1.19-src__video-001.separate.dc.progression.jpeg
29e745eabbc435987127ae43f2e4af059f844d017224bf54f02d750073cd912e  jpg/golang-1.19-src__video-005.gray.jpeg
d051b4463cde7a721f13c21ad13b0dec49c8de7b52af7e2863820804e2584b4f  jpg/golang-1.19-src__video-005.gray.q50.2x2.progressive.jpeg
c6d30276e37711069950d50b8d8c94c037f5b7a1fdcc36235c6f3f066487bed8  jpg/libjxl-testdata__1x1_exif_xmp.jpg
6ad9a79e9f26d2723ef954a0dca774429606655ab7184f8ab400016f228ca2ce  jpg/libjxl-testdata__flower.png.im_q85_420.jpg
376ea09db11fad472ea164e5920c1c31746136b0e9db46bc3d527ee192b855e9  jpg/libjxl-testdata__flower.png.im_q85_420_progr.jpg
7f4ea3e863a449dfd84a0b7e21b494113aafeb0ae4aa1c88c2d3b624e160c60a  jpg/libjxl-testdata__flower.png.im_q85_asymmetric.jpg
ea2c2b44bb52b75e20b79e86e5c1d24063f12074930bd898f7d819569ee3717c  jpg/libjxl-testdata__flower.png.im_q85_gray.jpg
aef49d1d1e9d99516c5735283e86600cde1c987ad390b5e87beaa134babaaebb  jpg/libjxl-testdata__flower.png.im_q85_luma_subsample.jpg
ccb5d66936887c3afad10114545b56afbd2afbb3b63320248ab858e424653258  jpg/libjxl-testdata__flower.png.im_q85_rgb.jpg
9d58a21221df433e4e5d373b3178bb1bb073e810e5fe5988891bf6fbf580c493  jpg/libjxl-testdata__flower_small.q85_420_non_interleaved.jpg
637dd45853e6f577f81a69046c50afb21c528d4a8454dee0644efa085c8901bd  jpg/libsixel-examples__snake-grayscale.jpg
6e6faa3f1ca659600b8495b14928e5fe389074af0083fe61138262338f0945f1  jpg/libsixel-examples__snake-progressive.jpg
7a022d51209928b1b66f640818610350a0d3410310ade492c8bd2f7bb3e8200a  jpg/libsixel-examples__snake.jpg
7ab602cd55aedd107743973353e58771860d1a74a0cd0701e8351096535edde8  jpg/mate-backgrounds__Elephants_5640x3172.jpg
19c78500ac00a622e19907ab9cc7d06d46fe08c4a6142759a84195696150ec07  jpg/mate-backgrounds__Wood.jpg
821644f93a669459c1548663f713eff44574f43efac48cd556c43177d879e2bd  jpg/r-cran-openxlsx__einstein.jpg
9046a53dda85274170cbbba4453c7cdbffd317f06338f344298740ccc6f3cefa  jpg/ref/gdk-pixbuf-tests__cat.jpg.ref.png
e3ad8f29d2adf538bc077fcdb6528d76c36e70b238ee32b5982273eeb65ddc36  jpg/ref/golang-1.19-src__video-001.png
120b4c9bf472daf4fe2981c02420b3b4f51d8797ed59291aa2e1763caa51de3f  png/bad/gdk-pixbuf-tests__bug793470-crasher.png
6711cf60212e2a191aae607d656c0964dbc0e6c0047bf4f44cbfc0406dc47638  png/bad/gdk-pixbuf-tests__invalid.1.png
7dfbd5fcf3bab2347340c4f84b5d3ef14b80717a64e9965b90c148b7e6253d69  png/bad/gdk-pixbuf-tests__invalid.4.png
1946663928263e358397908730468f401278226467d21659c891f9645e942feb  png/fuzzed/gdk-pixbuf-tests__valid.1.png
9eaaac86ca4d5b7cb5a1c4b9c73003c5c9e83a2ffe89e3db5922fde52b75d67e  png/gdk-pixbuf-tests__icc-profile.png
6cdb8a86af260e9b353e25b6be4b245c30f3b44f4f1f7dfdc521284b15898ae6  png/gdk-pixbuf-tests__large.png
8f4275017f940cc8e7c78e1da3a9fa9350b3fe544655bc86b4430281b217f084  png/gdk-pixbuf-tests__max-height.png
608ffddaa002f347cee56742cd4fcd319f203db099091392fc2aec6609d1af0f  png/gdk-pixbuf-tests__max-width.png
0e628f10ec26effdbb3457af1aed196141ef8333657e3b5eeec9aab5e8c1c7e3  png/gdk-pixbuf-tests__premature-end.png
06fe0af7a5c790d2932a40e2d76b0d91aa6e73f3e55cc3f97ea6afae0133c2e7  png/libjxl-testdata__flower.png
2d221c435d18b55f3f387df1fda5b906c8e36f4aaac984ea7d1133d5903ebf98  png/mate-backgrounds__Gulp.png
5038a2983979324e1c81e3721b60b975753bf6af8daea7e5cfbd5a0e13e65bdf  png/mate-backgrounds__Stripes.png
d15bdda6e7b5d26b9ab87b362d09d352da52ca727c95229a181b91aefbb746ff  png/materia-kde__3840x2160.png
dfae01a4548e30519157bb51ce29d4de3b35b74288e9568b4d5911de01c6048b  png/pngsuite/background/bgai4a08.png
ef7df23ccd912309a4f89ca3c3094bf5ab55add25218e571e51cc6cb11cfad9e  png/pngsuite/background/bgai4a16.png
559c594166eb156f461c9beff0f053196730dc998fdb0d2b801c89e6680860a5  png/pngsuite/background/bgan6a08.png
8f9d81060aebf4576461403c5057de7f23f73157016b659402b906df805845aa  png/pngsuite/background/bgan6a16.png
71d041df5c8949ce07d5e93b3c9f752cefc75ef7326c49df05ae73915f1a755f  png/pngsuite/background/bgbn4a08.png
c45de44d3442bd33072d68456541b10e0cc57c5d8bfc809208995d939091eb2d  png/pngsuite/background/bggn4a16.png
2da3c3efa01bf166958852a104ece92daaede8ffb5e0452a55d40526258a8bf5  png/pngsuite/background/bgwn6a08.png
875bc2b44a4355551c51260def9664da68be1af8c14b82f76173aaf01ddb1929  png/pngsuite/background/bgyn6a16.png
c8b1364d7771dd2f5a1b2d7d633abcf3f48dafee608558ecd2e5fc98f61894cd  png/pngsuite/basic/basn0g01.png
ca172e92d179c77b3d321ad501e452a59bdaafafde8ebd74fd0669c4eae58efc  png/pngsuite/basic/basn0g02.png
fb2d42c4c8f5c51590e675994a9b0c718fbf71c80e28142f231cfa7c5b0e26e8  png/pngsuite/basic/basn0g04.png
268d061075d1dd2eeec62b31303d09f6998549e1bfb447a5f09c80a2b0978ac3  png/pngsuite/basic/basn0g08.png
1a1fe155f40c11d79350b3f84c7eb2b29719037e57073cb7ae2ab9e8323f9360  png/pngsuite/basic/basn0g16.png
c90e86090a625661b19960cafdde6e347d6e32d73837aaae533f66dd3f099506  png/pngsuite/basic/basn2c08.png
1e1c28ec0ee5da6224404b4005076dd30e2335a1a80c0ca722046a245c4a2b3b  png/pngsuite/basic/basn2c16.png
c2d7cd682df5f74506b33a5d70c344aaee248fda79fdfef8e873426fd6f2b75b  png/pngsuite/basic/basn3p01.png
0466bb7ed9984cf03b70704564bcffab1df8ec0e8167473ba0f75e4fedce5a8f  png/pngsuite/basic/basn3p02.png
e1fc7be978d3149b98533d0076245ae64353b7967290f4204c1282ecb4ec1aba  png/pngsuite/basic/basn3p04.png
d58256cd2eb16b5740d4c1403d25ce43d8dd03e270627ab709d2fb141e3d904c  png/pngsuite/basic/basn3p08.png
7be24b618bfd437b921ae0caf9341d112338c6290cc62466deb19d2c7a512968  png/pngsuite/basic/basn4a08.png
1c92ffd11d2fc89a36f170d0239668436407f5c8e3f8d93483fb3fc6bca361d7  png/pngsuite/basic/basn4a16.png
559c594166eb156f461c9beff0f053196730dc998fdb0d2b801c89e6680860a5  png/pngsuite/basic/basn6a08.png
8f9d81060aebf4576461403c5057de7f23f73157016b659402b906df805845aa  png/pngsuite/basic/basn6a16.png
c88909e74e039dd3df829bf24144b487171e53b17f5c5c07cbc08688247d24b5  png/pngsuite/chunk/ccwn2c08.png
dc365b39d49c287669d837872dd59aef30763a611dfc8c046c481e35e49a390a  png/pngsuite/chunk/ccwn3p08.png
438018f19c85e582cb586ac7cca2220008ecb7fc70ce50e8f2a76b494c128a20  png/pngsuite/chunk/cdfn2c08.png
a068eaf1f7040490e08eda3259befb6689849dd0ff8bb4cc03c705d117cb2b9f  png/pngsuite/chunk/cdhn2c08.png
ee08dfa303a3c09171280fc1821180dc0a4c3591af7e9077e8ce0435642c76d2  png/pngsuite/chunk/cdsn2c08.png
a849d89ba3d92146940d7c56d2fe74c9c3ec96725c7f24eefaf44160a6304de2  png/pngsuite/chunk/cdun2c08.png
587a8624228d3f605f475bd751a1f3a97f0bbab590c0ff518bce5da3abcb6f2b  png/pngsuite/chunk/ch1n3p04.png
e3cace549047c6e5e693b9b135d53f7f9ca5b1088bf30cc408634598ba53758a  png/pngsuite/chunk/ch2n3p08.png
fce3e6c2c18ddc155a034223a4df6a04caab60bdf1d99e7bfee02c9ebc398761  png/pngsuite/chunk/cm0n0g04.png
fce3e6c2c18ddc155a034223a4df6a04caab60bdf1d99e7bfee02c9ebc398761  png/pngsuite/chunk/cm7n0g04.png
fce3e6c2c18ddc155a034223a4df6a04caab60bdf1d99e7bfee02c9ebc398761  png/pngsuite/chunk/cm9n0g04.png
bc812de2b83abc9ae2a6d1ae01e91f9090214b9ed8fee1d56cdfea58f4f259d0  png/pngsuite/chunk/cs3n2c16.png
267104dced0858dd828cdd41edc0e87042c7094c77191565192a67045064b23f  png/pngsuite/chunk/cs3n3p08.png
028fa49fbba3954c2eba27a4c3607196e87c1dae74192df3b3ad7afe5e0a3f0c  png/pngsuite/chunk/cs5n2c08.png
a7a4021983d6b22685529cbafb65cd087c9e1af1c5d205c2e13e3efc4ae87b6a  png/pngsuite/chunk/cs5n3p08.png
d90ddab7313e4e1fd7f20f16a6c546b449697fbcac1a7776298a74896f4662da  png/pngsuite/chunk/cs8n2c08.png
5bffdb88e307a851f8e85b137a69c59e557a881db816e990061934c0155c894c  png/pngsuite/chunk/cs8n3p08.png
081d1ec26b4157fbc032b76dc716321420f2d032a425de046557c7842766826d  png/pngsuite/chunk/ct0n0g04.png
259116f8ecf849d83d824688eb02b4575aed11980f02ab6fb123281c25a6459d  png/pngsuite/chunk/ct1n0g04.png
4583e63d1bdfa18b6abb47439dee9a73bed311ed1b0a71d22bed75fe4767832b  png/pngsuite/chunk/cten0g04.png
d0607280c3539a8934c5cfd22788b382cdc31321cdedc75ae8a29e3948580ba6  png/pngsuite/chunk/ctfn0g04.png
5f4c87f5a8f589d029a908050880ac5d6aed3810e55e75444802d6d3fb27cf33  png/pngsuite/chunk/ctgn0g04.png
8ef799e59871755578e563c5b411bc3895c2f7112c115aaa921b6c04fe255bf2  png/pngsuite/chunk/cthn0g04.png
ca91332ecc04e5faac1f39ca4df4996b072a93f3e574e7f4b50d52aafbfe67b6  png/pngsuite/chunk/ctjn0g04.png
c0765e635a6423ec64f0314400c3df20745c4a4469ffcc323c7b00ba66b4aceb  png/pngsuite/chunk/ctzn0g04.png
4059f7e6a1c5bac1801f70e09f9ec1e1297dcdce34055c13ab2703d6d9613c7e  png/pngsuite/corrupted/xc1n0g08.png
e252a0e7df3e794e52ce4a831edafef76e7043d0d8d84019db0f7fd0b30e20f4  png/pngsuite/corrupted/xc9n2c08.png
3c0c2a68dd416a7be79400e0e2ceb358ba3191d5309d4bad9dd04b32ff6d5b60  png/pngsuite/corrupted/xcrn0g04.png
71e4b2826f61556eda39f3a93c8769b14d3ac90f135177b9373061199dbef39a  png/pngsuite/corrupted/xcsn0g01.png
c1287690808e809dc5d4fb89d8a7fd69ed93521f290abd42021ca00a061a1ba4  png/pngsuite/corrupted/xd0n2c08.png
00b53c3bbd0641454521b982bc6f6bcfda7c91f1874cefb3a9bac37d80a1a269  png/pngsuite/corrupted/xd3n2c08.png
16e5b40fb2600db1af20fb79ff715c2869255e2d4bef20702f16534e5dd6a847  png/pngsuite/corrupted/xd9n2c08.png
f9d1fb2a708703518368c392c74765a6e3e5b49dbb9717df3974452291032df9  png/pngsuite/corrupted/xdtn0g01.png
318864720c8fc0dbe4884035f2183cc3bd3d92ec60d447879982942600e9fe2e  png/pngsuite/corrupted/xhdn0g08.png
968fd21abb8acf40fbca90676de3abcb3a6e35b01ba7a3b9190184eafb99c83d  png/pngsuite/corrupted/xlfn0g04.png
776701227c7094dd10b78f508430b8ea4f03471d072096382cbcca628dea1d2b  png/pngsuite/corrupted/xs1n0g01.png
9dd7e93ba9211f0caee09d8f12e37742936c469f45fcad21e577c9f0640cf99e  png/pngsuite/corrupted/xs2n0g01.png
166c8633d116d1c26631cb98f3a75340cf4385fa7ae6a67913bc78e709bcb30d  png/pngsuite/corrupted/xs4n0g01.png
7a380568beeac969908196ac89cd2347c96ac2f26fdc2b8e0314b62c59f0e308  png/pngsuite/corrupted/xs7n0g01.png
d055cc0bb505b37c6ecf88a808d71675eca5dd0ee683d70ebc9c0be0e1bb8e57  png/pngsuite/filter/f00n0g08.png
0fe92b2aa2da04c885d1dbd85c834716f6cdd946364d97dcd597bb79d9e14427  png/pngsuite/filter/f00n2c08.png
956ddaf133e6d9a8d36f1e00604d87fbc2d0295e933bb8caaef517e7d87e5342  png/pngsuite/filter/f01n0g08.png
ef072ec6815ebf9b33e0553d2e4e4e7ed6911860a2512c67bcd10a9f0f09b9de  png/pngsuite/filter/f01n2c08.png
1f5b49c06ecc2a1756f0423b3de936bd18497866d035ac8eded78a6f17408a2c  png/pngsuite/filter/f02n0g08.png
ca4b937b3c587d5c007f193a2eec14dc96b0d23ff7d6aa9004e3badd1af9fe8f  png/pngsuite/filter/f02n2c08.png
d0563ae30c6ce7a01eae7a5cdc0ef780175bfa7653888ed93f17bef5fe4b2107  png/pngsuite/filter/f03n0g08.png
2d101e3ef4f78a69437034671e93fe11faac0cfc4d44210dcca1b944caa886f7  png/pngsuite/filter/f03n2c08.png
fec1a3c53833d0ddefa4486a98934c393cb4335b2dc31da70e6540a4686f1457  png/pngsuite/filter/f04n0g08.png
c365c24153cb69fd3c162f00b296ae23a71a1595645d1aeb0ad23af680d7b4be  png/pngsuite/filter/f04n2c08.png
8ac0f095d2a943157e820fa121bccde08d5230af1b5830c3041d5f4da3524eba  png/pngsuite/filter/f99n0g04.png
3494b914dd1b094afa9a74a89bfa75219030e21af6fca3ed66c9d45032a047e9  png/pngsuite/gamma/g03n0g16.png
abce774b9624952c2d0c57ff681790ba620cf5616fe7e0ef0600600cdce3c22a  png/pngsuite/gamma/g03n2c08.png
541389db0c72721c6c49501e1dbf6e32df41b4fcfa318676955e278f3f4332b3  png/pngsuite/gamma/g03n3p04.png
72350a2d9db2df09b626f1f1dd48061e9c749d471bf19814d2c5c10acbf007e5  png/pngsuite/gamma/g04n0g16.png
bfd3edfc4d85a43383556a51023533fa3888184aa53a6b43769910782beebfce  png/pngsuite/gamma/g04n2c08.png
5ea85ebefb58b2ab113fc05bf1cb79ffb068359e3a5620843590a0a7b59bd49a  png/pngsuite/gamma/g04n3p04.png
be19721d28e0b268af1e29e8190c952b94315bd08899383ae2c91e6dc8c4f889  png/pngsuite/gamma/g05n0g16.png
74ab5b8477992d65e220eeaff8df466522c1b392fa90c6f9935da5bdb7113c9d  png/pngsuite/gamma/g05n2c08.png
2f46afd7ec15836b523cbce6965f34d89833b8d777afffaf0f53bce620d5f65e  png/pngsuite/gamma/g05n3p04.png
9070f843981f765cc8e26a63751be5d58631d85a8a7b4e826358f80e8a679d03  png/pngsuite/gamma/g07n0g16.png
ca4cd32d222f65fb7beb7c9f40d8b6833b36d552b830ff1a1d67dae73b8ed0d8  png/pngsuite/gamma/g07n2c08.png
b8e7abeabcfd50b71cca78b6cdff7372310cfc179cd63304c3e904f469b333cb  png/pngsuite/gamma/g07n3p04.png
a22486acb74ee5f947db3a20b1f314a9dd8aca3339840049ee559f4d676a6b5c  png/pngsuite/gamma/g10n0g16.png
4ac23729aea109e8f6b1e831448115cf02dcd97559e9403847cbe6dd7e5c7347  png/pngsuite/gamma/g10n2c08.png
36cc2ea4b5b33cd18e0a01c7de85dbcaf7161d258cd0f2265a90cd835b15cf6d  png/pngsuite/gamma/g10n3p04.png
1fae707d809296d2cf0d6aa653bead6199644fb1c859558ec7d2d69e709a423a  png/pngsuite/gamma/g25n0g16.png
9b128cfa1bb417dd99251914d729062621fcea9f346168549b16a75fe030b0f6  png/pngsuite/gamma/g25n2c08.png
4197a0a25c4f74d42c2285d75b9fabe1eedbed45bc224ff1ec1784f5797e9dbf  png/pngsuite/gamma/g25n3p04.png
9bf1c4610280efecc291361e2b7b026d602d03a7137f476ff84af626bb7b3a62  png/pngsuite/interlacing/basi0g01.png
50ed4ff9c1c80578ae58ead6fb28ea2e44016b5b56a7b3e95c235ec86f97c0d8  png/pngsuite/interlacing/basi0g02.png
0cce4212157dae7c0f71f5f72cef39cecab3347de455da0ace7de83eebd47849  png/pngsuite/interlacing/basi0g04.png
b9300750e7414c9fed68cc7f4f531f5e2cdd2724f50142e8aa3a0070836bece9  png/pngsuite/interlacing/basi0g08.png
d354026bdd0aa6ed7bedea7c92e5eef2ebbd4854848b8a0a48f562cc71bfe80f  png/pngsuite/interlacing/basi0g16.png
b2690d4475cdc39faf5a7d2de20de4e14eb96c6360fa791ec2003b4085ecacde  png/pngsuite/interlacing/basi2c08.png
ae13eba5fabbf7cbe8c01ec4458cdaa7e6bfdfcbd5109e831efaac9f39096027  png/pngsuite/interlacing/basi2c16.png
8e1edfbc0382e0b545c70209271cedead2d530df1ce40f5296f0749226b36006  png/pngsuite/interlacing/basi3p01.png
85f304eaaf6831b2bcc2c08892b947fef52f06337aaf23312d6326e367d73f77  png/pngsuite/interlacing/basi3p02.png
78890ee2c4da71e460b5a1527efe7dc17d673ebe997f49ca1b4dcd7347d21e56  png/pngsuite/interlacing/basi3p04.png
ca103eef7a7c50abc7af9d5ec0dc9fdc07668e2f030adbce226e050dcec9eea3  png/pngsuite/interlacing/basi3p08.png
dfae01a4548e30519157bb51ce29d4de3b35b74288e9568b4d5911de01c6048b  png/pngsuite/interlacing/basi4a08.png
ef7df23ccd912309a4f89ca3c3094bf5ab55add25218e571e51cc6cb11cfad9e  png/pngsuite/interlacing/basi4a16.png
fe70ea20c8447e82abb7bc9dd05344a61a4631cc69e0974378df8f6263af0337  png/pngsuite/interlacing/basi6a08.png
7fdd6bf08f04692bcf06b5c4262e7f76c49d8adb992789fd3f05aa0435645cd8  png/pngsuite/interlacing/basi6a16.png
235eb82f1337e3fcefbdca566a53af3d3523db7588ba3cd7fa5dab19afe48a41  png/pngsuite/odd/s01i3p01.png
6a4f6da9fe36d195219ad2beeac1a0423e2ee6de03dfb064a3b6fa31623eb230  png/pngsuite/odd/s01n3p01.png
e7d26ab4b31e7066b0674a4374c093967a9f1761b96836aa3dbe624acd73ab52  png/pngsuite/odd/s02i3p01.png
f4b324f2b1d013ee77f632e42129c7cd3eca55da846e775e744a1f224ad1efcd  png/pngsuite/odd/s02n3p01.png
4513dec80f54ffd04a28834b114254d6e6d66e52e32e0059174474f2fb15d6bc  png/pngsuite/odd/s03i3p01.png
4dee297bd7f747f87488509af11a1e1e0531fa67e6e8d0f8ab7f4df7940f0ff3  png/pngsuite/odd/s03n3p01.png
918f94f3557e10de91efa680df507c8eafc347fa5023af43037701398128ad0f  png/pngsuite/odd/s04i3p01.png
e73c52f764b684ec5133cce11f7f18cc60065acdd308e2c3d871e0a792a1080e  png/pngsuite/odd/s04n3p01.png
77fe040e17167f9656afe46cf0031832e635745e4e7f19ba12dee32f5ec03d96  png/pngsuite/odd/s05i3p02.png
1b9e244a5c1d6cc9830391fff4eac565ada026d000e60faf7525c8add6bdc726  png/pngsuite/odd/s05n3p02.png
cf8d5fdb34c0afd38b1b4745bed6167771767ccdfe847c4d8766f7fcc5c41176  png/pngsuite/odd/s06i3p02.png
5caabfc4b147fad5e49e558143faaab91888324240acf45e5db8fc49f7a7f667  png/pngsuite/odd/s06n3p02.png
d9874bfad10353a9ea2876ee388c3e7f81f697ed141d0d79c5c2019d62a7a698  png/pngsuite/odd/s07i3p02.png
e7d447394f5fa64c27353216af387352a77a1fb534922a2d974e60d965d4e414  png/pngsuite/odd/s07n3p02.png
62adf855c6b1e3a007f9dcf3ce2ba244616c089269a511dd939e89a4b0853453  png/pngsuite/odd/s08i3p02.png
544fdd476e566e8aef4c98604124ae05acef48be20d1aebb9b6674b08b2abbb6  png/pngsuite/odd/s08n3p02.png
f2cf5b3109690704d106a0b22ea079e36064cc6077e1fb9a1ba87397d0bbcca1  png/pngsuite/odd/s09i3p02.png
6be8f58b638e7f7114750f5796f66f650db8fb7242a36183850f02117f4eaa65  png/pngsuite/odd/s09n3p02.png
a27e0dbf923ef868e7399560b76c23a50b2d8926cddd9775e2bc4e050273f205  png/pngsuite/odd/s32i3p04.png
c80d9fc7ded0b7834ec11d0e324540c7be74016b61bc302a1d167218fa35fbf9  png/pngsuite/odd/s32n3p04.png
cc6ad98dcf686d92f1165d951f90fac70e568cedb1fcbba33e8890d0e6cdad4d  png/pngsuite/odd/s33i3p04.png
998d08e084e3eea288984475bfed0d48ee2d8250e20b96755898b59152e36a34  png/pngsuite/odd/s33n3p04.png
83eb2e82eb14ae3c608833ef371a6f472c4c6e63b7e9f4f92f5472f975793b97  png/pngsuite/odd/s34i3p04.png
a25451168c0b03ab8f52dcc60c6b9c12bc5df5d55afabe1892b87d0a856bb4a0  png/pngsuite/odd/s34n3p04.png
db5988c27ad577de1e494cb50229dc2772678531adde2db84493907eae003e54  png/pngsuite/odd/s35i3p04.png
cd99fc4cc69bda1ff8e8697d8b423ae8d9e84a58ba1d2b480751953b6869e3b3  png/pngsuite/odd/s35n3p04.png
a36b40927b730a31d60c7818fb4a32e67ace06393cdaa26edc09520b6cee066d  png/pngsuite/odd/s36i3p04.png
ebc08f6a1e0918c5d3a9a08e184c23019a3cf90d8843e4b71bf2ae16040b1a84  png/pngsuite/odd/s36n3p04.png
565c79404c4b9e46c27edb2f93d7b26b93ec0a0481ab7a21fc405152a21f53ba  png/pngsuite/odd/s37i3p04.png
964078b1f3f472268b8ac97a8976b4d1cdb6a47e6243d67eddcb0205e65b9f61  png/pngsuite/odd/s37n3p04.png
b107f120ffaffcb949ac4547e0f91555ac681f78c7e68c724e7ceddfd8e5387b  png/pngsuite/odd/s38i3p04.png
045b0f5ea35874741bf6cac40f2e63ec8726450ab241475df4b7e9303c39e339  png/pngsuite/odd/s38n3p04.png
4b5a6d8c04c8c70e1de3bcb6f7b5cc3ba359b13e28de6f52e21a291d4bc8a937  png/pngsuite/odd/s39i3p04.png
2115b6cad0140ea97fe6ec056b47307ef1e8b5c00db5f08707a0572b165e5f08  png/pngsuite/odd/s39n3p04.png
48a3f19b5c3b2f7eca17fd34765a2a3e385d770f24c357bc66bd74417eb60a5a  png/pngsuite/odd/s40i3p04.png
c4598ea73b1ec015bef7dcfd7f67bc7bfc41546619953d1a92cd9b8657a7033a  png/pngsuite/odd/s40n3p04.png
1a1fe155f40c11d79350b3f84c7eb2b29719037e57073cb7ae2ab9e8323f9360  png/pngsuite/order/oi1n0g16.png
1e1c28ec0ee5da6224404b4005076dd30e2335a1a80c0ca722046a245c4a2b3b  png/pngsuite/order/oi1n2c16.png
142bc4b1e9f8a9e3b0ba3d2c2025e485bf7e76df88f914bf8c9041b4562cc080  png/pngsuite/order/oi2n0g16.png
2c523f138e0ade1bed8f31d59ec0f34b82660b192d6af8b8f395f82b9ba9dabb  png/pngsuite/order/oi2n2c16.png
aa2d77723ba44f654a41a2ab97e01271fe942fecd2f299c0a81da90acb2887ac  png/pngsuite/order/oi4n0g16.png
661220a0ed03ca6d63ec8dcaac738d4a9fd089b491c40dd896267ffb6cf5015d  png/pngsuite/order/oi4n2c16.png
ae70c9effd0d9957a0d42771bc987529a1f3715e068057fae63f0c7e50d5c53a  png/pngsuite/order/oi9n0g16.png
fef98e9bebe6c4046c29f2568f7a735305c8661aa01f9c37a718135e5bc4f941  png/pngsuite/order/oi9n2c16.png
72406b6173ec20dd059e8cea594ef5bc8f81bac5e416e2b53058d2debd51d195  png/pngsuite/palette/pp0n2c16.png
d5a6f964a601a5e1815525117c12c32b61e2aa09fd6040776d35f2f7115b7110  png/pngsuite/palette/pp0n6a08.png
b321b9ac8f2aa641475b6936365954181726dcb8662dbf641284d82a83cc22a5  png/pngsuite/palette/ps1n0g08.png
6c59d673032fe2d04dbd2ea91cc9bc7bebe7d5ab84911f00e36fb28994793576  png/pngsuite/palette/ps1n2c16.png
bd2ae1b45fd771aaa8c57dccd183f3834fc9742f6dfc692606865049efb116e5  png/pngsuite/palette/ps2n0g08.png
120c62ce9d014f7772c4b38a446991b5bbe6a22ef5ea59239d32e023bc167585  png/pngsuite/palette/ps2n2c16.png
c5e7eeaffa677bfac002ee968a0423e0fea3be7701d39ccd6a015df1d2d85e40  png/pngsuite/transparency/tbbn0g04.png
8fcfd031a5b716201854fdab25691feed6cd3ed7b713a51b94e1f43fc63fe0c1  png/pngsuite/transparency/tbbn2c16.png
8eb43a6020fda8ed7c8c9b88b974ef794ee8452db29212ae7e5c11003bfd76a3  png/pngsuite/transparency/tbbn3p08.png
49711ee271f96099521b83b75d58ed2f76d42ed46cb3c06656fde2cad697cf59  png/pngsuite/transparency/tbgn2c16.png
6f798628935a021fe446dce3d62861d1f7369aaf01bad10daa4917c5abccad7d  png/pngsuite/transparency/tbgn3p08.png
8223d8b0c5f84b149f0c1f0e1f658346e07fcbd03ffc02b2e9eeea1481eb19bf  png/pngsuite/transparency/tbrn2c08.png
01e86f108b244bdee4d72e384aced8a62369965ca2993ee6ef88f131c647f7d1  png/pngsuite/transparency/tbwn0g16.png
978b28cec43bd219517083b63661bb30a7b9cdf9fd4476ab4e70844565980d51  png/pngsuite/transparency/tbwn3p08.png
7b4eb64b4bd7eb36417752873ddaca027ce77a07f474b2af569f4eea1e984111  png/pngsuite/transparency/tbyn3p08.png
f05e317f64a038123faf96fdbd6fc3ab3eec14e1fc1eb87fd7da4d996be63526  png/pngsuite/transparency/tm3n3p02.png
a253e055d8cd94049cd95e9392e7aa60f3d5c922a8f0cccb84762b0c5f547545  png/pngsuite/transparency/tp0n0g08.png
5dced3fde56b950e61ce86f4ad54458336f66389ce8ca68524d4fd8ec546ff5b  png/pngsuite/transparency/tp0n2c08.png
da40ddb18bd45db32ed03dc89e2250b096d808efe975a88477e4f5a91a4677c9  png/pngsuite/transparency/tp0n3p08.png
50bc927fe6cf1816454a7c27f8c743734be8db45e37e5ee3ede540f4e895e6c5  png/pngsuite/transparency/tp1n3p08.png
e4767d3259e1b331c9ece9fb07fc30f385879ac12b3cd0e1cb923f3bfac81dcf  png/pngsuite/zlib/z00n2c08.png
939abfc6e0a3e349bb5bcd8c4e427a6cdb2c7e0c23a773aefa1c4fc9f07e4cb4  png/pngsuite/zlib/z03n2c08.png
21652fe42f472acd83dcb207806add5737db0020b21d6b38b0a00be3e9e37990  png/pngsuite/zlib/z06n2c08.png
98d90a7e61aa1a9ac9d99af44dd25c70cd5a7b4a11a85da60f82923e18a78f9f  png/pngsuite/zlib/z09n2c08.png
2f279aaff632f5714331eb0069b5e4239cbef7aa5969234ce486bf1131cc0780  png/r-cran-officer__read_docx_doc_2.png
EOF

check_sums() { (cd "$DIR" && printf '%s\n' "$SUMS" | sha256sum --check --quiet --strict - >/dev/null 2>&1); }

# ---------------------------------------------------------------------------
# 1. Packages (skipped, with the extraction, when every file is already there)
# ---------------------------------------------------------------------------
if check_sums; then
  warn "all $(printf '%s\n' "$SUMS" | wc -l) extracted files present and checked"
else
  PKGS=$(printf '%s\n' "$MANIFEST" | awk '{print $2}' | sort -u)
  deb_of() { ls "$CACHE/${1}_"*.deb 2>/dev/null | sort -V | tail -1; }
  missing=()
  for p in $PKGS; do [ -n "$(deb_of "$p")" ] || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ]; then
    warn "downloading ${#missing[@]} packages"
    if ! (cd "$CACHE" && apt-get download "${missing[@]}"); then
      [ "$(id -u)" -eq 0 ] || { warn "apt-get download failed (run apt-get update?)"; exit 1; }
      warn "apt-get download failed; updating the package lists and trying again"
      apt-get update >/dev/null
      (cd "$CACHE" && apt-get download "${missing[@]}")
    fi
  fi
  for p in $PKGS; do [ -n "$(deb_of "$p")" ] || { warn "no package file for $p"; exit 1; }; done

  # ---------------------------------------------------------------------------
  # 2. Extraction, then the checksums
  # ---------------------------------------------------------------------------
  TMP=$(mktemp -d "$DIR/.extract.XXXXXX")
  trap 'rm -rf "$TMP"' EXIT
  for p in $PKGS; do
    mapfile -t paths < <(printf '%s\n' "$MANIFEST" | awk -v p="$p" '$2 == p {sub("/$", "", $3); print "." $3}')
    mkdir -p "$TMP/$p"
    dpkg-deb --fsys-tarfile "$(deb_of "$p")" | tar -x -C "$TMP/$p" -- "${paths[@]}"
  done
  while read -r dest pkg path; do
    mkdir -p "$DIR/$dest"
    if [ "${path: -1}" = "/" ]; then
      cp -R "$TMP/$pkg$path." "$DIR/$dest/"
    else
      [ -f "$TMP/$pkg$path" ] || { warn "not in $pkg: $path"; exit 1; }
      cp "$TMP/$pkg$path" "$DIR/$dest/${pkg}__$(basename "$path")"
    fi
  done < <(printf '%s\n' "$MANIFEST")
  (cd "$DIR" && printf '%s\n' "$SUMS" | sha256sum --check --quiet --strict -) ||
    { warn "checksums differ from the expected files"; exit 1; }
  warn "extracted and checked $(printf '%s\n' "$SUMS" | wc -l) files"
fi

[ "$DERIVED" = 1 ] || exit 0

# ---------------------------------------------------------------------------
# 3. Derived files
# ---------------------------------------------------------------------------
mkdir -p "$DIR"/{bmp,ico,emf,jpg,png}/{derived,bad}

# Truncated copies (the first half of each file) and other refusals.
half() { head -c $(( $(stat -c %s "$1") / 2 )) "$1" > "$2"; }
half "$DIR/bmp/libsixel-examples__snake.bmp" "$DIR/bmp/bad/trunc__snake.bmp"
half "$DIR/bmp/wx3.2-examples__horse.bmp"    "$DIR/bmp/bad/trunc__horse-rle8.bmp"
half "$DIR/ico/tortoisehg__thg_logo.ico"     "$DIR/ico/bad/trunc__thg_logo.ico"
half "$DIR/jpg/libsixel-examples__snake.jpg" "$DIR/jpg/bad/trunc__snake.jpg"
half "$DIR/png/libjxl-testdata__flower.png"  "$DIR/png/bad/trunc__flower.png"
printf 'not a picture\n' > "$DIR/png/bad/text-with-png-extension.png"
: > "$DIR/jpg/bad/empty.jpg"

# PNG decompression bombs claiming 50000 x 50000 RGB (7.5 GB decoded): one with a
# single row of data, one complete (about 7 MB, made once).
python3 - "$DIR/png/bad" <<'PY'
import os, struct, sys, zlib
out = sys.argv[1]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
W = H = 50000
head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0))
row = b'\0' * (1 + 3 * W)
with open(os.path.join(out, 'bomb__50000x50000-header-only.png'), 'wb') as f:
    f.write(head + chunk(b'IDAT', zlib.compress(row)) + chunk(b'IEND', b''))
full = os.path.join(out, 'bomb__50000x50000-full.png')
if not os.path.exists(full):
    z = zlib.compressobj(9)
    data = b''.join(z.compress(row) for _ in range(H)) + z.flush()
    with open(full + '.tmp', 'wb') as f:
        f.write(head + chunk(b'IDAT', data) + chunk(b'IEND', b''))
    os.rename(full + '.tmp', full)
PY

if have convert; then
  # 16-bit BMPs (none ships in a package): 5-6-5 and 5-5-5 bitfields, and 5-5-5 as
  # plain RGB (the compression field patched to 0); an OS/2 version 1 bitmap.
  V="$DIR/bmp/golang-golang-x-image-dev__video-001.bmp"
  convert "$V" -define bmp:subtype=RGB565 "$DIR/bmp/derived/im__rgb16-565-bitfields.bmp"
  convert "$V" -define bmp:subtype=RGB555 "$DIR/bmp/derived/im__rgb16-555-bitfields.bmp"
  convert "$V" BMP2:"$DIR/bmp/derived/im__os2v1-24bpp.bmp"
  python3 - "$DIR/bmp/derived/im__rgb16-555-bitfields.bmp" "$DIR/bmp/derived/im__rgb16-555-bi_rgb.bmp" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], 'rb').read())
assert d[:2] == b'BM' and struct.unpack_from('<H', d, 28)[0] == 16
struct.pack_into('<I', d, 30, 0)
open(sys.argv[2], 'wb').write(d)
PY
  # A tall 16-colour page (640 x 5000) and a large photographic PNG (3120 x 4208).
  convert "$DIR/jpg/libsixel-examples__snake-grayscale.jpg" -gravity center -extent 640x500 \
          -duplicate 9 -append -colors 16 PNG8:"$DIR/png/derived/im__tall-640x5000.png"
  [ -f "$DIR/png/derived/im__photo-3120x4208.png" ] ||
    convert "$DIR/jpg/gdk-pixbuf-tests__issue70.jpg" "$DIR/png/derived/im__photo-3120x4208.png"
else
  warn "convert (imagemagick) missing: no derived BMPs, tall page or photo PNG"
fi

S="$DIR/_src"
if have gnuplot; then
  gnuplot -e "set terminal emf color enhanced size 640,480; set output '$DIR/emf/derived/gnuplot__sin-640x480.emf'; set title 'sin(x)'; plot sin(x) w l lw 2, cos(x) w filledcurves y1=0 fs transparent solid 0.3"
else
  warn "gnuplot (gnuplot-nox) missing: no gnuplot EMF"
fi
if have fig2dev; then
  fig2dev -L emf "$S/xfig-libs__clipart.fig" "$DIR/emf/derived/fig2dev__clipart.emf"
  fig2dev -L emf "$S/xfig-libs__transit.fig" "$DIR/emf/derived/fig2dev__transit.emf"
  half "$DIR/emf/derived/fig2dev__transit.emf" "$DIR/emf/bad/trunc__transit.emf"
else
  warn "fig2dev missing: no fig2dev EMFs"
fi

# ---------------------------------------------------------------------------
# 4. Second-decoder references: ImageMagick's reading of the pictures we compare
#    pixel by pixel (8-bit RGBA PAM files), made once.
# ---------------------------------------------------------------------------
if have convert; then
  made=0
  while IFS= read -r -d '' f; do
    rel=${f#"$DIR/"}
    type=${rel%%/*}
    out="$DIR/$type/im-ref/${rel#*/}.pam"
    [ -f "$out" ] && continue
    mkdir -p "$(dirname "$out")"
    # Stored values, as our decoders give them: no gamma correction (PNG gAMA), but
    # CMYK JPEGs converted to RGB. Files ImageMagick cannot read get no reference.
    colour=()
    [ "$type" = jpg ] && colour=(-colorspace sRGB)
    if convert "$f[0]" "${colour[@]}" -depth 8 -alpha on pam:"$out.tmp" 2>/dev/null; then
      mv "$out.tmp" "$out"
      made=$((made + 1))
    else
      rm -f "$out.tmp"
    fi
  done < <(find "$DIR/png/pngsuite" "$DIR/bmp" "$DIR/jpg" -maxdepth 2 -type f \
             \( -name '*.png' -o -name '*.bmp' -o -name '*.jp*g' \) \
             -not -path '*/bad/*' -not -path '*/fuzzed/*' -not -path '*/ref/*' \
             -not -path '*/im-ref/*' -not -path '*/corrupted/*' -not -name 'gdk-pixbuf-tests__large.*' \
             -size -300k -print0)
  warn "made $made ImageMagick references"
fi
warn "done"
