#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the picture generator and redraws every file of data/images and the
# desktop icons of packaging/icons.
# Needs the Debian packages fonts-material-design-icons-iconfont and fonts-roboto-unhinted.
# Usage: tools/make_images.sh [build dir]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-images"}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF
cmake --build "$build" --target make_images -j2
mkdir -p "$root/data/images"
QT_QPA_PLATFORM=offscreen "$build/tools/make_images" "$root/data/images"
QT_QPA_PLATFORM=offscreen "$build/tools/make_images" --icons "$root/packaging/icons"
