#!/usr/bin/env bash
# Installs what building, running and testing Doodlevox needs on Debian 12.
# Uses sudo when not run as root; does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  libwmf-dev libemf2svg-dev fonts-urw-base35 libgif-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang clang-tidy libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core
  lintian systemd
  qt6-websockets-dev nodejs node-typescript esbuild chromium
  iproute2 liburing-dev
)
# Debian's nodejs comes without npm; other builds of nodejs bring their own.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests drive Debian's chromium through puppeteer-core from npm,
# at the versions web/package-lock.json pins (no browser is downloaded). The
# tests run without a network, so the modules are fetched here, once per lock.
web="$(dirname "$0")/../web"
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.dv-installed-lock"; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
  cp "$web/package-lock.json" "$web/node_modules/.dv-installed-lock"
fi
