#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6 libgl-dev qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libzip-dev zipcmp zipmerge ziptool libfreexl-dev libxlsxwriter-dev libsodium-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxcb1-dev fonts-dejavu-core
  fonts-liberation2 poppler-utils
  libreoffice-writer-nogui libreoffice-calc-nogui
  locales clang clang-format libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The offices run Latvian machines: the tests run a second time under this locale.
if ! locale -a 2>/dev/null | grep -qix 'lv_LV.utf8'; then
  grep -qx 'lv_LV.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null \
    || echo 'lv_LV.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi
