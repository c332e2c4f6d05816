#!/usr/bin/env bash
# Sets everything up, builds the plug-in and assembles its OpenFX bundle in build/bundle/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target korvell_bundle
echo "Bundle: $(pwd)/build/bundle"
find build/bundle -type f | sort
