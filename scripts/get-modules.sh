#!/usr/bin/env bash
# get-modules.sh DIR
#
# Fetches the module corpus the audio tests play: 42 tracker modules (MOD, S3M,
# STM, XM, IT) written by others, taken from Debian 12 packages. Each package is
# fetched with `apt-get download`, only the listed files are unpacked, and each
# lands as DIR/<extension>/<package>/<file> (extension lower-cased).
#
# Running it again is cheap: files already present with the right SHA-256 are
# kept, and a package is only downloaded when one of its files is missing.
#
# Exit status 0 when all files are present and verified.
# Environment:
#   FERNWICK_DEB_CACHE=DIR  keep the downloaded packages there and reuse them.
#   FERNWICK_NO_VERIFY=1    accept files whose checksum differs (a Debian point
#                           release may rebuild a package).
# Needs apt-get, dpkg-deb, tar and sha256sum. When the package lists are missing
# and we run as root, `apt-get update` is run once.
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)

# package, SHA-256, path inside the package.
read -r -d '' files <<'EOF' || true
circuslinux-data 4a92d5da263a73156faf8c2e4b711741f68f4f69e7206810aa4e5cd531ef6add /usr/share/games/circuslinux/data/music/hiscreen.mod
freedroid-data 74d9cf14feb1ff7c8abdfbb63e9332f98f1ce6a2e22b878bfa1a0ccb1e391a1a /usr/share/games/freedroid/sound/android-commando_hiscore.mod
freedroid-data cb797943a2f069f1fb24fba1760becb569390266f6f324959fd8960608f1d70d /usr/share/games/freedroid/sound/dreamfish-sanxion.mod
freedroid-data 6e37ef79dbb77488b3087a844b77709a48ec2e8846226bb1f081b6fbd26007ad /usr/share/games/freedroid/sound/kollaps-tron.mod
freedroid-data 57d9edcc615aba8bb06192fc1286a7acea52eda3e9e5fb42469d6e24aacd06de /usr/share/games/freedroid/sound/starpaws.mod
ironseed-data 32b850bc6c291a404451325828dcb496c58994fc291a5d63ea3da0c97a767f34 /usr/share/games/ironseed/sound/CHARGEN.MOD
ironseed-data 6c8d5a10badccee6f3bfdc12bbe8b0fb7541c7e7cd876ceff30ad14648d2422b /usr/share/games/ironseed/sound/QUAI.MOD
ironseed-data 12b991201db328478fd40c2057cacb3c51d925a6cd6ba7169b659abc0266fc4d /usr/share/games/ironseed/sound/SCAVENG.MOD
tecnoballz-data 29932388233b03b705e82b80fb6d412a0561a2e5e5146b4d3b15aa30b26b750f /usr/share/games/tecnoballz/musics/area2-game.mod
tecnoballz-data ac8c6ac745bd574544eb5255771bd5c85ee99aafa0796aee3be92bec28d60c8b /usr/share/games/tecnoballz/musics/area1-game2.mod
tecnoballz-data 585e039f4e40a46872856266d54854691458649df8969315b37d861bae597e0f /usr/share/games/tecnoballz/musics/mon-lapin_reg-zbb.mod
tecnoballz-data fc78e626b272723080e97e4d8d5b562ad3221f3dda095b5fec15cc05f8bb302d /usr/share/games/tecnoballz/musics/in-game-music-1_reg.mod
rafkill-data e815a5e986348683c190d647a226ec4c3560b3d3a299e35c7d5ca2655dbee8f8 /usr/share/games/rafkill/data/intro.mod
bomberclone-data 3c53a9ca34f5e9f846540c1d6fca545ef6607dfe1670336cc59f135a676b476e /usr/share/games/bomberclone/music/slice_me_nice.xm
criticalmass-data 2d22d9a15c7dbca4a59767716f9981379226e176ff013f5e98cd0c23a9307baf /usr/share/games/criticalmass/lg-criti.xm
rafkill-data 3b43868097f41fc045e9bb2ae5f191f66c809f24eabc101c9497a0ef4a85456e /usr/share/games/rafkill/music/song2.xm
rafkill-data 3695a4092c875de52f1fee38ce6cefc63aed8419bd9f3b80b30ffaa2a1e428f8 /usr/share/games/rafkill/music/song4.xm
rafkill-data 606f38330cf0c5ca47014bb47202392c15b81142c88509beecf0609aa1122b47 /usr/share/games/rafkill/music/song5.xm
njam-data de64a236b50e0902a05c6f429f294b4a8a503825c6f700f977b302d575ad2d4c /usr/share/games/njam/data/satisfy.xm
fb-music-high b95c735726d01495dfd5db15ec3c3966383da86af37d0169a6d7d767d167fbd2 /usr/share/games/frozen-bubble/snd/frozen-mainzik-2p.xm
flobopuyo fa002396d7e99b26a687abce27bd2ec2da5e03465cb8ba82aaa80755ce8a5193 /usr/share/games/flobopuyo/sfx/flobopuyo_gameover.xm
heroes-sound-tracks ca56fe01b928cf4c05b9a6aac045ff1d828d2d5935d102216e9a254155722c83 /usr/share/games/heroes/mod/heroes02.xm
heroes-sound-tracks 669d3be112bec9b346269c434b176219fb6bb63426c51cce62fdd82689134819 /usr/share/games/heroes/mod/heroes06.xm
ballz-data ed5f3aaa3cfe2384405a32a30193e77035d31f0f9d37def4ea048bf3413f7a58 /usr/share/games/ballz/finalman-quickie.xm
vodovod a2e247a86c252605829d0f304d3245d7b3f8376a1da2c8e583ee3e156c06b4d6 /usr/share/games/vodovod/walk.xm
penguin-command 8df50e0256bd8989f212baa13765ceaaaed9a28ede41e3f1ab6625ad62e6ddac /usr/share/games/penguin-command/sound/datajack.s3m
pachi-data 8023d4d399a763cc78bc4b6969945fb6373c7f99ad9e5ca2d0093cb0ea6a9401 /usr/share/pachi/music/stage3.s3m
pachi-data daf5aa7f31e68d3858becb7dbd5bb78249ddd14f3a082fbcafe28391d57df319 /usr/share/pachi/music/credits.s3m
pachi-data 1416c9f3a1f952935092d440fda936085417a4e1aa687080932f96bf9083f14c /usr/share/pachi/music/stage2.stm
gl-117-data b854a280e8094ca2d1f10f4e79b183cddfc493af641c7733d4956f377ed842eb /usr/share/games/gl-117/music/loser.s3m
gweled 4ef7fd1d0cf66bcaf4a86660fb1ae3c9f2c6591cd4172e84aa759a974869fdd5 /usr/share/sounds/gweled/autonom.s3m
pathogen 5d12c4bfe62d8e5142f1c4982782f778d773e2df9c258756d48d376ff9ca9e20 /usr/share/pathogen/music.s3m
monsterz-data e0978fb4a8c64caeed85e599033989f22b3c5d818957bae3f83569b0a7fcb847 /usr/share/games/monsterz/sound/music.s3m
vectoroids 0e3377bd561fd301fc4da2c983c65a20973698899b2cf54829220cb6e6c20ef9 /usr/share/games/vectoroids/music/decision.s3m
gltron 799424a91b480a8e2552f30dd13849db3440bea7483886401b7387ec4d0dff25 /usr/share/games/gltron/music/song_revenge_of_cats.it
biniax2-data 02d49df965f2cb60ddc532c3a11783974fa8ef81f8b477f96540ffa8a2651b85 /usr/share/games/biniax2/music/biniax_common00.it
biniax2-data bf029be2144a5ed36535fe72c77b942766d1fc18bbfe5d59ed31acc64b365e66 /usr/share/games/biniax2/music/biniax_common07.it
pingus-data f1f6fc5c4908f5c127225e5b4955f1538e0fcc35bffb4811d7b20ed09373e838 /usr/share/games/pingus/data/music/pingus-1.it
pingus-data b9ac064485fa867b9e6683d30d4431c2aaf271625340d4fe1f854dcd8b81fe18 /usr/share/games/pingus/data/music/pingus-2.it
pingus-data 720fe6b4b8812dcd1a6f6b4b07fb81be13dceae3379363f487a249f93052be5f /usr/share/games/pingus/data/music/the_big_march_in_space.it
pingus-data d929486764015c6cad033179f6a622cde4eb79f947617641230121bbd4232372 /usr/share/games/pingus/data/music/success_1.it
pingus-data c8f54bebfa87f21ce50f31203aeae437bdaa653c825ac71b73684fbe91af4173 /usr/share/games/pingus/data/music/gd-matth.it
EOF

# Where a packaged file lands: DIR/<lower-case extension>/<package>/<name>.
target() {
  local name=${2##*/}
  local ext=${name##*.}
  printf '%s/%s/%s/%s' "$out" "${ext,,}" "$1" "$name"
}

verified() {
  [ -f "$1" ] || return 1
  [ "${FERNWICK_NO_VERIFY:-0}" = 1 ] && return 0
  [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]
}

# Packages with at least one missing or changed file, in manifest order.
declare -a wanted=()
declare -A seen=()
while read -r pkg sum path; do
  if ! verified "$(target "$pkg" "$path")" "$sum" && [ -z "${seen[$pkg]:-}" ]; then
    seen[$pkg]=1
    wanted+=("$pkg")
  fi
done <<<"$files"

updated=0
download() {  # $1 = package, run inside the work folder
  if apt-get download -q "$1" >/dev/null 2>apt.log; then return 0; fi
  if [ "$updated" = 0 ] && [ "$(id -u)" = 0 ]; then
    echo "get-modules: apt-get download $1 failed; refreshing the package lists" >&2
    updated=1
    apt-get update -q >/dev/null 2>>apt.log || true
    apt-get download -q "$1" >/dev/null 2>apt.log && return 0
  fi
  echo "get-modules: cannot download $1:" >&2
  cat apt.log >&2
  return 1
}

if [ "${#wanted[@]}" -gt 0 ]; then
  if [ -n "${FERNWICK_DEB_CACHE:-}" ]; then
    mkdir -p "$FERNWICK_DEB_CACHE"
    work=$(cd "$FERNWICK_DEB_CACHE" && pwd)
  else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
  # apt drops privileges to its _apt user while downloading into the folder.
  chmod 755 "$work" 2>/dev/null || true
  for pkg in "${wanted[@]}"; do
    deb=$(compgen -G "$work/${pkg}_*.deb" | head -n1 || true)
    if [ -z "$deb" ]; then
      echo "get-modules: downloading $pkg" >&2
      (cd "$work" && download "$pkg")
      deb=$(compgen -G "$work/${pkg}_*.deb" | head -n1)
    fi
    members=()
    while read -r p _ path; do
      [ "$p" = "$pkg" ] && members+=(".$path")
    done <<<"$files"
    unpack="$work/unpack.$pkg"
    rm -rf "$unpack"
    mkdir -p "$unpack"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$unpack" "${members[@]}"
    for m in "${members[@]}"; do
      dest=$(target "$pkg" "${m#.}")
      mkdir -p "${dest%/*}"
      cp -f "$unpack/$m" "$dest.part"
      mv -f "$dest.part" "$dest"
    done
    rm -rf "$unpack"
  done
fi

failed=0
count=0
while read -r pkg sum path; do
  count=$((count + 1))
  dest=$(target "$pkg" "$path")
  if ! verified "$dest" "$sum"; then
    echo "get-modules: missing or changed: $dest" >&2
    failed=1
  fi
done <<<"$files"
[ "$failed" = 0 ] || exit 1
echo "get-modules: $count modules ready in $out"
