#!/usr/bin/env bash
# Installs every Debian package the game, its tools and its tests need.
# Idempotent: when everything is present it prints nothing and installs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libgl-dev libegl-dev
  xvfb xauth xdotool x11-utils imagemagick
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-wine
  libpng-dev libjpeg-dev zlib1g-dev libdw-dev libx11-dev
  libvorbis-dev libogg-dev libmpg123-dev libopenmpt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  sox vorbis-tools lame sound-theme-freedesktop
  python3 python3-pil python3-numpy fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
