#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and fuzz.
# Idempotent: when everything is present it prints nothing and changes nothing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang clang-format
  # the library
  libsdl2-dev zlib1g-dev nettle-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libturbojpeg0-dev
  libfluidsynth-dev timgm6mb-soundfont libfcl-dev libisal-dev
  # the tools
  libfltk1.3-dev
  # tests, benchmarks and their peers
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils sox ffmpeg imagemagick
  python3 openssl libsdl2-ttf-dev libphysfs-dev libdeflate-dev libopenal-dev
  libosmesa6-dev libassimp-dev libmeshoptimizer-dev doxygen ccache
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
