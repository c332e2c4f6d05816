#!/usr/bin/env bash
# Installs every Debian package the build, the plug-in and the test suite need.
# Idempotent and non-interactive; run as root on Debian 12.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # core
    libarmadillo-dev libcereal-dev rapidjson-dev
    # gpu and the OpenFX test host: OpenCL headers and loader, PoCL's CPU device (the one
    # device of CI machines)
    ocl-icd-opencl-dev opencl-headers pocl-opencl-icd
    # platform: profile databases, profile files and records; gpu: picture decoding (OpenCV
    # imgcodecs, zlib for bounding PNG metadata); tests, test host and benchmarks: pictures and
    # image files, and the test host's videos (OpenCV videoio with FFmpeg)
    libsqlite3-dev libexiv2-dev nlohmann-json3-dev libopencv-dev zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
