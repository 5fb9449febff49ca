#!/usr/bin/env bash
# Sets up, builds and runs the main job: the self-check of the text targeting against the
# fixture page in the browser of the default simulated desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target lumivane
exec build/release/lumivane --verify-chrome "$@"
