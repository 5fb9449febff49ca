#!/usr/bin/env bash
# Sets up, builds and runs the program's main job on the default simulated desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target lumivane
exec build/release/lumivane "$@"
