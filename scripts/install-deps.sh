#!/usr/bin/env bash
# Installs the Debian 12 packages Brenlow needs to build, test and run.
# Safe to run again: it does nothing when every package is already present.
set -euo pipefail

packages=(
  cmake g++ pkg-config ninja-build ccache
  qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-qpa-plugins
  libpcre2-dev libcurl4-openssl-dev libxcb1-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  python3 acl bash-completion xvfb openbox xfwm4
  dbus-daemon python3-dbus python3-gi dunst x11-apps netpbm
  clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils appstream lintian man-db librsvg2-bin systemd
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
