#!/usr/bin/env bash
# Installs every Debian (and npm) package that building, running, testing and benchmarking
# DroviStation needs on Debian 12. Safe to run again.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config python3 clang libclang-rt-14-dev git
  # Qt 6.4
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-positioning-dev qt6-multimedia-dev qt6-serialport-dev qt6-connectivity-dev qt6-sensors-dev qt6-speech-dev
  qt6-svg-dev qt6-scxml-dev qt6-charts-dev qt6-quick3d-dev qt6-shadertools-dev libqt6opengl6-dev
  libqt6sql6-sqlite qt6-qpa-plugins qt6-image-formats-plugins qt6-wayland
  qt6-speech-flite-plugin qt6-speech-speechd-plugin
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtqml-statemachine
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtquick-shapes qml6-module-qtquick-particles
  qml6-module-qtquick-localstorage qml6-module-qt5compat-graphicaleffects qml6-module-qtcharts
  qml6-module-qtpositioning qml6-module-qtmultimedia qml6-module-qttexttospeech qml6-module-qtsensors
  qml6-module-quick3d qml6-module-quick3d-helpers qml6-module-qttest qml6-module-qt-labs-settings
  # QML modules that Qt's own modules import at run time (the file and folder dialogs' own
  # implementation lists folders with Qt.labs.folderlistmodel); tst_QmlFiles follows every import
  # from the program's QML files through Qt's modules and fails on any that is not installed
  qml6-module-qt-labs-folderlistmodel
  libgl-dev libegl-dev libxkbcommon-dev
  # libraries
  libgeographiclib-dev geographiclib-tools libpolyclipping-dev libshp-dev libexif-dev libexpat1-dev
  libarchive-dev zlib1g-dev liblzma-dev libzstd-dev libbz2-dev liblz4-dev libvalijson-dev nlohmann-json3-dev
  libosmium2-dev libzxing-dev libsdl2-dev
  # the NTRIP password lives in the desktop keyring (Secret Service) through QtKeychain
  qtkeychain-qt6-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libgstrtspserver-1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  gstreamer1.0-libav gstreamer1.0-tools
  # the video benchmark shows the same stream through gst-launch in an X and an OpenGL window
  gstreamer1.0-x gstreamer1.0-gl
  # tests and benchmarks
  libbenchmark-dev libgtest-dev libxcb1-dev xvfb xauth xdotool mosquitto mosquitto-clients rtklib socat sqlite3 libsqlite3-dev openssl
  # GNSS test peers: CRC-24Q for the RTCM fixtures, gpsdecode to cross-check RTCM framing
  python3-crcmod gpsd-clients
  # the scripted u-blox receiver builds and checks its UBX frames with the UBX module of python3-gps
  python3-gps
  # GeoMap tile server of the tests: Terrarium and imagery PNGs made with Pillow
  python3-pil
  # 3D viewer oracles: osmium fileinfo checks the OSM fixtures, mapbox-earcut the roof triangulation
  osmium-tool python3-mapbox-earcut
  # video stream peers: the RTSP server script, ffmpeg senders and ffprobe for recordings
  python3-gi gir1.2-gst-rtsp-server-1.0 ffmpeg
  # firmware fixtures (Intel HEX, S-records) and screenshots
  srecord binutils imagemagick
  # the operator guide's pictures (tools/screenshots.sh) are optimised with pngquant and optipng
  pngquant optipng
  # QR-code fixtures of the MQTT connection import: made with qrencode, confirmed with zbarimg
  qrencode zbar-tools
  libimage-exiftool-perl exiv2 libxml2-utils python3-jsonschema
  # pipeline graphs of the video tests are read back with dot
  graphviz
  # the fleet operation journal's JSON Lines are read back with jq
  jq
  # profiling the running program (perf record -g -p <pid>)
  linux-perf
  # loopback captures of the transfer benchmarks (tools/transfer_capture.sh)
  tcpdump
  tar gzip zstd xz-utils bzip2 lz4 zip unzip p7zip-full
  locales
  # fonts used by the user interface (WenQuanYi for the Chinese texts)
  fonts-dejavu-core fonts-noto-core fonts-open-sans fonts-nanum fonts-wqy-microhei
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

$SUDO apt-get update
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Node.js runs the independent MAVLink codec used as a test peer; this machine kind ships it,
# otherwise take Debian's.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get install -y --no-install-recommends nodejs npm
fi

# German locale for the locale-independence tests of number text.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# npm packages used as independent test peers (versions pinned by test/npm/package-lock.json).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -f "$here/test/npm/package.json" ]; then
  (cd "$here/test/npm" && if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --loglevel=error; else npm install --no-audit --no-fund --loglevel=error; fi)
fi
