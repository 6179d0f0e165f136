#!/usr/bin/env bash
# Installs what building, running and testing Doodlevox needs on Debian 12.
# Uses sudo when not run as root; does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  libwmf-dev libemf2svg-dev fonts-urw-base35
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang clang-tidy libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core
  lintian systemd
  qt6-websockets-dev nodejs node-typescript esbuild
  iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
