#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and quiet:
# apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libxml2-dev libxml2-utils libxmlsec1-dev libxmlsec1-openssl xmlsec1
  libssl-dev openssl libcurl4-openssl-dev
  zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils imagemagick
  python3 python3-openpyxl python3-xlrd
  poppler-utils zbar-tools
  fonts-dejavu-core fonts-liberation2
  locales-all libc-l10n
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The suite runs under pt_BR.UTF-8; some tests also take es_ES.UTF-8 and en_US.UTF-8.
for wanted in pt_BR.utf8 es_ES.utf8 en_US.utf8; do
  locale -a | grep -qx "$wanted" || { echo "install-deps: the locale $wanted is missing" >&2; exit 1; }
done

# The slip forms are drawn in "Arial": Liberation Sans has its metrics. fontconfig's metric aliases
# usually map it already; where they do not, an alias of our own does.
if ! fc-match -f '%{family}' Arial 2>/dev/null | grep -q "Liberation Sans"; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" tee /etc/fonts/conf.d/31-kavro-arial.conf >/dev/null <<'XML'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Arial</family>
    <prefer><family>Liberation Sans</family></prefer>
  </alias>
</fontconfig>
XML
  "${sudo_cmd[@]}" fc-cache -f >/dev/null
fi
