#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Keyward need, and any more
# packages named as arguments.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config
      qt6-base-dev qt6-base-dev-tools libqt6xml6 libqt6network6 libgl-dev
      libsqlcipher-dev sqlcipher libssl-dev
      python3 fonts-dejavu-core xauth
      fonts-wine fonts-liberation tango-icon-theme xvfb xdotool "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
