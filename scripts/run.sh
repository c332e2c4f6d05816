#!/usr/bin/env bash
# The main job: sets everything up, builds the plug-in bundle and the OpenFX test host, and renders
# the demo through the plug-in into build/demo/: frames 1 to 48 of OpenCV's street scene vtest.avi
# (768x576, taken once from Debian's opencv-doc package into build/demo-clip/), or, when that
# cannot be downloaded, a moving scene of our own. The plug-in renders with its defaults and the
# vignette on; build/demo/ then holds the frames, contact-sheet.png (six source frames above their
# results) and render.txt with the closing speed line.
#
# Render through another bundle or plug-in (e.g. the test plug-in) with
#   KORVELL_DEMO_BUNDLE=build/tests/ofx/KorvellTestCopy.ofx.bundle KORVELL_DEMO_PLUGIN=org.korvell.test.copy
# KORVELL_DEMO_THREADS=N renders N frames at once (default 1: the random time curves of one
# instance then run through the clip in order, as in an editor's playback).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

bundle=${KORVELL_DEMO_BUNDLE:-build/bundle/KorvellVarmontBreathOpenCL_x86_64_v7.ofx.bundle}
plugin_id=${KORVELL_DEMO_PLUGIN:-com.korvell.varmont_breath.v7}
threads=${KORVELL_DEMO_THREADS:-1}
host=build/tools/ofx-host/ofx-host
clips=build/demo-clip
out=build/demo

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target korvell_bundle korvell_ofx_host_cli
built=$SECONDS

# The clip: the .deb is downloaded once and kept; only vtest.avi is taken out of it.
mkdir -p "$clips"
input=$clips/vtest.avi
if [ ! -s "$input" ]; then
    deb=$(find "$clips" -maxdepth 1 -name 'opencv-doc_*.deb' | head -n 1)
    if [ -z "$deb" ]; then
        rm -rf "$clips/download"
        mkdir -p "$clips/download"
        apt_options=(-qq -o Acquire::Retries=1 -o Acquire::http::Timeout=20 -o Acquire::https::Timeout=20)
        if ! (cd "$clips/download" && apt-get "${apt_options[@]}" download opencv-doc 2>/dev/null); then
            # Machines whose package lists were cleared know no download address yet.
            sudo_cmd=""
            [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo -n"
            $sudo_cmd apt-get "${apt_options[@]}" update >/dev/null 2>&1 &&
                (cd "$clips/download" && apt-get "${apt_options[@]}" download opencv-doc 2>/dev/null) || true
        fi
        for file in "$clips"/download/opencv-doc_*.deb; do
            [ -f "$file" ] && dpkg-deb --info "$file" >/dev/null 2>&1 && mv "$file" "$clips/"
        done
        rm -rf "$clips/download"
        deb=$(find "$clips" -maxdepth 1 -name 'opencv-doc_*.deb' | head -n 1)
    fi
    if [ -n "$deb" ] &&
        dpkg-deb --fsys-tarfile "$deb" | tar -x -O ./usr/share/doc/opencv-doc/examples/data/vtest.avi >"$input.partial" &&
        [ -s "$input.partial" ]; then
        mv "$input.partial" "$input"
    else
        rm -f "$input.partial"
    fi
fi
if [ ! -s "$input" ]; then
    echo "run.sh: vtest.avi could not be downloaded; the demo renders our own moving scene" >&2
    input=$clips/scene/scene#.png
    if [ ! -s "$clips/scene/scene0048.png" ]; then
        cmake --build build --target korvell_demo_scene
        rm -rf "$clips/scene" "$clips/scene.partial"
        mkdir -p "$clips/scene.partial"
        build/tools/demo-scene/korvell-demo-scene "$clips/scene.partial/scene#.png" 48
        mv "$clips/scene.partial" "$clips/scene"
    fi
fi

module="$bundle/Contents/Linux-x86-64/$(basename "$bundle" .ofx.bundle).ofx"
if [ ! -f "$module" ]; then
    echo "run.sh: $bundle holds no plug-in module ($module)" >&2
    exit 1
fi
index=$("$host" list "$bundle" | awk -v id="$plugin_id" '$2 == id { print $1; exit }')
if [ -z "$index" ]; then
    echo "run.sh: $bundle has no plug-in $plugin_id" >&2
    exit 1
fi
# The look: the plug-in's defaults, and the vignette, which is off by default, switched on. A
# setting whose parameter the chosen plug-in lacks (another bundle, see KORVELL_DEMO_BUNDLE) is
# left out with a note.
settings=(vignetteEnabled=true)
parameters=$("$host" params "$bundle" --plugin "$index")
look=()
for setting in "${settings[@]}"; do
    if grep -q "^${setting%%=*} " <<<"$parameters"; then
        look+=(--set "$setting")
    else
        echo "run.sh: the plug-in has no parameter ${setting%%=*}; it renders without $setting" >&2
    fi
done

mkdir -p "$out"
rm -f "$out"/frame*.png "$out/contact-sheet.png" "$out/render.txt"
clip_ready=$SECONDS
"$host" render "$bundle" --plugin "$index" --input "$input" --frames 1:48 --threads "$threads" \
    --output "$out/frame#.png" --contact-sheet "$out/contact-sheet.png" ${look[@]+"${look[@]}"} | tee "$out/render.txt"
echo "Demo in $(pwd)/$out: set-up and build $((built - started)) s, clip $((clip_ready - built)) s, render $((SECONDS - clip_ready)) s"
