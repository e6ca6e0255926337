#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Idempotent: packages already present are left alone. marble-qt-data gives
# the public-domain world picture and relief of the background pictures;
# groff makes the PDF user manuals; xdg-utils gives xdg-open, which hands
# them to the desktop's viewer; openbox is the window manager the updater's
# window tests run under; the data builder closes coastlines with GEOS, and
# the coast tests cut extracts with osmium-tool.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  clang-14 libclang-rt-14-dev libomp-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmapnik-dev mapnik-utils
  gdal-bin libgdal-dev libsqlite3-dev sqlite3
  libfreetype-dev libfontconfig-dev libfreeimage-dev
  libjxl-dev libdeflate-dev libminizip-dev zlib1g-dev libtinyxml-dev libtbb-dev libcairo2-dev
  libx11-dev libxext-dev libxfixes-dev libxtst-dev xvfb xauth xdg-utils openbox
  fonts-dejavu-core fonts-dejavu-extra fonts-unifont fonts-wine
  marble-qt-data
  groff locales
  osmium-tool libgeos-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
