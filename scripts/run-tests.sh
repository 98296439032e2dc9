#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Editor tests
# need an X display; when DISPLAY is not set, a virtual one of the run's own is
# started (scripts/virtual-display.sh) and stopped again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"

if [ -z "${DISPLAY:-}" ]; then
    source scripts/virtual-display.sh
    start_virtual_display
fi

ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

if ctest --test-dir build -N -L carla | grep -q "Total Tests: 0"; then
    echo "Carla's sources were not found: the tests in Carla did not run."
fi

# The concurrency tests once more under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_THREAD_SANITIZER=ON
cmake --build build-tsan --parallel "$jobs" --target velmora_tsan_tests
ctest --test-dir build-tsan -L tsan --output-on-failure --timeout 900

# The unit tests, the stress tests, the host check and the tests in Carla once
# more under AddressSanitizer and UndefinedBehaviorSanitizer, with the plug-in
# bundle that the host check loads built the same way (the allocation-counting
# test stays out), and the Carla that the first build made.
carla=()
if [ -f build/carla/bin/libcarla_standalone2.so ]; then
    carla=(-DVELMORA_CARLA_DIR="$PWD/build/carla")
fi

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_ADDRESS_SANITIZER=ON "${carla[@]}"
cmake --build build-asan --parallel "$jobs"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900
