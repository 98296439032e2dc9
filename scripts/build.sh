#!/usr/bin/env bash
# Installs what the build needs (Debian), builds the plug-in, installs the
# bundle into ~/.vst3 and loads it once through the project's host check.
set -euo pipefail
cd "$(dirname "$0")/.."

"$(dirname "$0")/install-packages.sh"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target Velmora_VST3 velmora_host_test

bundle="build/Velmora_artefacts/Release/VST3/Q735 Velmora.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Q735 Velmora.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Q735 Velmora.vst3"

build/tests/velmora_host_test_artefacts/Release/velmora_host_test --describe "$HOME/.vst3/Q735 Velmora.vst3"
